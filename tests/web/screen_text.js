// The text a picture of the screen shows, read from its pixels with the console font the program embeds: what
// a reader sees, to compare with the page's text for screen readers. A cell of 8 x 16 pixels in one colour is
// blank; in two colours it is the glyph that one draws on the other (black counts as the background first, then
// the colour with more pixels). Letters, digits and signs are read; shading, box lines, blocks and cells that
// show no glyph read as blanks; each row ends at its last character, and blank rows are left out.
'use strict';
const fs = require('fs');
const zlib = require('zlib');

const font_file = process.env.TQ_FONT_FILE || '/usr/share/consolefonts/default8x16.psf.gz';

// { glyphs: 256 arrays of 16 row bytes, unicode: the first character of each glyph }
function read_font() {
  let bytes = fs.readFileSync(font_file);
  if (bytes[0] === 0x1f && bytes[1] === 0x8b) bytes = zlib.gunzipSync(bytes);
  let glyph_at, unicode = new Array(256).fill(0x3f);
  if (bytes[0] === 0x36 && bytes[1] === 0x04) {
    if (bytes[3] !== 16) throw new Error('not an 8 x 16 font');
    glyph_at = g => bytes.subarray(4 + g * 16, 4 + g * 16 + 16);
    const glyph_count = bytes[2] & 1 ? 512 : 256;
    if (bytes[2] & 2) {
      let at = 4 + glyph_count * 16;
      for (let g = 0; g < glyph_count; ++g) {
        let first = true, in_sequence = false;
        for (;;) {
          const value = bytes.readUInt16LE(at);
          at += 2;
          if (value === 0xffff) break;
          if (value === 0xfffe) in_sequence = true;
          else if (!in_sequence && first && g < 256) {
            unicode[g] = value;
            first = false;
          }
        }
      }
    }
  } else if (bytes.readUInt32LE(0) === 0x864ab572) {
    const header = bytes.readUInt32LE(8), flags = bytes.readUInt32LE(12), count = bytes.readUInt32LE(16);
    const size = bytes.readUInt32LE(20);
    if (bytes.readUInt32LE(24) !== 16 || bytes.readUInt32LE(28) !== 8) throw new Error('not an 8 x 16 font');
    glyph_at = g => bytes.subarray(header + g * size, header + g * size + 16);
    if (flags & 1) {
      let at = header + count * size;
      for (let g = 0; g < count; ++g) {
        let first = true, in_sequence = false;
        while (bytes[at] !== 0xff) {
          if (bytes[at] === 0xfe) { in_sequence = true; ++at; continue; }
          const text = bytes.subarray(at).toString('utf8');
          const character = text.codePointAt(0);
          at += Buffer.byteLength(String.fromCodePoint(character));
          if (!in_sequence && first && g < 256) { unicode[g] = character; first = false; }
        }
        ++at;
      }
    }
  } else {
    throw new Error(`${font_file} is not a console font`);
  }
  const glyphs = [];
  for (let g = 0; g < 256; ++g) glyphs.push(Array.from(glyph_at(g)));
  return { glyphs, unicode };
}

let font = null;

// The glyph with these rows, or -1: printable ASCII first.
function glyph_with_rows(rows) {
  const order = [];
  for (let g = 32; g < 127; ++g) order.push(g);
  for (let g = 0; g < 256; ++g) if (g < 32 || g >= 127) order.push(g);
  for (const g of order) if (font.glyphs[g].every((row, r) => row === rows[r])) return g;
  return -1;
}

function read_cell(picture, row, column) {
  const colours = [], counts = [];
  for (let y = 0; y < 16; ++y)
    for (let x = 0; x < 8; ++x) {
      const colour = picture.pixels[(row * 16 + y) * picture.width + column * 8 + x];
      let k = colours.indexOf(colour);
      if (k < 0) {
        if (colours.length === 2) return -1;
        k = colours.push(colour) - 1;
        counts.push(0);
      }
      ++counts[k];
    }
  if (colours.length === 1) return 32;
  const first = colours[1] === 0 || (colours[0] !== 0 && counts[1] > counts[0]) ? 1 : 0;
  for (const background of [first, 1 - first]) {
    const rows = [];
    for (let y = 0; y < 16; ++y) {
      let bits = 0;
      for (let x = 0; x < 8; ++x)
        if (picture.pixels[(row * 16 + y) * picture.width + column * 8 + x] !== colours[background]) bits |= 0x80 >> x;
      rows.push(bits);
    }
    const g = glyph_with_rows(rows);
    if (g >= 0) return g;
  }
  return -1;
}

// The picture's text, one line a row that shows any, each ended by a line break.
function screen_text(picture) {
  if (font === null) font = read_font();
  const read_aloud = c => c > 32 && !(c >= 176 && c <= 223);
  let text = '';
  for (let row = 0; row < picture.height / 16; ++row) {
    let line = '';
    for (let column = 0; column < picture.width / 8; ++column) {
      const c = read_cell(picture, row, column);
      line += read_aloud(c) ? String.fromCodePoint(font.unicode[c]) : ' ';
    }
    line = line.replace(/ +$/, '');
    if (line !== '') text += line + '\n';
  }
  return text;
}

module.exports = { screen_text };
