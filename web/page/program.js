// The program in the page: emscripten's Module, the files the program reads,
// written into its in-memory file system before it starts, and tolvane.js
// loaded; the calls the page makes into the program; the program's state as
// the page's controls and status line show it, and its end. docs/web.md
// lists what passes between the program and the page, both ways.
import { keepOfflineSoon } from './offline.js';
import { beginReplay, replayBegun, replayEnded, replayStateChanged, replayVerdict } from './replay-controls.js';
import { pageState, say, show } from './status.js';

// What the program reads, at the paths it opens them by.
export const ASSETS = ['images/background.png', 'images/ball.png', 'images/cursor.png', 'Fonts/IMPACT.TTF'];

// Every game is recorded as it is played, into this file of the in-memory
// file system (src/replay/recorder.cpp), as `tolvane --record` does.
const RECORDING = 'game.tolvane';
// The recorder's line when a game passes a limit of the format.
const RECORDER_STOPPED = new RegExp('^tolvane: ' + RECORDING.replace('.', '\\.') +
                                    ': ((?:the recording ends|nothing is recorded).*; the game plays on unrecorded)$');

const canvas = document.getElementById('canvas');
// The page's buttons, each off while the program does not run.
const controls = ['clear', 'end', 'save', 'link', 'pause', 'step', 'fast'].map((id) => document.getElementById(id));
// The lines the program has said on its standard error.
const errors = [];

// True while the program runs and takes input.
export let running = false;
// The recording played instead of a game, { name, text }, or null for a game.
export let replay = null;
// True while the game is being recorded.
let recording = false;

// Save replay and Copy link on or off.
function offerGame(offered) {
  ['save', 'link'].forEach((id) => { document.getElementById(id).disabled = !offered; });
}

// The program no longer runs, or never will: every button goes off but
// those for the game played so far, which can still be saved and shared.
export function stop() {
  running = false;
  controls.forEach((button) => { button.disabled = true; });
  if (replayBegun() || recording) offerGame(true);
}

// The program cannot run, for `reason`: said once, the first reason.
export function fail(reason) {
  stop();
  if (pageState() === 'failed') return;
  show('failed', 'Tolvane could not run: ' + reason + '. Reload the page to try again.');
}

// Emscripten's settings and callbacks. tolvane.js is a classic script that
// takes them from a global `Module` and adds the program's exports to it
// (`_web_key` and the rest), so this is the one global of the page.
const Module = {
  canvas: canvas,
  print: (text) => console.log(text),
  printErr: (text) => {
    console.error(text);
    errors.push(text);
    // A game past what a recording holds (src/replay/recorder.cpp, Stop)
    // plays on, but its recording has ended: said in the status line, and
    // with no frame recorded there is nothing to save or share.
    const ended = RECORDER_STOPPED.exec(text);
    if (recording && ended) {
      say(ended[1].charAt(0).toUpperCase() + ended[1].slice(1) + '.');
      if (/^nothing is recorded/.test(ended[1])) {
        recording = false;
        offerGame(false);
      }
    }
  },
  // A replay's state and verdict, as the program says them
  // (src/platform/browser/replay_status.cpp).
  onReplayState: (state) => replayStateChanged(state),
  onReplayVerdict: (outcome, frame, line) => replayVerdict(outcome, frame, line),
  preRun: [],
  onRuntimeInitialized: () => {
    running = true;
    recording = !replay;
    controls.forEach((button) => { button.disabled = false; });
    if (replay) beginReplay(replay.name);
    else show('running', '');
    canvas.focus();
    keepOfflineSoon();
  },
  onExit: (status) => {
    const lines = errors.filter((line) => line.startsWith('tolvane:')).join(' ');
    stop();
    if (replay && status === 1 && lines) {
      // The recording could not be read: the reader's own line says why.
      show('failed', lines);
    } else if (status === 0 || (replay && status === 2)) {
      if (!replayEnded()) show('ended', 'The game has ended. Reload the page to start again.');
    } else {
      fail(lines || 'it stopped with status ' + status);
    }
  },
  onAbort: (what) => fail(String(what)),
};
globalThis.Module = Module;

// ---------------------------------------------------------------------------
// What the page calls in the program (src/platform/browser/input.cpp,
// recording.cpp), once it runs.
// ---------------------------------------------------------------------------
// Our pointer is at canvas pixel (x, y).
export const pointerMoved = (x, y) => Module._web_pointer_moved(x, y);
// SDL's button `button` went down (`pressed` 1) or up (0) where the pointer is.
export const buttonChanged = (button, pressed) => Module._web_button(button, pressed);
// SDL's key `sym` went down (1) or up (0).
export const keyChanged = (sym, pressed) => Module._web_key(sym, pressed);
// A request to quit, as closing the desktop's window is.
export const quit = () => Module._web_quit();

// The recording on show: the replay played, or the game recorded so far,
// ended after its last frame (src/platform/browser/recording.cpp).
export function recordingSoFar() {
  if (replay) return replay.text;
  // Called directly: ccall would make a Promise of it while the program
  // sleeps between frames (ASYNCIFY).
  const ending = running ? Module.UTF8ToString(Module._web_recording_ending()) : '';
  return new TextDecoder().decode(Module.FS.readFile(RECORDING)) + ending;
}

// ---------------------------------------------------------------------------
// Starting the program.
// ---------------------------------------------------------------------------
// The program is WebAssembly with its SIMD instructions (the contact test
// takes four balls at a time). The module below holds one function that
// makes a vector (i32.const 0, i8x16.splat): it is valid only where SIMD is.
const SIMD_MODULE = new Uint8Array([
  0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00,  // "\0asm", version 1
  0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7b,        // types: () -> v128
  0x03, 0x02, 0x01, 0x00,                          // functions: one, of that type
  0x0a, 0x08, 0x01, 0x06, 0x00, 0x41, 0x00, 0xfd, 0x0f, 0x0b]);  // its code

// True where the program can run.
export function playable() {
  try {
    return typeof WebAssembly === 'object' && WebAssembly.validate(SIMD_MODULE);
  } catch {
    return false;
  }
}

async function fetchAsset(path) {
  let response;
  try {
    response = await fetch(path);
  } catch (error) {
    throw new Error('cannot load ' + path + ' (' + error.message + ')');
  }
  if (!response.ok) throw new Error('cannot load ' + path + ' (HTTP ' + response.status + ')');
  return new Uint8Array(await response.arrayBuffer());
}

// Starts the program, on a game of its own or on `chosen`, a replay
// ({ name, text }): its files fetched and written in before its main runs,
// then tolvane.js loaded, which reads Module as it is now.
export async function start(chosen) {
  replay = chosen;
  Module.arguments = replay ? ['--replay', replay.name] : ['--record', RECORDING];
  const files = await Promise.all(ASSETS.map(fetchAsset));
  Module.preRun.push(() => {
    ASSETS.forEach((path, i) => {
      const folder = path.substring(0, path.lastIndexOf('/'));
      if (folder) Module.FS.mkdirTree(folder);
      Module.FS.writeFile(path, files[i]);
    });
    if (replay) Module.FS.writeFile(replay.name, replay.text);
  });
  const script = document.createElement('script');
  script.src = 'tolvane.js';
  script.onerror = () => fail('cannot load tolvane.js');
  document.body.appendChild(script);
}
