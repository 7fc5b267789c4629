// The 8 x 16 glyphs of code page 437 and the mapping to and from Unicode,
// embedded at build time from the console font.
#pragma once

#include <array>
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
extern const UnicodeToCp437 unicode_to_cp437_table[];
extern const int unicode_to_cp437_count;

// The length of the UTF-8 sequence that a lead byte starts (1-4), or 0 for a byte that starts none.
int utf8_sequence_length(unsigned char lead);

// The next Unicode character of UTF-8 text, advancing `i` past it; a malformed sequence gives U+FFFD and leaves
// `i` at the byte that broke it (past the lead byte at least).
uint32_t next_utf8_character(std::string_view text, size_t& i);

// Appends the UTF-8 form of a Unicode character.
void append_utf8(std::string& out, uint32_t unicode);

// The code page 437 byte of a Unicode character, or -1 when it has none.
int unicode_to_cp437(uint32_t unicode);

// Turns UTF-8 text (as the program's sources write it) into code page 437 bytes; characters without a
// byte become "?".
std::string cp437(std::string_view utf8);

// Turns each text of a table into code page 437 bytes: for a page's fixed texts, turned once and printed as
// often as the page is drawn.
template <size_t n>
std::array<std::string, n> cp437_each(const char* const (&utf8)[n]) {
  std::array<std::string, n> bytes;
  for (size_t i = 0; i < n; ++i) bytes[i] = cp437(utf8[i]);
  return bytes;
}

// Turns code page 437 bytes into UTF-8; byte 0 becomes a space.
std::string utf8_from_cp437(std::string_view bytes);
