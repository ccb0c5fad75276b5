'use strict';
// The game's page in a phone context, and ways to look at it and touch it in the game's terms:
// design points (320 wide, origin bottom left, y up), host calls, screenshots.
const path = require('path');
const fs = require('fs');
const os = require('os');
const { execFileSync } = require('child_process');
const assert = require('node:assert');
const { phonePage } = require('./browser');
const { decodePng } = require('./png');

const site = path.join(process.env.WEB_BUILD_DIR || path.join(__dirname, '../../../build-web/game'), 'site');

function checkBuilt() {
  assert.ok(fs.existsSync(path.join(site, 'game.wasm')), `${site} has no game.wasm: run scripts/web-build`);
}

// Opens the game at `query` ('' or '?autoplay') in a new phone context, or in `context`, and
// waits for its first drawn frame. `before` runs in the page before the game's scripts do.
async function openGame(browser, url, { query = '', context, before } = {}) {
  const page = context ? await withLines(await context.newPage()) : await phonePage(browser);
  if (before) await page.addInitScript(before);
  await page.goto(url + query);
  await waitForFirstFrame(page);
  return page;
}

async function withLines(page) {
  page.lines = [];
  page.on('console', (m) => page.lines.push(m.text()));
  page.on('pageerror', (e) => page.lines.push(`pageerror: ${e.message}`));
  return page;
}

async function waitForFirstFrame(page) {
  try {
    await page.waitForFunction(() => window.Module && Module.firstFrameAt, null, { timeout: 20000 });
  } catch (e) {
    throw new Error(`no frame drawn; console said:\n${page.lines.join('\n')}`);
  }
}

// The canvas's box in CSS pixels and the design height that the fixed-width policy gives it.
async function canvasBox(page) {
  const box = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height, pixelWidth: c.width, pixelHeight: c.height };
  });
  box.designHeight = (320 * box.height) / box.width;
  return box;
}

// A design point as CSS pixels of the page.
function toCss(box, x, y) {
  const scale = box.width / 320;
  return { x: box.left + x * scale, y: box.top + (box.designHeight - y) * scale };
}

async function tap(page, x, y) {
  const at = toCss(await canvasBox(page), x, y);
  await page.touchscreen.tap(at.x, at.y);
}

// The page as pixels, read at design points.
async function look(page) {
  const box = await canvasBox(page);
  const shot = decodePng(await page.screenshot());
  const ratio = shot.width / (await page.evaluate(() => innerWidth));
  return {
    shot,
    at(x, y) {
      const p = toCss(box, x, y);
      return shot.at(p.x * ratio, p.y * ratio);
    },
  };
}

const near = (got, want, tolerance = 6) => got.every((v, i) => Math.abs(v - want[i]) <= tolerance);
function assertColour(view, x, y, want, what) {
  const got = view.at(x, y);
  assert.ok(near(got, want), `${what} at (${x}, ${y}): got rgb(${got}), want rgb(${want})`);
}

// Looks again and again until `seen(view)` holds; the last view otherwise, in the error.
async function waitForLook(page, seen, what, timeout = 15000) {
  const end = Date.now() + timeout;
  for (;;) {
    const view = await look(page);
    if (seen(view)) return view;
    if (Date.now() > end) throw new Error(`never saw ${what}`);
    await page.waitForTimeout(100);
  }
}

const hostCalls = (page) => page.evaluate(() => (window.Module && Module.hostCalls) || []);

// Waits until a host call with that method (and, given, those arguments) has come, and returns it.
async function waitForCall(page, method, args, timeout = 20000) {
  const handle = await page.waitForFunction(([m, a]) => (Module.hostCalls || []).find((c) =>
    c.method === m && (!a || JSON.stringify(c.args) === JSON.stringify(a))), [method, args], { timeout })
    .catch(async () => {
      throw new Error(`no ${method}(${args ? args.join(', ') : '...'}) in ${JSON.stringify(await hostCalls(page))}`);
    });
  return handle.jsonValue();
}

// The files the page keeps in IndexedDB, by name, as text.
const storedFiles = (page) => page.evaluate(() => new Promise((resolve, reject) => {
  const dbs = indexedDB.databases ? indexedDB.databases() : Promise.resolve([]);
  dbs.then((list) => {
    if (!list.length) return resolve({});
    const open = indexedDB.open(list[0].name);
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const files = open.result.transaction('files').objectStore('files');
      const keys = files.getAllKeys(), values = files.getAll();
      values.onsuccess = () => {
        const out = {};
        keys.result.forEach((k, i) => { out[k] = new TextDecoder().decode(values.result[i]); });
        open.result.close();
        resolve(out);
      };
    };
  });
}));

// The page going hidden or shown as the browser reports it. Headless chromium keeps every page
// visible, so the state and its event are set as a hidden tab would have them.
const setHidden = (page, hidden) => page.evaluate((h) => {
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
  document.dispatchEvent(new Event('visibilitychange'));
}, hidden);

// Waits for `n` animation frames of the page.
const frames = (page, n) => page.evaluate((count) => new Promise((resolve) => {
  const next = (left) => (left ? requestAnimationFrame(() => next(left - 1)) : resolve());
  next(count);
}), n);

// A 2:3 page, as the desktop's 640x960: the same layout plays the same run.
const portraitContext = (browser) => browser.newContext({ viewport: { width: 320, height: 480 },
  deviceScaleFactor: 2, hasTouch: true, isMobile: true });

// A line of a replay file ("seed", "death", "distance").
const field = (replay, key) => (new RegExp(`^${key} (.*)$`, 'm').exec(replay) || [])[1];
// What a replay's end says when it is played: "replay: 289 m, the ring touched ... in step 8692, as recorded".
const asRecorded = (replay) => `replay: ${field(replay, 'distance')} m, the ring touched the wire in step ` +
  `${field(replay, 'death')}, as recorded`;

// Plays a replay in the native player (PLAYER), headless, in a scratch data folder; its output.
function playNatively(replay) {
  const dir = fs.mkdtempSync(path.join(process.env.TEST_TMPDIR || os.tmpdir(), 'web-native-'));
  fs.writeFileSync(path.join(dir, 'run.txt'), replay);
  const player = process.env.PLAYER || path.join(__dirname, '../../../build/host/desktop/player');
  return execFileSync(player, ['--headless', '--replay', path.join(dir, 'run.txt'), '--data-dir', dir],
    { env: { ...process.env, SDL_AUDIODRIVER: 'dummy', SDL_VIDEODRIVER: 'dummy' }, encoding: 'utf8' });
}

// An init script (openGame's `before`): every replay_last.txt the page saves, in order, in
// window.savedReplays, so that a run that follows cannot hide one.
function keepSavedReplays() {
  window.savedReplays = [];
  const put = IDBObjectStore.prototype.put;
  IDBObjectStore.prototype.put = function (value, key) {
    if (key === 'replay_last.txt') window.savedReplays.push(new TextDecoder().decode(value));
    return put.apply(this, arguments);
  };
}

// The replay of the first run on `seed` the page saved (it keeps them: keepSavedReplays).
async function savedRun(page, seed, timeout) {
  const saved = await page.waitForFunction((s) => window.savedReplays.find((r) => r.includes(`\nseed ${s}\n`)),
    seed, { timeout, polling: 100 }).catch(() => {
    throw new Error(`no run on ${seed} saved; console said:\n${page.lines.join('\n')}`);
  });
  return saved.jsonValue();
}

module.exports = {
  portraitContext, field, asRecorded, playNatively, keepSavedReplays, savedRun,
  site, checkBuilt, openGame, waitForFirstFrame, canvasBox, toCss, tap, look, waitForLook, near, assertColour,
  hostCalls, waitForCall, storedFiles, setHidden, frames,
};
