'use strict';
// The game's page in headless chromium on a phone (390x844 CSS pixels at scale 3, touch).
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync, spawnSync } = require('child_process');
const { serve } = require('./lib/server');
const { launch, PHONE } = require('./lib/browser');
const g = require('./lib/game');

// Design points on a phone of this shape, as the desktop player draws the same screens at
// 1170x2532 (the screen shapes match, so the layouts do).
// The start button's left part, below its label: the menu row is at 0.3 of the height.
const titleStart = (h) => [40, h * 0.3 - 8], TITLE_START_RED = [242, 100, 90];
const RESULT_RETRY = [130, 288], RESULT_TITLE = [60, 288], RESULT_PANEL = [60, 480];
const PAUSE_RESUME = [40, 200], PAUSE_TITLE = [200, 205];
const TEAL = [37, 181, 166], PANEL_BLUE = [39, 50, 74];
// The sound switch, first of the icons at the top left.
const soundSwitch = (h) => [30, h - 78];

let server, browser;
test.before(async () => {
  g.checkBuilt();
  server = await serve(g.site);
  browser = await launch();
});
test.after(async () => {
  await browser?.close();
  await server?.close();
});

// A small grid of pixels over a box of design points: what is drawn there, to compare.
function patch(view, [x, y], half = 14) {
  const out = [];
  for (let dx = -half; dx <= half; dx += 4) for (let dy = -half; dy <= half; dy += 4) out.push(...view.at(x + dx, y + dy));
  return out;
}
const differs = (a, b) => a.some((v, i) => Math.abs(v - b[i]) > 40);

// The help card over the game, as the desktop draws it.
const HELP_CARD = [100, 300], HELP_CREAM = [255, 247, 230];
const helpShown = (view) => g.near(view.at(...HELP_CARD), HELP_CREAM);

// Start on the title, then the two taps (or `press`es) that close the help and start the run,
// each when the screen is ready for it.
async function startRun(page, box, press = () => g.tap(page, 160, box.designHeight / 2)) {
  await g.tap(page, ...titleStart(box.designHeight));
  await g.waitForCall(page, 'onSceneEnter', [0]);
  await g.waitForLook(page, helpShown, 'the help card');
  await press(1);
  await g.waitForLook(page, (view) => !helpShown(view), 'the help card closing');
  await press(2);
}

test('the title fills the phone screen sharply, with the start button where the layout puts it', async () => {
  const page = await g.openGame(browser, server.url);
  const box = await g.canvasBox(page);
  assert.deepStrictEqual([box.left, box.top, box.width, box.height], [0, 0, PHONE.viewport.width, PHONE.viewport.height]);
  assert.deepStrictEqual([box.pixelWidth, box.pixelHeight],
    [box.width * PHONE.deviceScaleFactor, box.height * PHONE.deviceScaleFactor], 'backing store = CSS size x 3');
  const view = await g.look(page);
  g.assertColour(view, ...titleStart(box.designHeight), TITLE_START_RED, 'the start button');
  // No best distance yet: the corner where it is shown is clear.
  assert.ok(!hasDarkText(view, box.designHeight), 'no best distance on a first visit');
  assert.deepStrictEqual((await g.hostCalls(page)).map((c) => c.method), ['setWindowSize', 'onSceneEnter']);
  assert.strictEqual(page.lines.filter((l) => l.startsWith('pageerror')).length, 0, page.lines.join('\n'));
  await page.context().close();
});

// The title's best distance: black text right-aligned 10 points from the edge, beside the icons.
function hasDarkText(view, h) {
  for (let x = 250; x <= 308; x += 1) for (let y = h - 80; y <= h - 56; y += 1) {
    const [r, gr, b] = view.at(x, y);
    if (r + gr + b < 150) return true;
  }
  return false;
}

test('a run from the title to the result screen, host calls in the desktop order, best kept across a reload', async () => {
  // The start button is touched here; a clumsy autopilot closes the help, starts the run and
  // soon dies.
  const page = await g.openGame(browser, server.url, { query: '?autoplay=clumsy' });
  const box = await g.canvasBox(page);
  await g.tap(page, ...titleStart(box.designHeight));
  const report = await g.waitForCall(page, 'rankingReportScore', null, 60000);
  await g.waitForCall(page, 'onSceneEnter', [6], 10000);
  await g.waitForCall(page, 'showReviewPopup', [], 10000); // a first run is a new record
  const view = await g.look(page);
  g.assertColour(view, ...RESULT_RETRY, TITLE_START_RED, 'the retry button');
  g.assertColour(view, ...RESULT_TITLE, TEAL, 'the title button');
  g.assertColour(view, ...RESULT_PANEL, PANEL_BLUE, 'the result panel');

  const [score, board] = report.args;
  assert.ok(score >= 1 && board === 1, `score ${score} on board ${board}`);
  // The desktop player through the same screens: the same calls in the same order (the score
  // is the distance each run happened to reach).
  const desktop = desktopFlow();
  const browserCalls = await g.hostCalls(page);
  const shape = (calls) => calls.map((c) => JSON.stringify(c.method === 'rankingReportScore' ? [c.method, c.args[1]] : [c.method, c.args]));
  assert.deepStrictEqual(shape(browserCalls), shape(desktop));
  assert.match((await g.storedFiles(page))['settings.xml'] || '',
    new RegExp(`key="Vexmond_BestScore_Point_1" value="${score}"`));

  await page.reload();
  await g.waitForFirstFrame(page);
  await page.waitForTimeout(300);
  assert.ok(hasDarkText(await g.look(page), box.designHeight), 'the best distance is on the title after a reload');
  await page.context().close();
});

function desktopFlow() {
  const player = process.env.PLAYER || path.join(__dirname, '../../build/player');
  assert.ok(fs.existsSync(player), `no desktop player at ${player} (scripts/build makes it; PLAYER=path picks another)`);
  const dir = fs.mkdtempSync(path.join(process.env.TEST_TMPDIR || os.tmpdir(), 'web-flow-'));
  execFileSync(player, ['--headless', '--size', '1170x2532', '--frames', '900', '--data-dir', dir,
    '--tap', `10@${titleStart(320 * 2532 / 1170).join(',')}`, '--tap', '110', '--tap', '140'],
  { env: { ...process.env, SDL_AUDIODRIVER: 'dummy', SDL_VIDEODRIVER: 'dummy' }, stdio: 'pipe' });
  const lines = fs.readFileSync(path.join(dir, 'host-calls.jsonl'), 'utf8').trim().split('\n');
  fs.rmSync(dir, { recursive: true, force: true });
  return lines.map((l) => JSON.parse(l));
}

test('hiding the page during a run opens the pause screen and the run stays paused when shown again', async () => {
  const page = await g.openGame(browser, server.url);
  const box = await g.canvasBox(page);
  await startRun(page, box);
  await g.frames(page, 2); // the ring is in the air: the run is on

  await g.setHidden(page, true);
  await g.waitForCall(page, 'onSceneEnter', [4], 5000);
  // The store went to the browser's storage as the page was hidden.
  await page.waitForFunction(() => !Module.engineStorage.busy);
  assert.ok('settings.xml' in (await g.storedFiles(page)), 'settings saved on hiding');
  await g.frames(page, 20);
  await g.setHidden(page, false);
  await g.frames(page, 20);
  const shown = await g.look(page);
  g.assertColour(shown, ...PAUSE_RESUME, TITLE_START_RED, 'the pause screen\'s resume button');
  g.assertColour(shown, ...PAUSE_TITLE, TEAL, 'the pause screen\'s title button');
  await page.waitForTimeout(600);
  const later = await g.look(page);
  assert.ok(!differs(patch(shown, [160, box.designHeight / 2], 100), patch(later, [160, box.designHeight / 2], 100)),
    'nothing moves behind the pause screen');
  const calls = (await g.hostCalls(page)).map((c) => `${c.method}(${c.args})`);
  assert.deepStrictEqual(calls.slice(calls.indexOf('onSceneEnter(4)')), ['onSceneEnter(4)'], 'nothing resumed it');
  await page.context().close();
});

test('hiding the page on the title freezes it without a pause screen; shown again, it goes on', async () => {
  const page = await g.openGame(browser, server.url);
  const box = await g.canvasBox(page);
  // The title's logo pulses all the time.
  const logo = [160, box.designHeight * 0.58];
  await g.setHidden(page, true);
  await g.frames(page, 5);
  const hidden = patch(await g.look(page), logo, 60);
  await page.waitForTimeout(500);
  assert.ok(!differs(hidden, patch(await g.look(page), logo, 60)), 'no frames drawn while hidden');
  await g.setHidden(page, false);
  await page.waitForTimeout(500);
  assert.ok(differs(hidden, patch(await g.look(page), logo, 60)), 'the title moves again');
  assert.deepStrictEqual((await g.hostCalls(page)).map((c) => c.method), ['setWindowSize', 'onSceneEnter']);
  await page.context().close();
});

test('a touch is one tap and a mouse click is one tap (the sound switch turns once each time)', async () => {
  const page = await g.openGame(browser, server.url);
  const box = await g.canvasBox(page);
  const at = soundSwitch(box.designHeight);
  await page.waitForTimeout(200);
  const on = patch(await g.look(page), at);
  const css = g.toCss(box, ...at);

  await page.touchscreen.tap(css.x, css.y);
  await g.frames(page, 5);
  const off = patch(await g.look(page), at);
  assert.ok(differs(on, off), 'one touch turned the switch (two would have turned it back)');
  await page.waitForFunction(() => !Module.engineStorage.busy);
  // The key holds "sound off".
  assert.match((await g.storedFiles(page))["settings.xml"] || "", /key="sound_state" value="true"/);

  await page.mouse.click(css.x, css.y);
  await g.frames(page, 5);
  assert.ok(!differs(on, patch(await g.look(page), at)), 'one click turned it back');
  await page.context().close();
});

test('Space and Enter are taps; Escape and the back gesture keep the game on its page', async () => {
  const page = await g.openGame(browser, server.url);
  // Space closes the help, Enter starts the run; the ring falls onto the wire untouched.
  await startRun(page, await g.canvasBox(page), (n) => page.keyboard.press(n === 1 ? 'Space' : 'Enter'));
  await g.waitForCall(page, 'onSceneEnter', [6], 20000);
  const url = page.url();
  await page.keyboard.press('Escape');
  await page.goBack();
  await g.frames(page, 5);
  assert.strictEqual(page.url(), url);
  assert.ok(await page.evaluate(() => Module.firstFrameAt > 0), 'still the game');
  await page.context().close();
});

test('a wide browser window gets a centred portrait column, sharp at its pixel ratio', async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 }, deviceScaleFactor: 2 });
  const page = await g.openGame(browser, server.url, { context });
  const box = await g.canvasBox(page);
  assert.ok(Math.abs(box.height - 720) < 1 && Math.abs(box.width - 480) < 1, `column ${box.width}x${box.height}`);
  assert.ok(Math.abs(box.left + box.width / 2 - 640) < 1, 'centred');
  assert.deepStrictEqual([box.pixelWidth, box.pixelHeight], [Math.floor(box.width * 2), Math.floor(box.height * 2)]);
  g.assertColour(await g.look(page), ...titleStart(box.designHeight), TITLE_START_RED, 'the start button');
  await context.close();
});

// The browser's storage refusing or full: one line in the log, and the game plays on.
for (const [what, prepare] of [
  ['refused', async (context) => context.addInitScript(() => {
    IDBFactory.prototype.open = () => { throw new DOMException('storage is disabled', 'SecurityError'); };
  })],
  ['full', async (context, page) => {
    const cdp = await context.newCDPSession(page);
    await cdp.send('Storage.overrideQuotaForOrigin', { origin: new URL(server.url).origin, quotaSize: 1 });
  }],
]) {
  test(`a storage that is ${what} costs one log line and the game goes on`, async () => {
    const context = await browser.newContext(PHONE);
    const page = await context.newPage();
    const lines = [];
    page.on('console', (m) => lines.push(m.text()));
    await prepare(context, page);
    await page.goto(server.url);
    await g.waitForFirstFrame(page);
    const box = await g.canvasBox(page);
    const at = soundSwitch(box.designHeight);
    const on = patch(await g.look(page), at);
    for (let i = 0; i < 3; ++i) {
      await g.tap(page, ...at);
      await g.frames(page, 5);
      await page.waitForFunction(() => !Module.engineStorage.busy);
    }
    assert.ok(differs(on, patch(await g.look(page), at)), 'the switch still turns');
    const storage = lines.filter((l) => /storage/i.test(l));
    assert.strictEqual(storage.length, 1, `log lines about storage:\n${storage.join('\n')}`);
    assert.strictEqual(lines.filter((l) => l.startsWith('pageerror')).length, 0);
    await context.close();
  });
}

test('the page has a title, a theme colour, a manifest for a full-screen portrait app and its icons', async () => {
  const context = await browser.newContext(PHONE);
  const page = await context.newPage();
  await page.goto(server.url);
  assert.strictEqual(await page.title(), 'Ring');
  assert.match(await page.getAttribute('meta[name="theme-color"]', 'content'), /^#[0-9A-Fa-f]{6}$/);
  const manifestUrl = new URL(await page.getAttribute('link[rel="manifest"]', 'href'), server.url);
  const manifest = await (await fetch(manifestUrl)).json();
  assert.strictEqual(manifest.display, 'fullscreen');
  assert.strictEqual(manifest.orientation, 'portrait');
  const sizes = [];
  for (const icon of manifest.icons) {
    const res = await fetch(new URL(icon.src, manifestUrl));
    assert.strictEqual(res.status, 200, icon.src);
    assert.strictEqual(res.headers.get('content-type').split(';')[0], icon.type, icon.src);
    sizes.push(icon.sizes);
  }
  assert.ok(sizes.includes('192x192') && sizes.includes('512x512'), `icon sizes ${sizes}`);
  await context.close();
});

// Headless chromium plays sound without a gesture (and counts every page as activated), so a
// phone browser's rule is played here: sound starts suspended and may be resumed only within a few
// seconds after an event that grants activation (a touch's end does, its start does not).
function phoneAutoplayRule() {
  let activatedAt = -Infinity;
  for (const type of ['touchend', 'pointerup', 'mousedown', 'keydown', 'click'])
    window.addEventListener(type, (e) => { if (e.isTrusted) activatedAt = performance.now(); }, true);
  const active = () => performance.now() - activatedAt < 5000;
  const Real = window.AudioContext;
  window.AudioContext = class extends Real {
    constructor(...args) {
      super(...args);
      if (!active()) this.suspend();
    }
    resume() {
      return active() ? super.resume() : Promise.reject(new DOMException('no gesture', 'NotAllowedError'));
    }
  };
}

test('sound waits for the first tap as a phone browser holds it, and that tap still starts the game', async () => {
  const page = await g.openGame(browser, server.url, { before: phoneAutoplayRule });
  const audio = () => page.evaluate(() => Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state);
  assert.strictEqual(await audio(), 'suspended');
  await g.tap(page, ...titleStart((await g.canvasBox(page)).designHeight));
  await page.waitForFunction(() => Module.SDL2.audioContext.state === 'running', null, { timeout: 5000 });
  await g.waitForCall(page, 'reportFlurryWithEvent', ['T_GAME_START'], 5000);
  await page.context().close();
});

// The title's share button as the desktop player serves it: the text it hands the host, and the
// share page it opens (logged, as a headless player opens no browser).
function desktopShare() {
  const player = process.env.PLAYER || path.join(__dirname, '../../build/player');
  const dir = fs.mkdtempSync(path.join(process.env.TEST_TMPDIR || os.tmpdir(), 'web-share-'));
  const run = spawnSync(player, ['--headless', '--verbose', '--size', '1170x2532', '--frames', '40', '--data-dir', dir,
    '--tap', `10@${shareButton(320 * 2532 / 1170).join(',')}`],
  { env: { ...process.env, SDL_AUDIODRIVER: 'dummy', SDL_VIDEODRIVER: 'dummy' }, encoding: 'utf8' });
  assert.strictEqual(run.status, 0, run.stderr);
  const out = run.stderr;
  const calls = fs.readFileSync(path.join(dir, 'host-calls.jsonl'), 'utf8').trim().split('\n').map((l) => JSON.parse(l));
  fs.rmSync(dir, { recursive: true, force: true });
  return {
    text: calls.find((c) => c.method === 'launchTwitterWithImage').args[0],
    url: /no browser for (\S+)/.exec(out)?.[1],
  };
}
// The share icon, second at the top left.
const shareButton = (h) => [76, h - 78];

test('sharing uses the share sheet where there is one, else opens the desktop\'s share page in a new tab', async () => {
  const desktop = desktopShare();
  assert.ok(desktop.text && desktop.url, `the desktop shared ${JSON.stringify(desktop)}`);

  const sheet = await g.openGame(browser, server.url, {
    before: () => { navigator.share = (data) => { (window.shared = window.shared || []).push(data); return Promise.resolve(); }; },
  });
  await g.tap(sheet, ...shareButton((await g.canvasBox(sheet)).designHeight));
  await sheet.waitForFunction(() => window.shared, null, { timeout: 5000 });
  assert.deepStrictEqual(await sheet.evaluate(() => window.shared), [{ text: desktop.text }]);
  await sheet.context().close();

  const page = await g.openGame(browser, server.url);
  const context = page.context();
  await context.route(/^https:\/\//, (route) => route.fulfill({ contentType: 'text/plain', body: 'share page' }));
  const tab = context.waitForEvent('page', { timeout: 5000 });
  await g.tap(page, ...shareButton((await g.canvasBox(page)).designHeight));
  const opened = await tab;
  await opened.waitForURL(/^https:/, { timeout: 5000 });
  assert.strictEqual(opened.url(), desktop.url);
  await context.close();
});

test('the page neither scrolls, zooms, selects nor opens a menu on a long press, and shows a loading bar', async () => {
  const context = await browser.newContext(PHONE);
  const page = await context.newPage();
  // The package comes slowly, so the bar can be seen.
  await page.route('**/game.data', async (route) => {
    await new Promise((r) => setTimeout(r, 1000));
    await route.continue();
  });
  await page.goto(server.url);
  assert.ok(await page.isVisible('#loading'), 'a loading bar while the data downloads');
  await g.waitForFirstFrame(page);
  assert.strictEqual(await page.$('#loading'), null, 'gone with the first frame');
  const state = await page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const menu = canvas.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true }));
    return {
      menu,
      touchAction: getComputedStyle(canvas).touchAction,
      select: getComputedStyle(document.body).userSelect,
      viewport: document.querySelector('meta[name="viewport"]').content,
      scrollable: document.documentElement.scrollHeight > innerHeight || document.documentElement.scrollWidth > innerWidth,
    };
  });
  assert.deepStrictEqual(state, {
    menu: false, touchAction: 'none', select: 'none', scrollable: false,
    viewport: 'width=device-width, initial-scale=1, maximum-scale=1, user-scalable=no, viewport-fit=cover',
  });
  await context.close();
});
