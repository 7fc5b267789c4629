// Reads PNG pictures: the headless runner's (8-bit palette PNGs, whose pixel values are the colour numbers) and
// the page's saved pictures of the screen (8-bit truecolour).
'use strict';
const zlib = require('zlib');

// The chunks of a PNG: { width, height, depth, colour_type, palette ([[r, g, b], ...]), raw (the inflated image
// data, a filter byte before each row) }.
function png_chunks(bytes) {
  const signature = [137, 80, 78, 71, 13, 10, 26, 10];
  signature.forEach((b, i) => {
    if (bytes[i] !== b) throw new Error('not a PNG');
  });
  let width = 0, height = 0, depth = 0, colour_type = 0, palette = [];
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      depth = body[8];
      colour_type = body[9];
      if (body[12] !== 0) throw new Error('an interlaced PNG');
    } else if (type === 'PLTE') {
      for (let i = 0; i + 2 < body.length; i += 3) palette.push([body[i], body[i + 1], body[i + 2]]);
    } else if (type === 'IDAT') {
      data.push(body);
    } else if (type === 'IEND') {
      break;
    }
    at += 12 + length;
  }
  return { width, height, depth, colour_type, palette, raw: zlib.inflateSync(Buffer.concat(data)) };
}

// Undoes the rows' filters: `size` bytes a pixel, `width` pixels a row.
function unfilter(raw, width, height, size) {
  const stride = width * size;
  const out = new Uint8Array(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const left = x >= size ? out[y * stride + x - size] : 0;
      const up = y > 0 ? out[(y - 1) * stride + x] : 0;
      const up_left = x >= size && y > 0 ? out[(y - 1) * stride + x - size] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      else if (filter === 2) predicted = up;
      else if (filter === 3) predicted = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - up_left;
        const pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - up_left);
        predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : up_left;
      } else if (filter !== 0) throw new Error(`unknown PNG filter ${filter}`);
      out[y * stride + x] = (line[x] + predicted) & 255;
    }
  }
  return out;
}

// { width, height, pixels (one colour number a pixel, row by row), palette ([[r, g, b], ...]) }
function read_palette_png(bytes) {
  const png = png_chunks(bytes);
  if (png.depth !== 8 || png.colour_type !== 3)
    throw new Error(`unexpected PNG format: depth ${png.depth}, colour type ${png.colour_type}`);
  return { width: png.width, height: png.height, pixels: unfilter(png.raw, png.width, png.height, 1), palette: png.palette };
}

// { width, height, rgba (four bytes a pixel) } of an 8-bit truecolour PNG, with or without alpha.
function read_truecolour_png(bytes) {
  const png = png_chunks(bytes);
  if (png.depth !== 8 || (png.colour_type !== 2 && png.colour_type !== 6))
    throw new Error(`not an 8-bit truecolour PNG: depth ${png.depth}, colour type ${png.colour_type}`);
  const size = png.colour_type === 6 ? 4 : 3;
  const pixels = unfilter(png.raw, png.width, png.height, size);
  const rgba = new Uint8Array(png.width * png.height * 4);
  for (let i = 0; i < png.width * png.height; ++i) {
    for (let k = 0; k < 3; ++k) rgba[i * 4 + k] = pixels[i * size + k];
    rgba[i * 4 + 3] = size === 4 ? pixels[i * size + 3] : 255;
  }
  return { width: png.width, height: png.height, rgba };
}

module.exports = { read_palette_png, read_truecolour_png };
