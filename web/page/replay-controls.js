// A replay's controls as the page shows them: whether it plays, is paused
// or has ended (body's data-replay, which shows its buttons), the Pause
// button's label, Step only while paused, the replay's line of help, and
// its verdict in the status line. The presses of its keys and buttons reach
// the program through input.js.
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

// What a press of Pause (Space), Step (the right arrow) or To the end (F)
// does to the page's buttons, `what` being 'pause', 'step' or 'fast'. The
// program keeps the same account (src/replay/player.cpp).
export function replayPressed(what) {
  if (state === 'ended') return;
  if (what === 'pause') setState(state === 'paused' ? 'playing' : 'paused');
  if (what === 'fast') setState('playing');
}

// A line of the program's standard output while a replay plays. Its
// verdict comes there, as on the desktop: that every checkpoint matched, or
// which first differed; either ends the replay.
export function replayOutput(text) {
  if (state === 'ended' || !text.startsWith('tolvane: ')) return;
  setState('ended');
  show('replayed', text, / differs: /.test(text));
}
