// Conversions between UTF-8 and code page 437 through the font's Unicode table.
#include "display/font.h"

#include <algorithm>

int unicode_to_cp437(uint32_t unicode) {
  const UnicodeToCp437* begin = unicode_to_cp437_table;
  const UnicodeToCp437* end = begin + unicode_to_cp437_count;
  const UnicodeToCp437* found =
      std::lower_bound(begin, end, unicode, [](const UnicodeToCp437& e, uint32_t u) { return e.unicode < u; });
  return found != end && found->unicode == unicode ? found->cp437 : -1;
}

int utf8_sequence_length(unsigned char lead) {
  return lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
}

uint32_t next_utf8_character(std::string_view text, size_t& i) {
  unsigned char lead = static_cast<unsigned char>(text[i++]);
  int extra = utf8_sequence_length(lead) - 1;
  if (extra < 0) return 0xFFFD;
  uint32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
  }
  return c;
}

void append_utf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string cp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    uint32_t c = next_utf8_character(utf8, i);
    int byte = c < 0x80 ? static_cast<int>(c) : unicode_to_cp437(c);
    out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
  }
  return out;
}

std::string utf8_from_cp437(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 3);
  for (char ch : bytes) {
    uint8_t b = static_cast<uint8_t>(ch);
    append_utf8(out, b == 0 ? 0x20 : cp437_to_unicode[b]);
  }
  return out;
}
