// The page in WebKit (the engine of Safari and of every browser on an
// iPhone), through WebKitGTK's MiniBrowser and its classic WebDriver
// (Debian's webkit2gtk-driver), which needs an X display: the start frame,
// a click, the eleven balls at rest and a right click against the desktop
// program's frames, byte for byte; the Clear and End buttons, Escape, and a
// missing file. The input goes through the driver's own pointer and key
// actions, so through WebKit's event handling, as a user's would.
// WebKitGTK's driver sends touch actions as mouse events, so touch is not
// tried here.
//
// Environment: DISPLAY (an X server for the browser; web-test.sh starts a
// private Xvfb), TOLVANE_WEB_BUILD, TOLVANE_NATIVE_FRAMES and
// TOLVANE_WEB_FAILURES as for page.test.mjs, TOLVANE_WEBKIT_DRIVER and
// TOLVANE_MINIBROWSER (the programs).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

import * as frames from './frames.mjs';
import { DROPS, EDGE_POINTER, START_POINTER, countMark, desktopFrame, dropAll, picture, readCanvas, settle, sleep }
  from './frames.mjs';
import { serve } from './server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const build = resolve(here, '../..', process.env.TOLVANE_WEB_BUILD || 'build-web');
const site = join(build, 'site');
const failures = resolve(process.env.TOLVANE_WEB_FAILURES || join(build, 'failures'));
const DRIVER = process.env.TOLVANE_WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver';
const MINIBROWSER = process.env.TOLVANE_MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

const assertSameFrame = (label, frame, expected) => frames.assertSameFrame(failures, `webkit-${label}`, frame, expected);

// A free TCP port on 127.0.0.1 for the driver to listen on.
function freePort() {
  return new Promise((done, fail) => {
    const probe = createServer();
    probe.once('error', fail);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => done(port));
    });
  });
}

// The driver's process and one browser session on it, spoken to with
// fetch: classic WebDriver is plain JSON over HTTP.
class WebKit {
  async start() {
    assert.ok(process.env.DISPLAY, 'DISPLAY names an X server for MiniBrowser');
    const port = await freePort();
    this.base = `http://127.0.0.1:${port}`;
    this.output = [];
    // In a process group of its own, with the browser and the web processes
    // it starts: see stop().
    this.driver = spawn(DRIVER, [`--port=${port}`, '--host=127.0.0.1'], { stdio: ['ignore', 'pipe', 'pipe'], detached: true });
    for (const stream of [this.driver.stdout, this.driver.stderr]) stream.on('data', (chunk) => this.output.push(String(chunk)));
    const exited = new Promise((done) => this.driver.once('exit', (code) => done(code)));
    for (let waited = 0; ; waited += 100) {
      const ready = await fetch(`${this.base}/status`).then((r) => r.json()).then((r) => r.value.ready, () => false);
      if (ready) break;
      const code = await Promise.race([exited, sleep(100).then(() => undefined)]);
      assert.equal(code, undefined, `WebKitWebDriver exited (${code}): ${this.output.join('')}`);
      assert.ok(waited < 60000, `WebKitWebDriver was not ready within a minute: ${this.output.join('')}`);
    }
    const session = await this.command('POST', '/session', { capabilities: { alwaysMatch: {
      browserName: 'MiniBrowser',
      // Without 2D canvas acceleration. WebKitGTK 2.50 draws an accelerated
      // canvas with Skia on GL (Mesa's llvmpipe under Xvfb), and its
      // compositor thread releases the canvas's frames, GPU images of the main
      // thread's Skia context, while the main thread puts the next frame on
      // the canvas: the two threads race on that context's resource cache,
      // and the web process dies of a Skia bounds check (SIGILL), a bad
      // pointer (SIGSEGV) or glibc's heap checks (SIGABRT), which the driver
      // reports as "session deleted because of page crash or hang" (WebKit
      // bug 304134). A canvas drawn in memory shows the page's frames the same.
      'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation', '--enable-2d-canvas-acceleration=false'] },
    } } });
    this.session = `/session/${session.sessionId}`;
    // The whole screen of web-test.sh's Xvfb: the canvas is shown at its
    // 800x600 pixels only in a window wider than 800.
    await this.command('POST', `${this.session}/window/rect`, { x: 0, y: 0, width: 1024, height: 768 });
  }

  async stop() {
    if (this.session) await this.command('DELETE', this.session).catch(() => {});
    if (this.driver && this.driver.exitCode === null) {
      const exited = new Promise((done) => this.driver.once('exit', done));
      this.driver.kill();
      await exited;
    }
    // Once its session is lost to a dead web process the driver leaves the
    // browser running, and the browser holds the driver's output pipes, so
    // this run would never end: the rest of the group goes too.
    if (this.driver) {
      try {
        process.kill(-this.driver.pid, 'SIGKILL');
      } catch (error) {
        if (error.code !== 'ESRCH') throw error;
      }
    }
  }

  // One WebDriver command; its value, or a failure naming the driver's error.
  async command(method, path, body) {
    const response = await fetch(this.base + path, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const { value } = await response.json();
    if (!response.ok) {
      // A session lost to its web process (a command under way when it died
      // fails with "Could not parse script result", the next ones with
      // "invalid session id"): with what the browser said of it, MiniBrowser's
      // "WebProcess CRASHED" and glibc's last words.
      const lost = value.error === 'invalid session id' || /Could not parse script result/.test(value.message);
      const said = lost ? this.output.join('').split('\n').filter((line) => /CRASHED|WARNING|CRITICAL|malloc|abort/i.test(line)) : [];
      throw new Error(`WebDriver ${method} ${path}: ${value.error}: ${value.message}` +
                      (said.length ? `; the browser said: ${said.join(' | ')}` : ''));
    }
    return value;
  }

  // Runs `fn` in the page with `args`, as page.evaluate does.
  evaluate(fn, ...args) {
    return this.command('POST', `${this.session}/execute/sync`,
                        { script: `return (${fn}).apply(null, arguments);`, args });
  }

  async canvas() { return picture(await this.evaluate(readCanvas)); }

  // Opens `url` and waits until the page runs or has failed.
  async open(url) {
    await this.command('POST', `${this.session}/url`, { url });
    for (let waited = 0; await this.evaluate(() => document.body.dataset.state) === 'loading'; waited += 100) {
      assert.ok(waited < 60000, 'the page was still loading after a minute');
      await sleep(100);
    }
  }

  state() {
    return this.evaluate(() => ({ state: document.body.dataset.state, status: document.getElementById('status').textContent }));
  }

  // A whole CSS point inside canvas pixel (x, y): the driver's actions take
  // whole points. The canvas is shown at its own size here, so pixel x
  // spans [left + x, left + x + 1), which holds one whole point.
  async aim(x, y) {
    const box = await this.evaluate(() => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      return { left: r.left, top: r.top, width: r.width, height: r.height };
    });
    assert.deepEqual([box.width, box.height], [800, 600], 'the canvas is shown at 800x600 CSS pixels');
    return { x: Math.ceil(box.left + x), y: Math.ceil(box.top + y) };
  }

  // The mouse through the driver's pointer actions: `steps` of
  // ['move', x, y] (canvas pixels), ['down', button] and ['up', button]
  // (0 left, 2 right).
  async mouse(steps) {
    const actions = [];
    for (const [kind, a, b] of steps) {
      if (kind === 'move') actions.push({ type: 'pointerMove', origin: 'viewport', duration: 0, ...(await this.aim(a, b)) });
      else actions.push({ type: kind === 'down' ? 'pointerDown' : 'pointerUp', button: a });
    }
    await this.command('POST', `${this.session}/actions`,
                       { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }] });
    await this.command('DELETE', `${this.session}/actions`);
  }

  click(x, y, button = 0) { return this.mouse([['move', x, y], ['down', button], ['up', button]]); }

  async key(value) {
    await this.command('POST', `${this.session}/actions`, { actions: [{ type: 'key', id: 'keys',
      actions: [{ type: 'keyDown', value }, { type: 'keyUp', value }] }] });
    await this.command('DELETE', `${this.session}/actions`);
  }

  // The element `selector` clicked as WebDriver clicks: the mouse moved to
  // its middle, pressed and released.
  async press(selector) {
    const element = await this.command('POST', `${this.session}/element`, { using: 'css selector', value: selector });
    await this.command('POST', `${this.session}/element/${Object.values(element)[0]}/click`, {});
  }
}

const ESCAPE = '\uE00C';

describe('webkit', () => {
  const webkit = new WebKit();
  before(() => webkit.start());
  after(() => webkit.stop());

  // The page from a fresh server (`served` as for serve()), closed after `body`.
  const withPage = async (served, body) => {
    const server = await serve(site, served);
    try {
      await webkit.open(server.url);
      await body();
    } finally {
      await server.close();
    }
  };

  test('the start frame, a click, eleven balls at rest and a right click are the desktop\'s, byte for byte; ' +
       'the Clear button clears', () => withPage({}, async () => {
    assert.deepEqual(await webkit.state(), { state: 'running', status: '' });
    await webkit.mouse([['move', START_POINTER.x, START_POINTER.y]]);
    await settle();
    const start = await desktopFrame('start');
    await assertSameFrame('start', await webkit.canvas(), start);

    // A click drops a ball; a right click where the pointer was clears it,
    // leaving the start frame.
    await webkit.click(300, 200);
    await settle();
    assert.notDeepEqual(countMark(await webkit.canvas()), countMark(start), 'a click drops a ball');
    await webkit.click(START_POINTER.x, START_POINTER.y, 2);
    await settle();
    await assertSameFrame('right-click', await webkit.canvas(), start);

    // The desktop's eleven drops in one frame, and the pointer left over a
    // ball's edge.
    await webkit.mouse([['move', EDGE_POINTER.x, EDGE_POINTER.y]]);
    await settle();
    const empty = await webkit.canvas();
    const points = [];
    for (const { x, y } of [...DROPS, EDGE_POINTER]) points.push(await webkit.aim(x, y));
    await webkit.evaluate(dropAll, points);
    const rest = await desktopFrame('rest');
    await assertSameFrame('rest', await frames.frameLike(() => webkit.canvas(), rest), rest);

    // The click on the button moves the mouse off the canvas, and the page's
    // pointer with it, so it is brought back to where `empty` has it.
    await webkit.press('#clear');
    await webkit.mouse([['move', EDGE_POINTER.x, EDGE_POINTER.y]]);
    await settle();
    await assertSameFrame('clear-button', await webkit.canvas(), empty);
  }));

  const endings = [
    { how: 'Escape', end: async () => { await webkit.click(300, 200); await webkit.key(ESCAPE); } },
    { how: 'the End button', end: () => webkit.press('#end') },
  ];
  for (const { how, end } of endings) {
    test(`${how} ends the game and the page says so`, () => withPage({}, async () => {
      await end();
      for (let waited = 0; (await webkit.state()).state === 'running'; waited += 100) {
        assert.ok(waited < 60000, 'the game was still running after a minute');
        await sleep(100);
      }
      const { state, status } = await webkit.state();
      assert.equal(state, 'ended');
      assert.match(status, /game has ended.*Reload the page/);
    }));
  }

  test('a missing file is named on the page', () => withPage({ missing: ['images/ball.png'] }, async () => {
    const { state, status } = await webkit.state();
    assert.equal(state, 'failed', status);
    assert.match(status, /^Tolvane could not run: cannot load images\/ball\.png \(HTTP 404\).*Reload the page/);
  }));
});
