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

std::string cp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    uint32_t cp = extra <= 0 ? c : c & (0x3F >> extra);
    ++i;
    bool bad = extra < 0;
    for (int k = 0; k < extra && !bad; ++k, ++i) {
      if (i >= utf8.size() || (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
        bad = true;
        break;
      }
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
    }
    int byte = bad ? -1 : cp < 0x80 ? static_cast<int>(cp) : unicode_to_cp437(cp);
    out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
  }
  return out;
}

std::string utf8_from_cp437(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 3);
  for (char ch : bytes) {
    uint8_t b = static_cast<uint8_t>(ch);
    uint32_t cp = b == 0 ? 0x20 : cp437_to_unicode[b];
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}
