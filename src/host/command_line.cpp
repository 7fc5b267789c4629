// The programs' shared command-line handling.
#include "host/command_line.h"

#include <filesystem>
#include <ostream>
#include <system_error>

namespace {

// The help's usage line as each program writes it, in place of the one made from the options.
class UsageFormatter : public CLI::Formatter {
 public:
  explicit UsageFormatter(std::string usage) : usage_(std::move(usage)) {}
  std::string make_usage(const CLI::App*, std::string) const override { return "\nUsage: " + usage_ + "\n"; }
  const std::string& usage() const { return usage_; }

 private:
  // Held without the "Usage: " prefix, which make_usage and usage_hint each add themselves.
  std::string usage_;
};

// The cast gives null when the app has some other formatter, as before set_up_parser; the hint
// then falls back to the app's name and [OPTIONS].
std::string usage_hint(const CLI::App& app) {
  auto formatter = std::dynamic_pointer_cast<UsageFormatter>(app.get_formatter());
  std::string usage = formatter ? formatter->usage() : app.get_name() + " [OPTIONS]";
  return "Usage: " + usage + "  (" + app.get_name() + " --help tells more)";
}

}  // namespace

const char* project_version() { return TQ_VERSION; }

void set_up_parser(CLI::App& app, const std::string& name, const std::string& description, const std::string& usage,
                   const std::string& footer) {
  app.name(name);
  app.description(description);
  app.footer(footer);
  app.formatter(std::make_shared<UsageFormatter>(usage));
  app.set_help_flag("-h,--help", "Print this help and exit");
  app.set_version_flag("--version", name + " " + project_version(), "Print the name and version and exit");
  // Must follow the formatter call above, since it sets the width on whichever formatter is
  // installed at this point.
  app.get_formatter()->column_width(26);
}

int parse_stopped(const CLI::App& app, const CLI::ParseError& error, std::ostream& out, std::ostream& err) {
  // CLI11 throws help and version requests as ParseErrors too, so both are picked out before the
  // rest is treated as a failure.
  if (dynamic_cast<const CLI::CallForHelp*>(&error) != nullptr) {
    out << app.help();
    return 0;
  }
  if (dynamic_cast<const CLI::CallForVersion*>(&error) != nullptr) {
    out << error.what() << "\n";
    return 0;
  }
  return argument_failed(app, error.what(), err);
}

int argument_failed(const CLI::App& app, const std::string& message, std::ostream& err) {
  err << app.get_name() << ": " << message << "\n" << usage_hint(app) << "\n";
  return 2;
}

bool make_picture_folder(const std::string& dir, std::string& error) {
  std::error_code code;
  // The return value is false for a folder that already exists, so it is ignored and the error
  // code decides.
  std::filesystem::create_directories(dir, code);
  if (!code && std::filesystem::is_directory(dir, code)) return true;
  // A clear code here means that the path was examined and is something other than a folder.
  error = "cannot make the picture folder " + dir + (code ? ": " + code.message() : ": not a folder");
  return false;
}
