// The page offline: after the first visit over HTTP(S) every file of the page is kept, and the
// page is served from what was kept, so it opens and calculates without a network. A new build
// (another version below) keeps its files under a new name and drops the old ones. Nothing is
// asked of any other origin.
'use strict';
const version = 'pmmcurve-@VERSION@';
const files = [@FILES@];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(version).then((c) => c.addAll(files)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k !== version).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin) return;
  event.respondWith(caches.open(version).then((c) => c.match(event.request, { ignoreSearch: true })
    .then((hit) => hit || fetch(event.request))));
});
