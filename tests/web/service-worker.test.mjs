// The page's service worker (web/service-worker.js) without a browser: the
// worker, stamped for two builds as the build stamps it
// (cmake/site_stamp.cmake), runs in node's vm beside small stand-ins for the
// cache storage, the worker's clients, the network and a clock that moves
// only when told. So the order of a page's load, another page's question and
// a newer build's takeover, which a browser leaves to chance, is set here
// step by step.
//
// Needs node and cmake; no browser.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtemp, mkdir, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const SCOPE = 'https://tolvane.example/play/';
const FILES = ['index.html', 'tolvane.js', 'tolvane.wasm'];

// A site of the three files, each saying which build it is of, and its
// worker stamped for it by the build's own script.
async function stampedBuild(folder, name) {
  await mkdir(folder, { recursive: true });
  for (const file of FILES) await writeFile(join(folder, file), `${file} of build ${name}\n`);
  execFileSync('cmake', [`-DSITE=${folder}`, `-DFILES=${FILES.join(',')}`,
                         `-DTEMPLATE=${join(repo, 'web/service-worker.js')}`,
                         `-DOUTPUT=${join(folder, 'service-worker.js')}`, '-P', join(repo, 'cmake/site_stamp.cmake')]);
  const files = {};
  for (const file of FILES) files[file] = await readFile(join(folder, file), 'utf8');
  const worker = await readFile(join(folder, 'service-worker.js'), 'utf8');
  return { name, files, worker, build: /const BUILD = '(\w+)'/.exec(worker)[1] };
}

// A response with its body kept as text, as much of the Fetch API's as the
// worker uses; it can be read more than once.
class FakeResponse {
  constructor(body = '', init = {}) {
    this.body = typeof body === 'string' ? body : Buffer.from(body).toString();
    this.status = init.status || 200;
    this.ok = this.status >= 200 && this.status < 300;
    const headers = new Map(Object.entries(init.headers || {}).map(([k, v]) => [k.toLowerCase(), v]));
    this.headers = { get: (name) => headers.get(name.toLowerCase()) || null };
  }
  async text() { return this.body; }
  async json() { return JSON.parse(this.body); }
  async arrayBuffer() { return new Uint8Array(Buffer.from(this.body)).buffer; }
}

// Cache storage: named caches of responses by URL, the URL resolved against
// the worker's scope as a browser resolves it against the worker's own.
function fakeCaches() {
  const named = new Map();
  const url = (request) => new URL(typeof request === 'string' ? request : request.url, SCOPE).href;
  const open = async (name) => {
    if (!named.has(name)) named.set(name, new Map());
    const entries = named.get(name);
    return {
      put: async (request, response) => { entries.set(url(request), response); },
      match: async (request) => entries.get(url(request)),
      keys: async () => [...entries.keys()].map((key) => ({ url: key })),
      delete: async (request) => entries.delete(url(request)),
    };
  };
  return {
    open,
    keys: async () => [...named.keys()],
    delete: async (name) => named.delete(name),
    match: async (request, { cacheName } = {}) => named.get(cacheName)?.get(url(request)),
  };
}

// The world the workers share: one origin's caches and windows, the network
// serving one build's files at a time, a registration, and a clock.
function world() {
  const clock = { now: 1_000_000, timers: [] };
  const shared = {
    caches: fakeCaches(),
    windows: [],            // the ids of the pages clients.matchAll lists
    served: null,           // the build the host serves now
    registration: { scope: SCOPE, installing: null, waiting: null, active: null },
    clock,
  };
  // The time moves on by `ms`, and the timers due by then run.
  shared.advance = async (ms) => {
    clock.now += ms;
    for (const timer of clock.timers.filter((t) => t.at <= clock.now)) {
      clock.timers.splice(clock.timers.indexOf(timer), 1);
      timer.run();
    }
    await settled();
  };
  return shared;
}

// What is under way in the fakes finishes: they answer through promises
// alone, so a turn of node's event loop runs every one of them that can.
const settled = () => new Promise((done) => setImmediate(done));

// A build's worker running in its own context, in `shared`; its events are
// dispatched one at a time, each resolving when the worker's waitUntil and
// respondWith have.
function startWorker(shared, build) {
  const listeners = {};
  const self = {
    addEventListener: (type, listener) => { listeners[type] = listener; },
    registration: shared.registration,
    clients: { matchAll: async () => shared.windows.map((id) => ({ id })) },
    skipWaiting: async () => {},
  };
  const fetch = async (request) => {
    const path = new URL(typeof request === 'string' ? request : request.url, SCOPE).pathname.slice(
      new URL(SCOPE).pathname.length) || 'index.html';
    const body = shared.served.files[path];
    return body === undefined ? new FakeResponse('not found', { status: 404 })
      : new FakeResponse(body, { headers: { 'Content-Type': 'text/plain' } });
  };
  const context = vm.createContext({
    self, caches: shared.caches, fetch, Response: FakeResponse, URL, crypto: globalThis.crypto,
    setTimeout: (run, ms) => shared.clock.timers.push({ at: shared.clock.now + ms, run }),
    clock: shared.clock,
  });
  vm.runInContext('Date.now = () => clock.now;', context);
  vm.runInContext(build.worker, context, { filename: `service-worker.js (build ${build.name})` });
  const dispatch = async (type, fields = {}) => {
    const extended = [];
    let answer;
    const event = {
      ...fields,
      waitUntil: (promise) => extended.push(promise),
      respondWith: (promise) => { answer = promise; },
    };
    listeners[type](event);
    await Promise.all(extended);
    return answer && answer.then((response) => response.text());
  };
  return {
    name: build.name,
    install: () => dispatch('install'),
    activate: () => dispatch('activate'),
    // A page's load (a navigation), answered with index.html's text.
    load: (pageId) => dispatch('fetch', {
      request: { url: SCOPE, method: 'GET', mode: 'navigate' }, resultingClientId: pageId, clientId: '' }),
    // A file a page asks for, answered with its text.
    get: (pageId, path) => dispatch('fetch', {
      request: { url: SCOPE + path, method: 'GET', mode: 'cors' }, clientId: pageId }),
    // A page's message, once the worker has done all it set going.
    tell: (pageId, data) => dispatch('message', { data, source: { id: pageId, postMessage: () => {} } }),
    // A page's message; resolves to the worker's answer, once sent, without
    // waiting for the rest of what the message set going.
    ask: async (pageId, data) => {
      let reply;
      const source = { id: pageId, postMessage: (message) => { reply = message; } };
      dispatch('message', { data, source });
      for (let turns = 0; reply === undefined && turns < 100; ++turns) await settled();
      // (As a page gets it: a copy, here of an object of the worker's realm.)
      return reply === undefined ? reply : JSON.parse(JSON.stringify(reply));
    },
  };
}

// Build A's worker installed and in charge; then build B's installed, let
// take over, and activated, as the page's 'take over' makes it.
async function firstBuild(shared, a) {
  shared.served = a;
  const worker = startWorker(shared, a);
  await worker.install();
  shared.registration.active = worker;
  await worker.activate();
  return worker;
}
async function newerBuildTakesOver(shared, b) {
  shared.served = b;
  const worker = startWorker(shared, b);
  shared.registration.installing = worker;
  await worker.install();
  shared.registration.installing = null;
  shared.registration.waiting = worker;
  await worker.tell('', 'take over');
  shared.registration.waiting = null;
  shared.registration.active = worker;
  await worker.activate();
  return worker;
}

describe('WebServiceWorker', () => {
  let folder, a, b;
  const setUp = async () => {
    folder = await mkdtemp(join(tmpdir(), 'tolvane-worker-'));
    a = await stampedBuild(join(folder, 'a'), 'A');
    b = await stampedBuild(join(folder, 'b'), 'B');
    assert.notEqual(a.build, b.build, 'the two sites are stamped as two builds');
  };

  test('a page whose load was answered but that is not yet listed, when another page asks for a newer build ' +
       'and then a newer build takes over, still gets its own build\'s files', async (t) => {
    await setUp();
    t.after(() => rm(folder, { recursive: true, force: true }));
    const shared = world();
    const workerA = await firstBuild(shared, a);
    // Page 1, open on build A for a while.
    assert.equal(await workerA.load('page-1'), a.files['index.html']);
    shared.windows.push('page-1');
    await shared.advance(60000);
    // Page 2's load is answered from build A; its document does not run yet,
    // so it is not among the worker's clients.
    assert.equal(await workerA.load('page-2'), a.files['index.html']);
    await shared.advance(50);
    // Meanwhile page 1 asks whether a newer build is ready: not yet.
    assert.deepEqual(await workerA.ask('page-1', 'newer?'), { newer: false });
    await shared.advance(50);
    shared.windows.push('page-2');
    // Build B is uploaded, installs and takes over.
    const workerB = await newerBuildTakesOver(shared, b);
    // Page 2 goes on loading: its files are build A's, as its page is.
    for (const file of ['tolvane.js', 'tolvane.wasm']) {
      assert.equal(await workerB.get('page-2', file), a.files[file], `page 2's ${file} is build A's`);
    }
    assert.deepEqual(await workerB.ask('page-2', 'newer?'), { newer: true });
    // A page loaded now is build B's, every file.
    assert.equal(await workerB.load('page-3'), b.files['index.html']);
    assert.equal(await workerB.get('page-3', 'tolvane.js'), b.files['tolvane.js']);
  });

  test('an older build\'s cache is deleted soon after its last page has gone, though that page\'s note was too ' +
       'young to forget when it went', async (t) => {
    await setUp();
    t.after(() => rm(folder, { recursive: true, force: true }));
    const shared = world();
    const workerA = await firstBuild(shared, a);
    await workerA.load('page-1');
    shared.windows.push('page-1');
    await shared.advance(1000);
    const workerB = await newerBuildTakesOver(shared, b);
    const cacheA = `tolvane-${a.build}`, cacheB = `tolvane-${b.build}`;
    assert.deepEqual((await shared.caches.keys()).sort(), [cacheA, cacheB, 'tolvane-pages'].sort(),
                     'build A\'s cache stays while page 1 is open');
    // Page 1 is reloaded a second later: it goes, and its next load is build B's.
    await shared.advance(1000);
    shared.windows.splice(0, 1);
    assert.equal(await workerB.load('page-1b'), b.files['index.html']);
    shared.windows.push('page-1b');
    assert.deepEqual(await workerB.ask('page-1b', 'newer?'), { newer: false });
    await shared.advance(10000);
    assert.deepEqual((await shared.caches.keys()).sort(), [cacheB, 'tolvane-pages'].sort(),
                     'build A\'s cache is gone once no open page started with it');
  });
});
