// Whole-frame cost of the page in headless Chromium with n falling balls.
//
// usage: node tests/web/perf.mjs [n ...]   (default 500 1000 2000 5000;
//        needs scripts/web.sh build)
//
// The program hands the page its turn once a frame, through setTimeout (the
// pacing sleep, or a zero wait when the frame is late), and resumes from the
// timer. So a frame's work is the span from a timer's run to the next
// setTimeout call, and the frame period the span between two runs. The balls
// are dropped from the top 200 rows across the window, 500 a frame, and the
// frames are measured for the second after the last drop, while they fall.
// With n = 0 nothing is dropped, and three seconds are measured after two of
// waiting (the schedule starts with the program, so the first frames catch
// up on the start-up): the pacing alone, whose mean period should be the
// 16 ms budget.
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

import { serve } from './server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const site = join(resolve(here, '../..', process.env.TOLVANE_WEB_BUILD || 'build-web'), 'site');
const counts = process.argv.slice(2).map(Number);
if (counts.length === 0) counts.push(500, 1000, 2000, 5000);

const browser = await puppeteer.launch({
  executablePath: process.env.TOLVANE_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--headless=new'],
});
const server = await serve(site);

const mean = (values) => values.reduce((a, b) => a + b, 0) / values.length;
const quantile = (values, q) => [...values].sort((a, b) => a - b)[Math.floor(q * (values.length - 1))];

console.log('| balls | frames | work per frame: mean | p95 | period: mean | frames per second |');
console.log('|---:|---:|---:|---:|---:|---:|');
for (const n of counts) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 800 });
  await page.evaluateOnNewDocument(() => {
    const plain = window.setTimeout;
    window.frameLog = { runs: [], calls: [], on: false };
    window.setTimeout = (callback, delay, ...rest) => {
      if (window.frameLog.on) window.frameLog.calls.push(performance.now());
      return plain(() => {
        if (window.frameLog.on) window.frameLog.runs.push(performance.now());
        callback(...rest);
      }, delay);
    };
  });
  await page.goto(server.url);
  await page.waitForFunction(() => document.body.dataset.state === 'running', { timeout: 20000 });
  await page.evaluate(async (count) => {
    const canvas = document.getElementById('canvas');
    const rect = canvas.getBoundingClientRect();
    const fire = (type, x, y) => canvas.dispatchEvent(new MouseEvent(type, {
      bubbles: true, button: 0, clientX: rect.left + x, clientY: rect.top + y }));
    for (let i = 0; i < count; ++i) {
      const x = 5 + ((i * 37) % 760), y = 5 + ((i * 53) % 200);
      fire('mousemove', x, y);
      fire('mousedown', x, y);
      fire('mouseup', x, y);
      if ((i + 1) % 500 === 0) await new Promise((done) => requestAnimationFrame(() => done()));
    }
    await new Promise((done) => (count === 0 ? setTimeout(done, 2000) : requestAnimationFrame(() => done())));
    window.frameLog.on = true;
    await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done())));
  }, n);
  await new Promise((done) => setTimeout(done, n === 0 ? 3000 : 1000));
  const { runs, calls } = await page.evaluate(() => {
    window.frameLog.on = false;
    return window.frameLog;
  });
  const work = [];
  for (const run of runs) {
    const end = calls.find((call) => call > run);
    if (end !== undefined) work.push(end - run);
  }
  const periods = runs.slice(1).map((run, i) => run - runs[i]);
  const period = mean(periods);
  console.log(`| ${n} | ${periods.length} | ${mean(work).toFixed(1)} ms | ${quantile(work, 0.95).toFixed(1)} ms | ` +
              `${period.toFixed(1)} ms | ${(1000 / period).toFixed(1)} |`);
  await page.close();
}
await server.close();
await browser.close();
