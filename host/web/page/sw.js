'use strict';
// The page's service worker: it keeps every file a start needs, so that later visits start with
// no network. A new build is a new version of this file; the browser fetches it in the
// background, it keeps the new files beside the old, and from then on (the next start) they are
// served. The build fills in the version and the files.
const VERSION = /*site-version*/'dev'/*end*/;
const FILES = /*site-files*/['./']/*end*/;
const CACHE = 'game-' + VERSION;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

// The running page keeps what it has loaded; only caches of other versions go.
self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('game-') && n !== CACHE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // A page of the site with any options (?autoplay) is that page; the folder is the game's.
  const navigate = request.mode === 'navigate';
  const key = navigate && new URL(request.url).pathname === new URL(self.registration.scope).pathname ? './' : request;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(key, { ignoreSearch: navigate }))
    .then((kept) => kept || fetch(request)));
});
