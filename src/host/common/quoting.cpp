#include "host/common/quoting.h"

#include <cstdint>
#include <cstdio>
#include <vector>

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

// Whether a code point turns the direction of the text after it: the marks, embeddings, overrides and isolates.
bool bidirectional_control(uint32_t c) {
  return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

// The character at the start of `bytes` as a quote shows it, and how many bytes it took.
size_t quote_character(std::string_view bytes, std::string& out) {
  uint32_t code_point = 0;
  size_t length = utf8_sequence(bytes, code_point);
  std::string_view piece = bytes.substr(0, length == 0 ? 1 : length);
  if (code_point == '\\' && length == 1) {
    out += "\\\\";
  } else if (length == 0 || code_point < 0x20 || (code_point >= 0x7f && code_point < 0xa0) ||
             bidirectional_control(code_point)) {
    append_escaped(out, piece);
  } else {
    out += piece;
  }
  return piece.size();
}

}  // namespace

std::string quoted_input(std::string_view bytes) {
  std::string out;
  size_t characters = 0;
  for (size_t i = 0; i < bytes.size(); ++characters) {
    if (characters == longest_quote) return out + "…";
    i += quote_character(bytes.substr(i), out);
  }
  return out;
}

std::string quoted_path(std::string_view path) {
  // Where each character starts, as quote_character reads them.
  std::vector<size_t> starts;
  std::string scratch;
  for (size_t i = 0; i < path.size(); scratch.clear()) {
    starts.push_back(i);
    i += quote_character(path.substr(i), scratch);
  }
  if (starts.size() <= longest_quote) return quoted_input(path);
  // A third of the quote for the start, the rest (the file's name, most often) for the end.
  const size_t head = longest_quote / 3, tail = longest_quote - head - 1;
  std::string out;
  for (size_t i = 0; i < starts[head];) i += quote_character(path.substr(i), out);
  out += "…";
  for (size_t i = starts[starts.size() - tail]; i < path.size();) i += quote_character(path.substr(i), out);
  return out;
}

std::string json_string(std::string_view utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(c));
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}
