/*
 * Turns the text of a key script into steps for a host to play, where a step is a picture to take
 * or the keys to press together. parse_key_script walks the text from left to right, deals with
 * {shot NAME}, {ahead} and {end} itself, and asks named_key about other names in braces. The first
 * error ends the reading with a message.
 */
#include "host/key_script.h"

#include <cctype>

#include "host/picture.h"

namespace {

struct NamedKey {
  const char* name;
  KeyKind kind;
  int code;
};

// Names are matched exactly, so "End" the key and "end" the group mark stay apart. The keypad
// point has code 10 because {KP0} to {KP9} take 0 to 9.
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

// Tries the table, then the keypad digits, then the function keys. `key` is left untouched when
// the name is unknown.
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
  if ((name.size() == 2 || name.size() == 3) && name[0] == 'F') {
    int n = 0;
    for (size_t i = 1; i < name.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
      n = n * 10 + (name[i] - '0');
    }
    // F1 to F10 have consecutive codes, so F10 gives scan::f1 + 9. The test on name[1] refuses a
    // leading zero, as in F01.
    if (n >= 1 && n <= 10 && name[1] != '0') {
      key = {KeyKind::extended, scan::f1 + n - 1};
      return true;
    }
  }
  return false;
}

bool parse_key_script(const std::string& script, std::vector<ScriptStep>& steps, std::string& error) {
  // Steps gather in a local list, so the caller's `steps` keeps its contents when an error is
  // returned.
  std::vector<ScriptStep> out;
  bool ahead = false;
  size_t i = 0;
  while (i < script.size()) {
    // Unsigned, because isspace is undefined for negative values other than EOF, and so that a
    // byte above 127 is reported by its positive number.
    unsigned char c = static_cast<unsigned char>(script[i]);
    if (std::isspace(c)) {
      ++i;
      continue;
    }
    KeyEvent key;
    if (c == '{') {
      size_t close = script.find('}', i);
      if (close == std::string::npos) {
        error = "unknown key token: " + script.substr(i, 20) + " (no closing brace)";
        return false;
      }
      std::string token = script.substr(i + 1, close - i - 1);
      i = close + 1;
      if (token.compare(0, 5, "shot ") == 0) {
        std::string name = token.substr(5);
        if (!valid_picture_name(name)) {
          error = "unknown key token: {" + token + "} (a picture name is letters, digits, '_', '-' and '.')";
          return false;
        }
        ScriptStep step;
        step.kind = ScriptStep::shot;
        step.shot_name = name;
        out.push_back(step);
        continue;
      }
      // An {ahead} inside an open group, or an {end} with none open, falls through to named_key
      // and is refused there, so groups cannot nest.
      if (token == "ahead" && !ahead) {
        ahead = true;
        out.push_back(ScriptStep{});
        continue;
      }
      if (token == "end" && ahead) {
        ahead = false;
        continue;
      }
      if (!named_key(token, key)) {
        error = "unknown key token: {" + token + "}";
        return false;
      }
    } else if (c >= 32 && c < 127) {
      key = {KeyKind::character, c};
      ++i;
    } else {
      error = "unknown key token: byte " + std::to_string(c);
      return false;
    }
    // The text a{ahead}bc{end}d makes three steps: a, then b with c, then d.
    if (ahead) {
      out.back().presses.push_back(key);
    } else {
      ScriptStep step;
      step.presses.push_back(key);
      out.push_back(step);
    }
  }
  if (ahead) {
    error = "unknown key token: {ahead} without {end}";
    return false;
  }
  steps = std::move(out);
  return true;
}
