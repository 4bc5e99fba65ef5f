// A replay's controls as the page shows them: whether it plays, is paused
// or has ended (body's data-replay, which shows its buttons), the Pause
// button's label, Step only while paused, the replay's line of help, and
// its verdict in the status line, each as the program says (Module's
// onReplayState and onReplayVerdict). The presses of its keys and buttons
// reach the program through input.js.
import { show } from './status.js';

// Where the replay is: 'playing', 'paused' or 'ended'; null until one plays.
let state = null;

function setState(next) {
  state = next;
  document.body.dataset.replay = next;
  document.getElementById('pause').textContent = next === 'paused' ? 'Resume' : 'Pause';
  document.getElementById('step').disabled = next !== 'paused';
  if (next === 'ended') ['pause', 'fast'].forEach((id) => { document.getElementById(id).disabled = true; });
}

// The program has started to play the replay `name`, with every button on:
// a replay's balls are its own, so Clear stays off.
export function beginReplay(name) {
  document.getElementById('clear').disabled = true;
  setState('playing');
  document.getElementById('help').textContent = 'A replay: Space or Pause pauses and resumes it, the right ' +
    'arrow or Step plays one frame while paused, F or To the end plays on unpaced to the end, Escape ends it.';
  show('replaying', 'Playing the replay ' + name + '…');
}

// True once a replay has started to play.
export const replayBegun = () => state !== null;
// True once its verdict has been said.
export const replayEnded = () => state === 'ended';

// The program's word on the replay (src/platform/browser/replay_status.cpp):
// it keeps the replay's state, since Space, Step and F reach it as keys, and
// says where it is, 'playing' or 'paused', whenever that changes.
export function replayStateChanged(next) {
  if (state !== 'ended') setState(next);
}

// The program's verdict, once the replay's last frame is on show: its
// outcome ('matched', 'cut-short' or 'diverged', a checkpoint differing
// after frame `frame`) and the line that says it in full. Either ends the
// replay.
export function replayVerdict(outcome, frame, line) {
  if (state === 'ended') return;
  setState('ended');
  show('replayed', line, outcome === 'diverged');
}
