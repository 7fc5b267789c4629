// The 8 x 16 glyphs of code page 437 and the mapping to and from Unicode,
// embedded at build time from the console font.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct UnicodeToCp437 {
  uint32_t unicode;
  uint8_t cp437;
};

extern const uint8_t font_glyphs[256][16];
extern const uint32_t cp437_to_unicode[256];

// unicode_to_cp437_table: every character of the font's Unicode table with its byte, sorted by character; made
// from the font at build time, and read by the compiler as much as by the program.
#include "display/unicode_to_cp437.h"

// The length of the UTF-8 sequence that a lead byte starts (1-4), or 0 for a byte that starts none.
constexpr int utf8_sequence_length(unsigned char lead) {
  return lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
}

// The next Unicode character of UTF-8 text, advancing `i` past it; a malformed sequence gives U+FFFD and leaves
// `i` at the byte that broke it (past the lead byte at least).
constexpr uint32_t next_utf8_character(std::string_view text, size_t& i) {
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

// Appends the UTF-8 form of a Unicode character.
void append_utf8(std::string& out, uint32_t unicode);

// The code page 437 byte of a Unicode character, or -1 when it has none.
constexpr int unicode_to_cp437(uint32_t unicode) {
  size_t low = 0, high = std::size(unicode_to_cp437_table);
  while (low < high) {
    size_t middle = (low + high) / 2;
    if (unicode_to_cp437_table[middle].unicode < unicode) low = middle + 1;
    else high = middle;
  }
  return low < std::size(unicode_to_cp437_table) && unicode_to_cp437_table[low].unicode == unicode
             ? unicode_to_cp437_table[low].cp437
             : -1;
}

// The code page 437 byte of the next character of UTF-8 text, advancing `i` past it; a character without a
// byte becomes "?".
constexpr char next_cp437_byte(std::string_view utf8, size_t& i) {
  uint32_t c = next_utf8_character(utf8, i);
  int byte = c < 0x80 ? static_cast<int>(c) : unicode_to_cp437(c);
  return byte < 0 ? '?' : static_cast<char>(byte);
}

// Turns UTF-8 text into code page 437 bytes, as the program runs: for texts that come from outside.
std::string cp437(std::string_view utf8);

// A string literal of the program's sources, held as a template argument.
template <size_t n>
struct SourceText {
  char utf8[n] = {};
  constexpr SourceText(const char (&text)[n]) {
    for (size_t i = 0; i < n; ++i) utf8[i] = text[i];
  }
};

// Code page 437 bytes made by the compiler; never longer than the UTF-8 they were made from.
template <size_t n>
struct Cp437Bytes {
  char bytes[n] = {};
  size_t size = 0;
};

template <SourceText text>
inline constexpr Cp437Bytes<sizeof text.utf8> cp437_bytes_of = [] {
  Cp437Bytes<sizeof text.utf8> out;
  std::string_view utf8(text.utf8, sizeof text.utf8 - 1);
  for (size_t i = 0; i < utf8.size();) out.bytes[out.size++] = next_cp437_byte(utf8, i);
  return out;
}();

// "…"_cp437: a text of the sources (UTF-8) in code page 437, turned by the compiler; the bytes last as long as
// the program, and nothing is done for them as it starts or runs.
template <SourceText text>
constexpr std::string_view operator""_cp437() {
  return {cp437_bytes_of<text>.bytes, cp437_bytes_of<text>.size};
}

// Turns code page 437 bytes into UTF-8; byte 0 becomes a space.
std::string utf8_from_cp437(std::string_view bytes);
