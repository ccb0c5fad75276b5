'use strict';
// The web game against the real leaderboard service, which serves the page itself (so the
// page's origin is the service): a browser run is ranked with its distance, its watch link plays
// it to the same end, and the same replay plays as recorded in the native player; runs the
// native autopilot played end at their recorded step when the browser watches them.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { spawn, execFileSync } = require('child_process');
const { launch } = require('./lib/browser');
const g = require('./lib/game');

const SERVER = process.env.SERVER;
const skip = !SERVER || !fs.existsSync(SERVER) ? 'no leaderboard service in this build (SERVER)' : false;
const titleStart = (h) => [40, h * 0.3 - 8];
const scratch = () => fs.mkdtempSync(path.join(process.env.TEST_TMPDIR || os.tmpdir(), 'web-ranking-'));

let service, browser;

// The service on a free port, serving the web build at its root; resolves with its address.
function startService() {
  return new Promise((resolve, reject) => {
    const proc = spawn(SERVER, ['--port', '0', '--data-dir', scratch(), '--verifiers', '2', '--web-root', g.site],
      { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '', err = '';
    proc.stderr.on('data', (d) => { err += d; });
    proc.stdout.on('data', (d) => {
      out += d;
      const m = /on (http:\/\/127\.0\.0\.1:\d+)\//.exec(out);
      if (m) resolve({ url: m[1], proc, log: () => err });
    });
    proc.on('exit', (code) => reject(new Error(`the service ended (${code}): ${err}`)));
  });
}

async function api(pathname) {
  const r = await fetch(service.url + pathname);
  return { status: r.status, text: await r.text() };
}

async function waitFor(what, fn, timeout) {
  const until = Date.now() + timeout;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > until) throw new Error(`no ${what} in ${timeout} ms; service said:\n${service.log()}`);
    await new Promise((r) => setTimeout(r, 250));
  }
}

async function portraitPage(query) {
  return g.openGame(browser, service.url + '/', { query, context: await g.portraitContext(browser) });
}

// Taps through the title and the first run's help, and starts the run; the ring then falls
// untouched.
async function startRunByTaps(page) {
  const box = await g.canvasBox(page);
  await g.tap(page, ...titleStart(box.designHeight));
  await g.waitForCall(page, 'onSceneEnter', [0]);
  await page.waitForTimeout(1500);
  await g.tap(page, 160, box.designHeight / 2); // closes the help
  await page.waitForTimeout(800);
  await g.tap(page, 160, box.designHeight / 2); // starts the run
}

test.before(async () => {
  if (skip) return;
  g.checkBuilt();
  service = await startService();
  browser = await launch();
});
test.after(async () => {
  await browser?.close();
  service?.proc.kill('SIGTERM');
});

test('a browser run is ranked with its distance, its watch link plays it to the same end, and it verifies natively',
  { skip, timeout: 240000 }, async () => {
    // Tapped through the start; the ring then falls untouched (the autopilot's runs are never ranked).
    const page = await portraitPage('');
    await page.waitForTimeout(1500); // the title fetches its ticket
    await startRunByTaps(page);
    const report = await g.waitForCall(page, 'rankingReportScore', null, 90000);
    const score = report.args[0];
    const entry = await waitFor('ranked run', async () => {
      const board = JSON.parse((await api('/api/v1/boards/normal?limit=100')).text);
      return (board.entries || []).find((e) => e.distance === score);
    }, 90000);
    await waitFor('the ranked line', () => page.lines.some((l) => l.includes(`ranked: ${score} m`)), 10000);
    const settings = (await g.storedFiles(page))['settings.xml'] || '';
    assert.match(settings, /key="ranking_queue" value="\[\]"/, 'nothing left to send');
    await page.context().close();

    const ranking = (await api('/ranking')).text;
    assert.ok(ranking.includes(`?watch=${entry.run}`), 'the ranking page links to watching the run');
    const replay = (await api(`/api/v1/runs/${entry.run}/replay`)).text;
    const watcher = await portraitPage(`?watch=${entry.run}`);
    await waitFor('watched end', () => watcher.lines.find((l) => l.startsWith('replay: ')), 120000);
    const summary = watcher.lines.find((l) => l.startsWith('replay: '));
    assert.strictEqual(g.field(replay, 'distance'), String(score));
    assert.strictEqual(summary, g.asRecorded(replay));
    const stored = await g.storedFiles(watcher);
    assert.ok(!stored['replay_last.txt'], 'watching writes no replay');
    assert.doesNotMatch(stored['settings.xml'] || '', /ranking_player|playCount/, 'watching makes no player, counts nothing');
    await watcher.context().close();

    assert.match(g.playNatively(replay), new RegExp(`^${g.asRecorded(replay)}$`, 'm'));
  });

test('a page given its own run seed plays it for no ranking: no player, no ticket, nothing sent', { skip, timeout: 120000 },
  async () => {
    const seed = '00000000000be5ee';
    const context = await g.portraitContext(browser);
    const asked = [];
    context.on('request', (r) => new URL(r.url()).pathname.startsWith('/api/') && asked.push(`${r.method()} ${r.url()}`));
    const page = await g.openGame(browser, service.url + '/', { context, before: g.keepSavedReplays, query: `?run-seed=${seed}` });
    await startRunByTaps(page);
    const replay = await g.savedRun(page, seed, 90000);
    assert.ok(Number(g.field(replay, 'death')) >= 0, 'the run ended');
    await g.waitForCall(page, 'rankingReportScore', null, 10000);
    await page.waitForTimeout(2000); // the result screen: where a ticket is fetched and a run sent
    assert.deepStrictEqual(asked, [], 'the page asked the service nothing');
    assert.doesNotMatch((await g.storedFiles(page))['settings.xml'] || '', /ranking_player|ranking_queue/);
    await context.close();
  });

test('runs the native autopilot played end at their recorded step in the browser', { skip, timeout: 240000 },
  async () => {
    // Replay files from elsewhere, fetched by their address (another origin: CORS).
    const dir = scratch();
    execFileSync(process.env.AUTOPLAY, ['--runs', '2', '--seed', '5', '--reaction', '12', '--spread', '4', '--swell', '1',
      '--replays', dir], { env: { ...process.env, SDL_AUDIODRIVER: 'dummy', SDL_VIDEODRIVER: 'dummy' } });
    const files = http.createServer((req, res) => {
      const name = path.basename(req.url);
      res.setHeader('Access-Control-Allow-Origin', '*');
      fs.existsSync(path.join(dir, name)) ? res.end(fs.readFileSync(path.join(dir, name))) : res.writeHead(404).end();
    });
    await new Promise((r) => files.listen(0, '127.0.0.1', r));
    try {
      for (const name of ['run1.txt', 'run2.txt']) {
        const replay = fs.readFileSync(path.join(dir, name), 'utf8');
        const page = await portraitPage(`?watch=http://127.0.0.1:${files.address().port}/${name}`);
        const line = await waitFor(`end of ${name}`, () => page.lines.find((l) => l.startsWith('replay: ')), 120000);
        assert.strictEqual(line, g.asRecorded(replay));
        await page.context().close();
      }
    } finally {
      files.close();
    }
  });
