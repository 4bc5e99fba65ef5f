// The browser build in headless Chromium and in Firefox ESR (over WebDriver
// BiDi): the determinism scene's hash in WebAssembly; the page's frames
// against the desktop program's for the same input, byte for byte; the page
// on a phone-sized touch screen; its errors; its recordings and replays; its
// play with the network gone, and its move to a newer build. The same tests
// run in each engine, one browser per engine; a case that needs what only
// Chromium's automation has, or that holds only the page's own logic, is
// skipped in the others, with the reason. The scenarios WebKit runs too
// (the frames against the desktop's, the buttons, Escape, the errors, the
// chorded buttons) are scenarios.mjs's, run here through puppeteer.
//
// Environment: TOLVANE_WEB_BUILD (the emcmake tree, default build-web),
// TOLVANE_NATIVE_FRAMES (the directory where native-frame.sh writes the
// desktop's start.rgb and rest.rgb; the comparisons wait for them),
// TOLVANE_WEB_FAILURES (where a failing comparison leaves both pictures;
// default the build tree), TOLVANE_PAGE_ENGINES (the engines to run, of
// chromium and firefox; default both), TOLVANE_CHROMIUM and TOLVANE_FIREFOX
// (the browsers' programs), TOLVANE_DESKTOP (the desktop program that
// verifies the page's recordings; default build/src/tolvane).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync } from 'node:fs';
import { createServer } from 'node:http';
import { appendFile, cp, mkdtemp, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib, { gzipSync } from 'node:zlib';
import puppeteer from 'puppeteer-core';

import * as frames from './frames.mjs';
import { H, W, countMark, desktopFrame, frameLike, picture, readCanvas, settle, sleep } from './frames.mjs';
import { NEEDS, scenarios } from './scenarios.mjs';
import { serve } from './server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const repo = resolve(here, '../..');
const build = resolve(repo, process.env.TOLVANE_WEB_BUILD || 'build-web');
const site = join(build, 'site');
const failures = resolve(process.env.TOLVANE_WEB_FAILURES || join(build, 'failures'));

// The engines and what their automation can do. Chromium is driven over
// CDP, which can send fractional touch points and freeze a page; Firefox
// over WebDriver BiDi, whose pointer actions puppeteer sends at whole CSS
// pixels, and which has no page lifecycle to set.
const ENGINES = {
  chromium: {
    launch: {
      executablePath: process.env.TOLVANE_CHROMIUM || '/usr/bin/chromium',
      headless: true,
      args: ['--no-sandbox', '--headless=new'],
    },
    cdp: true,
    wholePoints: false,
  },
  firefox: {
    launch: {
      browser: 'firefox',
      executablePath: process.env.TOLVANE_FIREFOX || '/usr/bin/firefox-esr',
      headless: true,
    },
    cdp: false,
    wholePoints: true,
  },
};
const engines = (process.env.TOLVANE_PAGE_ENGINES || 'chromium firefox').split(/[\s,]+/).filter(Boolean);
for (const name of engines) assert.ok(name in ENGINES, `no engine ${name}: ${Object.keys(ENGINES).join(', ')}`);

// The canvas as the program left it.
async function canvasPixels(page) {
  return picture(await page.evaluate(readCanvas));
}

// Run in the page before its scripts: notes the time of every frame the
// program puts on the canvas, in window.framesShown.
function countFrames() {
  const put = CanvasRenderingContext2D.prototype.putImageData;
  window.framesShown = [];
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    window.framesShown.push(performance.now());
    return put.apply(this, args);
  };
}
// How many frames the page has shown, where countFrames ran in it.
const framesShown = (p) => p.page.evaluate(() => window.framesShown.length);

// ---------------------------------------------------------------------------
// The page
// ---------------------------------------------------------------------------

const DESKTOP = { width: 1000, height: 800 };
const PHONE = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 3 };

// Fingers on the page, sent through CDP's touch events (Chromium): several
// fingers in one event, at fractional points.
async function cdpFingers(page, target) {
  const cdp = await page.createCDPSession();
  const touch = async (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
  return {
    // One finger down and up at canvas pixel (x, y).
    tap: async (x, y) => {
      await touch('touchStart', [{ ...(await target(x, y)).point, id: 1 }]);
      await touch('touchEnd', []);
    },
    // Two fingers, the first at (x, y), the second 40 canvas pixels right.
    twoFingerTap: async (x, y) => {
      const first = { ...(await target(x, y)).point, id: 1 };
      const second = { ...(await target(Math.min(x + 40, W - 1), y)).point, id: 2 };
      await touch('touchStart', [first]);
      await touch('touchStart', [first, second]);
      await touch('touchEnd', []);
    },
    // Two fingers 40 CSS pixels apart drawn 60 further apart, about a page point.
    pinch: async (at) => {
      const pair = (d) => [{ x: at.x - d, y: at.y, id: 1 }, { x: at.x + d, y: at.y, id: 2 }];
      await touch('touchStart', [pair(20)[0]]);
      await touch('touchStart', pair(20));
      for (let step = 1; step <= 10; ++step) await touch('touchMove', pair(20 + 3 * step));
      await touch('touchEnd', []);
    },
    // One finger drawn from one page point to another in steps.
    drag: async (from, to) => {
      await touch('touchStart', [{ ...from, id: 1 }]);
      for (let step = 1; step <= 10; ++step) {
        await touch('touchMove', [{ x: from.x + (to.x - from.x) * step / 10, y: from.y + (to.y - from.y) * step / 10, id: 1 }]);
      }
      await touch('touchEnd', []);
    },
  };
}

// The same fingers through puppeteer's touchscreen, which WebDriver BiDi's
// touch pointer actions carry (Firefox): one action sequence a finger, at
// whole CSS pixels.
function touchscreenFingers(page, target) {
  const screen = page.touchscreen;
  return {
    tap: async (x, y) => {
      const { point } = await target(x, y);
      await (await screen.touchStart(point.x, point.y)).end();
    },
    twoFingerTap: async (x, y) => {
      const first = (await target(x, y)).point;
      const second = (await target(Math.min(x + 40, W - 1), y)).point;
      const one = await screen.touchStart(first.x, first.y);
      const two = await screen.touchStart(second.x, second.y);
      await one.end();
      await two.end();
    },
    pinch: async (at) => {
      const one = await screen.touchStart(at.x - 20, at.y);
      const two = await screen.touchStart(at.x + 20, at.y);
      for (let step = 1; step <= 10; ++step) {
        await one.move(at.x - 20 - 3 * step, at.y);
        await two.move(at.x + 20 + 3 * step, at.y);
      }
      await one.end();
      await two.end();
    },
    drag: async (from, to) => {
      const one = await screen.touchStart(from.x, from.y);
      for (let step = 1; step <= 10; ++step) {
        await one.move(from.x + (to.x - from.x) * step / 10, from.y + (to.y - from.y) * step / 10);
      }
      await one.end();
    },
  };
}

// Opens the page from a fresh server in a viewport of `engine`'s browser and
// waits until it runs or has failed. `init`, when given, runs in the page
// before any of its scripts: a function, or a list of them run in turn.
// `path`, when given, is opened in place of the page itself (a query, a
// fragment). `beforeGoto`, when given, is called with the page before it
// loads; with `loaded` false, the page is returned as soon as it has loaded,
// whatever its state.
async function openPageIn(engine, options = {}, viewport = DESKTOP, { init, path = '', beforeGoto, loaded = true } = {}) {
  const server = await serve(site, options);
  const page = await engine.browser.newPage();
  const log = [];
  try {
    await page.setViewport(viewport);
    for (const script of [init || []].flat()) await page.evaluateOnNewDocument(script);
    page.on('console', (message) => log.push(message.text()));
    page.on('pageerror', (error) => log.push(String(error)));
    if (beforeGoto) await beforeGoto(page);
    await page.goto(server.url + path);
    // A first load compiles the WebAssembly afresh, slowly on a busy machine.
    if (loaded) await page.waitForFunction(() => document.body.dataset.state !== 'loading', { timeout: 60000 });
  } catch (error) {
    // A server left listening would keep the test run from ever ending.
    await page.close();
    await server.close();
    throw error;
  }
  const box = () => page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  // The CSS point at the centre of canvas pixel (x, y), however the canvas
  // is scaled: where a finger or a mouse aims to hit that pixel.
  const aim = async (x, y) => {
    const b = await box();
    return { x: b.left + (x + 0.5) * b.width / W, y: b.top + (y + 0.5) * b.height / H };
  };
  // Where the engine's input lands when aimed at canvas pixel (x, y): the
  // point it is sent at, and the canvas pixel under that point. An engine
  // whose input comes at whole CSS pixels is sent the first whole point at
  // or after the pixel's top-left corner, kept on the canvas: that pixel's
  // own on a canvas shown at its size or larger, perhaps a neighbour's on a
  // smaller one, whose pixels are not all under a whole point.
  const target = async (x, y) => {
    if (!engine.wholePoints) return { point: await aim(x, y), pixel: { x, y } };
    const b = await box();
    const whole = (start, length, pixel, pixels) =>
      Math.min(Math.ceil(start + pixel * length / pixels), Math.ceil(start + length) - 1);
    const point = { x: whole(b.left, b.width, x, W), y: whole(b.top, b.height, y, H) };
    return { point, pixel: { x: Math.floor((point.x - b.left) * W / b.width),
                             y: Math.floor((point.y - b.top) * H / b.height) } };
  };
  const mouse = {
    move: async (x, y) => { const { point } = await target(x, y); await page.mouse.move(point.x, point.y); },
    click: async (x, y, button = 'left') => {
      const { point } = await target(x, y);
      await page.mouse.click(point.x, point.y, { button });
    },
  };
  const fingers = engine.cdp ? await cdpFingers(page, target) : touchscreenFingers(page, target);
  // Our pointer straight to canvas pixel (x, y), past the page's mapping.
  // `Module`, emscripten's, is the page's one global (web/page/program.js
  // makes it for tolvane.js, which adds the program's exports to it): a test
  // that gives the program input past the page's own handling calls those
  // exports (_web_pointer_moved, _web_button), which docs/web.md lists.
  const pointerTo = (x, y) => page.evaluate((px, py) => Module._web_pointer_moved(px, py), x, y);
  const state = () => page.evaluate(() => ({
    state: document.body.dataset.state,
    status: document.getElementById('status').textContent,
  }));
  const close = async () => {
    await page.close();
    await server.close();
  };
  return { page, server, box, aim, target, mouse, fingers, pointerTo, state, log, close, url: server.url };
}

// Every test of the page, in `engine`'s browser.
function pageTests(engine) {
  const openPage = (...args) => openPageIn(engine, ...args);
  const assertSameFrame = (label, frame, expected) =>
    frames.assertSameFrame(failures, `${engine.name}-${label}`, frame, expected);
  const stillFrame = frames.stillFrame;

  // The scenarios of `group` every engine runs (scenarios.mjs), each in a
  // page of its own through puppeteer.
  const shared = (group) => {
    for (const { name, needs, served, run } of scenarios.filter((s) => s.group === group)) {
      assert.deepEqual(needs.filter((need) => !(need in NEEDS)), [], `${name}: needs what is not known`);
      test(name, async () => {
        const p = await openPage(served);
        try {
          await run({
            move: p.mouse.move,
            click: (x, y, button = 'left') => p.mouse.click(x, y, button),
            down: (button) => p.page.mouse.down({ button }),
            up: (button) => p.page.mouse.up({ button }),
            key: (name) => p.page.keyboard.press(name),
            press: (selector) => p.page.click(selector),
            aim: p.aim,
            canvas: () => canvasPixels(p.page),
            state: p.state,
            evaluate: (fn, ...args) => p.page.evaluate(fn, ...args),
            sameFrame: assertSameFrame,
            log: p.log,
          });
        } finally {
          await p.close();
        }
      });
    }
  };

  describe('WasmDeterminism', () => {
    test('the scripted scene gives the desktop golden hash in WebAssembly', async () => {
      const source = await readFile(join(repo, 'shared/scene_hash.h'), 'utf8');
      const golden = /kGoldenHash = (0x[0-9A-Fa-f]+)ull/.exec(source)[1].toUpperCase().replace('0X', '0x');
      const server = await serve(join(build, 'web'));
      const page = await engine.browser.newPage();
      try {
        await page.goto(server.url + 'golden.html');
        await page.waitForFunction(() => document.getElementById('out').textContent.includes('tolvane-golden'),
                                   { timeout: 120000 });
        const out = await page.evaluate(() => document.getElementById('out').textContent);
        const match = /tolvane-golden (\d+) balls, hash (0x[0-9A-F]+)/.exec(out);
        assert.ok(match, `no hash in: ${out}`);
        assert.equal(match[1], '36');
        assert.equal(match[2], golden, `expected the desktop's ${golden}, got ${match[2]}`);
        console.log(`wasm golden hash ${match[2]} (desktop ${golden})`);
      } finally {
        await page.close();
        await server.close();
      }
    });
  });

  describe('WebFrames', () => shared('WebFrames'));

  describe('WebPhone', () => {
    test('on a 390x844 touch screen the canvas fits the width at 4:3, with Clear and End buttons in view', async () => {
      const p = await openPage({}, PHONE);
      try {
        assert.equal((await p.state()).state, 'running', p.log.join('\n'));
        const layout = await p.page.evaluate(() => {
          const inView = (id) => {
            const r = document.getElementById(id).getBoundingClientRect();
            return r.width > 0 && r.height > 0 && r.left >= 0 && r.right <= innerWidth && r.bottom <= innerHeight;
          };
          const c = document.getElementById('canvas');
          return {
            scrollWidth: document.documentElement.scrollWidth,
            viewport: innerWidth,
            pixels: [c.width, c.height],
            touchAction: getComputedStyle(c).touchAction,
            buttons: [inView('clear'), inView('end')],
            labels: [document.getElementById('clear').textContent, document.getElementById('end').textContent],
          };
        });
        const box = await p.box();
        assert.equal(layout.viewport, 390);
        assert.ok(layout.scrollWidth <= 390, `no sideways scrolling: the page is ${layout.scrollWidth} px wide`);
        assert.ok(box.left >= 0 && box.left + box.width <= 390, `the canvas fits the width: ${JSON.stringify(box)}`);
        assert.ok(box.width > 300, `and fills most of it: ${box.width} px`);
        assert.ok(Math.abs(box.width * 3 - box.height * 4) < 0.01, `4:3: ${box.width}x${box.height}`);
        assert.deepEqual(layout.pixels, [W, H], 'the frame keeps its 800x600 pixels');
        assert.equal(layout.touchAction, 'none');
        assert.deepEqual(layout.buttons, [true, true], 'Clear and End are on the screen');
        assert.deepEqual(layout.labels, ['Clear the balls', 'End the game']);
      } finally {
        await p.close();
      }
    });

    // At each size, canvas pixels across the picture: a touch or a mouse aimed
    // at a pixel's centre puts our pointer on exactly that pixel, as the
    // program draws it when told the pixel directly.
    // The phone's size in every engine; the others, where the canvas is
    // shown at other scales by the same layout and the same arithmetic, in
    // Chromium alone, to keep the stage short.
    const sizes = [
      { name: 'a phone, 390x844', viewport: PHONE, everyEngine: true },
      { name: 'a narrow window, 600x700', viewport: { width: 600, height: 700, hasTouch: true } },
      { name: 'a desktop window, 1000x800', viewport: { ...DESKTOP, hasTouch: true } },
    ];
    const points = [{ x: 0, y: 0 }, { x: 799, y: 599 }, { x: 401, y: 299 }, { x: 123, y: 457 }, { x: 640, y: 37 }];
    for (const { name, viewport, everyEngine } of sizes) {
      test(`on ${name}, taps and the mouse land on the canvas pixel aimed at; a tap drops a ball, ` +
           'a two-finger tap clears',
           { skip: !everyEngine && engine.name !== 'chromium' &&
                   'run in chromium alone: the phone\'s size holds this engine\'s touch and mouse to the pixel' },
           async () => {
        const p = await openPage({}, viewport);
        try {
          const box = await p.box();
          console.log(`${name}: canvas ${box.width}x${box.height} CSS pixels at (${box.left}, ${box.top})`);
          for (const { x, y } of points) {
            const { pixel } = await p.target(x, y);
            await p.pointerTo(pixel.x, pixel.y);
            await settle();
            const expected = await canvasPixels(p.page);

            await p.pointerTo(5, 5);
            await p.mouse.move(x, y);
            await settle();
            await assertSameFrame(`mouse-${viewport.width}-${x}-${y}`, await canvasPixels(p.page), expected);

            await p.pointerTo(5, 5);
            await p.fingers.tap(x, y);
            await settle();
            const tapped = await canvasPixels(p.page);
            assert.notDeepEqual(countMark(tapped), countMark(expected), `a tap at (${x}, ${y}) drops a ball`);
            // The ball dropped where the finger lifted, which is where our
            // pointer stays: with the ball cleared past the page's input,
            // only the pointer is left, on the pixel aimed at.
            await p.page.evaluate(() => { Module._web_button(3, 1); Module._web_button(3, 0); });
            await settle();
            await assertSameFrame(`tap-${viewport.width}-${x}-${y}`, await canvasPixels(p.page), expected);

            // The first finger moves the pointer; the gesture clears.
            await p.pointerTo(5, 5);
            await p.fingers.twoFingerTap(x, y);
            await settle();
            await assertSameFrame(`two-finger-${viewport.width}-${x}-${y}`, await canvasPixels(p.page), expected);
          }
        } finally {
          await p.close();
        }
      });
    }

    test('a one-finger tap drops the ball a left click at that canvas pixel drops: both come to rest alike',
         { skip: engine.name !== 'chromium' && 'run in chromium alone: the taps on the phone above hold a tap\'s ' +
                 'point to its pixel in this engine too, and where its ball comes to rest follows from that point' },
         async () => {
      // Two pages: on one a finger taps canvas pixel (517, 211) of
      // the scaled canvas; the other is told that pixel and the left button
      // directly. A ball's flight depends only on where it was dropped, so the
      // two rest in the same place only if they started at the same pixel.
      // The first page's ball is watched until it is still; the second's until
      // it shows that frame.
      const drop = async (how, rest) => {
        const p = await openPage({}, PHONE);
        try {
          if (how === 'tap') {
            await p.fingers.tap(517, 211);
          } else {
            const { pixel } = await p.target(517, 211);
            await p.page.evaluate(({ x, y }) => {
              Module._web_pointer_moved(x, y);
              Module._web_button(1, 1);
              Module._web_button(1, 0);
            }, pixel);
          }
          const grab = () => canvasPixels(p.page);
          return rest ? await frameLike(grab, rest) : await stillFrame(grab);
        } finally {
          await p.close();
        }
      };
      // One after the other: two pages loading and running at once can starve
      // each other on a 2-core machine.
      const tapped = await drop('tap');
      const clicked = await drop('direct', tapped);
      await assertSameFrame('tap-vs-click', tapped, clicked);
    });

    test('a swipe or a pinch over the canvas is the game\'s: its touches are kept from the page, ' +
         'elsewhere they are not', async () => {
      // Headless Chromium does not scroll for made-up gestures, so this checks
      // what stops a real one: the canvas's style says no panning or zooming
      // (the phone test), and every touch event over it comes back with its
      // default prevented, which browsers that ignore that style obey.
      const p = await openPage({}, PHONE);
      try {
        await p.page.evaluate(() => {
          window.touchLog = [];
          for (const type of ['touchstart', 'touchmove', 'touchend']) {
            window.addEventListener(type, (event) => window.touchLog.push(
              `${event.type} ${event.target.id || event.target.tagName} ${event.touches.length} ${event.defaultPrevented}`));
          }
        });
        const box = await p.box();
        const middle = { x: box.left + box.width / 2, y: box.top + box.height / 2 };
        const heading = await p.page.evaluate(() => {
          const r = document.querySelector('h1').getBoundingClientRect();
          return { x: r.left + 60, y: r.top + r.height / 2 };
        });
        // A one-finger swipe, then a two-finger pinch, over each.
        for (const at of [middle, heading]) {
          await p.fingers.drag(at, { x: at.x, y: at.y + 60 });
          await p.fingers.pinch(at);
        }
        const log = await p.page.evaluate(() => window.touchLog);
        const over = (target) => log.filter((line) => line.split(' ')[1] === target);
        assert.ok(over('canvas').length >= 20, log.join('\n'));
        assert.ok(over('canvas').some((line) => line.startsWith('touchmove canvas 2')), 'the pinch had two fingers');
        assert.deepEqual(over('canvas').filter((line) => !line.endsWith('true')), [], 'every touch on the canvas prevented');
        assert.ok(over('H1').length >= 20 && over('H1').every((line) => line.endsWith('false')),
                  `touches on the heading left alone:\n${over('H1').join('\n')}`);
      } finally {
        await p.close();
      }
    });

    test('the Clear button clears the balls and the End button ends the game', async () => {
      const p = await openPage({}, PHONE);
      try {
        // The tap moves our pointer to the pixel under the finger.
        const { pixel } = await p.target(200, 250);
        await p.pointerTo(pixel.x, pixel.y);
        await settle();
        const empty = await canvasPixels(p.page);
        await p.fingers.tap(200, 250);
        await settle();
        assert.notDeepEqual(countMark(await canvasPixels(p.page)), countMark(empty), 'a ball was dropped');
        await p.page.tap('#clear');
        await settle();
        await assertSameFrame('clear-button', await canvasPixels(p.page), empty);
        await p.page.tap('#end');
        await p.page.waitForFunction(() => document.body.dataset.state !== 'running', { timeout: 5000 });
        const { state, status } = await p.state();
        assert.equal(state, 'ended', p.log.join('\n'));
        assert.match(status, /game has ended/);
        assert.deepEqual(await p.page.evaluate(() => [...document.querySelectorAll('#controls button')].map((b) => b.disabled)),
                         [true, true, false, false],
                         'Clear and End are off once the game has ended; the game can still be saved and shared');
      } finally {
        await p.close();
      }
    });
  });

  describe('WebPage', () => shared('WebPage'));

  describe('WebUnsupported', () => {
    // A browser that cannot run the program, made so before the page loads.
    const browsers = [
      { name: 'no WebAssembly at all', init: () => { delete window.WebAssembly; } },
      { name: 'WebAssembly without SIMD', init: () => { WebAssembly.validate = () => false; } },
      { name: 'a WebAssembly.validate that throws',
        init: () => { WebAssembly.validate = () => { throw new TypeError('not here'); }; } },
    ];
    for (const { name, init } of browsers) {
      test(`with ${name} the page says in one line which browsers play it, and shows no canvas`, async () => {
        const p = await openPage({}, DESKTOP, { init });
        try {
          const { state, status } = await p.state();
          assert.equal(state, 'unsupported', `${status}\n${p.log.join('\n')}`);
          assert.equal(status, 'Tolvane needs WebAssembly with SIMD, which this browser does not have. ' +
                       'It plays in Chrome or Edge 91 or later, Firefox 89 or later, and Safari 16.4 or later.');
          const shown = await p.page.evaluate(() => ({
            canvas: document.getElementById('canvas').getClientRects().length > 0,
            controls: document.getElementById('controls').getClientRects().length > 0,
            program: document.querySelector('script[src="tolvane.js"]') !== null,
            statusClass: document.getElementById('status').className,
          }));
          assert.deepEqual(shown, { canvas: false, controls: false, program: false, statusClass: 'error' });
          // (Chromium asks for a favicon the server has not, and says so.)
          assert.deepEqual(p.log.filter((line) => !line.startsWith('Failed to load resource')), [],
                           'no error on the console');
        } finally {
          await p.close();
        }
      });
    }
  });

  describe('WebInput', () => shared('WebInput'));

  describe('WebHidden', () => {
    // Notes when the page is frozen (awaySince) and resumed (backAt), for
    // the frames that countFrames notes.
    const noteFreezes = () => {
      document.addEventListener('freeze', () => { window.awaySince = performance.now(); });
      document.addEventListener('resume', () => { window.backAt = performance.now(); });
    };
    // Two ways a page goes away and comes back: hidden (a tab in the
    // background; the page is told its state as a browser tells it), and
    // frozen by the browser, when none of its code runs at all. Headless
    // Chromium hides the page it freezes and leaves it hidden when it lets it
    // run again, so the page is then told it is shown, as it would be when
    // its tab came to the front.
    const setHidden = (hidden) => {
      window[hidden ? 'awaySince' : 'backAt'] = performance.now();
      Object.defineProperty(document, 'visibilityState', { value: hidden ? 'hidden' : 'visible', configurable: true });
      Object.defineProperty(document, 'hidden', { value: hidden, configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    };
    const ways = [
      { name: 'hidden', away: (p) => p.page.evaluate(setHidden, true), back: (p) => p.page.evaluate(setHidden, false) },
      { name: 'frozen',
        needsCdp: 'freezing a page is Chromium\'s alone (CDP\'s Page.setWebLifecycleState); ' +
                  'WebDriver BiDi has no page lifecycle to set',
        away: (p) => p.cdp.send('Page.setWebLifecycleState', { state: 'frozen' }),
        back: async (p) => {
          await p.cdp.send('Page.setWebLifecycleState', { state: 'active' });
          await p.page.evaluate(setHidden, false);
        } },
    ];
    for (const { name, needsCdp, away, back } of ways) {
      test(`a page ${name} for 4 s runs no frames meanwhile and comes back at its pace, not in a burst`,
           { skip: !engine.cdp && needsCdp && `not in ${engine.name}: ${needsCdp}` }, async () => {
        const p = await openPage({}, DESKTOP, { init: [countFrames, noteFreezes] });
        try {
          if (needsCdp) p.cdp = await p.page.createCDPSession();
          await sleep(1000);
          await away(p);
          await sleep(4000);
          await back(p);
          // The frames put on the canvas while away, and in the first second back.
          await p.page.waitForFunction(() => window.backAt !== undefined && performance.now() > window.backAt + 1000,
                                       { timeout: 60000, polling: 100 });
          const { marks, whileAway, firstSecond } = await p.page.evaluate(() => ({
            marks: [window.awaySince, window.backAt],
            whileAway: window.framesShown.filter((t) => t > window.awaySince && t < window.backAt).length,
            firstSecond: window.framesShown.filter((t) => t >= window.backAt && t < window.backAt + 1000).length,
          }));
          console.log(`${name}: away ${Math.round(marks[1] - marks[0])} ms; ${whileAway} frames meanwhile, ` +
                      `${firstSecond} in the first second back`);
          assert.ok(marks[1] - marks[0] >= 4000, `the page was away 4 s: ${marks}`);
          assert.ok(whileAway <= 1, `at most the frame under way runs while ${name}: ${whileAway} ran`);
          assert.ok(firstSecond >= 1, 'the frames go on once the page is back');
          assert.ok(firstSecond <= 75, `about 62 frames in the first second back, not a burst: ${firstSecond}`);
        } finally {
          await p.close();
        }
      });
    }
  });

  // The recordings and the offline site are the page's own JavaScript and
  // the same WebAssembly in every engine, and Chromium's automation reads
  // the page's installability: they are held in Chromium alone, where the
  // other engines' runs hold their frames and input.
  const chromiumOnly = engine.name !== 'chromium' &&
    'run in chromium alone: the page\'s own logic, the same in every engine, and a short stage';

  const desktop = resolve(repo, process.env.TOLVANE_DESKTOP || 'build/src/tolvane');
  // `tolvane --verify` on the desktop, from the repository (where its
  // images and font are), of `text` written as NAME in a scratch folder:
  // { status, out, err }, the folder taken out of what it says.
  const verifyOnDesktop = async (name, text) => {
    const folder = await mkdtemp(join(tmpdir(), 'tolvane-page-replay-'));
    try {
      await writeFile(join(folder, name), text);
      const plain = (said) => said.trim().split(folder + '/').join('');
      return await new Promise((done) => {
        // Bounded by what only a hang reaches: 20,000 balls took over a
        // minute on two processors kept busy.
        execFile(desktop, ['--verify', join(folder, name)], { cwd: repo, timeout: 600000 }, (error, out, err) =>
          done({ status: error ? (error.code ?? error.signal) : 0, out: plain(out), err: plain(err) }));
      });
    } finally {
      await rm(folder, { recursive: true, force: true });
    }
  };
  // The page's status once its replay has ended or could not be read.
  const replayOutcome = async (p, limit = 60000) => {
    await p.page.waitForFunction(() => ['replayed', 'failed'].includes(document.body.dataset.state),
                                 { timeout: limit, polling: 100 });
    return p.state();
  };

  describe('WebReplays', { skip: chromiumOnly }, () => {
    // Presses Save replay, as a person does, and reads the file it downloads
    // (Chromium's downloads, set through CDP).
    const savedReplay = async (p) => {
      const downloads = await mkdtemp(join(tmpdir(), 'tolvane-page-download-'));
      try {
        const cdp = await p.page.createCDPSession();
        await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
        await p.page.click('#save');
        let saved = [];
        for (let waited = 0; saved.length === 0 && waited < 60000; waited += 200) {
          await sleep(200);
          saved = (await readdir(downloads)).filter((name) => name.endsWith('.tolvane'));
        }
        assert.equal(saved.length, 1, 'Save replay downloaded one .tolvane file');
        return await readFile(join(downloads, saved[0]), 'utf8');
      } finally {
        await rm(downloads, { recursive: true, force: true });
      }
    };

    let long;     // the desktop's committed recording: 10,000 frames, a few hundred balls
    let short;    // its first 1,200 frames, ended there
    before(async () => {
      long = await readFile(join(repo, 'tests/replays/ten-thousand-frames.tolvane'), 'utf8');
      const lines = long.split('\n');
      const cut = lines.indexOf(lines.find((line) => line.startsWith('1199 check ')));
      assert.ok(cut > 0, 'the recording has a checkpoint after frame 1199');
      short = lines.slice(0, cut + 1).join('\n') + '\n1199 end\n';
    });

    test('the desktop\'s 10,000-frame recording, played unpaced in the page, matches every checkpoint', async () => {
      const p = await openPage({ replace: { 'ten-thousand-frames.tolvane': long } }, DESKTOP,
                               { path: '?replay=ten-thousand-frames.tolvane' });
      try {
        assert.equal((await p.state()).state, 'replaying', p.log.join('\n'));
        const started = Date.now();
        await p.page.click('#fast');
        const { state, status } = await replayOutcome(p, 180000);
        console.log(`10,000 frames unpaced in the page: ${Date.now() - started} ms`);
        assert.equal(state, 'replayed', status);
        assert.equal(status, 'tolvane: ten-thousand-frames.tolvane: every checkpoint matched ' +
                             '(167 checkpoints over 10000 frames)');
      } finally {
        await p.close();
      }
    });

    test('a game played in the page, clicks, a right click and a few balls, saved with Save replay, verifies on ' +
         'the desktop', async () => {
      const p = await openPage();
      try {
        for (const [x, y] of [[100, 80], [100, 80], [799, 0], [0, 599], [400, 300]]) {
          await p.mouse.click(x, y);
          await sleep(120);
        }
        await sleep(1500);
        await p.mouse.click(300, 300, 'right');
        for (let i = 0; i < 12; ++i) {
          await p.mouse.click(60 + 57 * i, 40 + 13 * i);
          await sleep(90);
        }
        await sleep(1500);
        const text = await savedReplay(p);
        assert.match(text, /^tolvane-replay 1\n/);
        assert.equal(text.match(/ left\n/g).length, 17, text);
        assert.equal(text.match(/ right\n/g).length, 1, text);
        assert.match(text, /\n\d+ check 12 [0-9a-f]{16}\n\d+ end\n$/, 'it ends with the game so far: 12 balls');
        const verified = await verifyOnDesktop('page.tolvane', text);
        assert.equal(verified.status, 0, verified.err);
        assert.match(verified.out, /^tolvane: page\.tolvane: every checkpoint matched \(\d+ checkpoints over \d+ frames\)$/);
        assert.equal((await p.state()).state, 'running', 'the game goes on after it is saved');
      } finally {
        await p.close();
      }
    });

    test('a game in the page past the most balls a recording holds plays on, says that its recording has ended, ' +
         'and what it saves up to there verifies on the desktop', async () => {
      const p = await openPage({}, DESKTOP, { init: countFrames });
      try {
        await p.page.waitForFunction(() => document.body.dataset.state === 'running' && window.framesShown.length > 0,
                                     { timeout: 60000 });
        // 60 clicks a frame at one point of the top row, a new point each
        // frame: 121 events, within SDL's queue of 128. 334 frames make
        // 20,040 balls, 40 past the limit.
        await p.page.evaluate(async () => {
          for (let turn = 0; turn < 334; ++turn) {
            const shown = window.framesShown.length;
            Module._web_pointer_moved((turn * 37) % 780, 10);
            for (let i = 0; i < 60; ++i) {
              Module._web_button(1, 1);
              Module._web_button(1, 0);
            }
            while (window.framesShown.length === shown) await new Promise((done) => setTimeout(done, 1));
          }
        });
        const { state, status } = await p.state();
        assert.equal(state, 'running', status);
        assert.match(status, /^The recording ends after frame (\d+), as a left click in frame \d+ would make more than 20000 balls at once, more than a recording holds; the game plays on unrecorded\.$/);
        const shown = await framesShown(p);
        await p.page.waitForFunction((before) => window.framesShown.length > before + 2, { timeout: 60000 }, shown);
        assert.equal(await p.page.evaluate(() => document.getElementById('save').disabled), false);
        const text = await savedReplay(p);
        const frame = Number(/after frame (\d+)/.exec(status)[1]);
        assert.match(text, new RegExp(`\n${frame} check 19980 [0-9a-f]{16}\n${frame} end\n$`));
        const verified = await verifyOnDesktop('page.tolvane', text);
        assert.equal(verified.status, 0, verified.err);
        assert.match(verified.out, /^tolvane: page\.tolvane: every checkpoint matched/);
      } finally {
        await p.close();
      }
    });

    test('a dropped recording with one click moved by a pixel differs at the checkpoint after it, in the ' +
         'desktop\'s words', async () => {
      const lines = short.split('\n');
      // The move before the first left click after frame 400.
      const left = lines.findIndex((line) => / left$/.test(line) && Number(line.split(' ')[0]) > 400);
      assert.match(lines[left - 1], / move /);
      const [frame, , x, y] = lines[left - 1].split(' ');
      lines[left - 1] = `${frame} move ${Number(x) < 799 ? Number(x) + 1 : Number(x) - 1} ${y}`;
      const moved = lines.join('\n');
      const expected = (Math.floor(Number(frame) / 60) + 1) * 60 - 1;
      const checkLine = lines.findIndex((line) => line.startsWith(`${expected} check `)) + 1;

      const p = await openPage({}, DESKTOP, { init: countFrames });
      try {
        // Dropped as a file from the desktop is: the page loads afresh to play it.
        await p.page.evaluate((text) => {
          const data = new DataTransfer();
          data.items.add(new File([text], 'moved.tolvane'));
          document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
        }, moved);
        await p.page.waitForFunction(() => document.body.dataset.state === 'replaying', { timeout: 60000 });
        await p.page.click('#fast');
        const { state, status } = await replayOutcome(p);
        assert.equal(state, 'replayed', status);
        assert.match(status, new RegExp(`^tolvane: moved\\.tolvane, line ${checkLine}: the checkpoint after frame ` +
                                        `${expected} differs: recorded \\d+ balls, hash [0-9a-f]{16}, played `));
        const desktopSays = await verifyOnDesktop('moved.tolvane', moved);
        assert.equal(desktopSays.status, 2, desktopSays.err);
        assert.equal(status, desktopSays.err, 'the page and the desktop say the same');
      } finally {
        await p.close();
      }
    });

    // The reader's own line, the desktop's, for a file it refuses.
    const bad = [
      ['garbage', 'GIF89a\u0001\u0002 not a recording\n'],
      ['another version', 'tolvane-replay 2\n0 end\n'],
      ['a frame going back', 'tolvane-replay 1\n5 left\n4 left\n59 check 1 0000000000000000\n59 end\n'],
      ['a pointer outside the window', 'tolvane-replay 1\n3 move 800 10\n59 check 0 cbf29ce484222325\n59 end\n'],
      ['an empty file', ''],
    ];
    for (const [what, text] of bad) {
      test(`a recording with ${what} is refused in the reader's one line, as on the desktop`, async () => {
        const p = await openPage({ replace: { 'bad.tolvane': text } }, DESKTOP, { path: '?replay=bad.tolvane' });
        try {
          const { state, status } = await replayOutcome(p);
          assert.equal(state, 'failed', status);
          const desktopSays = await verifyOnDesktop('bad.tolvane', text);
          assert.equal(desktopSays.status, 1);
          assert.match(status, /^tolvane: bad\.tolvane/);
          assert.equal(status, desktopSays.err);
        } finally {
          await p.close();
        }
      });
    }

    test('Copy link makes a link whose fragment carries the game, and the link opened in a new page plays it ' +
         'to every checkpoint matched', async () => {
      const p = await openPage();
      let opened;
      try {
        for (const [x, y] of [[200, 100], [220, 100], [640, 50]]) {
          await p.mouse.click(x, y);
          await sleep(150);
        }
        await sleep(1200);
        await p.page.click('#link');
        await p.page.waitForFunction(() => document.getElementById('shared-link').value !== '', { timeout: 10000 });
        const { link, status } = await p.page.evaluate(() => ({
          link: document.getElementById('shared-link').value,
          status: document.getElementById('status').textContent,
        }));
        assert.ok(link.startsWith(p.url + '#replay='), link);
        assert.match(status, new RegExp(`\\(${link.length} characters\\)`));
        console.log(`a link to a game of a few seconds: ${link.length} characters`);
        opened = await engine.browser.newPage();
        await opened.goto(link);
        await opened.waitForFunction(() => document.body.dataset.state !== 'loading', { timeout: 60000 });
        assert.equal(await opened.evaluate(() => document.body.dataset.state), 'replaying',
                     await opened.evaluate(() => document.getElementById('status').textContent));
        await opened.click('#fast');
        await opened.waitForFunction(() => document.body.dataset.state !== 'replaying', { timeout: 60000 });
        const said = await opened.evaluate(() => document.getElementById('status').textContent);
        assert.match(said, /^tolvane: link\.tolvane: every checkpoint matched \(\d+ checkpoints over \d+ frames\)$/);
      } finally {
        if (opened) await opened.close();
        await p.close();
      }
    });

    // Pause, step and unpaced to the end, by the buttons, by the desktop's keys
    // and by taps on a phone.
    const ways = {
      buttons: { pause: (p) => p.page.click('#pause'), step: (p) => p.page.click('#step'),
                 fast: (p) => p.page.click('#fast') },
      keys: { pause: (p) => p.page.keyboard.press('Space'), step: (p) => p.page.keyboard.press('ArrowRight'),
              fast: (p) => p.page.keyboard.press('f') },
      'taps on a phone': { viewport: PHONE, pause: (p) => p.page.tap('#pause'), step: (p) => p.page.tap('#step'),
                           fast: (p) => p.page.tap('#fast') },
    };
    for (const [name, way] of Object.entries(ways)) {
      test(`by the ${name}: a paused replay draws no new frame, a step draws exactly one, the real pointer ` +
           'changes nothing, and it still plays to every checkpoint matched', async () => {
        const p = await openPage({ replace: { 'short.tolvane': short } }, way.viewport || DESKTOP,
                                 { path: '?replay=short.tolvane', init: countFrames });
        try {
          await p.page.waitForFunction(() => window.framesShown.length > 30, { timeout: 60000 });
          // Clicks and a right click of the real pointer, which would change
          // every checkpoint after them if they reached the game.
          await p.mouse.click(400, 100);
          await p.mouse.click(420, 100);
          await p.mouse.click(400, 300, 'right');
          await p.mouse.click(300, 100);
          await way.pause(p);
          await sleep(300);  // the frame under way, if one was, is shown
          const paused = await framesShown(p);
          const still = await canvasPixels(p.page);
          await sleep(1000);
          assert.equal(await framesShown(p), paused, 'no frame while paused');
          assert.ok((await canvasPixels(p.page)).data.equals(still.data), 'the canvas stays as it was');
          assert.equal(await p.page.evaluate(() => document.getElementById('pause').textContent), 'Resume');
          for (let i = 1; i <= 3; ++i) {
            await way.step(p);
            await sleep(400);
            assert.equal(await framesShown(p), paused + i, `step ${i} drew one frame`);
          }
          await way.fast(p);
          const { state, status } = await replayOutcome(p);
          assert.equal(state, 'replayed', status);
          assert.equal(status, 'tolvane: short.tolvane: every checkpoint matched (20 checkpoints over 1200 frames)');
        } finally {
          await p.close();
        }
      });
    }

    test('?replay= naming another site is refused in one line, and nothing is fetched from it', async () => {
      let asked = 0;
      const other = createServer((request, response) => { ++asked; response.end(short); });
      await new Promise((done) => other.listen(0, '127.0.0.1', done));
      // Another port of the same host is another origin.
      const elsewhere = `http://127.0.0.1:${other.address().port}/game.tolvane`;
      const p = await openPage({}, DESKTOP, { path: '?replay=' + encodeURIComponent(elsewhere) });
      try {
        const { state, status } = await p.state();
        assert.equal(state, 'failed', status);
        assert.equal(status, `Not playing the replay ${elsewhere}: it is on another site ` +
                             `(http://127.0.0.1:${other.address().port}), and this page plays replays from its own ` +
                             `site (${p.url.replace(/\/$/, '')}) only.`);
        await sleep(500);
        assert.equal(asked, 0, 'the other site was never asked');
      } finally {
        await p.close();
        other.closeAllConnections();
        await new Promise((done) => other.close(done));
      }
    });
  });

  // Recordings made to hurt: too many presses or balls for the player, a
  // link or a download that inflates or streams without end, a file too
  // large to read. Each is refused in a line that says what happened, and the
  // page answers throughout: while a case runs it is asked a trivial question
  // every 250 ms, and one it leaves unanswered for 2 s fails the case.
  describe('WebHostileReplays', { skip: chromiumOnly }, () => {
    // A number as the C++ header or the page's script writes it: a product
    // of whole numbers, each perhaps with an L.
    const product = (expression) => expression.split('*').reduce((n, factor) => {
      const value = Number(factor.trim().replace(/L$/i, ''));
      assert.ok(Number.isInteger(value), `a whole number: ${factor}`);
      return n * value;
    }, 1);
    let largest;      // the reader's Replay::kLargestFile, in bytes
    let longestLink;  // the page's LONGEST_LINK
    let page;         // web/page/replays.js, which reads the page's replays
    before(async () => {
      const header = await readFile(join(repo, 'src/replay/replay_file.h'), 'utf8');
      largest = product(/constexpr long kLargestFile = ([^;]+);/.exec(header)[1]);
      page = await readFile(join(repo, 'web/page/replays.js'), 'utf8');
      longestLink = product(/export const LONGEST_LINK = ([^;]+);/.exec(page)[1]);
    });

    test('the page\'s largest recording is the reader\'s, Replay::kLargestFile', () => {
      assert.equal(product(/export const LARGEST_RECORDING = ([^;]+);/.exec(page)[1]), largest);
    });

    // Asks `page` every 250 ms whether it answers, from before it loads until
    // stopped, noting the longest wait and the peak of its JavaScript heap
    // (and of the storage behind its array buffers, which
    // Chromium counts apart). `during(work)` is `work`'s outcome, or the
    // failure of a page that left a question unanswered for 2 s.
    const watcher = () => {
      const seen = { longest: 0, heap: 0, backing: 0 };
      let running = false;
      let probe;
      let stalled;
      const stall = new Promise((_, reject) => { stalled = reject; });
      stall.catch(() => {});
      let ask;
      const watch = async (page) => {
        const cdp = await page.createCDPSession();
        ask = () => Promise.all([page.evaluate(() => 0), cdp.send('Runtime.getHeapUsage')]).then(
          ([, heap]) => {
            seen.heap = Math.max(seen.heap, heap.usedSize);
            seen.backing = Math.max(seen.backing, heap.backingStorageSize || 0);
          },
          () => {});  // (a navigation under way answers too)
        running = true;
        probe = (async () => {
          while (running) {
            const asked = Date.now();
            let answered = false;
            const question = ask().finally(() => { answered = true; });
            await Promise.race([question, sleep(2000)]);
            if (!answered) {
              await Promise.race([question, sleep(30000)]);
              const waited = Date.now() - asked;
              seen.longest = Math.max(seen.longest, waited);
              stalled(new Error(`the page left a question unanswered for ${waited} ms` +
                                (answered ? '' : ', and still had not answered')));
              return;
            }
            seen.longest = Math.max(seen.longest, Date.now() - asked);
            await sleep(250);
          }
        })();
      };
      return {
        seen,
        watch,
        during: (work) => Promise.race([work(), stall]),
        // Stops asking, with a last look at the heap.
        stop: async () => {
          if (!running) return;
          running = false;
          await probe;
          await Promise.race([ask(), sleep(2000)]);
        },
      };
    };

    const deflated = (text) => zlib.deflateRawSync(Buffer.from(text), { level: 9 }).toString('base64url');
    const header = 'tolvane-replay 1\n';
    const lines = (count, line) => line.repeat(count);
    // 100,000 left clicks in frame 0, with a checkpoint that claims them all.
    const flood = header + lines(100000, '0 left\n') + '59 check 100000 0000000000000000\n59 end\n';
    // One press more in frame 0 than a recording holds.
    const presses = header + lines(65, '0 left\n') + '59 check 0 0000000000000000\n59 end\n';
    // 64 left clicks in each of 313 frames, 20,032 balls, with a checkpoint
    // (of no more balls than possible) every 60 frames.
    let balls = header;
    for (let frame = 0; frame < 313; ++frame) {
      balls += lines(64, `${frame} left\n`);
      if (frame % 60 === 59 || frame === 312) balls += `${frame} check 0 0000000000000000\n`;
    }
    balls += '312 end\n';
    // The most clicks at one point the limits allow: 64 a frame, 60 frames
    // running, 3,840 balls in heaps of 64 on one spot that never part, each
    // two of a heap compared in every frame; its checkpoint is made up, so
    // it ends there.
    const clumps = header + '0 move 400 100\n' + Array.from({ length: 60 }, (_, f) => lines(64, `${f} left\n`)).join('') +
                   '59 check 3840 0000000000000000\n59 end\n';
    // A small good recording, for the links a browser may not open.
    const good = header + '3 move 400 300\n3 left\n59 check 1 0000000000000000\n59 end\n';

    // Counters the page's own code would move: DecompressionStreams made, and
    // a File's contents read.
    const countStreams = () => {
      window.decompressionStreams = 0;
      const Made = DecompressionStream;
      window.DecompressionStream = class extends Made {
        constructor(...args) { super(...args); ++window.decompressionStreams; }
      };
    };
    const countReads = () => {
      window.fileReads = [];
      for (const name of ['text', 'arrayBuffer', 'stream']) {
        const read = Blob.prototype[name];
        File.prototype[name] = function (...args) {
          window.fileReads.push(name);
          return read.apply(this, args);
        };
      }
    };

    // A download that says it is one byte over the limit, sends its first
    // line and then nothing: a page waiting for the rest waits for ever.
    const declared = (request, response) => {
      response.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': String(largest + 1) });
      response.write(header);
    };
    // A download without a length (sent chunked) that goes on until the page
    // stops reading or 256 MiB have gone; `endless.sent` is how many bytes
    // went, `endless.cut` whether the page closed it first.
    const endless = Object.assign(async (request, response) => {
      endless.sent = 0;
      endless.cut = false;
      response.on('close', () => { endless.cut = !response.writableFinished; });
      response.writeHead(200, { 'Content-Type': 'application/octet-stream' });
      const block = Buffer.from(lines(6000, '0 move 1 1\n'));
      while (endless.sent < 256 * 1024 * 1024 && !response.destroyed) {
        endless.sent += block.length;
        if (!response.write(block)) {
          await new Promise((done) => {
            const go = () => {
              response.off('drain', go);
              response.off('close', go);
              done();
            };
            response.on('drain', go);
            response.on('close', go);
          });
        }
      }
      response.end();
    }, { sent: 0, cut: false });

    const browsers = 'Chrome or Edge 103, Firefox 113, or Safari 16\\.4 or later';
    // Each case: how the page is opened, what it then does (`act`), the
    // status line it must end with (`says`, and `desktop`: the recording
    // whose `tolvane --verify` line the page must show word for word), and
    // `check`, what else must hold after.
    const cases = [
      { name: 'a click flood in a link: 100,000 left clicks in frame 0',
        path: () => '#replay=' + deflated(flood), desktop: ['link.tolvane', flood], says: /, line 66: .*\b64\b/ },
      { name: '65 presses of a button in frame 0, by ?replay=',
        served: { replace: { 'presses.tolvane': presses } }, path: () => '?replay=presses.tolvane',
        desktop: ['presses.tolvane', presses], says: /, line 66: .*\b64\b/ },
      { name: 'more than 20,000 balls at once, by ?replay=',
        served: { replace: { 'balls.tolvane': balls } }, path: () => '?replay=balls.tolvane',
        desktop: ['balls.tolvane', balls], says: /\b20000\b/ },
      { name: 'heaps of balls on one spot that never part, by ?replay=, played unpaced', judged: true,
        served: { replace: { 'clumps.tolvane': clumps } }, path: () => '?replay=clumps.tolvane',
        act: async (p) => {
          await p.page.waitForFunction(() => document.body.dataset.state === 'replaying', { timeout: 60000 });
          await p.page.click('#fast');
        },
        desktop: ['clumps.tolvane', clumps], says: /^tolvane: clumps\.tolvane, line 3843: the checkpoint after frame 59 differs: recorded 3840 balls/ },
      { name: 'a deflate bomb in a link: 40 MB of one byte, within the longest link',
        path: () => {
          const data = deflated(Buffer.alloc(40e6, '0'));
          assert.ok(data.length + 40 < longestLink, `the bomb's link is ${data.length} characters`);
          return '#replay=' + data;
        },
        says: /^The replay in this link is larger than any recording \(16 MiB once decompressed\) and is not played\.$/ },
      { name: 'a link longer than any the page makes, of a recording that would play',
        init: countStreams,
        path: () => {
          // Pointer moves in frame 0 to random points, until the link is too long.
          let text = header;
          let data = '';
          while (data.length <= longestLink) {
            for (let i = 0; i < 2000; ++i) text += `0 move ${Math.floor(Math.random() * 800)} ${Math.floor(Math.random() * 600)}\n`;
            data = deflated(text + '59 check 0 cbf29ce484222325\n59 end\n');
          }
          return '#replay=' + data;
        },
        says: /^This link is \d+ characters long, longer than any link Tolvane makes \(65536\), and its replay is not played\./,
        check: async (p) => assert.equal(await p.page.evaluate(() => window.decompressionStreams), 0,
                                         'no DecompressionStream was made') },
      { name: 'a dropped file of 17,000,000 bytes',
        init: countReads,
        act: async (p) => {
          await p.page.waitForFunction(() => document.body.dataset.state === 'running', { timeout: 60000 });
          await p.page.evaluate(() => {
            const data = new DataTransfer();
            data.items.add(new File([new Uint8Array(17e6)], 'big.tolvane'));
            document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
          });
        },
        says: /^Not playing the dropped file "big\.tolvane": it is 17\.0 MB, larger than any recording \(16 MiB\)\.$/,
        check: async (p) => assert.deepEqual(await p.page.evaluate(() => window.fileReads), [],
                                             'nothing of the file was read') },
      { name: '?replay= of a download whose Content-Length is over the limit',
        served: { answer: { 'declared.tolvane': declared } }, path: () => '?replay=declared.tolvane',
        says: /^Not playing the replay http:\/\/127\.0\.0\.1:\d+\/declared\.tolvane: it is 16\.8 MB, larger than any recording \(16 MiB\)\.$/ },
      { name: '?replay= of a download sent without a length, past the limit',
        served: { answer: { 'endless.tolvane': endless } }, path: () => '?replay=endless.tolvane',
        says: /^Not playing the replay http:\/\/127\.0\.0\.1:\d+\/endless\.tolvane: it is larger than any recording \(16 MiB\)\.$/,
        check: async () => {
          for (let waited = 0; !endless.cut && waited < 10000; waited += 100) await sleep(100);
          console.log(`  the endless download: ${(endless.sent / 1048576).toFixed(1)} MiB sent before the page closed it`);
          assert.ok(endless.cut, `the page stopped the download (${endless.sent} bytes sent)`);
        } },
      { name: 'a link in a browser without DecompressionStream',
        init: () => { delete window.DecompressionStream; }, path: () => '#replay=' + deflated(good),
        says: new RegExp(`^This browser cannot open replay links: they play in ${browsers}\\.`) },
      { name: 'a link in a browser whose DecompressionStream has no raw deflate',
        init: () => {
          const Made = DecompressionStream;
          window.DecompressionStream = class extends Made {
            constructor(format) {
              if (format === 'deflate-raw') throw new TypeError(`Unsupported compression format: '${format}'`);
              super(format);
            }
          };
        },
        path: () => '#replay=' + deflated(good),
        says: new RegExp(`^This browser cannot open replay links: they play in ${browsers}\\.`) },
      { name: 'a damaged link', path: () => '#replay=' + Buffer.from([0xff, 0xfe, 0xfd, 0xfc]).toString('base64url'),
        says: /^The replay in this link is damaged: it could not be decompressed\./ },
    ];
    for (const { name, served = {}, init, path = () => '', act, says, desktop: recording, check, judged } of cases) {
      test(`${name}: ${judged ? 'judged' : 'refused'} in a line that says so, the page answering throughout`, async () => {
        const watch = watcher();
        const started = Date.now();
        const p = await openPage(served, DESKTOP, { init, path: path(), beforeGoto: watch.watch, loaded: false });
        try {
          const { state, status } = await watch.during(async () => {
            if (act) await act(p);
            return replayOutcome(p);
          });
          const took = Date.now() - started;
          await watch.stop();
          console.log(`${name}: "${status}" after ${took} ms; the longest wait for the page ${watch.seen.longest} ms, ` +
                      `its JS heap at most ${(watch.seen.heap / 1e6).toFixed(1)} MB, ` +
                      `its array buffers' storage at most ${(watch.seen.backing / 1e6).toFixed(1)} MB`);
          assert.equal(state, judged ? 'replayed' : 'failed', status);
          assert.match(status, says);
          if (recording) {
            const desktopSays = await verifyOnDesktop(...recording);
            assert.equal(desktopSays.status, judged ? 2 : 1, desktopSays.err);
            assert.equal(status, desktopSays.err, 'the page and the desktop say the same');
          }
          if (check) await check(p);
        } finally {
          await watch.stop();
          await p.close();
        }
      });
    }
  });

  describe('WebOffline', { skip: chromiumOnly }, () => {
    // Waits until the page's service worker is active, so holding every file
    // of its build.
    const offlineReady = (page) => page.evaluate(() => Promise.race([
      navigator.serviceWorker.ready.then(() => true),
      new Promise((done) => setTimeout(() => done(false), 60000))]));
    const loaded = (page) => page.waitForFunction(() => document.body.dataset.state !== 'loading', { timeout: 60000 });

    test('a second visit plays with the server gone: the desktop\'s start frame, and a click drops a ball', async () => {
      const p = await openPage();
      try {
        assert.ok(await offlineReady(p.page), 'the service worker became active');
        await p.server.close();
        await p.page.reload();
        await loaded(p.page);
        assert.deepEqual(await p.state(), { state: 'running', status: '' }, p.log.join('\n'));
        assert.ok(await p.page.evaluate(() => navigator.serviceWorker.controller !== null), 'served by the worker');
        await p.mouse.move(200, 250);
        await settle();
        const start = await canvasPixels(p.page);
        await assertSameFrame('offline-start', start, await desktopFrame('start'));
        await p.mouse.click(300, 200);
        await settle();
        assert.notDeepEqual(countMark(await canvasPixels(p.page)), countMark(start), 'a ball was dropped');
      } finally {
        await p.close();
      }
    });

    test('installable: a manifest with the name, a standalone display and icons at 192 and 512 px, ' +
         'one maskable; Chromium finds nothing missing', async () => {
      const p = await openPage();
      try {
        assert.ok(await offlineReady(p.page), 'the service worker became active');
        const cdp = await p.page.createCDPSession();
        const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
        assert.deepEqual(installabilityErrors, []);
        const manifest = JSON.parse(await readFile(join(site, 'manifest.json'), 'utf8'));
        assert.equal(manifest.name, 'Tolvane');
        assert.equal(manifest.display, 'standalone');
        assert.match(manifest.theme_color, /^#[0-9a-f]{6}$/);
        const icons = [];
        for (const { src, sizes, purpose } of manifest.icons) {
          // A PNG's width and height are the first two fields of its header.
          const png = await readFile(join(site, src));
          icons.push(`${png.readUInt32BE(16)}x${png.readUInt32BE(20)} ${sizes} ${purpose}`);
        }
        assert.deepEqual(icons.sort(), ['192x192 192x192 any', '512x512 512x512 any', '512x512 512x512 maskable']);
      } finally {
        await p.close();
      }
    });

    // Two builds of the site: this one, and a copy rebuilt with a new heading,
    // tolvane.js and tolvane.wasm (a custom section added: still a valid
    // module) and its service worker stamped again, as the build stamps it.
    const worker = async (root) => {
      const text = await readFile(join(root, 'service-worker.js'), 'utf8');
      return { build: /const BUILD = '(\w+)'/.exec(text)[1], files: Object.keys(JSON.parse(/const FILES = (\{.*\});/.exec(text)[1])) };
    };
    async function rebuild(into) {
      await cp(site, into, { recursive: true });
      const index = join(into, 'index.html');
      await writeFile(index, (await readFile(index, 'utf8')).replace('<h1>Tolvane</h1>', '<h1>Tolvane, rebuilt</h1>'));
      await appendFile(join(into, 'tolvane.js'), '\n// rebuilt\n');
      await appendFile(join(into, 'tolvane.wasm'), Buffer.from([0, 8, 7, ...Buffer.from('rebuilt')]));
      execFileSync('cmake', [`-DSITE=${into}`, `-DFILES=${(await worker(site)).files.join(',')}`,
                             `-DTEMPLATE=${join(repo, 'web/service-worker.js')}`, `-DOUTPUT=${join(into, 'service-worker.js')}`,
                             '-P', join(repo, 'cmake/site_stamp.cmake')]);
    }
    const digest = (bytes) => createHash('sha256').update(bytes).digest('hex');
    const onDisk = async (root, files) => Object.fromEntries(
      await Promise.all(files.map(async (file) => [file, digest(await readFile(join(root, file)))])));
    // Every file as the page itself gets it now (through the worker).
    const inPage = (page, files) => page.evaluate(async (list) => {
      const hex = (b) => Array.from(new Uint8Array(b), (x) => x.toString(16).padStart(2, '0')).join('');
      const out = {};
      for (const file of list) {
        const response = await fetch(file);
        out[file] = response.ok ? hex(await crypto.subtle.digest('SHA-256', await response.arrayBuffer())) : `HTTP ${response.status}`;
      }
      return out;
    }, files);
    const cacheNames = (page) => page.evaluate(async () => (await caches.keys()).sort());
    const heading = (page) => page.evaluate(() => document.querySelector('h1').textContent);
    const updateSaid = (page) => page.evaluate(() => !document.getElementById('update').hidden);

    test('a newer build is taken whole on the load after it is ready; one half served changes nothing', async () => {
      const rebuilt = await mkdtemp(join(tmpdir(), 'tolvane-rebuilt-'));
      await rebuild(rebuilt);
      const [a, b] = [await worker(site), await worker(rebuilt)];
      assert.notEqual(a.build, b.build, 'the rebuilt site is stamped as another build');
      const [aFiles, bFiles] = [await onDisk(site, a.files), await onDisk(rebuilt, b.files)];
      const p = await openPage();
      let server = p.server;
      const serveOnly = async (root, options = {}) => {
        await server.close();
        server = await serve(root, { ...options, port: p.server.port });
      };
      try {
        assert.ok(await offlineReady(p.page), 'the service worker became active');
        await p.page.reload();
        await loaded(p.page);

        // The new build, but with tolvane.wasm not yet uploaded: its worker
        // cannot fetch the whole set, so nothing of it is taken.
        await serveOnly(rebuilt, { missing: ['tolvane.wasm'] });
        const outcome = await p.page.evaluate(async () => {
          const registration = await navigator.serviceWorker.getRegistration();
          return new Promise((done) => {
            setTimeout(() => done('no outcome in a minute'), 60000);
            registration.addEventListener('updatefound', () => {
              const installing = registration.installing;
              installing.addEventListener('statechange', () => {
                if (installing.state === 'redundant' || installing.state === 'activated') done(installing.state);
              });
            });
            registration.update().catch((error) => done(String(error)));
          });
        });
        assert.equal(outcome, 'redundant', 'the half-served build\'s worker gave up');
        assert.deepEqual(await cacheNames(p.page), [`tolvane-${a.build}`, 'tolvane-pages']);
        assert.deepEqual(await inPage(p.page, a.files), aFiles, 'every file still the first build\'s');
        assert.equal(await updateSaid(p.page), false);

        // The whole new build: a load still on the first build is told that
        // a newer one is ready, and meanwhile gets only its own build's files.
        await serveOnly(rebuilt);
        await p.page.reload();
        await loaded(p.page);
        await p.page.waitForFunction(() => !document.getElementById('update').hidden, { timeout: 60000 });
        assert.equal(await heading(p.page), 'Tolvane');
        assert.deepEqual(await inPage(p.page, a.files), aFiles, 'the page goes on with the files it started with');
        assert.equal((await p.state()).state, 'running', p.log.join('\n'));

        // The next load is the new build's, every file of it, and the first
        // build's cache goes.
        await p.page.reload();
        await loaded(p.page);
        assert.equal((await p.state()).state, 'running', p.log.join('\n'));
        assert.equal(await heading(p.page), 'Tolvane, rebuilt');
        assert.deepEqual(await inPage(p.page, b.files), bFiles, 'every file the new build\'s');
        assert.equal(await updateSaid(p.page), false, 'no newer build than this one');
        await p.page.waitForFunction(async (names) => JSON.stringify((await caches.keys()).sort()) === names,
                                     { timeout: 60000, polling: 250 },
                                     JSON.stringify([`tolvane-${b.build}`, 'tolvane-pages']));
      } finally {
        await p.close();
        await server.close();
        await rm(rebuilt, { recursive: true, force: true });
      }
    });
  });

  // What a first visit costs a host that compresses its files: gzip -9 of
  // each file the page fetched from its site by the time the game runs.
  // `tests/web/first-visit.mjs` prints the same sum, file by file, with the
  // time to the first frame.
  describe('WebFirstVisit', { skip: chromiumOnly }, () => {
    test('a first visit fetches at most 360 KB compressed', async () => {
      const server = await serve(site);
      const page = await engine.browser.newPage();
      const fetched = new Set();
      try {
        page.on('response', (response) => {
          const url = new URL(response.url());
          if (url.origin === new URL(server.url).origin && response.status() === 200) {
            fetched.add(decodeURIComponent(url.pathname).replace(/^\/+/, '') || 'index.html');
          }
        });
        await page.goto(server.url);
        await page.waitForFunction(() => document.body.dataset.state === 'running', { timeout: 60000 });
      } finally {
        await page.close();
        await server.close();
      }
      let total = 0;
      const files = [];
      for (const file of [...fetched].sort()) {
        const bytes = gzipSync(await readFile(join(site, file)), { level: 9 }).length;
        files.push(`${file} ${bytes}`);
        total += bytes;
      }
      console.log(`a first visit: ${total} B gzipped (${files.join(', ')})`);
      assert.ok(['index.html', 'tolvane.js', 'tolvane.wasm'].every((file) => fetched.has(file)), files.join(', '));
      assert.ok(total <= 360 * 1024, `${total} B: ${files.join(', ')}`);
    });
  });
}

for (const name of engines) {
  describe(name, () => {
    const engine = { name, ...ENGINES[name], browser: null };
    before(async () => { engine.browser = await puppeteer.launch(engine.launch); });
    after(async () => engine.browser && engine.browser.close());
    pageTests(engine);
  });
}
