'use strict';
// Makes the served site from the linked game and the page's templates:
//   node site.js PAGE_DIR SITE_DIR [GAME_VERSION]
// index.html gets each download's size and digest (its address is name?v=digest, so that an
// address never changes content and may be cached for ever); sw.js gets the version and the files
// to keep for starting offline (the art and the music the page fetches after the first frame
// included); every file that compresses gets .gz and .br copies beside it
// for servers that send precompressed files; about.html gets the game's version and the build.
const fs = require('fs');
const path = require('path');
const crypto = require('crypto');
const zlib = require('zlib');

const [pageDir, siteDir, gameVersion = 'dev'] = process.argv.slice(2);
if (!pageDir || !siteDir) {
  console.error('usage: node site.js PAGE_DIR SITE_DIR');
  process.exit(2);
}

// What the page downloads itself (its loading bar counts them); the rest are the page's own.
const DOWNLOADS = ['game.js', 'game.wasm', 'game.data'];
const TEMPLATES = ['index.html', 'sw.js', 'about.html'];
const COMPRESSED = /\.(html|js|wasm|data|webmanifest|svg|json|css|txt|plist)$/;

const digest = (body) => crypto.createHash('sha256').update(body).digest('hex').slice(0, 16);
const fill = (text, name, value) => {
  const marker = new RegExp(`/\\*${name}\\*/[\\s\\S]*?/\\*end\\*/`);
  if (!marker.test(text)) throw new Error(`no /*${name}*/ in a template`);
  return text.replace(marker, () => `/*${name}*/${value}/*end*/`);
};

// The files of a folder of the site and its folders, by their names in the site.
const walk = (dir) => !fs.existsSync(path.join(siteDir, dir)) ? [] : fs.readdirSync(path.join(siteDir, dir), { withFileTypes: true })
  .flatMap((e) => e.isDirectory() ? walk(`${dir}/${e.name}`) : [`${dir}/${e.name}`]).sort();
// What the page fetches after the first frame: the art of the other screens, and the music.
const art = walk('art').filter((n) => !/\.(gz|br)$/.test(n));
const music = walk('music').filter((n) => n.endsWith('.mp3'));
const files = {};
for (const name of [...DOWNLOADS, ...art, ...music]) {
  const body = fs.readFileSync(path.join(siteDir, name));
  files[name] = { bytes: body.length, hash: digest(body) };
}
const index = fill(fs.readFileSync(path.join(pageDir, 'index.html'), 'utf8'), 'site-files', JSON.stringify(files));
fs.writeFileSync(path.join(siteDir, 'index.html'), index);

// Everything a start needs, by the address the page asks for.
const pageFiles = fs.readdirSync(siteDir).filter((name) =>
  !TEMPLATES.includes(name) && !DOWNLOADS.includes(name) && !/\.(gz|br)$/.test(name) && !name.startsWith('.') &&
  fs.statSync(path.join(siteDir, name)).isFile()).sort();
const keep = ['./', 'about.html', ...pageFiles, ...[...DOWNLOADS, ...art, ...music].map((name) => `${name}?v=${files[name].hash}`)];
const version = digest(index + ['about.html', 'sw.js'].map((t) => fs.readFileSync(path.join(pageDir, t), 'utf8')).join() + pageFiles.map((name) => digest(fs.readFileSync(path.join(siteDir, name)))).join());
let worker = fs.readFileSync(path.join(pageDir, 'sw.js'), 'utf8');
worker = fill(fill(worker, 'site-version', JSON.stringify(version)), 'site-files', JSON.stringify(keep));
fs.writeFileSync(path.join(siteDir, 'sw.js'), worker);
// Written after the version is taken: the about page names the version it belongs to.
let about = fs.readFileSync(path.join(pageDir, 'about.html'), 'utf8');
about = fill(fill(about, 'site-game-version', gameVersion), 'site-version', version).replace(/\/\*site-[a-z-]+\*\/|\/\*end\*\//g, '');
fs.writeFileSync(path.join(siteDir, 'about.html'), about);

for (const name of [...fs.readdirSync(siteDir), ...art]) {
  const file = path.join(siteDir, name);
  if (!COMPRESSED.test(name) || !fs.statSync(file).isFile()) continue;
  const body = fs.readFileSync(file);
  const made = fs.statSync(file).mtimeMs;
  const fresh = (copy) => fs.existsSync(copy) && fs.statSync(copy).mtimeMs >= made;
  if (!fresh(file + '.gz')) fs.writeFileSync(file + '.gz', zlib.gzipSync(body, { level: 9 }));
  if (!fresh(file + '.br')) {
    fs.writeFileSync(file + '.br', zlib.brotliCompressSync(body, {
      params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: body.length },
    }));
  }
}
console.log(`site ${siteDir}: version ${version}`);
