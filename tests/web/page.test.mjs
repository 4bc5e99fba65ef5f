// The browser build in headless Chromium: the determinism scene's hash in
// WebAssembly, and the page played with the mouse and keyboard, read back
// pixel by pixel from its canvas.
//
// Environment: TOLVANE_WEB_BUILD (the emcmake tree, default build-web),
// TOLVANE_NATIVE_FRAME (raw 800x600 RGB from native-frame.sh; the frame
// comparison waits for it), TOLVANE_WEB_FAILURES (where a failing comparison
// leaves both pictures; default the build tree).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { readFile, mkdir, writeFile } from 'node:fs/promises';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

import { serve } from './server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const repo = resolve(here, '../..');
const build = resolve(repo, process.env.TOLVANE_WEB_BUILD || 'build-web');
const site = join(build, 'site');
const failures = resolve(process.env.TOLVANE_WEB_FAILURES || join(build, 'failures'));

const W = 800;
const H = 600;
// The count, drawn by the browser in our font rather than by SDL_ttf: its
// pixels differ from the desktop's and are checked on their own.
const inCorner = (x, y) => x < 48 && y < 40;
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

let browser;
before(async () => {
  browser = await puppeteer.launch({
    executablePath: process.env.TOLVANE_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--headless=new'],
  });
});
after(async () => browser && browser.close());

// ---------------------------------------------------------------------------
// Pictures: RGBA buffers of 800x600 unless said otherwise.
// ---------------------------------------------------------------------------

// The canvas as the program left it.
async function canvasPixels(page) {
  const base64 = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
    return btoa(text);
  });
  return { width: W, height: H, data: Buffer.from(base64, 'base64') };
}

// An image file of the site, decoded by the browser (no colour profile in
// our files, so the values are the file's).
async function imagePixels(page, path) {
  const { width, height, base64 } = await page.evaluate(async (src) => {
    const image = new Image();
    image.src = src;
    await image.decode();
    const c = document.createElement('canvas');
    c.width = image.width;
    c.height = image.height;
    const ctx = c.getContext('2d');
    ctx.drawImage(image, 0, 0);
    const data = ctx.getImageData(0, 0, c.width, c.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
    return { width: c.width, height: c.height, base64: btoa(text) };
  }, path);
  return { width, height, data: Buffer.from(base64, 'base64') };
}

// What the frame should hold: the background with `sprites` ({image, x, y})
// put over it with their alpha, in order.
function compose(background, sprites) {
  const out = Buffer.from(background.data);
  for (const { image, x: left, y: top } of sprites) {
    for (let y = 0; y < image.height; ++y) {
      for (let x = 0; x < image.width; ++x) {
        const X = left + x, Y = top + y;
        if (X < 0 || Y < 0 || X >= W || Y >= H) continue;
        const s = (y * image.width + x) * 4, d = (Y * W + X) * 4;
        const a = image.data[s + 3] / 255;
        for (let c = 0; c < 3; ++c) out[d + c] = Math.round(image.data[s + c] * a + out[d + c] * (1 - a));
      }
    }
  }
  return { width: W, height: H, data: out };
}

// The largest channel difference outside the count's corner, where it is,
// and how many pixels differ at all.
function difference(a, b) {
  let max = 0, where = null, differing = 0;
  for (let y = 0; y < H; ++y) {
    for (let x = 0; x < W; ++x) {
      if (inCorner(x, y)) continue;
      let pixel = 0;
      for (let c = 0; c < 3; ++c) {
        pixel = Math.max(pixel, Math.abs(a.data[(y * W + x) * 4 + c] - b.data[(y * W + x) * 4 + c]));
      }
      if (pixel > 0) ++differing;
      if (pixel > max) [max, where] = [pixel, { x, y }];
    }
  }
  return { max, where, differing };
}

// Leaves both pictures behind as PPM files for a look at a failure.
async function keep(name, pictures) {
  await mkdir(failures, { recursive: true });
  for (const [label, picture] of Object.entries(pictures)) {
    const rgb = Buffer.alloc(W * H * 3);
    for (let i = 0; i < W * H; ++i) picture.data.copy(rgb, i * 3, i * 4, i * 4 + 3);
    await writeFile(join(failures, `${name}-${label}.ppm`), Buffer.concat([Buffer.from(`P6\n${W} ${H}\n255\n`), rgb]));
  }
  return failures;
}

// Asserts the frame is `expected` within `tolerance` per channel outside the
// count's corner.
async function assertFrame(name, frame, expected, tolerance) {
  const d = difference(frame, expected);
  if (d.max > tolerance) {
    const where = await keep(name, { page: frame, expected });
    assert.fail(`${name}: a channel differs by ${d.max} at (${d.where.x}, ${d.where.y}), more than ${tolerance}; ` +
                `${d.differing} pixels differ; pictures in ${where}`);
  }
  return d;
}

// The red pixels of the count's corner, as a string of their offsets.
function countMark(frame) {
  const red = [];
  for (let y = 0; y < 40; ++y) {
    for (let x = 0; x < 48; ++x) {
      const i = (y * W + x) * 4;
      if (frame.data[i] >= 160 && frame.data[i + 1] <= 90 && frame.data[i + 2] <= 90) red.push(y * W + x);
    }
  }
  return red;
}

// The box of pixels that differ from `reference` by more than 8 in a channel,
// outside the corner and a rectangle to ignore; null when there are none.
function changedBox(frame, reference, ignore) {
  let box = null;
  for (let y = 0; y < H; ++y) {
    for (let x = 0; x < W; ++x) {
      if (inCorner(x, y) || (ignore && x >= ignore.x && x < ignore.x + ignore.w && y >= ignore.y && y < ignore.y + ignore.h)) continue;
      const i = (y * W + x) * 4;
      if (Math.max(...[0, 1, 2].map((c) => Math.abs(frame.data[i + c] - reference.data[i + c]))) <= 8) continue;
      box = box || { left: x, top: y, right: x, bottom: y };
      box.left = Math.min(box.left, x);
      box.top = Math.min(box.top, y);
      box.right = Math.max(box.right, x);
      box.bottom = Math.max(box.bottom, y);
    }
  }
  return box;
}

// Where the visible pixels of an image lie within it.
function opaqueBox(image) {
  const box = { left: image.width, top: image.height, right: -1, bottom: -1 };
  for (let y = 0; y < image.height; ++y) {
    for (let x = 0; x < image.width; ++x) {
      if (image.data[(y * image.width + x) * 4 + 3] === 0) continue;
      box.left = Math.min(box.left, x);
      box.top = Math.min(box.top, y);
      box.right = Math.max(box.right, x);
      box.bottom = Math.max(box.bottom, y);
    }
  }
  return box;
}

// ---------------------------------------------------------------------------
// The page
// ---------------------------------------------------------------------------

// Opens the page from a fresh server and waits until it runs or has failed.
async function openPage(options = {}) {
  const server = await serve(site, options);
  const page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 800 });
  const log = [];
  page.on('console', (message) => log.push(message.text()));
  page.on('pageerror', (error) => log.push(String(error)));
  await page.goto(server.url);
  await page.waitForFunction(() => document.body.dataset.state !== 'loading', { timeout: 20000 });
  const box = await (await page.$('canvas')).boundingBox();
  // The browser's SDL truncates the pointer's offset from the canvas box.
  assert.ok(Number.isInteger(box.x) && Number.isInteger(box.y), `the canvas lies at (${box.x}, ${box.y})`);
  const mouse = {
    move: (x, y) => page.mouse.move(box.x + x, box.y + y),
    click: (x, y, button = 'left') => page.mouse.click(box.x + x, box.y + y, { button }),
  };
  const state = () => page.evaluate(() => ({
    state: document.body.dataset.state,
    status: document.getElementById('status').textContent,
  }));
  const close = async () => {
    await page.close();
    await server.close();
  };
  return { page, mouse, state, log, close };
}

// Polls the canvas until two frames `apart` ms apart are the same. A ball
// dropped at (400, 300) creeps its last pixels left with gaps of up to 174
// frames (2.8 s) before it stops at frame 1350, hence the long default.
async function stillFrame(page, { apart = 8000, limit = 90000 } = {}) {
  let before = await canvasPixels(page);
  for (let waited = 0; waited < limit; waited += apart) {
    await sleep(apart);
    const now = await canvasPixels(page);
    if (now.data.equals(before.data)) return now;
    before = now;
  }
  assert.fail(`the canvas was still changing after ${limit} ms`);
}

describe('WasmDeterminism', () => {
  test('the scripted scene gives the desktop golden hash in WebAssembly', async () => {
    const source = await readFile(join(repo, 'tests/collision_test.cpp'), 'utf8');
    const golden = /kGoldenHash = (0x[0-9A-Fa-f]+)ull/.exec(source)[1].toUpperCase().replace('0X', '0x');
    const server = await serve(join(build, 'web'));
    const page = await browser.newPage();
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

describe('WebPage', () => {
  test('loads with the background, our pointer over a hidden system pointer, a red 0 and the canvas focused', async () => {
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
      assert.match(facts.help, /Left click drops a ball.*right click clears.*Escape ends/);
      assert.deepEqual(facts.size, [W, H, W, H]);
      assert.equal(facts.cursor, 'none');
      assert.ok(facts.focused, 'the canvas has the keyboard focus');

      await p.mouse.move(200, 250);
      await sleep(300);
      const frame = await canvasPixels(p.page);
      const background = await imagePixels(p.page, 'images/background.png');
      const cursor = await imagePixels(p.page, 'images/cursor.png');
      const d = await assertFrame('start', frame, compose(background, [{ image: cursor, x: 200, y: 250 }]), 2);
      console.log(`start frame: max channel difference ${d.max}, ${d.differing} pixels differ`);
      assert.ok(countMark(frame).length >= 20, 'a red count in the corner');
      assert.deepEqual(countMark(compose(background, [])), [], 'the background has no red of its own there');
    } finally {
      await p.close();
    }
  });

  test('a left click drops a ball that falls and rests drawn at (375, 570), ' +
       'the frame matching the desktop program\'s within 2; a right click clears', async () => {
    const p = await openPage();
    try {
      const background = await imagePixels(p.page, 'images/background.png');
      const cursor = await imagePixels(p.page, 'images/cursor.png');
      const ball = await imagePixels(p.page, 'images/ball.png');
      const drawn = opaqueBox(ball);
      const pointerArea = (x, y) => ({ x, y, w: cursor.width, h: cursor.height });

      await p.mouse.move(400, 300);
      await sleep(200);
      const zero = countMark(await canvasPixels(p.page));
      await p.mouse.click(400, 300);
      await p.mouse.move(600, 150);

      // In flight: it comes down below where it was dropped (after rising a
      // little), and moves on from there.
      let early = null;
      for (let waited = 0; waited < 5000; waited += 100) {
        early = changedBox(await canvasPixels(p.page), background, pointerArea(600, 150));
        if (early && early.top > 300 + drawn.top) break;
        await sleep(100);
      }
      assert.ok(early, 'a ball is drawn');
      assert.ok(early.top > 300 + drawn.top, `falling: its top at ${early.top}, not below the drop point`);
      await sleep(300);
      const later = changedBox(await canvasPixels(p.page), background, pointerArea(600, 150));
      assert.ok(later && (later.top !== early.top || later.left !== early.left), 'still moving');

      await sleep(15000);
      const rest = await stillFrame(p.page);

      // The same input to the desktop program, frame against frame.
      const file = process.env.TOLVANE_NATIVE_FRAME;
      assert.ok(file, 'TOLVANE_NATIVE_FRAME names the desktop frame');
      for (let waited = 0; !existsSync(file) && waited < 120000; waited += 500) await sleep(500);
      const rgb = await readFile(file);
      assert.equal(rgb.length, W * H * 3, 'the desktop frame is 800x600 RGB');
      const native = { width: W, height: H, data: Buffer.alloc(W * H * 4, 255) };
      for (let i = 0; i < W * H; ++i) rgb.copy(native.data, i * 4, i * 3, i * 3 + 3);
      const d = await assertFrame('rest-vs-desktop', rest, native, 2);
      console.log(`page vs desktop at rest: max channel difference ${d.max} outside the corner, ` +
                  `${d.differing} of ${W * H - 48 * 40} pixels differ`);
      const box = changedBox(rest, background, pointerArea(600, 150));
      assert.deepEqual([box.left - drawn.left, box.top - drawn.top], [375, 570], 'drawn at (375, 570)');
      assert.notDeepEqual(countMark(rest), zero, 'the count changed');
      await assertFrame('rest-vs-images', rest, compose(background, [
        { image: ball, x: 375, y: 570 }, { image: cursor, x: 600, y: 150 }]), 2);

      await p.mouse.click(600, 150, 'right');
      await sleep(300);
      const cleared = await canvasPixels(p.page);
      await assertFrame('cleared', cleared, compose(background, [{ image: cursor, x: 600, y: 150 }]), 2);
      assert.deepEqual(countMark(cleared), zero, 'the count reads 0 again');
    } finally {
      await p.close();
    }
  });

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
