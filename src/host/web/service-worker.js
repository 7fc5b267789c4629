// Keeps the page's files so that the page loads offline after one visit. Each build has a cache of its own,
// named after its files' contents: a new build installs its files and drops the older builds' caches.
'use strict';
var cache_name = 'torval-quine-@TQ_VERSION@';
var files = @TQ_FILES@;

// The files come from the server itself, past the browser's HTTP cache, which may still hold an older build's.
self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(cache_name).then(function (cache) {
    return cache.addAll(files.map(function (file) { return new Request(file, { cache: 'reload' }); }));
  })
                      .then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.indexOf('torval-quine-') === 0 && name !== cache_name;
    }).map(function (name) { return caches.delete(name); }));
  }).then(function () { return self.clients.claim(); }));
});

// The page's files from this build's cache, anything else (and a file the cache lacks) from the network.
self.addEventListener('fetch', function (event) {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(cache_name).then(function (cache) {
    return cache.match(event.request, { ignoreSearch: true }).then(function (kept) {
      return kept || fetch(event.request);
    });
  }));
});
