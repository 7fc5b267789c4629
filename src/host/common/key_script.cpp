#include "host/common/key_script.h"

#include <sys/stat.h>

#include <cctype>

#include "host/common/key_translation.h"
#include "host/common/picture.h"
#include "host/common/quoting.h"

namespace {

struct NamedKey {
  const char* name;
  KeyKind kind;
  int code;
};

const NamedKey named_keys[] = {
    {"Esc", KeyKind::character, 27},      {"Enter", KeyKind::character, 13},  {"Space", KeyKind::character, 32},
    {"Tab", KeyKind::character, 9},       {"Backspace", KeyKind::character, 8}, {"LBrace", KeyKind::character, '{'},
    {"Up", KeyKind::extended, scan::up},  {"Down", KeyKind::extended, scan::down},
    {"Left", KeyKind::extended, scan::left}, {"Right", KeyKind::extended, scan::right},
    {"Home", KeyKind::extended, scan::home}, {"End", KeyKind::extended, scan::end},
    {"PgUp", KeyKind::extended, scan::page_up}, {"PgDn", KeyKind::extended, scan::page_down},
    {"Ins", KeyKind::extended, scan::insert}, {"Del", KeyKind::extended, scan::del},
    {"KP.", KeyKind::keypad, 10},         {"Shift", KeyKind::modifier, 0},    {"NumLock", KeyKind::num_lock, 0},
    {"CapsLock", KeyKind::caps_lock, 0},
};

}  // namespace

bool named_key(const std::string& name, KeyEvent& key) {
  for (const NamedKey& k : named_keys)
    if (name == k.name) {
      key = {k.kind, k.code};
      return true;
    }
  if (name.size() == 3 && name.compare(0, 2, "KP") == 0 && std::isdigit(static_cast<unsigned char>(name[2]))) {
    key = {KeyKind::keypad, name[2] - '0'};
    return true;
  }
  // "#N": the character of code N, 1-255, for characters that have no token of their own.
  if (name.size() >= 2 && name.size() <= 4 && name[0] == '#' && name[1] != '0') {
    int code = 0;
    for (size_t i = 1; i < name.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
      code = code * 10 + (name[i] - '0');
    }
    if (code > 255) return false;
    key = {KeyKind::character, code};
    return true;
  }
  int n = function_key_number(name);
  if (n < 1 || n > 10) return false;
  key = {KeyKind::extended, scan::f1 + n - 1};
  return true;
}

std::string key_token(const KeyEvent& key) {
  if (key.kind == KeyKind::character && key.code > ' ' && key.code < 127 && key.code != '{')
    return std::string(1, static_cast<char>(key.code));
  for (const NamedKey& k : named_keys)
    if (k.kind == key.kind && k.code == key.code) return std::string("{") + k.name + "}";
  switch (key.kind) {
    case KeyKind::character:
      if (key.code >= 1 && key.code <= 255) return "{#" + std::to_string(key.code) + "}";
      break;
    case KeyKind::extended:
      if (key.code >= scan::f1 && key.code <= scan::f10) return "{F" + std::to_string(key.code - scan::f1 + 1) + "}";
      break;
    case KeyKind::keypad:
      if (key.code >= 0 && key.code <= 9) return "{KP" + std::to_string(key.code) + "}";
      break;
    default: break;
  }
  return "";
}

std::string key_script_lines(const std::vector<KeyEvent>& presses) {
  std::vector<std::string> tokens;
  for (const KeyEvent& key : presses)
    if (std::string token = key_token(key); !token.empty()) tokens.push_back(std::move(token));
  if (tokens.empty()) return "";
  if (tokens.size() == 1) return tokens[0] + "\n";
  // A long group goes on over several lines, each well within a script line's limit.
  constexpr size_t tokens_a_line = 1000;
  std::string out = "{ahead}";
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (i > 0 && i % tokens_a_line == 0) out += '\n';
    out += tokens[i];
  }
  return out + "{end}\n";
}

namespace {

// The most presses of a group typed ahead that one step carries; a longer group comes in several steps.
constexpr size_t most_presses_in_a_step = 4096;

bool same_letters(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return i == a.size() && b[i] == '\0';
}

// Where a key script's error stands: "line N" of a text, "FILE line N" of a file.
std::string place_in(const std::string& name, int line) {
  return (name.empty() ? std::string() : quoted_path(name) + " ") + "line " + std::to_string(line);
}

// A plain file is read twice, once to check it and once to play it; standard input ("-"), a pipe or a device only
// once. (The page has no files, and asks the system nothing.)
bool read_only_once(const std::string& path) {
#ifdef __EMSCRIPTEN__
  return path == "-";
#else
  struct stat info {};
  return path == "-" || (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode));
#endif
}

}  // namespace

void KeyScriptReader::add_text(std::string text) { pieces_.push_back({false, std::move(text)}); }

void KeyScriptReader::add_file(std::string path) { pieces_.push_back({true, std::move(path)}); }

void KeyScriptReader::add_open_file(int fd, std::string name) { pieces_.push_back({true, std::move(name), fd}); }

void KeyScriptReader::rewind() {
  piece_ = 0;
  reader_.reset();
  line_.clear();
  at_ = 0;
  have_line_ = false;
  ahead_ = false;
}

bool KeyScriptReader::check(std::string& error) {
  rewind();
  checking_ = true;
  ScriptStep step;
  while (next(step, error)) {
  }
  bool ok = error.empty();
  checking_ = false;
  rewind();
  return ok;
}

// Moves to the next line of the script, opening its pieces in turn; false at the end or on an error.
bool KeyScriptReader::next_line(std::string& error) {
  for (;;) {
    if (piece_ >= pieces_.size()) return false;
    const Piece& piece = pieces_[piece_];
    if (!reader_) {
      if (piece.fd >= 0) {
        reader_ = std::make_unique<LineReader>(LineReader::from_start_of(piece.fd, piece.text_or_path));
      } else if (piece.file) {
        bool read_once = read_only_once(piece.text_or_path);
        if (checking_ && read_once) {
          ++piece_;
          continue;
        }
        reader_ = std::make_unique<LineReader>(LineReader::open(piece.text_or_path));
      } else {
        reader_ = std::make_unique<LineReader>(piece.text_or_path);
      }
    }
    if (reader_->next(line_)) {
      at_ = 0;
      have_line_ = true;
      return true;
    }
    if (!reader_->error().empty()) {
      error = reader_->error();
      return false;
    }
    reader_.reset();
    ++piece_;
    // Each piece ends with a space: its last token ends there.
    line_.assign(1, ' ');
    at_ = 0;
    have_line_ = true;
    return true;
  }
}

std::string KeyScriptReader::here() const {
  return place_in(reader_ && pieces_[piece_].file ? pieces_[piece_].text_or_path : std::string(),
               reader_ ? reader_->line_number() : 0);
}

bool KeyScriptReader::skip_to_token(std::string& error) {
  for (;;) {
    if (!have_line_ || at_ >= line_.size()) {
      // A group typed ahead goes on over the line's end: its keys are held in the step, not in the line.
      have_line_ = false;
      if (!next_line(error)) {
        if (error.empty() && ahead_) error = ahead_place_ + ": {ahead} without {end}: the script ends inside its group";
        return false;
      }
      continue;
    }
    if (!std::isspace(static_cast<unsigned char>(line_[at_]))) return true;
    ++at_;
  }
}

bool KeyScriptReader::read_shot(const std::string& token, ScriptStep& step, std::string& error) const {
  std::string name = token.substr(5);
  if (!valid_picture_name(name)) {
    error = here() + ": unknown key token: {" + quoted_input(token) +
            "} (a picture name is letters, digits, '_', '-' and '.')";
    return false;
  }
  if (ahead_) {  // a picture inside a group is taken when the group has been typed
    error = here() + ": unknown key token: {" + quoted_input(token) + "} inside {ahead}";
    return false;
  }
  if (same_letters(name, exit_page_picture) || same_letters(name, script_ended_picture)) {
    error = here() + ": {" + token + "}: " + exit_page_picture + " and " + script_ended_picture +
            " are the runner's own pictures (the exit page, the last screen)";
    return false;
  }
  if (!pictures_allowed_) {
    error = here() + ": {" + token + "} takes a picture, but no picture folder was given (--shots DIR)";
    return false;
  }
  step.kind = ScriptStep::shot;
  step.shot_name = name;
  return true;
}

KeyScriptReader::TokenRead KeyScriptReader::read_braced_token(ScriptStep& step, KeyEvent& key, std::string& error) {
  size_t close = line_.find('}', at_);
  if (close == std::string::npos) {
    error = here() + ": unknown key token: " + quoted_input(std::string_view(line_).substr(at_, 20)) +
            " (no closing brace)";
    return TokenRead::failed;
  }
  std::string token = line_.substr(at_ + 1, close - at_ - 1);
  at_ = close + 1;
  if (token.compare(0, 5, "shot ") == 0) {
    return read_shot(token, step, error) ? TokenRead::step_ended : TokenRead::failed;
  }
  if (token == "ahead") {
    if (ahead_) {
      error = here() + ": {ahead} inside a group: the {ahead} of " + ahead_place_ + " has no {end} before it";
      return TokenRead::failed;
    }
    ahead_ = true;
    ahead_place_ = here();
    return TokenRead::nothing;
  }
  if (token == "end") {
    if (!ahead_) {
      error = here() + ": {end} without {ahead}";
      return TokenRead::failed;
    }
    ahead_ = false;
    return step.presses.empty() ? TokenRead::nothing : TokenRead::step_ended;
  }
  if ("{" + token + "}" == kept_run_header) {
    // A kept run names itself on its first line, alone there.
    if (reader_ && reader_->line_number() == 1 && line_ == kept_run_header) return TokenRead::nothing;
    error = here() + ": " + kept_run_header + " stands only on a line of its own, the first of a file or text";
    return TokenRead::failed;
  }
  if (!named_key(token, key)) {
    error = here() + ": unknown key token: {" + quoted_input(token) + "}";
    return TokenRead::failed;
  }
  return TokenRead::key;
}

KeyScriptReader::TokenRead KeyScriptReader::read_token(ScriptStep& step, KeyEvent& key, std::string& error) {
  const unsigned char c = static_cast<unsigned char>(line_[at_]);
  if (c == '{') return read_braced_token(step, key, error);
  if (c >= 32 && c < 127) {
    key = {KeyKind::character, c};
    ++at_;
    return TokenRead::key;
  }
  error = here() + ": unknown key token: byte " + std::to_string(c);
  return TokenRead::failed;
}

bool KeyScriptReader::next(ScriptStep& step, std::string& error) {
  step = ScriptStep{};
  error.clear();
  for (;;) {
    if (!skip_to_token(error)) return false;
    const size_t token_start = at_;
    KeyEvent key;
    switch (read_token(step, key, error)) {
      case TokenRead::failed: return false;
      case TokenRead::step_ended: return true;
      case TokenRead::nothing: continue;
      case TokenRead::key: break;
    }
    if (ahead_ && step.presses.size() >= most_presses_in_a_step) {
      // A full part with a key of its group still to come: the part says that it goes on, and the key is read
      // again as the first of the next part. A part is never said to go on when only {end} follows it.
      at_ = token_start;
      step.continues = true;
      return true;
    }
    step.presses.push_back(key);
    if (!ahead_) return true;
  }
}

bool parse_key_script(const std::string& script, std::vector<ScriptStep>& steps, std::string& error) {
  KeyScriptReader reader;
  reader.add_text(script);
  std::vector<ScriptStep> out;
  ScriptStep step;
  bool joining = false;
  while (reader.next(step, error)) {
    if (joining) {
      out.back().presses.insert(out.back().presses.end(), step.presses.begin(), step.presses.end());
    } else {
      out.push_back(step);
    }
    joining = step.continues;
    out.back().continues = false;
  }
  if (!error.empty()) return false;
  steps = std::move(out);
  return true;
}
