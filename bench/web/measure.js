'use strict';
// Figures of the web build in headless chromium on a phone (390x844 at scale 3): download
// sizes (raw, gzip, and brotli as served), the time from navigation to the first drawn title
// frame on loopback and throttled to mobile data (1.6 and 9 Mbit/s, 150 / 40 ms latency) with
// the bytes that came before it (and when the other screens' art, fetched after it, was there), a start with the server stopped (from the service worker), and
// the time the browser spends in each animation frame while the autopilot plays, beside a bare
// WebGL page (bare.html) that draws as many batches and vertices a frame: the floor here.
//   node bench/web/measure.js [--loads N] [--seconds S] [--scale F] [--shots DIR]
// (after scripts/web-build; WEB_BUILD_DIR as for the tests)
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { serve } = require('../../tests/web/lib/server');
const { launch, PHONE } = require('../../tests/web/lib/browser');
const g = require('../../tests/web/lib/game');

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
};
const loads = Number(option('--loads', '5'));
const seconds = Number(option('--seconds', '20'));
const shots = option('--shots', '');
const phone = { ...PHONE, deviceScaleFactor: Number(option('--scale', String(PHONE.deviceScaleFactor))) };

const kib = (n) => `${(n / 1024).toFixed(0)} KiB`;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const quantile = (xs, q) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * q))];

// Times every animation-frame callback (the game's main loop is the page's only one), and counts
// the WebGL draw calls and the vertices they draw in it.
function timeFrames() {
  const real = window.requestAnimationFrame.bind(window);
  window.frameWork = [];
  window.frameStarts = [];
  window.frameDraws = [];
  window.frameVertices = [];
  let draws = 0, vertices = 0;
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
    const gl = getContext.call(this, type, ...rest);
    if (gl && /webgl/.test(type) && !gl.counted) {
      gl.counted = true;
      const arrays = gl.drawArrays.bind(gl), elements = gl.drawElements.bind(gl);
      gl.drawArrays = (mode, first, count) => { ++draws; vertices += count; arrays(mode, first, count); };
      gl.drawElements = (mode, count, type, offset) => { ++draws; vertices += count; elements(mode, count, type, offset); };
    }
    return gl;
  };
  window.requestAnimationFrame = (callback) => real((t) => {
    draws = vertices = 0;
    const start = performance.now();
    window.frameStarts.push(t);
    callback(t);
    window.frameWork.push(performance.now() - start);
    window.frameDraws.push(draws);
    window.frameVertices.push(vertices);
  });
}

// The frames of `seconds` after a settling time: work in each, gaps between them, draws.
async function frames(page) {
  await page.waitForTimeout(3000);
  await page.evaluate(() => {
    for (const list of [window.frameWork, window.frameStarts, window.frameDraws, window.frameVertices]) list.length = 0;
  });
  await page.waitForTimeout(seconds * 1000);
  const f = await page.evaluate(() => ({
    work: window.frameWork, starts: window.frameStarts, draws: window.frameDraws, vertices: window.frameVertices,
  }));
  f.gaps = f.starts.slice(1).map((t, i) => t - f.starts[i]);
  return f;
}
function report(what, f) {
  console.log(`${what}, ${seconds} s, ${f.work.length} frames, median ${median(f.draws)} draw calls with ` +
    `${median(f.vertices)} vertices a frame:`);
  console.log(`  work in a frame: median ${median(f.work).toFixed(2)} ms, 95th ${quantile(f.work, 0.95).toFixed(2)} ms, ` +
    `max ${Math.max(...f.work).toFixed(2)} ms`);
  console.log(`  frame to frame: median ${median(f.gaps).toFixed(2)} ms, 95th ${quantile(f.gaps, 0.95).toFixed(2)} ms, ` +
    `over 20 ms: ${f.gaps.filter((x) => x > 20).length}`);
}

(async () => {
  g.checkBuilt();
  let total = 0, totalGz = 0;
  let totalBr = 0;
  console.log('download sizes (raw, gzip -9, brotli 11 as served):');
  for (const name of ['game.wasm', 'game.js', 'game.data', 'index.html', 'manifest.webmanifest']) {
    const body = fs.readFileSync(path.join(g.site, name));
    const gz = zlib.gzipSync(body, { level: 9 }).length;
    const br = fs.existsSync(path.join(g.site, name + '.br')) ? fs.statSync(path.join(g.site, name + '.br')).size : gz;
    total += body.length;
    totalGz += gz;
    totalBr += br;
    console.log(`  ${name.padEnd(22)} ${kib(body.length).padStart(9)} ${kib(gz).padStart(9)} ${kib(br).padStart(9)}`);
  }
  console.log(`  ${'total'.padEnd(22)} ${kib(total).padStart(9)} ${kib(totalGz).padStart(9)} ${kib(totalBr).padStart(9)}`);

  const server = await serve(g.site);
  const browser = await launch();
  const firsts = [];
  for (let i = 0; i < loads; ++i) {
    const page = await g.openGame(browser, server.url, { context: await browser.newContext(phone) });
    firsts.push(await page.evaluate(() => Module.firstFrameAt));
    if (i === 0 && shots) {
      await page.waitForTimeout(500);
      await page.screenshot({ path: path.join(shots, 'web-title.png') });
    }
    await page.context().close();
  }
  console.log(`navigation to the first drawn title frame (loopback, ${loads} loads): median ${median(firsts).toFixed(0)} ms, ` +
    `range ${Math.min(...firsts).toFixed(0)}..${Math.max(...firsts).toFixed(0)} ms`);

  // Mobile data: a fresh context (no caches), the browser's own throttling.
  for (const [name, mbit, latency] of [['1.6 Mbit/s', 1.6, 150], ['9 Mbit/s', 9, 40]]) {
    const runs = [];
    for (let i = 0; i < loads; ++i) {
      const context = await browser.newContext(phone);
      const page = await context.newPage();
      const cdp = await context.newCDPSession(page);
      await cdp.send('Network.enable');
      const bytes = mbit * 1e6 / 8;
      await cdp.send('Network.emulateNetworkConditions',
        { offline: false, latency, downloadThroughput: bytes, uploadThroughput: bytes / 4 });
      await page.goto(server.url);
      await g.waitForFirstFrame(page);
      await page.waitForFunction(() => Module.artArrivedAt, null, { timeout: 60000 });
      runs.push(await page.evaluate(() => ({
        first: Module.firstFrameAt,
        art: Module.artArrivedAt,
        sent: performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))
          .filter((e) => e.responseEnd <= Module.firstFrameAt).reduce((n, e) => n + e.transferSize, 0),
      })));
      await context.close();
    }
    const firsts = runs.map((r) => r.first / 1000), arts = runs.map((r) => r.art / 1000);
    console.log(`first title frame at ${name} (${latency} ms latency, ${loads} loads): median ${median(firsts).toFixed(2)} s, ` +
      `range ${Math.min(...firsts).toFixed(2)}..${Math.max(...firsts).toFixed(2)} s, ${kib(median(runs.map((r) => r.sent)))} ` +
      `over the network before it; the other screens' art there at ${median(arts).toFixed(2)} s`);
  }
  {
    const offline = await serve(g.site);
    const context = await browser.newContext(phone);
    const page = await context.newPage();
    await page.goto(offline.url);
    await g.waitForFirstFrame(page);
    await page.waitForFunction(() => navigator.serviceWorker.controller, null, { timeout: 20000 });
    await offline.close();
    const times = [];
    for (let i = 0; i < loads; ++i) {
      await page.reload();
      await g.waitForFirstFrame(page);
      times.push(await page.evaluate(() => Module.firstFrameAt));
    }
    console.log(`first title frame with the server stopped (service worker, ${loads} starts): median ` +
      `${median(times).toFixed(0)} ms`);
    await context.close();
  }

  const page = await g.openGame(browser, server.url,
    { query: '?autoplay', before: timeFrames, context: await browser.newContext(phone) });
  await g.waitForCall(page, 'onSceneEnter', [0]);
  const game = await frames(page);
  if (shots) await page.screenshot({ path: path.join(shots, 'web-run.png') });
  await page.context().close();
  report(`a run under the autopilot at scale ${phone.deviceScaleFactor}`, game);

  // The floor: a bare WebGL page drawing as many batches and vertices in a canvas of the same size.
  const bareServer = await serve(__dirname);
  const bare = await (await browser.newContext(phone)).newPage();
  await bare.addInitScript(timeFrames);
  await bare.goto(`${bareServer.url}bare.html?draws=${median(game.draws)}&vertices=${median(game.vertices)}`);
  await bare.waitForFunction(() => window.bareReady);
  const floor = await frames(bare);
  report(`the bare WebGL page at scale ${phone.deviceScaleFactor}`, floor);
  console.log(`the game's work in a frame over the bare page's: ${(median(game.work) / median(floor.work)).toFixed(1)} ` +
    `times (medians)`);
  await bare.context().close();
  await bareServer.close();
  await browser.close();
  await server.close();
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
