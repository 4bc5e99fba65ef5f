// The page's input for the game: mouse, touch and keys on the canvas, and the
// Clear and End buttons, turned into canvas pixels and SDL buttons and handed
// to the program (src/platform/browser/input.cpp), which puts them in SDL's event queue.
// While a replay plays, only its keys and buttons reach the program, as with
// `tolvane --replay`. Also the Save replay and Copy link buttons, and
// recordings dropped on the page.
// Uses `canvas`, `buttons`, `running`, `replay`, `Module` and the replay
// functions of index.html.
'use strict';

// SDL's numbers for what the page sends.
const SDL_BUTTON_LEFT = 1;
const SDL_BUTTON_MIDDLE = 2;
const SDL_BUTTON_RIGHT = 3;
const SDLK_ESCAPE = 27;
const SDLK_SPACE = 32;
const SDLK_F = 102;
const SDLK_RIGHT = 275;

// The canvas pixel under a point of the page, at whatever size the canvas is
// shown: each canvas pixel covers width / canvas.width CSS pixels, so a
// point's offset into the box, scaled, and taken down to a whole pixel, is
// the pixel it falls in. Clamped to the canvas, for a press that strays off
// its edge.
function canvasPoint(clientX, clientY) {
  const box = canvas.getBoundingClientRect();
  const x = Math.floor((clientX - box.left) * canvas.width / box.width);
  const y = Math.floor((clientY - box.top) * canvas.height / box.height);
  return {
    x: Math.min(Math.max(x, 0), canvas.width - 1),
    y: Math.min(Math.max(y, 0), canvas.height - 1),
  };
}

function moveTo(clientX, clientY) {
  const { x, y } = canvasPoint(clientX, clientY);
  Module._web_pointer_moved(x, y);
}

function click(button) {
  Module._web_button(button, 1);
  Module._web_button(button, 0);
}

// ---------------------------------------------------------------------------
// Mouse (and pen): the pointer follows; buttons go down and up as pressed.
// A button pressed or released while another is held comes as a
// `pointermove` (a pointer is down from its first button to its last), so
// every event's `buttons` is compared with the buttons last seen, and each
// one that changed goes to the program, left before right.
// ---------------------------------------------------------------------------
// The bits of `buttons` and SDL's number for each.
const MOUSE_BUTTONS = [[1, SDL_BUTTON_LEFT], [2, SDL_BUTTON_RIGHT], [4, SDL_BUTTON_MIDDLE]];
// The bit of `buttons` for each `button`.
const BUTTON_BITS = { 0: 1, 1: 4, 2: 2 };
let held = 0;

function onMouse(event) {
  if (!running || replay || event.pointerType === 'touch') return;
  moveTo(event.clientX, event.clientY);
  let now = event.buttons;
  // The event's own button counts as changed even where `buttons` says
  // otherwise, as in an event made up without it.
  const bit = BUTTON_BITS[event.button] || 0;
  if (event.type === 'pointerdown') now |= bit;
  else if (event.type === 'pointerup' || event.type === 'pointercancel') now &= ~bit;
  if (event.type === 'pointerdown') {
    canvas.focus();
    // The release then comes here even off the canvas. A made-up event has
    // no pointer to capture.
    try { canvas.setPointerCapture(event.pointerId); } catch { /* nothing to capture */ }
  }
  for (const [mask, button] of MOUSE_BUTTONS) {
    if ((now & mask) !== (held & mask)) Module._web_button(button, now & mask ? 1 : 0);
  }
  held = now;
}

// ---------------------------------------------------------------------------
// Touch: one finger moves our pointer with it and, when it lifts, clicks
// there with the left button; a second finger down before the first lifts
// makes the gesture a right click, which clears the balls. Nothing of a
// touch on the canvas scrolls or zooms the page (touch-action: none in the
// page's style, and the touch events' defaults prevented for browsers that
// ignore it).
// ---------------------------------------------------------------------------
const touches = new Set();
let gesture = null;  // { fingers: the most down at once, last: where the first finger is }

function onTouch(event) {
  if (!running || event.pointerType !== 'touch') return;
  event.preventDefault();
  if (replay) return;
  if (event.type === 'pointerdown') {
    touches.add(event.pointerId);
    if (touches.size === 1) gesture = { fingers: 1, first: event.pointerId };
    gesture.fingers = Math.max(gesture.fingers, touches.size);
    if (gesture.fingers === 1) moveTo(event.clientX, event.clientY);
  } else if (event.type === 'pointermove') {
    if (gesture && gesture.fingers === 1 && event.pointerId === gesture.first) moveTo(event.clientX, event.clientY);
  } else if (touches.delete(event.pointerId) && touches.size === 0 && gesture) {
    if (event.type === 'pointerup') {
      if (gesture.fingers === 1) {
        moveTo(event.clientX, event.clientY);
        click(SDL_BUTTON_LEFT);
      } else {
        click(SDL_BUTTON_RIGHT);
      }
    }
    gesture = null;  // a cancelled touch does nothing
  }
}

for (const type of ['pointermove', 'pointerdown', 'pointerup', 'pointercancel']) {
  canvas.addEventListener(type, (event) => (event.pointerType === 'touch' ? onTouch(event) : onMouse(event)));
}
for (const type of ['touchstart', 'touchmove', 'touchend']) {
  canvas.addEventListener(type, (event) => event.preventDefault(), { passive: false });
}
canvas.addEventListener('contextmenu', (event) => event.preventDefault());

// ---------------------------------------------------------------------------
// Keys, while the canvas has the focus: Escape ends the game; during a
// replay, Space pauses and resumes, the right arrow steps a frame while
// paused and F plays on unpaced, as in `tolvane --replay`.
// ---------------------------------------------------------------------------
const REPLAY_KEYS = { ' ': SDLK_SPACE, ArrowRight: SDLK_RIGHT, f: SDLK_F, F: SDLK_F };

// What a replay key does to the page's buttons: the program keeps the same
// account (src/replay/player.cpp).
function replayKeyPressed(sym) {
  if (replayState === 'ended') return;
  if (sym === SDLK_SPACE) setReplayState(replayState === 'paused' ? 'playing' : 'paused');
  if (sym === SDLK_F) setReplayState('playing');
}

function onKey(event) {
  const sym = event.key === 'Escape' ? SDLK_ESCAPE : replay ? REPLAY_KEYS[event.key] : undefined;
  if (!running || sym === undefined) return;
  event.preventDefault();
  const pressed = event.type === 'keydown';
  if (pressed && !event.repeat) replayKeyPressed(sym);
  Module._web_key(sym, pressed ? 1 : 0);
}
canvas.addEventListener('keydown', onKey);
canvas.addEventListener('keyup', onKey);

function pressKey(sym) {
  replayKeyPressed(sym);
  Module._web_key(sym, 1);
  Module._web_key(sym, 0);
}

// ---------------------------------------------------------------------------
// The buttons, for a screen without a keyboard or a right button.
// ---------------------------------------------------------------------------
document.getElementById('clear').addEventListener('click', () => {
  if (running && !replay) click(SDL_BUTTON_RIGHT);
});
document.getElementById('end').addEventListener('click', () => {
  if (running) Module._web_quit();
});
document.getElementById('pause').addEventListener('click', () => {
  if (running && replay) pressKey(SDLK_SPACE);
});
document.getElementById('step').addEventListener('click', () => {
  if (running && replay) pressKey(SDLK_RIGHT);
});
document.getElementById('fast').addEventListener('click', () => {
  if (running && replay) pressKey(SDLK_F);
});

// ---------------------------------------------------------------------------
// Save replay and Copy link.
// ---------------------------------------------------------------------------
// A file name for the game saved now, by the local time.
function savedName() {
  const t = new Date();
  const two = (n) => String(n).padStart(2, '0');
  return `tolvane-${t.getFullYear()}${two(t.getMonth() + 1)}${two(t.getDate())}-` +
         `${two(t.getHours())}${two(t.getMinutes())}${two(t.getSeconds())}.tolvane`;
}

document.getElementById('save').addEventListener('click', () => {
  const text = recordingText();
  const url = URL.createObjectURL(new Blob([text], { type: 'application/octet-stream' }));
  const a = document.createElement('a');
  a.href = url;
  a.download = replay ? replay.name : savedName();
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
});

// A link to this page (without its query) that plays `text`.
async function linkTo(text) {
  const data = toBase64Url(await pipe(new TextEncoder().encode(text), new CompressionStream('deflate-raw')));
  return location.origin + location.pathname + LINK_MARK + data;
}

document.getElementById('link').addEventListener('click', async () => {
  // Taken at once: the game goes on while the link is made.
  const text = recordingText();
  const field = document.getElementById('shared-link');
  let link;
  try {
    link = await linkTo(text);
  } catch {
    // No CompressionStream, or one without raw deflate.
    field.hidden = true;
    statusLine.textContent = `This browser cannot make replay links: they need ${LINK_BROWSERS}. ` +
                             'Save replay makes a file that plays anywhere.';
    return;
  }
  if (link.length > LONGEST_LINK) {
    field.hidden = true;
    statusLine.textContent = `This game is too long for a link (${link.length} characters, over ` +
                             `${LONGEST_LINK}): save the replay as a file instead.`;
    return;
  }
  field.value = link;
  field.hidden = false;
  let copied = false;
  try {
    await navigator.clipboard.writeText(link);
    copied = true;
  } catch { /* no clipboard here: the link is in view to copy by hand */ }
  statusLine.textContent = copied ? `A link that plays this game is copied (${link.length} characters).`
                                  : `Copy this link to share the game (${link.length} characters):`;
});

// ---------------------------------------------------------------------------
// A recording dropped on the page: the page loads afresh and plays it, as
// a game's state cannot be undone in place. A link's replay that the
// fragment changes to is played the same way.
// ---------------------------------------------------------------------------
document.addEventListener('dragover', (event) => {
  if (!event.dataTransfer || ![...event.dataTransfer.types].includes('Files')) return;
  event.preventDefault();
  event.dataTransfer.dropEffect = 'copy';
});
document.addEventListener('drop', async (event) => {
  const file = event.dataTransfer && event.dataTransfer.files[0];
  if (!file) return;
  event.preventDefault();
  // Refused by its size before any of it is read: a file dropped by mistake
  // may be gigabytes.
  if (file.size > LARGEST_RECORDING) {
    show('failed', `Not playing the dropped file "${file.name}": it is ${megabytes(file.size)}, larger than any ` +
                   `recording (${LARGEST_SAID}).`);
    return;
  }
  try {
    sessionStorage.setItem(DROPPED, JSON.stringify({ name: replayName(file.name), text: await file.text() }));
  } catch (error) {
    show('failed', `Cannot play ${file.name} here: the page cannot keep it while it loads again (${error.message}).`);
    return;
  }
  location.replace(location.origin + location.pathname);
});
window.addEventListener('hashchange', () => {
  if (location.hash.startsWith(LINK_MARK)) location.reload();
});
