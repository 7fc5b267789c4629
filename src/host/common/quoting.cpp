#include "host/common/quoting.h"

#include <cstdint>

namespace {

// The length of the well-formed UTF-8 sequence at the start of `s` (shortest form, no surrogates, at most
// U+10FFFF), with its code point; 0 when the first byte does not start one.
size_t utf8_sequence(std::string_view s, uint32_t& code_point) {
  auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  uint8_t lead = byte(0);
  size_t length = lead < 0x80 ? 1 : (lead & 0xe0) == 0xc0 ? 2 : (lead & 0xf0) == 0xe0 ? 3 : (lead & 0xf8) == 0xf0 ? 4 : 0;
  if (length == 0 || length > s.size()) return 0;
  uint32_t value = length == 1 ? lead : lead & (0x7f >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return 0;
    value = (value << 6) | (byte(i) & 0x3f);
  }
  static const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < smallest[length] || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return 0;
  code_point = value;
  return length;
}

void append_escaped(std::string& out, std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  for (char c : bytes) {
    uint8_t b = static_cast<uint8_t>(c);
    out += "\\x";
    out += digits[b >> 4];
    out += digits[b & 15];
  }
}

}  // namespace

std::string quoted_input(std::string_view bytes) {
  std::string out;
  size_t characters = 0, i = 0;
  while (i < bytes.size()) {
    if (characters == longest_quote) return out + "…";
    uint32_t code_point = 0;
    size_t length = utf8_sequence(bytes.substr(i), code_point);
    std::string_view piece = bytes.substr(i, length == 0 ? 1 : length);
    if (code_point == '\\' && length == 1) {
      out += "\\\\";
    } else if (length == 0 || code_point < 0x20 || (code_point >= 0x7f && code_point < 0xa0)) {
      append_escaped(out, piece);
    } else {
      out += piece;
    }
    i += piece.size();
    ++characters;
  }
  return out;
}
