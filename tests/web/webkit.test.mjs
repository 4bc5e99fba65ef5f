// The page in WebKit (the engine of Safari and of every browser on an
// iPhone), through WebKitGTK's MiniBrowser and its classic WebDriver
// (Debian's webkit2gtk-driver), which needs an X display: the scenarios
// every engine runs (scenarios.mjs: the frames against the desktop
// program's, byte for byte; the Clear and End buttons, Escape, the errors)
// through this driver. The input goes through the driver's own pointer and
// key actions, so through WebKit's event handling, as a user's would.
// What the driver cannot give (CANNOT, below) is not tried here.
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
import { picture, readCanvas, sleep } from './frames.mjs';
import { NEEDS, scenarios } from './scenarios.mjs';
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

// The driver's key values (WebDriver's table of special keys) for the
// keys the scenarios press.
const KEYS = { Escape: '\uE00C' };
// Its pointer actions' buttons.
const BUTTONS = { left: 0, right: 2 };

// What of the scenarios' input this driver cannot give, and why: the page
// sees a right button's release as a pointermove that still holds the
// button, then a click, so a chord's state is lost. (Touch actions come as
// plain mouse events too; no shared scenario takes touch, the phone's being
// page.test.mjs's, in a phone's viewport this window cannot have.)
const CANNOT = { chords: 'WebKitGTK\'s driver loses a right button\'s release' };

describe('webkit', () => {
  const webkit = new WebKit();
  before(() => webkit.start());
  after(() => webkit.stop());

  // The page as scenarios.mjs drives it.
  const page = {
    move: (x, y) => webkit.mouse([['move', x, y]]),
    click: (x, y, button = 'left') => webkit.click(x, y, BUTTONS[button]),
    down: (button) => webkit.mouse([['down', BUTTONS[button]]]),
    up: (button) => webkit.mouse([['up', BUTTONS[button]]]),
    key: (name) => webkit.key(KEYS[name]),
    press: (selector) => webkit.press(selector),
    aim: (x, y) => webkit.aim(x, y),
    canvas: () => webkit.canvas(),
    state: () => webkit.state(),
    evaluate: (fn, ...args) => webkit.evaluate(fn, ...args),
    sameFrame: assertSameFrame,
    // The driver hears nothing of the page's console.
    log: [],
  };

  for (const group of new Set(scenarios.map((s) => s.group))) {
    describe(group, () => {
      for (const { name, needs, served, run } of scenarios.filter((s) => s.group === group)) {
        assert.deepEqual(needs.filter((need) => !(need in NEEDS)), [], `${name}: needs what is not known`);
        const cannot = needs.filter((need) => need in CANNOT).map((need) => CANNOT[need]);
        test(name, { skip: cannot.length ? cannot.join('; ') : false }, async () => {
          const server = await serve(site, served);
          try {
            await webkit.open(server.url);
            await run(page);
          } finally {
            await server.close();
          }
        });
      }
    });
  }
});
