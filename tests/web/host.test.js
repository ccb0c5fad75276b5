'use strict';
// The web page as a host of its own: its server, starting offline, updates.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const http = require('http');
const zlib = require('zlib');
const { spawnSync } = require('child_process');
const { serve } = require('./lib/server');
const { launch, phonePage } = require('./lib/browser');
const g = require('./lib/game');

const root = path.join(__dirname, '../..');
const scratch = () => fs.mkdtempSync(path.join(process.env.TEST_TMPDIR || os.tmpdir(), 'web-host-'));

let browser;
test.before(async () => {
  g.checkBuilt();
  browser = await launch();
});
test.after(async () => { await browser?.close(); });

// One raw request: status, headers and the body as sent (not decoded).
const get = (url, headers = {}) => new Promise((resolve, reject) => {
  http.get(url, { headers }, (res) => {
    const parts = [];
    res.on('data', (d) => parts.push(d));
    res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(parts) }));
  }).on('error', reject);
});

test('the server sends precompressed copies, ETags, and a year of caching only for digest addresses', async () => {
  const server = await serve(g.site);
  try {
    const raw = fs.readFileSync(path.join(g.site, 'game.wasm'));
    const digest = /"game\.wasm":\{"bytes":\d+,"hash":"([0-9a-f]+)"/.exec(fs.readFileSync(path.join(g.site, 'index.html'), 'utf8'))[1];
    for (const [accept, encoding, decode] of [
      ['br, gzip', 'br', zlib.brotliDecompressSync],
      ['gzip, deflate', 'gzip', zlib.gunzipSync],
      ['', undefined, (b) => b],
    ]) {
      const res = await get(`${server.url}game.wasm?v=${digest}`, { 'Accept-Encoding': accept });
      assert.strictEqual(res.status, 200);
      assert.strictEqual(res.headers['content-encoding'], encoding, accept);
      assert.ok(decode(res.body).equals(raw), `${accept || 'identity'} gives the file`);
      assert.ok(!encoding || res.body.length < raw.length * 0.8, `${encoding} is smaller`);
      assert.match(res.headers['cache-control'], /max-age=31536000.*immutable/);
      assert.strictEqual(res.headers.vary, 'Accept-Encoding');
      const again = await get(`${server.url}game.wasm?v=${digest}`, { 'Accept-Encoding': accept, 'If-None-Match': res.headers.etag });
      assert.strictEqual(again.status, 304, 'revalidated by its ETag');
    }
    // The page and a stale digest are checked again every time.
    for (const address of ['', 'game.wasm?v=0000', 'sw.js']) {
      const res = await get(server.url + address, { 'Accept-Encoding': 'gzip' });
      assert.strictEqual(res.headers['cache-control'], 'no-cache', address);
      assert.ok(res.headers.etag, address);
    }
  } finally {
    await server.close();
  }
});

test('the page downloads its files compressed', async () => {
  const server = await serve(g.site);
  const page = await g.openGame(browser, server.url);
  const sizes = await page.evaluate(() => performance.getEntriesByType('resource')
    .filter((e) => /game\.(wasm|data|js)/.test(e.name))
    .map((e) => ({ name: e.name.replace(/.*\//, '').replace(/\?.*/, ''), sent: e.encodedBodySize, size: e.decodedBodySize })));
  assert.deepStrictEqual(sizes.map((s) => s.name).sort(), ['game.data', 'game.js', 'game.wasm']);
  for (const s of sizes.filter((e) => e.name !== 'game.data')) assert.ok(s.sent < s.size * 0.6, JSON.stringify(s));
  await page.context().close();
  await server.close();
});

test('after one visit the page starts with the server stopped; a new version comes in the background and is used from the next start', async () => {
  const dir = scratch();
  const site = path.join(dir, 'site');
  fs.cpSync(g.site, site, { recursive: true, preserveTimestamps: true });
  let server = await serve(site);
  const port = server.port;
  const page = await phonePage(browser);
  await page.goto(server.url);
  await g.waitForFirstFrame(page);
  await page.waitForFunction(() => navigator.serviceWorker.controller, null, { timeout: 20000 });

  await server.close();
  await page.reload();
  await g.waitForFirstFrame(page);
  const box = await g.canvasBox(page);
  g.assertColour(await g.look(page), 40, box.designHeight * 0.3 - 8, [242, 100, 90], 'the start button, offline');

  // A new build: the page with a mark of its own, made into the site as the build makes it.
  const templates = path.join(dir, 'page');
  fs.cpSync(path.join(root, 'host/web/page'), templates, { recursive: true });
  const index = path.join(templates, 'index.html');
  fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('<head>', '<head>\n<meta name="build" content="two">'));
  const made = spawnSync(process.execPath, [path.join(root, 'host/web/site.js'), templates, site], { encoding: 'utf8' });
  assert.strictEqual(made.status, 0, made.stderr);
  const version = /VERSION = \/\*site-version\*\/"([0-9a-f]+)"/.exec(fs.readFileSync(path.join(site, 'sw.js'), 'utf8'))[1];
  server = await serve(site, { port });
  try {
    const marked = () => page.evaluate(() => !!document.querySelector('meta[name="build"]'));
    await page.reload();
    await g.waitForFirstFrame(page);
    assert.strictEqual(await marked(), false, 'this start is the version kept');
    // The page looks for a new version in the background by itself, and the new version's files
    // replace the old ones. With the driver attached to its service workers, chromium takes about
    // a minute over that update job, whoever asks for it (without a driver, about two seconds).
    const kept = () => page.evaluate(() => caches.keys());
    for (const end = Date.now() + 150000; JSON.stringify(await kept()) !== JSON.stringify([`game-${version}`]);) {
      assert.ok(Date.now() < end, `the caches are ${await kept()}, not only game-${version}`);
      await page.waitForTimeout(250);
    }
    await page.reload();
    await g.waitForFirstFrame(page);
    assert.strictEqual(await marked(), true, 'the next start is the new version');
  } finally {
    await page.context().close();
    await server.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a port that is no number or is taken: one clear line and exit status 2 or 1, never "Serving"', async () => {
  const busy = await serve(g.site);
  try {
    const server = path.join(__dirname, 'lib/server.js');
    for (const [args, status, said] of [
      [[server, g.site, '--port', 'abc'], 2, /--port abc is not a port number/],
      [[server, g.site, '--port', '70000'], 2, /--port 70000 is not a port number/],
      [[server, g.site, '--port', String(busy.port)], 1, new RegExp(`port ${busy.port} is in use`)],
    ]) {
      const run = spawnSync(process.execPath, args, { encoding: 'utf8', timeout: 10000 });
      assert.strictEqual(run.status, status, args.join(' '));
      assert.doesNotMatch(run.stdout, /Serving/);
      assert.strictEqual(run.stderr.trim().split('\n').length, 1, run.stderr);
      assert.match(run.stderr, said);
    }
    // ./play checks the port before it sets anything up or builds.
    const play = spawnSync(path.join(root, 'play'), ['--web', '--port', 'abc'], { encoding: 'utf8', timeout: 10000 });
    assert.strictEqual(play.status, 2);
    assert.strictEqual(play.stdout, '');
    assert.match(play.stderr.trim(), /^play --web: --port abc is not a port number \(0 to 65535\)$/);
  } finally {
    await busy.close();
  }
});

test('on slow mobile data (1.6 Mbit/s) the bar moves through the downloads, compressed, to the title', async () => {
  const server = await serve(g.site);
  const page = await phonePage(browser);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions',
    { offline: false, latency: 150, downloadThroughput: 200000, uploadThroughput: 50000 });
  await page.addInitScript(() => {
    window.seen = [];
    new MutationObserver(() => {
      const bar = document.getElementById('loading');
      if (bar) window.seen.push(Number(bar.getAttribute('aria-valuenow')));
    }).observe(document, { attributes: true, subtree: true, attributeFilter: ['aria-valuenow'] });
  });
  await page.goto(server.url);
  await page.waitForFunction(() => window.Module && Module.firstFrameAt, null, { timeout: 60000 });
  const seen = await page.evaluate(() => window.seen);
  const between = seen.filter((p) => p > 0 && p < 100);
  assert.ok(between.length >= 10, `the bar moved in steps: ${seen}`);
  assert.deepStrictEqual(seen, [...seen].sort((a, b) => a - b), 'never backwards');
  const sent = await page.evaluate(() => performance.getEntriesByType('resource')
    .filter((e) => /game\.wasm/.test(e.name)).map((e) => [e.encodedBodySize, e.decodedBodySize])[0]);
  assert.ok(sent[0] < sent[1] * 0.6, `game.wasm came compressed: ${sent}`);
  await page.context().close();
  await server.close();
});

test('the title draws before the music has come; the title\'s music plays when it arrives', async () => {
  const server = await serve(g.site);
  const page = await phonePage(browser);
  let release;
  const held = new Promise((r) => { release = r; });
  const asked = [];
  await page.route('**/music/*', async (route) => {
    asked.push(new URL(route.request().url()).pathname);
    await held;
    await route.continue();
  });
  await page.goto(server.url);
  await g.waitForFirstFrame(page);
  assert.strictEqual(await page.evaluate(() => Module.musicStarted), undefined);
  release();
  await page.waitForFunction(() => Module.musicStarted, null, { timeout: 20000 });
  assert.strictEqual(await page.evaluate(() => Module.musicStarted), 'music/BGM_Title.mp3');
  assert.strictEqual(asked[0], '/music/BGM_Title.mp3', 'the title\'s track first');
  assert.deepStrictEqual(page.lines.filter((l) => /music/i.test(l)), [], 'no line about missing music');
  await page.context().close();
  await server.close();
});
