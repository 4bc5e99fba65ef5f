// Runs tolvane_kernel_bench of each build tree given (default build-web) in
// headless Chromium and prints its lines: the grid's contact search timed
// without drawing. For the SSE2 kernel as emscripten emulates it, configure
// a second tree with -DCMAKE_CXX_FLAGS=-msse2 and pass both.
//
// usage: node tests/web/kernel-bench.mjs [build-tree ...]
//        (after cmake --build <tree> --target tolvane_kernel_bench)
import { join, resolve } from 'node:path';
import puppeteer from 'puppeteer-core';

import { serve } from './server.mjs';

const trees = process.argv.slice(2);
if (trees.length === 0) trees.push('build-web');
const page = `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>kernel bench</title></head>
<body><canvas id="canvas" width="800" height="600"></canvas><script>
var Module = { canvas: document.getElementById('canvas'), print: (t) => console.log(t), printErr: (t) => console.error(t) };
</script><script src="tolvane_kernel_bench.js"></script></body></html>`;

const browser = await puppeteer.launch({
  executablePath: process.env.TOLVANE_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--headless=new'],
});
for (const tree of trees) {
  const server = await serve(join(resolve(tree), 'web'), { replace: { 'bench.html': page } });
  const tab = await browser.newPage();
  const done = new Promise((finish) => tab.on('console', (message) => {
    if (!message.text().startsWith('kernel-bench')) return;
    console.log(message.text());
    if (message.text() === 'kernel-bench done') finish();
  }));
  await tab.goto(server.url + 'bench.html');
  await done;
  await tab.close();
  await server.close();
}
await browser.close();
