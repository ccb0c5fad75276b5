'use strict';
// A static file server for a built web page, on a loopback port the system picks.
// As a program: node server.js DIR [--port N] [--host ADDRESS]
// It sends a file's precompressed copy (FILE.br, FILE.gz beside it) to a browser that takes
// that encoding. An address whose ?v= is the file's digest (as the page asks for its
// downloads) never changes content and may be kept for a year; any other is revalidated by
// its ETag each time.
const http = require('http');
const fs = require('fs');
const os = require('os');
const path = require('path');
const crypto = require('crypto');

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.svg': 'image/svg+xml',
  '.css': 'text/css; charset=utf-8', '.ico': 'image/x-icon', '.mp3': 'audio/mpeg',
};
const ENCODINGS = [['br', '.br'], ['gzip', '.gz']];
const FOREVER = 'public, max-age=31536000, immutable';

// Digests by file, made again when the file changes.
const digests = new Map();
function digestOf(file, stat) {
  const known = digests.get(file);
  if (known && known.mtimeMs === stat.mtimeMs && known.size === stat.size) return known.digest;
  const digest = crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex').slice(0, 16);
  digests.set(file, { mtimeMs: stat.mtimeMs, size: stat.size, digest });
  return digest;
}

const statOf = (file) => {
  try {
    const stat = fs.statSync(file);
    return stat.isFile() ? stat : null;
  } catch {
    return null;
  }
};

// Resolves with { url, close() } once listening.
function serve(root, { port = 0, host = '127.0.0.1' } = {}) {
  const base = fs.realpathSync(root);
  const server = http.createServer((req, res) => {
    let file, url;
    try {
      url = new URL(req.url, 'http://x');
      const name = decodeURIComponent(url.pathname);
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
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    const stat = statOf(file);
    if (!stat) {
      res.writeHead(404).end();
      return;
    }
    const digest = digestOf(file, stat);
    const accepted = String(req.headers['accept-encoding'] || '').split(',').map((e) => e.trim().split(';')[0]);
    let body = file, encoding = null;
    for (const [name, suffix] of ENCODINGS) {
      const copy = statOf(file + suffix);
      // A copy older than its file is stale.
      if (accepted.includes(name) && copy && copy.mtimeMs >= stat.mtimeMs) {
        body = file + suffix;
        encoding = name;
        break;
      }
    }
    const etag = `"${digest}${encoding ? '-' + encoding : ''}"`;
    const headers = {
      'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': url.searchParams.get('v') === digest ? FOREVER : 'no-cache',
      ETag: etag,
      Vary: 'Accept-Encoding',
    };
    if (encoding) headers['Content-Encoding'] = encoding;
    if (String(req.headers['if-none-match'] || '').split(',').map((t) => t.trim()).includes(etag)) {
      res.writeHead(304, headers).end();
      return;
    }
    fs.readFile(body, (err, data) => {
      if (err) {
        res.writeHead(404).end();
        return;
      }
      headers['Content-Length'] = data.length;
      res.writeHead(200, headers);
      res.end(req.method === 'HEAD' ? undefined : data);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => {
      const { address, port: bound } = server.address();
      const shown = address.includes(':') ? `[${address}]` : address;
      resolve({
        url: `http://${shown}:${bound}/`,
        port: bound,
        close: () => new Promise((done) => { server.closeAllConnections?.(); server.close(done); }),
      });
    });
  });
}

// A port as typed: a whole number from 0 (any free one) to 65535, or null.
function parsePort(text) {
  if (!/^\d{1,5}$/.test(String(text))) return null;
  const port = Number(text);
  return port <= 65535 ? port : null;
}

module.exports = { serve, parsePort };

if (require.main === module) {
  const args = process.argv.slice(2);
  const option = (name, fallback) => {
    const i = args.indexOf(name);
    return i >= 0 ? args.splice(i, 2)[1] : fallback;
  };
  const portText = option('--port', '0');
  const host = option('--host', '127.0.0.1');
  const port = parsePort(portText);
  if (args.length !== 1 || port === null) {
    console.error(port === null ? `server: --port ${portText} is not a port number (0 to 65535)`
      : 'usage: node server.js DIR [--port N] [--host ADDRESS]');
    process.exit(2);
  }
  serve(args[0], { port, host }).then(({ url, port: bound }) => {
    if (!['127.0.0.1', 'localhost', '::1'].includes(host)) {
      // What a phone on the same network would type.
      for (const list of Object.values(os.networkInterfaces())) {
        for (const a of list) if (a.family === 'IPv4' && !a.internal) console.log(`On this network: http://${a.address}:${bound}/`);
      }
    }
    console.log(`Serving ${args[0]} at ${url} (Ctrl+C stops it)`);
  }, (e) => {
    const why = { EADDRINUSE: `port ${port} is in use (another one: --port N)`,
      EACCES: `port ${port} needs privileges (another one: --port N)`,
      EADDRNOTAVAIL: `${host} is not an address of this machine` }[e.code] || e.message;
    console.error(`server: cannot serve on ${host}:${port}: ${why}`);
    process.exit(1);
  });
}
