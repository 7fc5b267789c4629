// The keys the pages name, as read_key and poll_key return them: an ordinary key is its one code page 437 byte;
// an extended key is a zero byte followed by its scan code (read_key gives the zero byte alone).
#pragma once

#include <string_view>

#include "display/display_types.h"

namespace key_bytes {
template <int scan_code>
inline constexpr char extended[2] = {'\0', static_cast<char>(scan_code)};
}  // namespace key_bytes

constexpr std::string_view key_up{key_bytes::extended<scan::up>, 2};
constexpr std::string_view key_down{key_bytes::extended<scan::down>, 2};
constexpr std::string_view key_left{key_bytes::extended<scan::left>, 2};
constexpr std::string_view key_right{key_bytes::extended<scan::right>, 2};

constexpr std::string_view key_escape = "\x1b";
constexpr std::string_view key_enter = "\r";
constexpr std::string_view key_space = " ";
