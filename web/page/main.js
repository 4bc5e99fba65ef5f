// The page's script starts here: the page takes its input and offers its
// games to share, then the program starts, on a replay where the page was
// opened with one; a browser that cannot run it is told in one line which
// browsers play the page, rather than shown an error it cannot act on.
import { takeInput } from './input.js';
import { fail, playable, start, stop } from './program.js';
import { Refusal, chooseReplay } from './replays.js';
import { offerSharing } from './sharing.js';
import { show } from './status.js';

takeInput();
offerSharing();
if (playable()) {
  chooseReplay().then(start).catch((error) => {
    if (!(error instanceof Refusal)) return fail(error.message);
    stop();
    show('failed', error.message);
  });
} else {
  show('unsupported', 'Tolvane needs WebAssembly with SIMD, which this browser does not have. ' +
       'It plays in Chrome or Edge 91 or later, Firefox 89 or later, and Safari 16.4 or later.');
}
