'use strict';
// The site's PNG reader, and the build step that takes zopflipng's copy of a PNG only when it
// shows the same pixels.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { decodePng, pixelDifference, recompress } = require('../../host/web/png');

const scratch = () => fs.mkdtempSync(path.join(process.env.TEST_TMPDIR || os.tmpdir(), 'web-png-'));

const CRC = Array.from({ length: 256 }, (_, n) => {
  for (let k = 0; k < 8; ++k) n = n & 1 ? 0xedb88320 ^ (n >>> 1) : n >>> 1;
  return n >>> 0;
});
const crc32 = (bytes) => (bytes.reduce((c, b) => CRC[(c ^ b) & 0xff] ^ (c >>> 8), 0xffffffff) ^ 0xffffffff) >>> 0;
function chunk(type, body) {
  const out = Buffer.alloc(12 + body.length);
  out.writeUInt32BE(body.length, 0);
  out.write(type, 4, 'latin1');
  body.copy(out, 8);
  out.writeUInt32BE(crc32(Buffer.concat([Buffer.from(type, 'latin1'), body])), 8 + body.length);
  return out;
}
// A PNG of `rows` (one array of samples per line, `depth` bits each), filter 0 on every line.
function encode({ width, height, depth = 8, colour, rows, palette, trns, level = 6 }) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = depth;
  ihdr[9] = colour;
  const lines = rows.map((samples) => {
    const line = Buffer.alloc(1 + Math.ceil((samples.length * depth) / 8));
    samples.forEach((v, i) => {
      if (depth === 16) line.writeUInt16BE(v, 1 + i * 2);
      else if (depth === 8) line[1 + i] = v;
      else line[1 + ((i * depth) >> 3)] |= v << (8 - depth - ((i * depth) & 7));
    });
    return line;
  });
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', ihdr),
    ...(palette ? [chunk('PLTE', Buffer.from(palette))] : []), ...(trns ? [chunk('tRNS', Buffer.from(trns))] : []),
    chunk('IDAT', zlib.deflateSync(Buffer.concat(lines), { level })), chunk('IEND', Buffer.alloc(0))]);
}

// Two pixels, opaque black and see-through white, in every kind of PNG that can hold them.
const REFERENCE = encode({ width: 2, height: 1, colour: 6, rows: [[0, 0, 0, 255, 255, 255, 255, 0]] });
test('PNG files of other colour types and depths showing the same pixels read the same', () => {
  for (const [what, png] of [
    ['RGBA, 16 bits', encode({ width: 2, height: 1, depth: 16, colour: 6, rows: [[0, 0, 0, 65535, 65535, 65535, 65535, 0]] })],
    ['grey and alpha', encode({ width: 2, height: 1, colour: 4, rows: [[0, 255, 255, 0]] })],
    ['palette with alpha', encode({ width: 2, height: 1, colour: 3, rows: [[1, 0]], palette: [255, 255, 255, 0, 0, 0], trns: [0] })],
    ['1-bit palette', encode({ width: 2, height: 1, depth: 1, colour: 3, rows: [[0, 1]], palette: [0, 0, 0, 255, 255, 255], trns: [255, 0] })],
    ['grey with a transparent key', encode({ width: 2, height: 1, depth: 2, colour: 0, rows: [[0, 3]], trns: [0, 3] })],
    ['RGB with a transparent key', encode({ width: 2, height: 1, colour: 2, rows: [[0, 0, 0, 255, 255, 255]], trns: [0, 255, 0, 255, 0, 255] })],
  ]) assert.strictEqual(pixelDifference(REFERENCE, png), '', what);
});

test('a changed pixel, a colour under full transparency or another size is a difference', () => {
  for (const [what, png, why] of [
    ['a darker pixel', encode({ width: 2, height: 1, colour: 6, rows: [[0, 0, 1, 255, 255, 255, 255, 0]] }), 'pixel (0, 0) differs'],
    ['another colour where alpha is 0', encode({ width: 2, height: 1, colour: 6, rows: [[0, 0, 0, 255, 0, 0, 0, 0]] }), 'pixel (1, 0) differs'],
    ['another alpha', encode({ width: 2, height: 1, colour: 6, rows: [[0, 0, 0, 254, 255, 255, 255, 0]] }), 'pixel (0, 0) differs'],
    ['one pixel more', encode({ width: 3, height: 1, colour: 6, rows: [[0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 0]] }), 'sizes 2x1 and 3x1'],
  ]) assert.strictEqual(pixelDifference(REFERENCE, png), why, what);
  assert.throws(() => decodePng(Buffer.from('GIF89a')), /not a PNG/);
});

test('zopflipng\'s copy of a game image is smaller and reads as the same pixels', () => {
  const dir = scratch();
  const input = path.join(__dirname, '../../Resources/images/title_btn_moreapps.png');
  const output = path.join(dir, 'out/title.png');
  const { before, after } = recompress(input, output);
  assert.ok(after < before, `${after} < ${before}`);
  assert.strictEqual(fs.statSync(output).size, after);
  assert.strictEqual(pixelDifference(fs.readFileSync(input), fs.readFileSync(output)), '');
  fs.rmSync(dir, { recursive: true });
});

// A stand-in for the tool that writes a given file as its copy.
function toolWriting(dir, png) {
  fs.writeFileSync(path.join(dir, 'made.png'), png);
  const tool = path.join(dir, 'tool');
  fs.writeFileSync(tool, `#!/bin/sh\ncp '${path.join(dir, 'made.png')}' "$3"\n`, { mode: 0o755 });
  return tool;
}

test('a copy that shows other pixels stops the build; a smaller one of another colour type is not taken', () => {
  const dir = scratch();
  const input = path.join(dir, 'in.png');
  // 64x64 of the two pixels, stored uncompressed: any real copy is smaller.
  const line = (k) => Array.from({ length: 64 }, (_, x) => ((x + k) % 2 ? [255, 255, 255, 0] : [0, 0, 0, 255])).flat();
  const original = encode({ width: 64, height: 64, colour: 6, rows: Array.from({ length: 64 }, (_, y) => line(y)), level: 0 });
  fs.writeFileSync(input, original);
  const darker = Array.from({ length: 64 }, (_, y) => line(y));
  darker[5][0] = 9;
  const changed = encode({ width: 64, height: 64, colour: 6, rows: darker });
  assert.throws(() => recompress(input, path.join(dir, 'a.png'), toolWriting(dir, changed)), /changed the pixels of .*pixel \(0, 5\) differs/);
  assert.ok(!fs.existsSync(path.join(dir, 'a.png')), 'nothing written');

  const palette = encode({ width: 64, height: 64, depth: 1, colour: 3, palette: [0, 0, 0, 255, 255, 255], trns: [255, 0],
    rows: Array.from({ length: 64 }, (_, y) => Array.from({ length: 64 }, (__, x) => (x + y) % 2)) });
  assert.strictEqual(pixelDifference(original, palette), '');
  assert.ok(palette.length < original.length / 10);
  recompress(input, path.join(dir, 'b.png'), toolWriting(dir, palette));
  assert.deepStrictEqual(fs.readFileSync(path.join(dir, 'b.png')), original, 'the original, of its own kind');

  const same = encode({ width: 64, height: 64, colour: 6, rows: Array.from({ length: 64 }, (_, y) => line(y)), level: 9 });
  assert.deepStrictEqual(recompress(input, path.join(dir, 'c.png'), toolWriting(dir, same)), { before: original.length, after: same.length });
  assert.deepStrictEqual(fs.readFileSync(path.join(dir, 'c.png')), same);
  fs.rmSync(dir, { recursive: true });
});
