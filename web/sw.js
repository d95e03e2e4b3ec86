// The page's service worker: it keeps the site (the page, its modules, the module and
// the free data set) after the first visit, so that the show plays without a network.
// A new build comes with a new version, written into this file when the site is built
// (a hash of the site's files): the browser then installs this worker afresh, which
// keeps the new build and lets the old one go.
//
// Whatever the network gives is taken first, so that a build served is a build
// played; without a network, the kept copy answers.
const VERSION = "@VERSION@";
const FILES = [@FILES@];
const CACHE = "zekdemo-" + VERSION;

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith("zekdemo-") && name !== CACHE)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request).catch(async () => {
    // The page's address may carry a query (?scaling=...) that the kept copy has not.
    const kept = await caches.match(request, { cacheName: CACHE, ignoreSearch: true });
    if (kept) return kept;
    if (request.mode === "navigate") {
      const page = await caches.match("./", { cacheName: CACHE });
      if (page) return page;
    }
    return Response.error();
  }));
});
