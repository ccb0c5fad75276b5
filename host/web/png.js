'use strict';
// Reads PNG files to their pixels, and makes smaller copies of the game's PNG files that decode
// to exactly the same pixels:
//   node png.js IN OUT     zopflipng's copy of IN as OUT, or IN itself where it is no smaller;
//                          fails when the copy's pixels are not IN's (alpha 0 pixels included)
const fs = require('fs');
const path = require('path');
const os = require('os');
const zlib = require('zlib');
const { execFileSync } = require('child_process');

const CHANNELS = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 };

// Every pixel as red, green, blue, alpha, each 0..65535 (8-bit values times 257), so that
// files of other colour types and depths compare by what they show. Interlaced files are
// refused: the game's art has none.
function decodePng(buffer) {
  if (buffer.length < 8 || buffer.readUInt32BE(0) !== 0x89504e47 || buffer.readUInt32BE(4) !== 0x0d0a1a0a)
    throw new Error('not a PNG');
  let width = 0, height = 0, depth = 0, colour = -1, palette = null, transparent = null;
  const data = [];
  for (let at = 8; at + 8 <= buffer.length;) {
    const length = buffer.readUInt32BE(at);
    const type = buffer.toString('latin1', at + 4, at + 8);
    if (at + 12 + length > buffer.length) throw new Error(`PNG chunk ${type} runs past the end`);
    const body = buffer.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      depth = body[8];
      colour = body[9];
      if (!(colour in CHANNELS) || ![1, 2, 4, 8, 16].includes(depth)) throw new Error(`bad PNG (depth ${depth}, colour ${colour})`);
      if (body[12]) throw new Error('interlaced PNG');
    } else if (type === 'PLTE') {
      palette = body;
    } else if (type === 'tRNS') {
      transparent = body;
    } else if (type === 'IDAT') {
      data.push(body);
    } else if (type === 'IEND') {
      break;
    }
    at += 12 + length;
  }
  if (!width || !height) throw new Error('PNG without IHDR');
  if (colour === 3 && !palette) throw new Error('palette PNG without PLTE');
  const raw = zlib.inflateSync(Buffer.concat(data));
  const bitsPerPixel = CHANNELS[colour] * depth;
  const stride = Math.ceil((width * bitsPerPixel) / 8);
  const step = Math.max(1, bitsPerPixel >> 3);
  if (raw.length < (stride + 1) * height) throw new Error('PNG image data too short');
  const lines = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const out = y * stride;
    for (let x = 0; x < stride; ++x) {
      const a = x >= step ? lines[out + x - step] : 0;
      const b = y > 0 ? lines[out - stride + x] : 0;
      const c = x >= step && y > 0 ? lines[out - stride + x - step] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      } else if (filter !== 0) throw new Error(`bad PNG filter ${filter}`);
      lines[out + x] = v & 0xff;
    }
  }
  const max = (1 << depth) - 1;
  const sample = (y, i) => {
    if (depth === 16) return lines.readUInt16BE(y * stride + i * 2);
    if (depth === 8) return lines[y * stride + i];
    const bit = i * depth;
    return (lines[y * stride + (bit >> 3)] >> (8 - depth - (bit & 7))) & max;
  };
  const wide = (v) => Math.round((v * 65535) / max);
  const key = transparent && (colour === 0 || colour === 2)
    ? Array.from({ length: colour === 0 ? 1 : 3 }, (_, i) => transparent.readUInt16BE(i * 2)) : null;
  const n = CHANNELS[colour];
  const pixels = new Uint16Array(width * height * 4);
  for (let y = 0, o = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x, o += 4) {
      const i = x * n;
      if (colour === 3) {
        const index = sample(y, i);
        if (index * 3 + 2 >= palette.length) throw new Error('PNG palette index out of range');
        pixels[o] = palette[index * 3] * 257;
        pixels[o + 1] = palette[index * 3 + 1] * 257;
        pixels[o + 2] = palette[index * 3 + 2] * 257;
        pixels[o + 3] = (transparent && index < transparent.length ? transparent[index] : 255) * 257;
        continue;
      }
      const grey = colour === 0 || colour === 4;
      const r = sample(y, i), g = grey ? r : sample(y, i + 1), b = grey ? r : sample(y, i + 2);
      let alpha = colour === 4 ? sample(y, i + 1) : colour === 6 ? sample(y, i + 3) : max;
      if (key && r === key[0] && (grey || (g === key[1] && b === key[2]))) alpha = 0;
      pixels[o] = wide(r);
      pixels[o + 1] = wide(g);
      pixels[o + 2] = wide(b);
      pixels[o + 3] = wide(alpha);
    }
  }
  return { width, height, pixels };
}

// Why two PNG files do not show the same pixels, or '' when they do.
function pixelDifference(a, b) {
  const x = decodePng(a), y = decodePng(b);
  if (x.width !== y.width || x.height !== y.height) return `sizes ${x.width}x${x.height} and ${y.width}x${y.height}`;
  for (let i = 0; i < x.pixels.length; ++i)
    if (x.pixels[i] !== y.pixels[i]) {
      const p = i >> 2;
      return `pixel (${p % x.width}, ${Math.floor(p / x.width)}) differs`;
    }
  return '';
}

// The smaller of IN and zopflipng's copy of it; throws when the copy shows other pixels.
function recompress(input, output, tool = process.env.ZOPFLIPNG || 'zopflipng') {
  const original = fs.readFileSync(input);
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'png-'));
  try {
    const copy = path.join(scratch, 'copy.png');
    execFileSync(tool, ['-y', input, copy], { stdio: ['ignore', 'ignore', 'pipe'] });
    const smaller = fs.readFileSync(copy);
    const why = pixelDifference(original, smaller);
    if (why) throw new Error(`${tool} changed the pixels of ${input}: ${why}`);
    // A copy of another colour type or depth (grey, a palette) would reach the game through
    // other paths of the image loaders: only a copy of the same kind is taken.
    const kind = (png) => png.subarray(24, 26).toString('hex');
    const better = smaller.length < original.length && kind(smaller) === kind(original) ? smaller : original;
    fs.mkdirSync(path.dirname(output), { recursive: true });
    fs.writeFileSync(output, better);
    return { before: original.length, after: better.length };
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

if (require.main === module) {
  const [input, output] = process.argv.slice(2);
  if (!input || !output) {
    console.error('usage: node png.js IN OUT');
    process.exit(2);
  }
  try {
    recompress(input, output);
  } catch (e) {
    console.error(e.message);
    process.exit(1);
  }
}

module.exports = { decodePng, pixelDifference, recompress };
