// The browser build in headless Chromium and in Firefox ESR (over WebDriver
// BiDi): the determinism scene's hash in WebAssembly; the page's frames
// against the desktop program's for the same input, byte for byte; the page
// on a phone-sized touch screen; and its errors. The same tests run in each
// engine, one browser per engine; a case that needs what only Chromium's
// automation has is skipped in the others, with the reason.
//
// Environment: TOLVANE_WEB_BUILD (the emcmake tree, default build-web),
// TOLVANE_NATIVE_FRAMES (the directory where native-frame.sh writes the
// desktop's start.rgb and rest.rgb; the comparisons wait for them),
// TOLVANE_WEB_FAILURES (where a failing comparison leaves both pictures;
// default the build tree), TOLVANE_PAGE_ENGINES (the engines to run, of
// chromium and firefox; default both), TOLVANE_CHROMIUM and TOLVANE_FIREFOX
// (the browsers' programs).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

import * as frames from './frames.mjs';
import { DROPS, EDGE_POINTER, H, W, countMark, desktopFrame, dropAll, picture, readCanvas, settle, sleep } from './frames.mjs';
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
// before any of its scripts.
async function openPageIn(engine, options = {}, viewport = DESKTOP, { init } = {}) {
  const server = await serve(site, options);
  const page = await engine.browser.newPage();
  const log = [];
  try {
    await page.setViewport(viewport);
    if (init) await page.evaluateOnNewDocument(init);
    page.on('console', (message) => log.push(message.text()));
    page.on('pageerror', (error) => log.push(String(error)));
    await page.goto(server.url);
    // A first load compiles the WebAssembly afresh, slowly on a busy machine.
    await page.waitForFunction(() => document.body.dataset.state !== 'loading', { timeout: 60000 });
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
  const pointerTo = (x, y) => page.evaluate((px, py) => Module._web_pointer_moved(px, py), x, y);
  const state = () => page.evaluate(() => ({
    state: document.body.dataset.state,
    status: document.getElementById('status').textContent,
  }));
  const close = async () => {
    await page.close();
    await server.close();
  };
  return { page, box, aim, target, mouse, fingers, pointerTo, state, log, close };
}

// Every test of the page, in `engine`'s browser.
function pageTests(engine) {
  const openPage = (...args) => openPageIn(engine, ...args);
  const assertSameFrame = (label, frame, expected) =>
    frames.assertSameFrame(failures, `${engine.name}-${label}`, frame, expected);
  const stillFrame = frames.stillFrame;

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

  describe('WebFrames', () => {
    test('the start frame is the desktop\'s, byte for byte: background, our pointer, the count 0', async () => {
      const p = await openPage();
      try {
        assert.deepEqual(await p.state(), { state: 'running', status: '' }, p.log.join('\n'));
        const facts = await p.page.evaluate(() => {
          const c = document.getElementById('canvas');
          return {
            title: document.title,
            help: document.getElementById('help').textContent,
            size: [c.width, c.height, c.clientWidth, c.clientHeight],
            cursor: getComputedStyle(c).cursor,
            focused: document.activeElement === c,
          };
        });
        assert.equal(facts.title, 'Tolvane');
        assert.match(facts.help, /Left click or tap drops a ball.*right click or a two-finger tap clears.*Escape ends/);
        assert.deepEqual(facts.size, [W, H, W, H], 'an 800x600 canvas shown at 800x600 CSS pixels');
        assert.equal(facts.cursor, 'none');
        assert.ok(facts.focused, 'the canvas has the keyboard focus');

        await p.mouse.move(200, 250);
        await settle();
        await assertSameFrame('start', await canvasPixels(p.page), await desktopFrame('start'));
      } finally {
        await p.close();
      }
    });

    test('eleven balls dropped in one frame rest as on the desktop, byte for byte, the count 11 and the pointer ' +
         'over a ball\'s edge; a right click clears them', async () => {
      const p = await openPage();
      try {
        await p.mouse.move(200, 250);
        await settle();
        const empty = await canvasPixels(p.page);
        const points = await Promise.all([...DROPS, EDGE_POINTER].map(({ x, y }) => p.aim(x, y)));
        await p.page.evaluate(dropAll, points);
        await settle();
        assert.notDeepEqual(countMark(await canvasPixels(p.page)), countMark(empty), 'the count changed at once');

        await sleep(25000);
        const rest = await stillFrame(() => canvasPixels(p.page));
        await assertSameFrame('rest', rest, await desktopFrame('rest'));

        // The right button clears; only the pointer, moved, stays.
        await p.mouse.click(200, 250, 'right');
        await settle();
        await assertSameFrame('cleared', await canvasPixels(p.page), await desktopFrame('start'));
      } finally {
        await p.close();
      }
    });
  });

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
      const drop = async (how) => {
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
          await sleep(25000);
          return await stillFrame(() => canvasPixels(p.page));
        } finally {
          await p.close();
        }
      };
      // One after the other: two pages loading and running at once can starve
      // each other on a 2-core machine.
      const tapped = await drop('tap');
      const clicked = await drop('direct');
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
                         [true, true], 'the buttons are off once the game has ended');
      } finally {
        await p.close();
      }
    });
  });

  describe('WebPage', () => {
    test('Escape ends the game and the page says so', async () => {
      const p = await openPage();
      try {
        await p.mouse.click(300, 200);
        await p.page.keyboard.press('Escape');
        await p.page.waitForFunction(() => document.body.dataset.state !== 'running', { timeout: 5000 });
        const { state, status } = await p.state();
        assert.equal(state, 'ended', p.log.join('\n'));
        assert.match(status, /game has ended.*Reload the page/);
      } finally {
        await p.close();
      }
    });

    // A file the page cannot fetch, and a file the program itself refuses.
    const broken = [
      { served: { missing: ['images/ball.png'] }, says: /cannot load images\/ball\.png \(HTTP 404\)/ },
      { served: { missing: ['Fonts/IMPACT.TTF'] }, says: /cannot load Fonts\/IMPACT\.TTF \(HTTP 404\)/ },
      { served: { missing: ['tolvane.js'] }, says: /cannot load tolvane\.js/ },
      { served: { missing: ['tolvane.wasm'] }, says: /could not run: .*wasm/ },
      { served: { replace: { 'images/cursor.png': 'not an image' } },
        says: /tolvane: cannot load images\/cursor\.png \(working directory \/\): not a PNG image/ },
      { served: { replace: { 'Fonts/IMPACT.TTF': 'not a font' } },
        says: /tolvane: cannot load Fonts\/IMPACT\.TTF \(working directory \/\): / },
    ];
    for (const { served, says } of broken) {
      test(`shows a plain error on the page when ${JSON.stringify(served)}`, async () => {
        const p = await openPage(served);
        try {
          await p.page.waitForFunction(() => document.body.dataset.state === 'failed', { timeout: 10000 })
            .catch(() => {});
          const { state, status } = await p.state();
          assert.equal(state, 'failed', `${status}\n${p.log.join('\n')}`);
          assert.match(status, says);
          assert.match(status, /^Tolvane could not run: .*Reload the page/);
        } finally {
          await p.close();
        }
      });
    }
  });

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

  describe('WebInput', () => {
    // A button pressed or released while another is held, through the engine's
    // own mouse: its pointer events report such a change as a pointermove.
    // After each step the frame shows the empty scene (the count 0, our
    // pointer where it was) or a ball. SDL ignores a press of a button it
    // thinks held, so a lost release shows up at the next press of it.
    const chords = [
      { name: 'left held, right pressed and released, left released',
        steps: [['down', 'left', 'ball'], ['down', 'right', 'empty'], ['up', 'right', 'empty'],
                ['up', 'left', 'empty'], ['click', 'left', 'ball'], ['click', 'right', 'empty']] },
      { name: 'left held, right pressed, left released first',
        steps: [['down', 'left', 'ball'], ['down', 'right', 'empty'], ['up', 'left', 'empty'],
                ['up', 'right', 'empty'], ['click', 'left', 'ball'], ['click', 'right', 'empty']] },
      { name: 'right held, left pressed, right released first',
        steps: [['down', 'right', 'empty'], ['down', 'left', 'ball'], ['up', 'right', 'ball'],
                ['up', 'left', 'ball'], ['click', 'right', 'empty'], ['click', 'left', 'ball']] },
    ];
    for (const { name, steps } of chords) {
      test(`chorded buttons reach the game: ${name}`, async () => {
        const p = await openPage();
        try {
          await p.mouse.move(300, 200);
          await settle();
          const empty = await canvasPixels(p.page);
          for (const [action, button, expect] of steps) {
            // A click where the pointer is: a press and a release.
            for (const motion of action === 'click' ? ['down', 'up'] : [action]) await p.page.mouse[motion]({ button });
            await settle();
            const frame = await canvasPixels(p.page);
            const step = `${action} ${button}`;
            if (expect === 'empty') await assertSameFrame(`chord-${step.replace(' ', '-')}`, frame, empty);
            else assert.notDeepEqual(countMark(frame), countMark(empty), `after ${step} a ball is there`);
          }
        } finally {
          await p.close();
        }
      });
    }
  });

  describe('WebHidden', () => {
    // Counts the frames the program puts on the canvas, and notes when the
    // page went away (awaySince) and came back (backAt).
    const countFrames = () => {
      const put = CanvasRenderingContext2D.prototype.putImageData;
      window.framesShown = [];
      CanvasRenderingContext2D.prototype.putImageData = function (...args) {
        window.framesShown.push(performance.now());
        return put.apply(this, args);
      };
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
        const p = await openPage({}, DESKTOP, { init: countFrames });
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
}

for (const name of engines) {
  describe(name, () => {
    const engine = { name, ...ENGINES[name], browser: null };
    before(async () => { engine.browser = await puppeteer.launch(engine.launch); });
    after(async () => engine.browser && engine.browser.close());
    pageTests(engine);
  });
}
