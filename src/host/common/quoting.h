// Input quoted in messages: a message that shows what the user gave must not hand a terminal its control
// sequences, nor turn the rest of the line around, nor print a megabyte of a bad word.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// How many characters of the input a quote shows before it is cut with "…".
constexpr size_t longest_quote = 60;

// `bytes` made safe to print: control characters (C0, DEL and C1), the bidirectional controls (U+061C,
// U+200E-200F, U+202A-202E, U+2066-2069), bytes that are not UTF-8 and the backslash are written as \xNN (the
// backslash as \\); what is longer than `longest_quote` characters is cut there, and "…" marks the cut.
std::string quoted_input(std::string_view bytes);

// A path made safe to print as quoted_input makes it, but cut in the middle when it is long: its start and its
// end (the file's name) are kept, "…" between them, `longest_quote` characters in all.
std::string quoted_path(std::string_view path);

// A UTF-8 text as a JSON string: quotes and backslashes escaped, control characters as \u00NN.
std::string json_string(std::string_view utf8);
