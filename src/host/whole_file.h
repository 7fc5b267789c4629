// Files written whole or not at all: the bytes go to a new temporary file in the same folder, which takes the
// file's name only once every byte is written and the file is closed. A reader of the folder sees the old file
// or the new one, never a part; a link standing at the name is replaced, and what it points at is never
// touched.
#pragma once

#include <string>
#include <string_view>

// Writes `bytes` as DIR/NAME (NAME a plain file name). False, with "cannot write DIR/NAME: reason" in `error`,
// when the folder cannot take it; nothing of the attempt is then left in the folder.
bool write_whole_file(const std::string& dir, const std::string& name, std::string_view bytes, std::string& error);
