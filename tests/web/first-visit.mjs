// What a first visit costs: the bytes of every file the page fetches,
// compressed as a host would send them (gzip -9 of each), and the time from
// navigation to the first frame on the canvas, in headless Chromium on
// 127.0.0.1 with nothing cached.
//
// usage: node tests/web/first-visit.mjs [build-dir ...] [--runs N]
//        (each an emcmake tree with site/ built, default build-web; the
//        builds' visits alternate, N of each, default 5, and the median is
//        reported)
import { readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import puppeteer from 'puppeteer-core';

import { serve } from './server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
let runs = 5;
const builds = [];
for (let i = 0; i < args.length; ++i) {
  if (args[i] === '--runs') runs = Number(args[++i]);
  else builds.push(args[i]);
}
if (builds.length === 0) builds.push('build-web');
const sites = builds.map((b) => join(resolve(here, '../..', b), 'site'));

const browser = await puppeteer.launch({
  executablePath: process.env.TOLVANE_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--headless=new'],
});

// One visit in a fresh browser context (an empty cache): the files fetched,
// and the milliseconds from navigation start to the first frame put on the
// canvas.
async function visit(site) {
  const server = await serve(site);
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const fetched = new Set();
  page.on('response', (response) => {
    const url = new URL(response.url());
    if (url.origin === new URL(server.url).origin && response.status() === 200) {
      fetched.add(decodeURIComponent(url.pathname).replace(/^\/+/, '') || 'index.html');
    }
  });
  await page.evaluateOnNewDocument(() => {
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (...a) {
      if (window.firstFrameAt === undefined) window.firstFrameAt = performance.now();
      return put.apply(this, a);
    };
  });
  await page.goto(server.url);
  await page.waitForFunction(() => window.firstFrameAt !== undefined, { timeout: 60000 });
  const ms = await page.evaluate(() => window.firstFrameAt);
  await context.close();
  await server.close();
  return { ms, fetched: [...fetched].sort() };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];
const times = sites.map(() => []);
let files = sites.map(() => []);
for (let run = 0; run < runs; ++run) {
  for (const [i, site] of sites.entries()) {
    const { ms, fetched } = await visit(site);
    times[i].push(ms);
    files[i] = fetched;
  }
}
await browser.close();

for (const [i, site] of sites.entries()) {
  let raw = 0;
  let packed = 0;
  const rows = files[i].map((file) => {
    const body = readFileSync(join(site, file));
    const gz = gzipSync(body, { level: 9 }).length;
    raw += body.length;
    packed += gz;
    return `  ${file}: ${body.length} B, ${gz} B gzipped`;
  });
  console.log(`${builds[i]}: ${files[i].length} files, ${raw} B, ${packed} B gzipped; ` +
    `first frame after ${median(times[i]).toFixed(0)} ms (median of ${runs}: ${times[i].map((t) => t.toFixed(0)).join(', ')})`);
  console.log(rows.join('\n'));
}
