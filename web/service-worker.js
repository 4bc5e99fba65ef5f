// Tolvane's service worker: keeps every file of one build of the page, so
// that a second visit plays with the network gone, and takes a newer build
// whole. The build's name and each file's digest are stamped in when the
// site is laid out (cmake/site_stamp.cmake).
'use strict';
const BUILD = '@BUILD@';
const FILES = @FILES@;
const CACHE = 'tolvane-' + BUILD;
// Which build's cache each open page started with: a page is answered from
// that one cache to its end, so that it never meets a newer tolvane.wasm
// beside its older tolvane.js.
const PAGES = 'tolvane-pages';
// A page's note is written as its load is answered, but the page is among
// the worker's clients only once its document runs. So a note this young is
// never dropped, though its page is not listed: the page may still be
// loading, and without its note it would be answered from whichever build is
// newest.
const LOADING_MS = 10000;

const hex = (bytes) => Array.from(new Uint8Array(bytes), (b) => b.toString(16).padStart(2, '0')).join('');

// A file as this build has it, or an error: a host half-way through an
// upload, or a cache on the way holding an older copy, must not slip another
// build's file into this one's set.
async function fetchFile(path) {
  const response = await fetch(path, { cache: 'no-cache' });
  if (!response.ok) throw new Error(`${path}: HTTP ${response.status}`);
  const body = await response.arrayBuffer();
  if (hex(await crypto.subtle.digest('SHA-256', body)).slice(0, 16) !== FILES[path]) {
    throw new Error(`${path} is not this build's`);
  }
  const type = response.headers.get('Content-Type');
  return new Response(body, type ? { headers: { 'Content-Type': type } } : {});
}

// The whole set into a cache of this build's own, or nothing: until every
// file is in, the build before stays the one served.
self.addEventListener('install', (event) => event.waitUntil((async () => {
  const paths = Object.keys(FILES);
  const responses = await Promise.all(paths.map(fetchFile));
  const cache = await caches.open(CACHE);
  try {
    await Promise.all(paths.map((path, i) => cache.put(path, responses[i])));
    if ((await cache.keys()).length !== paths.length) throw new Error('the cache lost files as they were put');
  } catch (error) {
    await caches.delete(CACHE);
    throw error;
  }
})()));

const noteOf = (clientId) => `pages/${clientId}`;

async function note(clientId) {
  const pages = await caches.open(PAGES);
  await pages.put(noteOf(clientId), new Response(JSON.stringify({ cache: CACHE, at: Date.now() })));
}

// The cache of the build the page `clientId` started with.
async function startedWith(clientId) {
  const found = clientId && await (await caches.open(PAGES)).match(noteOf(clientId));
  return found ? (await found.json()).cache : CACHE;
}

// Forgets the pages that have gone (but those noted in the last `graceMs`)
// and deletes every older build's cache that no open page started with. Not
// while a newer build installs or waits: its cache is in no note yet.
// Resolves to how long until the youngest note kept for its age alone comes
// of age (0 when none was), so that a later prune can forget it.
async function prune(graceMs) {
  const pages = await caches.open(PAGES);
  const open = new Set((await self.clients.matchAll({ type: 'window', includeUncontrolled: true })).map((c) => c.id));
  const keep = new Set([CACHE, PAGES]);
  let wait = 0;
  for (const request of await pages.keys()) {
    const { cache, at } = await (await pages.match(request)).json();
    const age = Date.now() - at;
    if (open.has(request.url.split('/pages/').pop())) {
      keep.add(cache);
    } else if (age < graceMs) {
      keep.add(cache);
      wait = Math.max(wait, graceMs - age);
    } else {
      await pages.delete(request);
    }
  }
  if (self.registration.installing || self.registration.waiting) return wait;
  for (const name of await caches.keys()) {
    if (name.startsWith('tolvane-') && !keep.has(name)) await caches.delete(name);
  }
  return wait;
}

self.addEventListener('activate', (event) => event.waitUntil(prune(LOADING_MS)));

// A page loaded is this build's, and notes it; each file it asks for comes
// from the cache of the build it started with. Anything else goes to the
// network.
self.addEventListener('fetch', (event) => {
  const { request } = event;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (request.method !== 'GET' || url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  const path = url.pathname.slice(scope.pathname.length) || 'index.html';
  // (Object.hasOwn would do, but not in the Chrome 91 and 92 and Firefox 89
  // to 91 that play the page.)
  if (!Object.prototype.hasOwnProperty.call(FILES, path)) return;
  const page = request.mode === 'navigate';
  if (page && path !== 'index.html') return;
  event.respondWith((async () => {
    let cache = CACHE;
    if (page) {
      if (event.resultingClientId) await note(event.resultingClientId);
    } else {
      cache = await startedWith(event.clientId);
    }
    return (await caches.match(path, { cacheName: cache })) || fetch(request);
  })());
});

// A page asks whether a newer build than its own is ready: it is once this
// worker's build is not the one the page started with. The pages that have
// gone are forgotten then too, with the same grace as at activation: a page
// whose load was answered a moment ago may not be listed yet, and dropping
// its note would hand it a newer build's files should one take over. A note
// kept for its age alone is looked at again once it has come of age, so that
// an older build's cache goes soon after its last page.
self.addEventListener('message', (event) => {
  // A page that has loaded all it needs lets a newer build take over at
  // once rather than when every page of the older one has closed: pages
  // open on the older build go on with its cache (see startedWith), and the
  // next load takes this one.
  if (event.data === 'take over') {
    event.waitUntil(self.skipWaiting());
    return;
  }
  if (event.data !== 'newer?' || !event.source) return;
  event.waitUntil((async () => {
    event.source.postMessage({ newer: (await startedWith(event.source.id)) !== CACHE });
    const wait = await prune(LOADING_MS);
    if (wait > 0) {
      await new Promise((done) => setTimeout(done, wait));
      await prune(LOADING_MS);
    }
  })());
});
