// The page's input for the game: mouse, touch and keys on the canvas, and
// the buttons that stand in for them (Clear, End, and a replay's Pause, Step
// and To the end), turned into canvas pixels and SDL's buttons and keys and
// handed to the program (src/platform/browser/input.cpp), which puts them in
// SDL's event queue. While a replay plays, only its keys and buttons reach
// the program, as with `tolvane --replay`.
import { buttonChanged, keyChanged, pointerMoved, quit, replay, running } from './program.js';

// SDL's numbers for what the page sends.
const SDL_BUTTON_LEFT = 1;
const SDL_BUTTON_MIDDLE = 2;
const SDL_BUTTON_RIGHT = 3;
const SDLK_ESCAPE = 27;
const SDLK_SPACE = 32;
const SDLK_F = 102;
const SDLK_RIGHT = 275;

const canvas = document.getElementById('canvas');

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
  pointerMoved(x, y);
}

function click(button) {
  buttonChanged(button, 1);
  buttonChanged(button, 0);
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
    if ((now & mask) !== (held & mask)) buttonChanged(button, now & mask ? 1 : 0);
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
let gesture = null;  // { fingers: the most down at once, first: the first finger's pointerId }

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

// ---------------------------------------------------------------------------
// Keys, while the canvas has the focus: Escape ends the game; during a
// replay, Space pauses and resumes, the right arrow steps a frame while
// paused and F plays on unpaced, as in `tolvane --replay`.
// ---------------------------------------------------------------------------
// A replay's keys, by what each does, and their SDL keys.
const REPLAY_KEYS = { ' ': 'pause', ArrowRight: 'step', f: 'fast', F: 'fast' };
const REPLAY_SYMS = { pause: SDLK_SPACE, step: SDLK_RIGHT, fast: SDLK_F };

function onKey(event) {
  const what = replay && event.key !== 'Escape' ? REPLAY_KEYS[event.key] : undefined;
  const sym = event.key === 'Escape' ? SDLK_ESCAPE : REPLAY_SYMS[what];
  if (!running || sym === undefined) return;
  event.preventDefault();
  const pressed = event.type === 'keydown';
  keyChanged(sym, pressed ? 1 : 0);
}

// A replay's button pressed: its key pressed and released. The program
// keeps the replay's state and tells the page (replay-controls.js).
function pressReplayKey(what) {
  keyChanged(REPLAY_SYMS[what], 1);
  keyChanged(REPLAY_SYMS[what], 0);
}

// Listens to the canvas and to the buttons, for a screen without a keyboard
// or a right button.
export function takeInput() {
  for (const type of ['pointermove', 'pointerdown', 'pointerup', 'pointercancel']) {
    canvas.addEventListener(type, (event) => (event.pointerType === 'touch' ? onTouch(event) : onMouse(event)));
  }
  for (const type of ['touchstart', 'touchmove', 'touchend']) {
    canvas.addEventListener(type, (event) => event.preventDefault(), { passive: false });
  }
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  canvas.addEventListener('keydown', onKey);
  canvas.addEventListener('keyup', onKey);

  document.getElementById('clear').addEventListener('click', () => {
    if (running && !replay) click(SDL_BUTTON_RIGHT);
  });
  document.getElementById('end').addEventListener('click', () => {
    if (running) quit();
  });
  for (const what of ['pause', 'step', 'fast']) {
    document.getElementById(what).addEventListener('click', () => {
      if (running && replay) pressReplayKey(what);
    });
  }
}
