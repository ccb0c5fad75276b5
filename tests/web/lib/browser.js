'use strict';
// The browser the web tests drive: the system's chromium, headless, with a phone's screen.
const { chromium } = require('playwright-core');
const { execFileSync } = require('child_process');

// Quiet on a closed network: nothing phones home or waits for a server that is not there.
const FLAGS = [
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--no-first-run', '--disable-quic',
];

// A phone in portrait: 390x844 CSS pixels at three device pixels each, touch first.
const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  try {
    return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  } catch {
    throw new Error('no chromium on PATH (scripts/setup installs it; CHROMIUM=path picks another)');
  }
}

async function launch() {
  return chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    // Chromium's sandbox cannot start as root; anyone else keeps it.
    chromiumSandbox: !(process.getuid && process.getuid() === 0),
    args: FLAGS,
  });
}

// A new phone context and page; console lines are collected in page.lines.
async function phonePage(browser) {
  const context = await browser.newContext(PHONE);
  const page = await context.newPage();
  page.lines = [];
  page.on('console', (m) => page.lines.push(m.text()));
  page.on('pageerror', (e) => page.lines.push(`pageerror: ${e.message}`));
  return page;
}

module.exports = { launch, phonePage, PHONE };
