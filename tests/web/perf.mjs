// The page's frames in headless Chromium with n balls, falling and heaped.
//
// usage: node tests/web/perf.mjs [n ...]   (default 1000 2000 3000 4000 5000;
//        needs scripts/web.sh build)
//
// The program hands the page its turn once a frame, through setTimeout: the
// pacing sleep (a wait of the lead, in whole milliseconds) or, when the
// frame is late, a zero wait; it resumes from the timer. So a frame's work is
// the span from a timer's run to the next setTimeout call, the frame period
// the span between two runs, and a frame slept when its wait was not zero.
// The balls are dropped from the top 200 rows across the window, 40 a
// frame. "falling": a second while they fall, from the first frame after
// the drops that is back on schedule (see below). "heaped": three seconds,
// once the balls have had 20 seconds to fall and settle on the floor. With
// n = 0 nothing is dropped and three seconds are measured after two of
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

console.log('| balls | scene | frames | work per frame: mean | p95 | period: mean | frames per second | frames that slept |');
console.log('|---:|---|---:|---:|---:|---:|---:|---:|');
for (const n of counts) {
  for (const scene of n === 0 ? ['none'] : ['falling', 'heaped']) {
    const page = await browser.newPage();
    await page.setViewport({ width: 1000, height: 800 });
    await page.evaluateOnNewDocument(() => {
      const plain = window.setTimeout;
      window.frameLog = { runs: [], calls: [], on: false, resumed: 0 };
      window.setTimeout = (callback, delay, ...rest) => {
        if (window.frameLog.on) window.frameLog.calls.push({ at: performance.now(), delay: delay || 0 });
        return plain(() => {
          ++window.frameLog.resumed;
          if (window.frameLog.on) window.frameLog.runs.push(performance.now());
          callback(...rest);
        }, delay);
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
        const seen = window.frameLog.resumed;
        while (window.frameLog.resumed === seen) await new Promise((done) => requestAnimationFrame(done));
      };
      for (let i = 0; i < count; ++i) {
        const x = 5 + ((i * 37) % 760), y = 5 + ((i * 53) % 200);
        fire('pointermove', x, y);
        fire('pointerdown', x, y);
        fire('pointerup', x, y);
        if ((i + 1) % 40 === 0) await nextFrame();
      }
      await new Promise((done) => setTimeout(done, settle));
      window.frameLog.on = true;
    }, scene === 'none' ? 0 : n, scene === 'heaped' ? 20000 : scene === 'none' ? 2000 : 0);
    if (scene === 'falling') {
      // Making a ball reads its image, so the frames of the drops run late
      // and the program then catches up unpaced, as after any stall. The
      // second measured starts once a frame sleeps again, or a second after
      // the drops where none does.
      await page.waitForFunction(() => window.frameLog.calls.some((call) => call.delay > 0), { timeout: 1000 })
        .catch(() => {});
      await page.evaluate(() => { window.frameLog.runs = []; window.frameLog.calls = []; });
    }
    await new Promise((done) => setTimeout(done, scene === 'falling' ? 1000 : 3000));
    const { runs, calls } = await page.evaluate(() => {
      window.frameLog.on = false;
      return window.frameLog;
    });
    const work = [];
    let slept = 0, frames = 0;
    for (const run of runs) {
      const end = calls.find((call) => call.at > run);
      if (end === undefined) continue;
      work.push(end.at - run);
      ++frames;
      if (end.delay > 0) ++slept;
    }
    const periods = runs.slice(1).map((run, i) => run - runs[i]);
    const period = mean(periods);
    console.log(`| ${n} | ${scene} | ${periods.length} | ${mean(work).toFixed(1)} ms | ${quantile(work, 0.95).toFixed(1)} ms | ` +
                `${period.toFixed(1)} ms | ${(1000 / period).toFixed(1)} | ${slept} of ${frames} |`);
    await page.close();
  }
}
await server.close();
await browser.close();
