'use strict';
// The game's page in headless chromium on a phone (390x844 CSS pixels at scale 3, touch).
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync, spawnSync } = require('child_process');
const { serve } = require('./lib/server');
const { launch, phonePage, PHONE } = require('./lib/browser');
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
  // Tapped as the desktop flow below is: start, the help closed, the run started; the ring then
  // falls onto the wire untouched.
  const page = await g.openGame(browser, server.url);
  const box = await g.canvasBox(page);
  await startRun(page, box);
  const report = await g.waitForCall(page, 'rankingReportScore', null, 30000);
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
  await page.waitForFunction(() => !Module.engineStorage.busy);
  assert.match((await g.storedFiles(page))['settings.xml'] || '',
    new RegExp(`key="Vexmond_BestScore_Point_1" value="${score}"`));

  await page.reload();
  await g.waitForFirstFrame(page);
  await page.waitForTimeout(300);
  assert.ok(hasDarkText(await g.look(page), box.designHeight), 'the best distance is on the title after a reload');
  await page.context().close();
});

test('only ?autoplay and ?autoplay=clumsy start the autopilot, and its runs are nobody\'s best', async () => {
  const open = (query) => g.openGame(browser, server.url, { query });
  const [started, ...idle] = await Promise.all(['?autoplay', '?autoplay=false', '?autoplay=0', '?ref=--autoplay'].map(open));
  await g.waitForCall(started, 'onSceneEnter', [0], 10000); // it pressed start
  for (const page of idle) {
    assert.deepStrictEqual((await g.hostCalls(page)).map((c) => c.method), ['setWindowSize', 'onSceneEnter'], page.url());
  }
  await Promise.all([started, ...idle].map((page) => page.context().close()));

  // The clumsy pilot leaves the start button to the player and soon dies.
  const page = await open('?autoplay=clumsy');
  await g.tap(page, ...titleStart((await g.canvasBox(page)).designHeight));
  await g.waitForCall(page, 'onSceneEnter', [6], 60000);
  await page.waitForFunction(() => !Module.engineStorage.busy);
  const methods = (await g.hostCalls(page)).map((c) => c.method);
  assert.ok(!methods.includes('rankingReportScore'), `no leaderboard score in ${methods}`);
  assert.doesNotMatch((await g.storedFiles(page))['settings.xml'] || '', /BestScore/);
  await page.context().close();
});

function desktopFlow() {
  const player = process.env.PLAYER || path.join(__dirname, '../../build/host/desktop/player');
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
  assert.ok(manifest.icons.some((i) => i.purpose === 'maskable' && i.sizes === '512x512'), 'a maskable icon');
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

// The title comes with what it needs; the art of the other screens after its first frame.
test('a start or help tap made before the other screens\' art has come waits with the page\'s indicator and opens its screen, drawn, when it comes', async () => {
  for (const [what, button, entered] of [
    ['start', titleStart, [0]],
    ['help', soundSwitch, null],
  ]) {
    const page = await phonePage(browser);
    let release;
    const held = new Promise((r) => { release = r; });
    let askedForRun;
    const runArtAsked = new Promise((r) => { askedForRun = r; });
    await page.route('**/art/**', async (route) => {
      if (/main_gameimage\.png$/.test(new URL(route.request().url()).pathname)) askedForRun();
      await held;
      await route.continue();
    });
    await page.goto(server.url);
    await g.waitForFirstFrame(page);
    await runArtAsked;
    const box = await g.canvasBox(page);
    const busy = () => page.evaluate(() => !document.getElementById('busy').hidden);
    assert.strictEqual(await busy(), false);
    if (what === 'help') {
      // The help icon is the third of the row that starts with the sound switch.
      const [x, y] = button(box.designHeight);
      await g.tap(page, x + 2 * 50, y);
    } else {
      await g.tap(page, ...button(box.designHeight));
    }
    await g.waitForCall(page, 'showIndicator', null, 5000);
    assert.strictEqual(await busy(), true, `${what}: the indicator shows while the art is on its way`);
    await page.waitForTimeout(1000);
    assert.deepStrictEqual((await g.hostCalls(page)).filter((c) => c.method === 'onSceneEnter').map((c) => c.args[0]), [1],
      `${what}: no screen opened without its art`);
    release();
    await g.waitForCall(page, 'hideIndicator');
    assert.strictEqual(await busy(), false);
    if (entered) await g.waitForCall(page, 'onSceneEnter', entered);
    else await g.waitForCall(page, 'onSceneEnter', [3]);
    await g.waitForLook(page, helpShown, `${what}: the help card, drawn`);
    assert.deepStrictEqual(page.lines.filter((l) => /cannot|missing|could not/i.test(l)), [], `${what}: no line about missing art`);
    await page.context().close();
  }
});

// The title's share button as the desktop player serves it: the text it hands the host, and the
// share page it opens (logged, as a headless player opens no browser).
function desktopShare() {
  const player = process.env.PLAYER || path.join(__dirname, '../../build/host/desktop/player');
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

test('sharing: the share sheet with the page\'s address, the title\'s picture where files can be shared, else the share page', async () => {
  const desktop = desktopShare();
  assert.ok(desktop.text && desktop.url, `the desktop shared ${JSON.stringify(desktop)}`);
  const sheet = (canShareFiles) => g.openGame(browser, server.url, {
    before: `(() => {
      navigator.share = (data) => { (window.shared = window.shared || []).push(data); return Promise.resolve(); };
      navigator.canShare = ${canShareFiles ? '(data) => true' : 'undefined'};
    })()`,
  });
  const tapShare = async (page) => g.tap(page, ...shareButton((await g.canvasBox(page)).designHeight));

  // No files: the text and the address, and no picture taken for nothing.
  const plain = await sheet(false);
  await tapShare(plain);
  await plain.waitForFunction(() => window.shared, null, { timeout: 5000 });
  assert.deepStrictEqual(await plain.evaluate(() => window.shared), [{ text: desktop.text, url: server.url }]);
  assert.deepStrictEqual((await g.hostCalls(plain)).map((c) => c.method).slice(-1), ['launchTwitterWithMessage']);
  await plain.context().close();

  const withFiles = await sheet(true);
  await tapShare(withFiles);
  await withFiles.waitForFunction(() => window.shared, null, { timeout: 5000 });
  const shared = await withFiles.evaluate(() => window.shared.map((d) => ({
    text: d.text, url: d.url, files: d.files.map((f) => [f.name, f.type, f.size > 1000]),
  })));
  assert.deepStrictEqual(shared, [{ text: desktop.text, url: server.url, files: [['result.png', 'image/png', true]] }]);
  await withFiles.context().close();

  // No share sheet: the share page in a new tab.
  const page = await g.openGame(browser, server.url, { before: () => { delete Navigator.prototype.share; } });
  const context = page.context();
  await context.route(/^https:\/\//, (route) => route.fulfill({ contentType: 'text/plain', body: 'share page' }));
  const tab = context.waitForEvent('page', { timeout: 5000 });
  await tapShare(page);
  const opened = await tab;
  await opened.waitForURL(/^https:/, { timeout: 5000 });
  assert.strictEqual(opened.url(), desktop.url);
  await context.close();
});

test('the maker\'s apps and "more games" open the game\'s own about page, with its version and licence; no line speaks of a desktop; the "new" badge stays away once this version\'s page was seen', async () => {
  const page = await g.openGame(browser, server.url);
  const h = (await g.canvasBox(page)).designHeight;
  // The "new" badge sits on the maker's-apps button's top right corner.
  const BADGE = [292, h * 0.17 + 25];
  await page.waitForTimeout(1000);
  const fresh = patch(await g.look(page), BADGE, 8);
  let version;
  for (const x of [85, 235]) {
    const tab = page.context().waitForEvent('page', { timeout: 5000 });
    await g.tap(page, x, h * 0.17);
    const about = await tab;
    await about.waitForLoadState();
    assert.strictEqual(new URL(about.url()).pathname, '/about.html');
    const text = await about.textContent('body');
    assert.match(text, /one-touch arcade game/);
    assert.match(await about.textContent('#version'), /^\d+\.\d+\.\d+ \(build [0-9a-f]{16}\)$/);
    version = (await about.textContent('#version')).split(' ')[0];
    assert.match(text, /Licence/);
    assert.strictEqual((await fetch(new URL('font-licence.txt', server.url))).status, 200);
    await about.close();
  }
  assert.deepStrictEqual((await g.hostCalls(page)).map((c) => c.method).filter((m) => /WebView|WallAd/.test(m)),
    ['showWallAd', 'launchWebView']);
  assert.deepStrictEqual(page.lines.filter((l) => /desktop/i.test(l)), []);
  const seen = patch(await g.look(page), BADGE, 8);
  assert.ok(differs(fresh, seen), 'the badge went when the maker\'s page was opened');
  await page.waitForFunction(() => !Module.engineStorage.busy);
  assert.match((await g.storedFiles(page))['settings.xml'] || '',
    new RegExp(`key="Vexmond_LastViewVersionMoreApps" value="${version.replace(/\./g, '\\.')}"`));
  await page.reload();
  await g.waitForFirstFrame(page);
  await page.waitForTimeout(1000);
  assert.ok(!differs(seen, patch(await g.look(page), BADGE, 8)), 'no badge on the next visit');
  await page.context().close();
});

test('the page neither scrolls, zooms, selects nor opens a menu on a long press, and shows a loading bar', async () => {
  const context = await browser.newContext(PHONE);
  const page = await context.newPage();
  // The package comes slowly, so the bar can be seen.
  await page.route('**/game.data*', async (route) => {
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

// Records written straight into the page's IndexedDB store, as an older build or another tab
// might have left them; the page is then opened again.
const putStored = (page, records) => page.evaluate((entries) => new Promise((resolve, reject) => {
  indexedDB.databases().then((list) => {
    const open = indexedDB.open(list[0].name);
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const tx = open.result.transaction('files', 'readwrite');
      for (const [name, text] of entries) tx.objectStore('files').put(new TextEncoder().encode(text), name);
      tx.oncomplete = () => { open.result.close(); resolve(); };
      tx.onerror = () => reject(tx.error);
    };
  });
}), Object.entries(records));

test('a stored file that cannot be loaded is reported in one line and kept; the rest load; saves write only changed files', async () => {
  const page = await g.openGame(browser, server.url);
  const box = await g.canvasBox(page);
  await page.waitForFunction(() => !Module.engineStorage.busy);
  const oldLines = Array.from({ length: 800 }, (_, i) => `2026-01-01T00:00:00\tevent\tOLD_${i}`).join('\n') + '\n';
  await putStored(page, {
    'a-note.txt': 'kept as it is',
    'analytics.log': oldLines,
    // A record the data folder cannot take: its name is in a folder that is not there.
    'broken/record': 'x',
    'settings.xml': '<?xml version="1.0" encoding="UTF-8"?>\n<settings>\n  <int key="Vexmond_BestScore_Point_1" value="4321" />\n</settings>\n',
  });
  // Which records each save writes.
  await page.addInitScript(() => {
    window.puts = [];
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (value, key) { window.puts.push(key); return put.call(this, value, key); };
  });
  page.lines.length = 0;
  await page.reload();
  await g.waitForFirstFrame(page);
  await page.waitForTimeout(300);
  assert.ok(hasDarkText(await g.look(page), box.designHeight), 'the best distance stored after the bad record is on the title');
  const reports = page.lines.filter((l) => /could not be loaded/.test(l));
  assert.strictEqual(reports.length, 1, page.lines.join('\n'));
  assert.match(reports[0], /broken\/record/);

  // A run's start is an analytics event; hiding the page saves.
  await g.tap(page, ...titleStart(box.designHeight));
  await g.waitForCall(page, 'onSceneEnter', [0]);
  await g.setHidden(page, true);
  await page.waitForFunction(() => window.puts.length && !Module.engineStorage.busy);
  assert.deepStrictEqual(await page.evaluate(() => window.puts), ['analytics.log']);
  const stored = await g.storedFiles(page);
  assert.strictEqual(stored['broken/record'], 'x');
  assert.strictEqual(stored['a-note.txt'], 'kept as it is');
  assert.match(stored['settings.xml'], /value="4321"/);
  assert.ok(stored['analytics.log'].length <= 16 * 1024, `analytics.log has ${stored['analytics.log'].length} bytes`);
  assert.match(stored['analytics.log'], /\tevent\tT_GAME_START\n$/);
  await page.context().close();
});

// What the page shows when it cannot start, by what went wrong.
for (const [what, pattern, reply, reason] of [
  ['game.js is missing', '**/game.js*', (route) => route.fulfill({ status: 404, body: '' }), /game\.js/],
  ['game.data is damaged', '**/game.data*', async (route) => {
    const body = Buffer.from(await (await route.fetch()).body());
    for (let i = 0; i < body.length; i += 7) body[i] ^= 0x5a;
    await route.fulfill({ status: 200, body, contentType: 'application/octet-stream' });
  }, /missing or damaged/],
  ['game.wasm is damaged', '**/game.wasm*', (route) => route.fulfill({ status: 200, body: 'not wasm', contentType: 'application/wasm' }),
    /game\.wasm could not be compiled/],
  // After the title's first frame: nothing else could be opened.
  ['the other screens\' art is damaged', '**/art/images/main_gameimage.plist*',
    (route) => route.fulfill({ status: 200, body: 'not a sheet', contentType: 'text/plain' }), /art of its screens is missing or damaged/],
]) {
  test(`when ${what} the page says the game could not start, and why`, async () => {
    const context = await browser.newContext(PHONE);
    const page = await context.newPage();
    await page.route(pattern, reply);
    await page.goto(server.url);
    await page.waitForSelector('#loading.failed', { timeout: 20000 });
    const shown = await page.textContent('#loading');
    assert.match(shown, /The game could not start/);
    assert.match(shown, reason);
    assert.ok(await page.isVisible('#loading'));
    await context.close();
  });
}

test('the loading bar counts every download: it is short of full while game.wasm still comes', async () => {
  const context = await browser.newContext(PHONE);
  const page = await context.newPage();
  let release;
  const held = new Promise((r) => { release = r; });
  await page.route('**/game.wasm*', async (route) => {
    await held;
    await route.continue();
  });
  await page.goto(server.url);
  // Everything else has come by now.
  await page.waitForTimeout(1500);
  const percent = Number(await page.getAttribute('#loading', 'aria-valuenow'));
  release();
  assert.ok(percent > 0 && percent < 75, `the bar at ${percent} % while game.wasm has not come`);
  await g.waitForFirstFrame(page);
  await context.close();
});

test('turning the phone lays the title and a running run out again: their buttons work where they are drawn', async () => {
  const page = await g.openGame(browser, server.url);
  const turn = async (width, height) => {
    await page.setViewportSize({ width, height });
    await g.frames(page, 10);
    return g.canvasBox(page);
  };
  let box = await turn(844, 390);
  assert.ok(Math.abs(box.designHeight - 480) < 1, `a 2:3 column in landscape, ${box.width}x${box.height}`);
  g.assertColour(await g.look(page), ...titleStart(box.designHeight), TITLE_START_RED, 'the start button, turned');
  await g.tap(page, ...soundSwitch(box.designHeight));
  await g.frames(page, 5);
  await page.waitForFunction(() => !Module.engineStorage.busy);
  assert.match((await g.storedFiles(page))['settings.xml'] || '', /key="sound_state" value="true"/, 'the sound switch turned');

  box = await turn(390, 844);
  await startRun(page, box);
  await g.frames(page, 2);
  box = await turn(844, 390);
  // The pause button, in the bar's middle 25 points below the top.
  await g.tap(page, 30, box.designHeight - 25);
  await g.waitForCall(page, 'onSceneEnter', [4], 5000);
  await page.context().close();
});

test('on a phone with a notch the game\'s column keeps out of the safe-area insets', async () => {
  const context = await browser.newContext(PHONE);
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: { top: 47, bottom: 34, left: 0, right: 0 } });
  await page.goto(server.url);
  await g.waitForFirstFrame(page);
  const box = await g.canvasBox(page);
  assert.deepStrictEqual([box.left, box.top, box.width, box.height], [0, 47, PHONE.viewport.width, PHONE.viewport.height - 81]);
  g.assertColour(await g.look(page), ...titleStart(box.designHeight), TITLE_START_RED, 'the start button');
  await context.close();
});
