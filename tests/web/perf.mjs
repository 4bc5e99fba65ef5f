// The page's frames in headless Chromium with n balls, falling and heaped.
//
// usage: node tests/web/perf.mjs [n ...]   (default 1000 2000 3000 4000 5000;
//        needs scripts/web.sh build)
//
// Every frame ends with the program putting it on the canvas
// (putImageData, counted here) and handing the page its turn: a timeout of
// its lead (the pacing sleep, counted here when it is not zero) or, when the
// frame is late, a message to itself. The frame period is the span between
// two frames put on the canvas; a frame that did not sleep took that long.
// The balls are dropped from the top 200 rows across the window, 40 a
// frame. "falling": a second while they fall, from the first frame after
// the drops that is back on schedule (see below). "heaped": 120 frames, once
// the balls have had 1,200 frames (20 s of the schedule) to fall and settle
// on the floor. Counted in frames, not seconds, so that every build measures
// the same heap, however fast it plays. With
// n = 0 nothing is dropped and 120 frames are measured after 300 of
// waiting: the pacing alone, whose mean period should be the 16 ms budget.
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

import { serve } from './server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const site = join(resolve(here, '../..', process.env.TOLVANE_WEB_BUILD || 'build-web'), 'site');
const counts = process.argv.slice(2).map(Number);
if (counts.length === 0) counts.push(1000, 2000, 3000, 4000, 5000);

const browser = await puppeteer.launch({
  executablePath: process.env.TOLVANE_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--headless=new'],
});
const server = await serve(site);

const mean = (values) => values.reduce((a, b) => a + b, 0) / values.length;
const quantile = (values, q) => [...values].sort((a, b) => a - b)[Math.floor(q * (values.length - 1))];

console.log('| balls | scene | frames | period: mean | p95 | frames per second | frames that slept |');
console.log('|---:|---|---:|---:|---:|---:|---:|');
for (const n of counts) {
  for (const scene of n === 0 ? ['none'] : ['falling', 'heaped']) {
    const page = await browser.newPage();
    await page.setViewport({ width: 1000, height: 800 });
    await page.evaluateOnNewDocument(() => {
      const plain = window.setTimeout;
      const put = CanvasRenderingContext2D.prototype.putImageData;
      window.frameLog = { frames: [], sleeps: 0, on: false, shown: 0 };
      CanvasRenderingContext2D.prototype.putImageData = function (...args) {
        ++window.frameLog.shown;
        if (window.frameLog.on) window.frameLog.frames.push(performance.now());
        return put.apply(this, args);
      };
      window.setTimeout = (callback, delay, ...rest) => {
        if (window.frameLog.on && delay > 0) ++window.frameLog.sleeps;
        return plain(callback, delay, ...rest);
      };
    });
    await page.goto(server.url);
    await page.waitForFunction(() => document.body.dataset.state === 'running', { timeout: 20000 });
    await page.evaluate(async (count, settle) => {
      const canvas = document.getElementById('canvas');
      const rect = canvas.getBoundingClientRect();
      const fire = (type, x, y) => canvas.dispatchEvent(new PointerEvent(type, {
        bubbles: true, pointerType: 'mouse', pointerId: 1, button: 0, clientX: rect.left + x, clientY: rect.top + y }));
      // SDL 1.2's event queue holds 127 events and drops the rest, so at
      // most 40 drops (a move, a press and a release each) go in before the
      // program has taken them, at its next frame.
      const nextFrame = async () => {
        const seen = window.frameLog.shown;
        while (window.frameLog.shown === seen) await new Promise((done) => setTimeout(done, 1));
      };
      for (let i = 0; i < count; ++i) {
        const x = 5 + ((i * 37) % 760), y = 5 + ((i * 53) % 200);
        fire('pointermove', x, y);
        fire('pointerdown', x, y);
        fire('pointerup', x, y);
        if ((i + 1) % 40 === 0) await nextFrame();
      }
      const settled = window.frameLog.shown + settle;
      while (window.frameLog.shown < settled) await new Promise((done) => setTimeout(done, 5));
      window.frameLog.on = true;
    }, scene === 'none' ? 0 : n, scene === 'heaped' ? 1200 : scene === 'none' ? 300 : 0);
    if (scene === 'falling') {
      // Making a ball reads its image, so the frames of the drops run late
      // and the program then catches up unpaced, as after any stall. The
      // second measured starts once a frame sleeps again, or a second after
      // the drops where none does.
      await page.waitForFunction(() => window.frameLog.sleeps > 0, { timeout: 1000 }).catch(() => {});
      await page.evaluate(() => { window.frameLog.frames = []; window.frameLog.sleeps = 0; });
    }
    if (scene === 'falling') await new Promise((done) => setTimeout(done, 1000));
    else await page.waitForFunction(() => window.frameLog.frames.length > 120, { timeout: 60000, polling: 5 });
    const { frames, sleeps } = await page.evaluate(() => {
      window.frameLog.on = false;
      return window.frameLog;
    });
    const periods = frames.slice(1).map((at, i) => at - frames[i]);
    const period = mean(periods);
    console.log(`| ${n} | ${scene} | ${periods.length} | ${period.toFixed(1)} ms | ${quantile(periods, 0.95).toFixed(1)} ms | ` +
                `${(1000 / period).toFixed(1)} | ${Math.min(sleeps, periods.length)} of ${periods.length} |`);
    await page.close();
  }
}
await server.close();
await browser.close();
