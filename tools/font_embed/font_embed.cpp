// Reads a PSF (version 1 or 2) console font, gzip-compressed or plain, with
// 256 glyphs of 8 x 16 in code page 437 order and a Unicode table, and writes
// a C++ source file holding the glyph rows and the mapping to Unicode, and a
// header holding the mapping from Unicode, which the compiler reads to turn
// the program's own texts into code page 437.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "font_embed: %s\n", message.c_str());
  return 1;
}

bool read_all(const char* path, std::vector<unsigned char>& bytes) {
  gzFile file = gzopen(path, "rb");
  if (file == nullptr) return false;
  unsigned char buffer[4096];
  int got = 0;
  while ((got = gzread(file, buffer, sizeof buffer)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  gzclose(file);
  return got == 0;
}

uint32_t le32(const std::vector<unsigned char>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

// Decodes one UTF-8 sequence of a PSF2 table; returns 0xFFFFFFFF on a bad byte.
uint32_t utf8_at(const std::vector<unsigned char>& b, size_t& at) {
  unsigned char c = b[at++];
  int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  if (extra < 0) return 0xFFFFFFFF;
  uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    if (at >= b.size()) return 0xFFFFFFFF;
    cp = (cp << 6) | (b[at++] & 0x3F);
  }
  return cp;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return fail("usage: font_embed FONT.psf[.gz] OUT.cpp OUT.h");
  std::vector<unsigned char> b;
  if (!read_all(argv[1], b)) return fail(std::string("cannot read ") + argv[1]);

  size_t glyph_start = 0, glyph_count = 0, glyph_bytes = 0, height = 0, width = 8;
  bool has_table = false, psf2 = false;
  if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) {
    glyph_count = (b[2] & 1) ? 512 : 256;
    has_table = (b[2] & 6) != 0;
    height = glyph_bytes = b[3];
    glyph_start = 4;
  } else if (b.size() >= 32 && le32(b, 0) == 0x864AB572u) {
    psf2 = true;
    glyph_start = le32(b, 8);
    has_table = (le32(b, 12) & 1) != 0;
    glyph_count = le32(b, 16);
    glyph_bytes = le32(b, 20);
    height = le32(b, 24);
    width = le32(b, 28);
  } else {
    return fail("not a PSF font");
  }
  if (width != 8 || height != 16 || glyph_bytes != 16 || glyph_count < 256)
    return fail("the font must have at least 256 glyphs of 8 x 16 pixels");
  if (!has_table) return fail("the font has no Unicode table");
  size_t table = glyph_start + glyph_count * glyph_bytes;
  if (b.size() < table) return fail("the font is truncated");

  // Unicode table: for each glyph a list of code points (sequences are skipped).
  std::vector<std::vector<uint32_t>> unicode(glyph_count);
  size_t at = table;
  for (size_t g = 0; g < glyph_count && at < b.size(); ++g) {
    bool in_sequence = false;
    while (at < b.size()) {
      uint32_t cp;
      if (psf2) {
        if (b[at] == 0xFF) { ++at; break; }
        if (b[at] == 0xFE) { ++at; in_sequence = true; continue; }
        cp = utf8_at(b, at);
        if (cp == 0xFFFFFFFF) return fail("bad UTF-8 in the Unicode table");
      } else {
        if (at + 1 >= b.size()) return fail("the Unicode table is truncated");
        cp = b[at] | (b[at + 1] << 8);
        at += 2;
        if (cp == 0xFFFF) break;
        if (cp == 0xFFFE) { in_sequence = true; continue; }
      }
      if (!in_sequence) unicode[g].push_back(cp);
    }
  }

  std::map<uint32_t, int> to_cp437;
  for (int g = 255; g >= 0; --g)
    for (uint32_t cp : unicode[g]) to_cp437[cp] = g;
  // ASCII always maps to itself (a few console fonts list it late or not at all).
  for (int c = 32; c < 127; ++c) to_cp437[c] = c;

  std::ofstream out(argv[2]);
  out << "// Made at build time from " << argv[1] << " by tools/font_embed. Do not edit.\n"
      << "#include \"display/font.h\"\n\n"
      << "const uint8_t font_glyphs[256][16] = {\n";
  for (int g = 0; g < 256; ++g) {
    out << "  {";
    for (int r = 0; r < 16; ++r) out << int(b[glyph_start + g * 16 + r]) << (r < 15 ? "," : "");
    out << "},\n";
  }
  out << "};\n\nconst uint32_t cp437_to_unicode[256] = {\n";
  for (int g = 0; g < 256; ++g) {
    uint32_t cp = unicode[g].empty() ? 0x3F : unicode[g][0];
    if (g >= 32 && g < 127) cp = g;
    out << "  " << cp << (g < 255 ? ",\n" : "\n");
  }
  out << "};\n";
  out.close();
  if (!out) return fail(std::string("cannot write ") + argv[2]);

  // Sorted by Unicode character, for a binary search.
  std::ofstream header(argv[3]);
  header << "// Made at build time from " << argv[1] << " by tools/font_embed. Do not edit.\n"
         << "inline constexpr UnicodeToCp437 unicode_to_cp437_table[] = {\n";
  for (auto& [cp, g] : to_cp437) header << "  {" << cp << ", " << g << "},\n";
  header << "};\n";
  header.close();
  return header ? 0 : fail(std::string("cannot write ") + argv[3]);
}
