'use strict';
// Runs played in the browser in real time by a steady autopilot, run after run, until one has
// lasted more than two minutes of game time: each replay the page stored plays as recorded in
// the native player, to the same distance and the same step of death. Its own test (not in
// web_browser's folder run): it plays for minutes.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { launch } = require('./lib/browser');
const { serve } = require('./lib/server');
const g = require('./lib/game');

const field = (replay, key) => (new RegExp(`^${key} (.*)$`, 'm').exec(replay) || [])[1];
const LONG_STEPS = 120 * 60;

function playNatively(replay) {
  const dir = fs.mkdtempSync(path.join(process.env.TEST_TMPDIR || os.tmpdir(), 'web-long-'));
  fs.writeFileSync(path.join(dir, 'run.txt'), replay);
  const player = process.env.PLAYER || path.join(__dirname, '../../build/player');
  return execFileSync(player, ['--headless', '--replay', path.join(dir, 'run.txt'), '--data-dir', dir],
    { env: { ...process.env, SDL_AUDIODRIVER: 'dummy', SDL_VIDEODRIVER: 'dummy' }, encoding: 'utf8' });
}

test('browser runs, one longer than two minutes of game time, play as recorded natively', { timeout: 420000 }, async (t) => {
  g.checkBuilt();
  const server = await serve(g.site);
  const browser = await launch();
  try {
    // A 2:3 page, as the desktop's 640x960.
    const context = await browser.newContext({ viewport: { width: 320, height: 480 }, deviceScaleFactor: 2,
      hasTouch: true, isMobile: true });
    const page = await g.openGame(browser, server.url, { query: '?autoplay=steady&leaderboard=off', context });
    const runs = [];
    const until = Date.now() + 390000;
    while (!runs.some((r) => Number(field(r, 'death')) > LONG_STEPS)) {
      assert.ok(Date.now() < until, `no run past two minutes in time; runs: ${runs.map((r) => field(r, 'death'))}`);
      await page.waitForTimeout(500);
      const replay = (await g.storedFiles(page))['replay_last.txt'];
      if (replay && !runs.includes(replay)) runs.push(replay);
    }
    t.diagnostic(`runs of ${runs.map((r) => (field(r, 'death') / 60).toFixed(0)).join(', ')} s of game time`);
    assert.ok(!page.lines.some((l) => l.startsWith('pageerror')), page.lines.join('\n'));
    assert.ok(new Set(runs.map((r) => field(r, 'seed'))).size === runs.length, 'each run on its own seed');
    for (const replay of runs) {
      const out = playNatively(replay);
      assert.match(out, new RegExp(`^replay: ${field(replay, 'distance')} m, the ring touched the wire in step ` +
        `${field(replay, 'death')}, as recorded`, 'm'), `seed ${field(replay, 'seed')}:\n${out}`);
    }
  } finally {
    await browser.close();
    await server.close();
  }
});
