'use strict';
// A static file server for a built web page, on a loopback port the system picks.
// As a program: node server.js DIR [--port N] [--host ADDRESS]
const http = require('http');
const fs = require('fs');
const path = require('path');

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.svg': 'image/svg+xml',
  '.css': 'text/css; charset=utf-8', '.ico': 'image/x-icon',
};

// Resolves with { url, close() } once listening.
function serve(root, { port = 0, host = '127.0.0.1' } = {}) {
  const base = fs.realpathSync(root);
  const server = http.createServer((req, res) => {
    let file;
    try {
      const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
      file = path.join(base, name.endsWith('/') ? name + 'index.html' : name);
    } catch {
      res.writeHead(400).end();
      return;
    }
    // Nothing outside the served folder, whatever the request spells.
    if (file !== base && !file.startsWith(base + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.readFile(file, (err, body) => {
      if (err) {
        res.writeHead(404).end();
        return;
      }
      res.writeHead(200, {
        'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-store',
      });
      res.end(body);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => {
      const { address, port: bound } = server.address();
      const shown = address.includes(':') ? `[${address}]` : address;
      resolve({
        url: `http://${shown}:${bound}/`,
        close: () => new Promise((done) => { server.closeAllConnections?.(); server.close(done); }),
      });
    });
  });
}

module.exports = { serve };

if (require.main === module) {
  const args = process.argv.slice(2);
  const option = (name, fallback) => {
    const i = args.indexOf(name);
    return i >= 0 ? args.splice(i, 2)[1] : fallback;
  };
  const port = Number(option('--port', '0'));
  const host = option('--host', '127.0.0.1');
  if (args.length !== 1) {
    console.error('usage: node server.js DIR [--port N] [--host ADDRESS]');
    process.exit(2);
  }
  serve(args[0], { port, host }).then(({ url }) => console.log(url), (e) => {
    console.error(e.message);
    process.exit(1);
  });
}
