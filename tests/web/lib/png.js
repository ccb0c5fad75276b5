'use strict';
// Screenshots as pixels to look at, through the site's own PNG reader.
const { decodePng: decode } = require('../../../host/web/png');

function decodePng(buffer) {
  const { width, height, pixels } = decode(buffer);
  return {
    width, height,
    // [r, g, b] at a pixel of the image, 0..255.
    at(x, y) {
      const i = (Math.round(y) * width + Math.round(x)) * 4;
      return [pixels[i] >> 8, pixels[i + 1] >> 8, pixels[i + 2] >> 8];
    },
  };
}

module.exports = { decodePng };
