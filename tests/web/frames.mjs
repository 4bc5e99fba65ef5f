// What the page's tests in every engine share: the desktop program's frames
// (written by native-frame.sh), the canvas's pixels, and comparing the two.
// Pictures are 800x600, four bytes a pixel (R, G, B and a fourth that is 255
// in every picture here).
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { readFile, mkdir, writeFile } from 'node:fs/promises';
import { join } from 'node:path';

export const W = 800;
export const H = 600;
export const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// Where native-frame.sh drops the eleven balls and leaves the pointer: keep
// the two in step.
export const DROPS = Array.from({ length: 11 }, (_, i) => ({ x: 40 + 36 * i, y: 300 }));
export const EDGE_POINTER = { x: 322, y: 572 };
// Where the start frame has our pointer.
export const START_POINTER = { x: 200, y: 250 };

// Run in the page: the canvas's pixels as the program left them, decoded
// (getImageData, not an encoded image: engines' PNG encoders differ), in
// base64. A function's source, so that any driver can send it.
export function readCanvas() {
  const c = document.getElementById('canvas');
  const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let text = '';
  for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
  return btoa(text);
}
export const picture = (base64) => ({ width: W, height: H, data: Buffer.from(base64, 'base64') });

// Run in the page: the drops and the pointer of native-frame.sh, `points`
// being the CSS points at those canvas pixels, all in one task, so in one
// frame, through the page's own mouse handling, as native-frame.sh gives
// them to the desktop program in one frame.
export function dropAll(points) {
  const canvas = document.getElementById('canvas');
  const fire = (type, { x, y }) => canvas.dispatchEvent(new PointerEvent(type, {
    bubbles: true, pointerType: 'mouse', pointerId: 1, button: 0, buttons: type === 'pointerdown' ? 1 : 0,
    clientX: x, clientY: y }));
  for (const point of points.slice(0, -1)) {
    fire('pointermove', point);
    fire('pointerdown', point);
    fire('pointerup', point);
  }
  fire('pointermove', points[points.length - 1]);
}

// The desktop program's frame `name` (native-frame.sh), waiting for it to be
// written.
export async function desktopFrame(name) {
  const folder = process.env.TOLVANE_NATIVE_FRAMES;
  assert.ok(folder, 'TOLVANE_NATIVE_FRAMES names the desktop frames\' directory');
  const file = join(folder, `${name}.rgb`);
  for (let waited = 0; !existsSync(file) && waited < 240000; waited += 500) await sleep(500);
  const rgb = await readFile(file);
  assert.equal(rgb.length, W * H * 3, `the desktop's ${name} frame is 800x600 RGB`);
  const data = Buffer.alloc(W * H * 4, 255);
  for (let i = 0; i < W * H; ++i) rgb.copy(data, i * 4, i * 3, i * 3 + 3);
  return { width: W, height: H, data };
}

// How two pictures differ: the pixels that do, the largest channel
// difference and where the first one is.
export function difference(a, b) {
  let differing = 0, max = 0, first = null;
  for (let i = 0; i < W * H; ++i) {
    let pixel = 0;
    for (let c = 0; c < 4; ++c) pixel = Math.max(pixel, Math.abs(a.data[i * 4 + c] - b.data[i * 4 + c]));
    if (pixel === 0) continue;
    ++differing;
    max = Math.max(max, pixel);
    first = first || { x: i % W, y: Math.floor(i / W) };
  }
  return { differing, max, first };
}

// Leaves both pictures behind as PPM files in `folder` for a look at a
// failure.
async function keep(folder, name, pictures) {
  await mkdir(folder, { recursive: true });
  for (const [label, picture] of Object.entries(pictures)) {
    const rgb = Buffer.alloc(W * H * 3);
    for (let i = 0; i < W * H; ++i) picture.data.copy(rgb, i * 3, i * 4, i * 4 + 3);
    await writeFile(join(folder, `${name}-${label}.ppm`), Buffer.concat([Buffer.from(`P6\n${W} ${H}\n255\n`), rgb]));
  }
}

// Asserts the frame is `expected`, every byte of it; a failure leaves both
// pictures in `failures`.
export async function assertSameFrame(failures, name, frame, expected) {
  const d = difference(frame, expected);
  if (d.differing > 0) {
    await keep(failures, name, { page: frame, expected });
    assert.fail(`${name}: ${d.differing} pixels differ, by up to ${d.max}, the first at (${d.first.x}, ${d.first.y}); ` +
                `pictures in ${failures}`);
  }
}

// The red pixels of the count's corner, as a list of their offsets.
export function countMark(frame) {
  const red = [];
  for (let y = 0; y < 40; ++y) {
    for (let x = 0; x < 48; ++x) {
      const i = (y * W + x) * 4;
      if (frame.data[i] >= 160 && frame.data[i + 1] <= 90 && frame.data[i + 2] <= 90) red.push(y * W + x);
    }
  }
  return red;
}

// Reads the canvas with `grab` until two frames `apart` ms apart are the
// same.
export async function stillFrame(grab, { apart = 8000, limit = 120000 } = {}) {
  let before = await grab();
  for (let waited = 0; waited < limit; waited += apart) {
    await sleep(apart);
    const now = await grab();
    if (now.data.equals(before.data)) return now;
    before = now;
  }
  assert.fail(`the canvas was still changing after ${limit} ms`);
}

// Reads the canvas with `grab` every `every` ms until it shows `expected`,
// the frame a scene comes to rest on; after `limit` ms the last frame read,
// for the caller's comparison to say how it differs.
export async function frameLike(grab, expected, { every = 500, limit = 120000 } = {}) {
  let now = await grab();
  for (let waited = 0; waited < limit && !now.data.equals(expected.data); waited += every) {
    await sleep(every);
    now = await grab();
  }
  return now;
}

// Waits for the canvas to show the program's frames after something changed:
// a few 16 ms frames.
export const settle = () => sleep(250);
