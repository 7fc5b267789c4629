// Reads the headless runner's pictures: 8-bit palette PNGs, whose pixel values are the colour numbers.
'use strict';
const zlib = require('zlib');

// { width, height, pixels (one colour number a pixel, row by row), palette ([[r, g, b], ...]) }
function read_palette_png(bytes) {
  const signature = [137, 80, 78, 71, 13, 10, 26, 10];
  signature.forEach((b, i) => {
    if (bytes[i] !== b) throw new Error('not a PNG');
  });
  let width = 0, height = 0, palette = [];
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const depth = body[8], colour_type = body[9], interlace = body[12];
      if (depth !== 8 || colour_type !== 3 || interlace !== 0)
        throw new Error(`unexpected PNG format: depth ${depth}, colour type ${colour_type}, interlace ${interlace}`);
    } else if (type === 'PLTE') {
      for (let i = 0; i + 2 < body.length; i += 3) palette.push([body[i], body[i + 1], body[i + 2]]);
    } else if (type === 'IDAT') {
      data.push(body);
    } else if (type === 'IEND') {
      break;
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const pixels = new Uint8Array(width * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (width + 1)];
    const line = raw.subarray(y * (width + 1) + 1, (y + 1) * (width + 1));
    for (let x = 0; x < width; ++x) {
      const left = x > 0 ? pixels[y * width + x - 1] : 0;
      const up = y > 0 ? pixels[(y - 1) * width + x] : 0;
      const up_left = x > 0 && y > 0 ? pixels[(y - 1) * width + x - 1] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      else if (filter === 2) predicted = up;
      else if (filter === 3) predicted = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - up_left;
        const pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - up_left);
        predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : up_left;
      } else if (filter !== 0) throw new Error(`unknown PNG filter ${filter}`);
      pixels[y * width + x] = (line[x] + predicted) & 255;
    }
  }
  return { width, height, pixels, palette };
}

module.exports = { read_palette_png };
