'use strict';
// The web libraries in a real browser: the smoke page links all of them and draws with SDL.
const test = require('node:test');
const assert = require('node:assert');
const path = require('path');
const fs = require('fs');
const { serve } = require('./lib/server');
const { launch, phonePage, PHONE } = require('./lib/browser');
const { decodePng } = require('./lib/png');

const site = path.join(process.env.WEB_BUILD_DIR || path.join(__dirname, '../../build-web/game'), 'tests/web/smoke/site');

const near = (got, want, what) =>
  assert.ok(got.every((v, i) => Math.abs(v - want[i]) <= 3), `${what}: got rgb(${got}), want rgb(${want})`);

test('the smoke page draws with the web build of SDL and reports every library', async (t) => {
  assert.ok(fs.existsSync(path.join(site, 'smoke.wasm')), `${site} has no smoke.wasm: run scripts/web-build`);
  const server = await serve(site);
  t.after(() => server.close());
  const browser = await launch();
  t.after(() => browser.close());
  const page = await phonePage(browser);

  await page.goto(server.url);
  await page.waitForFunction(() => window.Module && Module.calledRun, null, { timeout: 20000 });
  // Two frames, so that the drawing has reached the screen.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

  const report = page.lines.find((l) => l.startsWith('smoke:'));
  assert.strictEqual(report, 'smoke: renderer=opengles2 png=ok ttf=ok mp3=ok zlib=ok xml=ok',
    `console said:\n${page.lines.join('\n')}`);

  const shot = decodePng(await page.screenshot());
  const scale = PHONE.deviceScaleFactor;
  assert.strictEqual(shot.width, PHONE.viewport.width * scale);
  // The canvas's CSS box is 320x480 at the top left; design points are CSS pixels there.
  near(shot.at(85 * scale, 240 * scale), [255, 140, 0], 'the quad SDL_RenderGeometry drew');
  near(shot.at(235 * scale, 240 * scale), [40, 200, 90], 'the texture from the PNG');
  near(shot.at(10 * scale, 10 * scale), [20, 24, 60], 'the cleared background');
  near(shot.at(360 * scale, 600 * scale), [0, 0, 0], 'the page outside the canvas');
});
