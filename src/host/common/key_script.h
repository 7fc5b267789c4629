// The headless runner's key scripts: keys typed one at a time, groups typed
// ahead, and the moments to take pictures.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "display/display_types.h"
#include "host/common/line_reader.h"

struct ScriptStep {
  enum Kind { keys, shot } kind = keys;
  std::vector<KeyEvent> presses;  // one key, or a group typed ahead
  std::string shot_name;
  // The group typed ahead goes on in the next step, which holds at least one more of its keys (a group of more
  // than a step's keys comes in parts).
  bool continues = false;
};

// The runner's own pictures, which no {shot} of a script may name (in any case, for folders that do not tell
// cases apart): the exit page when the magazine has ended, and the screen where the script ran out.
constexpr const char* exit_page_picture = "final";
constexpr const char* script_ended_picture = "end";

// The line that a kept run begins with, to name itself: a key script takes it as nothing on the first line of a
// file or text, and as an error anywhere else.
constexpr const char* kept_run_header = "{kept run}";

// Reads a key script. Returns false with a message naming the bad token in `error`. A group typed ahead is one
// step however many lines it spans.
bool parse_key_script(const std::string& script, std::vector<ScriptStep>& steps, std::string& error);

// The key event of a named token such as "Esc", "F5" or "KP7" (the text between the braces); false if unknown.
bool named_key(const std::string& name, KeyEvent& key);

// The token of a key event ("a", "{Esc}", "{#130}"), or "" for an event that no press makes.
std::string key_token(const KeyEvent& key);

// The presses accepted at one wait as a key script: one token on a line, or a group typed ahead
// ("{ahead}ab{end}"), a long one over several lines; each line ends with "\n". "" for no press.
std::string key_script_lines(const std::vector<KeyEvent>& presses);

// A key script made of texts and files, in order (each followed by a space), read a step at a time, a line at a
// time: nothing but the current line is held, so a script of any length is played in a bounded space. A line
// may not be longer than `longest_script_line`.
class KeyScriptReader {
 public:
  void add_text(std::string text);
  void add_file(std::string path);
  // A file that its owner holds open for the whole run (a kept run, locked): read through `fd` from its start
  // each time, never opened again; `name` names it in messages. The descriptor stays the owner's.
  void add_open_file(int fd, std::string name);
  // Whether the script may take pictures (a picture folder is given); a {shot} is an error when it may not.
  void allow_pictures(bool allowed) { pictures_allowed_ = allowed; }
  // Reads the whole script through without playing it, then starts again at its beginning; false with the first
  // error. Standard input ("-") and a file that is not a plain file (a pipe, a device) are read only once, as
  // they are played, and checked then.
  bool check(std::string& error);
  // The next step; false at the end of the script, or on an error, which `error` then names with its line.
  bool next(ScriptStep& step, std::string& error);
  // Where the reader stands, for a message: "line N", or "FILE line N" in a file.
  std::string place() const { return here(); }

 private:
  struct Piece {
    bool file;
    std::string text_or_path;
    int fd = -1;  // a file held open by its owner, or -1
  };
  // What one token of the script gave: a key for the step, the step's end (a picture, or a group's {end}),
  // nothing (a group's {ahead}, or an {end} with no keys before it), or an error.
  enum class TokenRead { key, step_ended, nothing, failed };
  bool next_line(std::string& error);
  // Moves past spaces and ended lines to the next token; false at the end of the script or on an error.
  bool skip_to_token(std::string& error);
  // Reads the token at the reader's place, which is not a space.
  TokenRead read_token(ScriptStep& step, KeyEvent& key, std::string& error);
  // Reads a token in braces: a named key, {ahead}, {end} or {shot NAME}.
  TokenRead read_braced_token(ScriptStep& step, KeyEvent& key, std::string& error);
  // Makes `step` the picture of a {shot NAME} token, if the script may take that picture here.
  bool read_shot(const std::string& token, ScriptStep& step, std::string& error) const;
  // Where the reader stands, for an error: "line N", or "FILE line N" in a file.
  std::string here() const;
  void rewind();

  std::vector<Piece> pieces_;
  size_t piece_ = 0;
  std::unique_ptr<LineReader> reader_;
  std::string line_;
  size_t at_ = 0;  // the next byte of line_ to read
  bool have_line_ = false;
  bool ahead_ = false;  // inside {ahead}...{end}
  std::string ahead_place_;  // where the {ahead} of the group stands
  bool checking_ = false;
  bool pictures_allowed_ = true;
};
