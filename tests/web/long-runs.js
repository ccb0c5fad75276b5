'use strict';
// Runs played across platforms, the long ones included. The page runs many fixed steps to an
// animation frame: the steps real time would give, only sooner, so the runs are the same (a
// 62 s run played both ways shows it). The steady autopilot's first run on each of a few known
// seeds, two of them past two minutes of game time, plays as recorded in the native player;
// the pinned native run, longer than two minutes, watched in the browser ends at its recorded
// step.
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { launch } = require('./lib/browser');
const { serve } = require('./lib/server');
const g = require('./lib/game');

const STEPS_PER_FRAME = 60;
const TWO_MINUTES = 120 * 60; // steps
// Seeds whose first run by the steady autopilot in this page ends before or after two minutes of
// game time. A change of the game's rules or of the autopilot's decisions moves these ends: then
// pick new seeds (the page at ?autoplay=steady&run-seed=SEED&steps-per-frame=60 plays the run).
const RUNS = [
  { seed: '000000005eed0010', overTwoMinutes: false }, // 62 s
  { seed: '000000005eed000b', overTwoMinutes: true }, // 149 s
  { seed: '000000005eed0018', overTwoMinutes: true }, // 180 s
];
const PINNED = path.join(__dirname, '../fixtures/replay_pinned.txt');

let server, browser;

// The first run on `seed`, as the browser recorded it, in a page at `?run-seed=SEED&` + options.
async function browserRun(seed, options) {
  const context = await g.portraitContext(browser);
  try {
    const page = await g.openGame(browser, server.url, { context, before: g.keepSavedReplays,
      query: `?run-seed=${seed}&${options}` });
    const replay = await g.savedRun(page, seed, 180000);
    assert.ok(!page.lines.some((l) => l.startsWith('pageerror')), page.lines.join('\n'));
    return replay;
  } finally {
    await context.close();
  }
}

// Side by side: the real-time page waits on the clock, the others on the processor.
describe('runs across platforms', { concurrency: true }, () => {
  before(async () => {
    g.checkBuilt();
    server = await serve(g.site);
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  test('runs the browser recorded on known seeds, shorter and longer than two minutes, play as recorded natively',
    { timeout: 240000 }, async () => {
      const replays = await Promise.all(RUNS.map((r) =>
        browserRun(r.seed, `autoplay=steady&steps-per-frame=${STEPS_PER_FRAME}`)));
      RUNS.forEach(({ seed, overTwoMinutes }, i) => {
        const replay = replays[i];
        const death = Number(g.field(replay, 'death'));
        assert.strictEqual(death > TWO_MINUTES, overTwoMinutes,
          `the run on ${seed} ended in step ${death}: ${overTwoMinutes ? 'not past' : 'past'} two minutes`);
        assert.match(g.playNatively(replay), new RegExp(`^${g.asRecorded(replay)}$`, 'm'), `the run on ${seed}`);
      });
    });

  test('a run played at many steps a frame is the run real time plays', { timeout: 180000 }, async () => {
    const { seed } = RUNS[0]; // 62 s of real time
    const [real, fast] = await Promise.all(['', `&steps-per-frame=${STEPS_PER_FRAME}`].map((option) =>
      browserRun(seed, `autoplay=steady${option}`)));
    assert.strictEqual(fast, real);
  });

  test('the pinned native run, past two minutes, watched in the browser ends at its recorded step',
    { timeout: 180000 }, async () => {
      const replay = fs.readFileSync(PINNED, 'utf8');
      assert.ok(Number(g.field(replay, 'death')) > TWO_MINUTES, 'the pinned run is a long one');
      const context = await g.portraitContext(browser);
      try {
        await context.route('**/pinned.txt', (route) => route.fulfill({ body: replay, contentType: 'text/plain' }));
        const page = await g.openGame(browser, server.url,
          { context, query: `?watch=/pinned.txt&steps-per-frame=${STEPS_PER_FRAME}` });
        assert.strictEqual(await waitForLine(page, 'replay: ', 150000), g.asRecorded(replay));
      } finally {
        await context.close();
      }
    });
});

async function waitForLine(page, start, timeout) {
  const until = Date.now() + timeout;
  for (;;) {
    const line = page.lines.find((l) => l.startsWith(start));
    if (line) return line;
    if (Date.now() > until) throw new Error(`no "${start}..." line; console said:\n${page.lines.join('\n')}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}
