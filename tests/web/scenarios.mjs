// The page's scenarios that every engine runs, written once against a small
// driver that page.test.mjs (puppeteer, for Chromium and Firefox) and
// webkit.test.mjs (classic WebDriver, for WebKit) each implement.
//
// A scenario is { group, name, needs, served, run }: `group` and `name` are
// its describe and its test, `served` the server's options for serve()
// (files missing or replaced), `needs` what of a browser's input it takes
// beyond the plain mouse and keys (a harness whose driver cannot give that
// skips the scenario and says why), and `run(page)` the scenario itself, given
// a page freshly opened from a fresh server and loaded (its state no longer
// 'loading'). The harness closes the page and the server after it.
//
// The driver, `page` here:
//   move(x, y)             the mouse to canvas pixel (x, y)
//   click(x, y, button)    a click there, button 'left' (default) or 'right'
//   down(button), up(button)  a button pressed or released where the mouse is
//   key(name)              a key pressed and released: 'Escape'
//   press(selector)        the element clicked as a user would
//   aim(x, y)              the CSS point the page's events take for canvas
//                          pixel (x, y), as dropAll wants them
//   canvas()               the canvas's pixels (frames.mjs's picture)
//   state()                { state, status }: the body's data-state and the
//                          status line
//   evaluate(fn, ...args)  fn run in the page with args; its result
//   sameFrame(label, frame, expected)  frames.mjs's assertSameFrame, the
//                          pictures of a failure named for the engine
//   log                    what the page said on its console, for failures;
//                          empty where the driver cannot hear it
import assert from 'node:assert/strict';

import { DROPS, EDGE_POINTER, START_POINTER, W, H, countMark, desktopFrame, dropAll, frameLike, settle, sleep }
  from './frames.mjs';

// What `needs` may name, and why it matters.
export const NEEDS = {
  chords: 'a button pressed or released while another is held, each release reaching the page',
};

// Polls `page`'s state until `done(state)` holds or `limit` ms have passed;
// the last state read.
async function stateWhen(page, done, limit) {
  let now = await page.state();
  for (let waited = 0; !done(now) && waited < limit; waited += 100) {
    await sleep(100);
    now = await page.state();
  }
  return now;
}

export const scenarios = [];
const scenario = (group, name, run, { needs = [], served = {} } = {}) =>
  scenarios.push({ group, name, needs, served, run });

// ---------------------------------------------------------------------------
// WebFrames: the page's frames against the desktop program's, byte for byte
// ---------------------------------------------------------------------------

scenario('WebFrames', 'the start frame is the desktop\'s, byte for byte: background, our pointer, the count 0',
         async (page) => {
  assert.deepEqual(await page.state(), { state: 'running', status: '' }, page.log.join('\n'));
  const facts = await page.evaluate(() => {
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

  await page.move(START_POINTER.x, START_POINTER.y);
  await settle();
  await page.sameFrame('start', await page.canvas(), await desktopFrame('start'));
});

scenario('WebFrames', 'a click drops a ball; a right click where the pointer was clears it, leaving the desktop\'s ' +
         'start frame', async (page) => {
  await page.move(START_POINTER.x, START_POINTER.y);
  await settle();
  const start = await desktopFrame('start');
  await page.sameFrame('start-before-click', await page.canvas(), start);
  await page.click(300, 200);
  await settle();
  assert.notDeepEqual(countMark(await page.canvas()), countMark(start), 'a click drops a ball');
  // The first right click of the page: WebKit's driver loses a right
  // button's release, and a later right press would be taken for a held one.
  await page.click(START_POINTER.x, START_POINTER.y, 'right');
  await settle();
  await page.sameFrame('right-click', await page.canvas(), start);
});

// The desktop's eleven drops in one frame, from the pointer at `from`, and
// the pointer left over a ball's edge; the frame before them.
async function dropEleven(page, from) {
  await page.move(from.x, from.y);
  await settle();
  const empty = await page.canvas();
  const points = [];
  for (const { x, y } of [...DROPS, EDGE_POINTER]) points.push(await page.aim(x, y));
  await page.evaluate(dropAll, points);
  await settle();
  assert.notDeepEqual(countMark(await page.canvas()), countMark(empty), 'the count changed at once');
  return empty;
}

scenario('WebFrames', 'eleven balls dropped in one frame rest as on the desktop, byte for byte, the count 11 and the ' +
         'pointer over a ball\'s edge; a right click clears them', async (page) => {
  await dropEleven(page, START_POINTER);

  const expected = await desktopFrame('rest');
  await page.sameFrame('rest', await frameLike(() => page.canvas(), expected), expected);

  // The right button clears; only the pointer, moved, stays.
  await page.click(START_POINTER.x, START_POINTER.y, 'right');
  await settle();
  await page.sameFrame('cleared', await page.canvas(), await desktopFrame('start'));
});

// ---------------------------------------------------------------------------
// WebPage: the page's buttons, keys and errors
// ---------------------------------------------------------------------------

scenario('WebPage', 'the Clear button clears the balls', async (page) => {
  const empty = await dropEleven(page, EDGE_POINTER);
  // The click on the button moves the mouse off the canvas, and the page's
  // pointer with it, so it is brought back to where `empty` has it.
  await page.press('#clear');
  await page.move(EDGE_POINTER.x, EDGE_POINTER.y);
  await settle();
  await page.sameFrame('clear-button-mouse', await page.canvas(), empty);
});

// Each way to end the game, and what the page says then.
const endings = [
  { how: 'Escape', end: async (page) => { await page.click(300, 200); await page.key('Escape'); } },
  { how: 'the End button', end: (page) => page.press('#end') },
];
for (const { how, end } of endings) {
  scenario('WebPage', `${how} ends the game and the page says so`, async (page) => {
    await end(page);
    const { state, status } = await stateWhen(page, ({ state }) => state !== 'running', 60000);
    assert.equal(state, 'ended', `${status}\n${page.log.join('\n')}`);
    assert.match(status, /game has ended.*Reload the page/);
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#controls button')].map((b) => b.disabled)),
                     [true, true, false, false],
                     'Clear and End are off once the game has ended; the game can still be saved and shared');
  });
}

// A file the page cannot fetch, and a file the program itself refuses.
const broken = [
  { served: { missing: ['images/ball.png'] }, says: /^Tolvane could not run: cannot load images\/ball\.png \(HTTP 404\)/ },
  { served: { missing: ['Fonts/IMPACT.TTF'] }, says: /cannot load Fonts\/IMPACT\.TTF \(HTTP 404\)/ },
  { served: { missing: ['tolvane.js'] }, says: /cannot load tolvane\.js/ },
  { served: { missing: ['tolvane.wasm'] }, says: /could not run: .*wasm/ },
  { served: { replace: { 'images/cursor.png': 'not an image' } },
    says: /tolvane: cannot load images\/cursor\.png \(working directory \/\): not a PNG image/ },
  { served: { replace: { 'Fonts/IMPACT.TTF': 'not a font' } },
    says: /tolvane: cannot load Fonts\/IMPACT\.TTF \(working directory \/\): / },
];
for (const { served, says } of broken) {
  scenario('WebPage', `shows a plain error on the page when ${JSON.stringify(served)}`, async (page) => {
    // A file the program refuses is found once it has started.
    const { state, status } = await stateWhen(page, ({ state }) => state === 'failed', 10000);
    assert.equal(state, 'failed', `${status}\n${page.log.join('\n')}`);
    assert.match(status, says);
    assert.match(status, /^Tolvane could not run: .*Reload the page/);
  }, { served });
}

// ---------------------------------------------------------------------------
// WebInput: the mouse's buttons held together
// ---------------------------------------------------------------------------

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
  scenario('WebInput', `chorded buttons reach the game: ${name}`, async (page) => {
    await page.move(300, 200);
    await settle();
    const empty = await page.canvas();
    for (const [action, button, expect] of steps) {
      // A click where the pointer is: a press and a release.
      for (const motion of action === 'click' ? ['down', 'up'] : [action]) await page[motion](button);
      await settle();
      const frame = await page.canvas();
      const step = `${action} ${button}`;
      if (expect === 'empty') await page.sameFrame(`chord-${step.replace(' ', '-')}`, frame, empty);
      else assert.notDeepEqual(countMark(frame), countMark(empty), `after ${step} a ball is there`);
    }
  }, { needs: ['chords'] });
}
