// Games to and from other pages: Save replay and Copy link, a recording
// dropped on the page, and a link's replay the fragment changes to. A
// dropped or linked replay is played by the page loaded afresh, as a game's
// state cannot be undone in place.
import { recordingSoFar, replay } from './program.js';
import { LARGEST_RECORDING, LARGEST_SAID, LINK_BROWSERS, LINK_MARK, LONGEST_LINK, keepDropped, linkTo, megabytes }
  from './replays.js';
import { say, show } from './status.js';

// A file name for the game saved now, by the local time.
function savedName() {
  const t = new Date();
  const two = (n) => String(n).padStart(2, '0');
  return `tolvane-${t.getFullYear()}${two(t.getMonth() + 1)}${two(t.getDate())}-` +
         `${two(t.getHours())}${two(t.getMinutes())}${two(t.getSeconds())}.tolvane`;
}

function save() {
  const text = recordingSoFar();
  const url = URL.createObjectURL(new Blob([text], { type: 'application/octet-stream' }));
  const a = document.createElement('a');
  a.href = url;
  a.download = replay ? replay.name : savedName();
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

async function copyLink() {
  // Taken at once: the game goes on while the link is made.
  const text = recordingSoFar();
  const field = document.getElementById('shared-link');
  let link;
  try {
    link = await linkTo(text);
  } catch {
    // No CompressionStream, or one without raw deflate.
    field.hidden = true;
    say(`This browser cannot make replay links: they need ${LINK_BROWSERS}. ` +
        'Save replay makes a file that plays anywhere.');
    return;
  }
  if (link.length > LONGEST_LINK) {
    field.hidden = true;
    say(`This game is too long for a link (${link.length} characters, over ${LONGEST_LINK}): save the replay as ` +
        'a file instead.');
    return;
  }
  field.value = link;
  field.hidden = false;
  let copied = false;
  try {
    await navigator.clipboard.writeText(link);
    copied = true;
  } catch { /* no clipboard here: the link is in view to copy by hand */ }
  say(copied ? `A link that plays this game is copied (${link.length} characters).`
             : `Copy this link to share the game (${link.length} characters):`);
}

async function dropped(event) {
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
    keepDropped(file.name, await file.text());
  } catch (error) {
    show('failed', `Cannot play ${file.name} here: the page cannot keep it while it loads again (${error.message}).`);
    return;
  }
  location.replace(location.origin + location.pathname);
}

// Listens to the Save replay and Copy link buttons, to files dragged over
// the page and dropped on it, and to the fragment.
export function offerSharing() {
  document.getElementById('save').addEventListener('click', save);
  document.getElementById('link').addEventListener('click', copyLink);
  document.addEventListener('dragover', (event) => {
    if (!event.dataTransfer || ![...event.dataTransfer.types].includes('Files')) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
  });
  document.addEventListener('drop', dropped);
  window.addEventListener('hashchange', () => {
    if (location.hash.startsWith(LINK_MARK)) location.reload();
  });
}
