// The replay a page plays: from a link's fragment, from ?replay=URL on this
// page's own site, or dropped on the page (which then loads afresh to play
// it); and the link Copy link makes. A replay comes from whoever made the
// link, the file or the site, so none of it is read past the largest
// recording, and each refusal says what happened.
import { ASSETS } from './program.js';

// A link carries its recording compressed, in base64url, after this.
export const LINK_MARK = '#replay=';
// The longest link Copy link makes. Every current browser opens far longer
// ones (Chrome takes 2 MB), but mail and chat programs cut or refuse links
// much past this, and a link that arrives cut is worse than none; compressed,
// a few minutes of busy play take a few kilobytes.
export const LONGEST_LINK = 65536;

// The largest recording the program reads, in bytes: Replay::kLargestFile in
// src/replay/replay_file.h, which the page's tests hold this to. The page
// refuses anything larger before the program sees it, and reads no more of a
// link, a download or a dropped file than this.
export const LARGEST_RECORDING = 16 * 1024 * 1024;
export const LARGEST_SAID = LARGEST_RECORDING / (1024 * 1024) + ' MiB';
// The browsers whose compression streams take raw deflate, which links need.
export const LINK_BROWSERS = 'Chrome or Edge 103, Firefox 113, or Safari 16.4 or later';

// A dropped recording is played by the page loaded afresh, which finds it here.
const DROPPED = 'tolvane-dropped-replay';

// A line of the page's own that ends the attempt to play a replay.
export class Refusal extends Error {}

// A size in bytes, as a person reads it.
export function megabytes(bytes) {
  return (bytes / 1e6).toFixed(1) + ' MB';
}

// The name a recording is given in the in-memory file system, and in the
// lines the program says of it: the file's own name where it is a plain one.
export function replayName(name) {
  const base = String(name || '').split('/').pop();
  return /^[A-Za-z0-9][A-Za-z0-9._-]{0,99}$/.test(base) && !ASSETS.some((path) => path.startsWith(base + '/'))
    ? base : 'replay.tolvane';
}

function toBase64Url(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function fromBase64Url(text) {
  const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

// Deflate (raw, RFC 1951) through the browser's own compression streams.
async function pipe(bytes, stream) {
  return new Uint8Array(await new Response(new Blob([bytes]).stream().pipeThrough(stream)).arrayBuffer());
}

// The whole of `stream` as text, or a Refusal from `tooLarge()` as soon as it
// passes LARGEST_RECORDING, when the rest of it is cancelled unread. Each
// chunk is its own turn of the page, so a stranger's endless stream never
// holds the page up.
async function readAtMost(stream, tooLarge) {
  const reader = stream.getReader();
  const chunks = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.length;
    if (size > LARGEST_RECORDING) {
      reader.cancel().catch(() => {});
      throw tooLarge();
    }
    chunks.push(value);
  }
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  return new TextDecoder().decode(bytes);
}

// A link's recording, inflated. A link is never longer than Copy link makes
// one, so that a stranger's cannot make the page decode megabytes; what it
// inflates to is read as it comes and stopped at the largest recording,
// since a few kilobytes of deflate can hold gigabytes (a deflate bomb).
async function fromLink(data) {
  if (location.href.length > LONGEST_LINK) {
    throw new Refusal(`This link is ${location.href.length} characters long, longer than any link Tolvane ` +
                      `makes (${LONGEST_LINK}), and its replay is not played. Ask for the replay file instead.`);
  }
  let stream;
  try {
    stream = new DecompressionStream('deflate-raw');
  } catch {
    // No DecompressionStream at all, or one without raw deflate.
    throw new Refusal(`This browser cannot open replay links: they play in ${LINK_BROWSERS}. ` +
                      'A replay file dropped on the page plays here.');
  }
  const damaged = () => new Refusal('The replay in this link is damaged: it could not be decompressed. ' +
                                    'Ask for the link again, or for the replay file.');
  let bytes;
  try {
    bytes = fromBase64Url(data);
  } catch {
    throw damaged();
  }
  // Fed a kilobyte at a time, which inflates to a megabyte at most: the
  // stream makes all it can of what it is given before it can be stopped.
  const writer = stream.writable.getWriter();
  (async () => {
    for (let at = 0; at < bytes.length; at += 1024) await writer.write(bytes.subarray(at, at + 1024));
    await writer.close();
  })().catch(() => { /* the reader below says what went wrong */ });
  try {
    return await readAtMost(stream.readable, () => new Refusal(
      `The replay in this link is larger than any recording (${LARGEST_SAID} once decompressed) and is ` +
      'not played.'));
  } catch (error) {
    throw error instanceof Refusal ? error : damaged();
  }
}

// A recording named by ?replay=, fetched only from this page's own site:
// the page never fetches a URL from another one, nor follows a redirect.
async function fetchReplay(url) {
  let target;
  try {
    target = new URL(url, location.href);
  } catch {
    throw new Refusal('Not playing the replay "' + url + '": it is not a URL.');
  }
  if (target.origin !== location.origin) {
    throw new Refusal('Not playing the replay ' + target.href + ': it is on another site (' + target.origin +
                      '), and this page plays replays from its own site (' + location.origin + ') only.');
  }
  let response;
  try {
    response = await fetch(target, { redirect: 'error', credentials: 'same-origin' });
  } catch (error) {
    throw new Refusal('Cannot load the replay ' + target.href + ' (' + error.message + ').');
  }
  if (!response.ok) throw new Refusal('Cannot load the replay ' + target.href + ' (HTTP ' + response.status + ').');
  // Refused by its length where the server says it, and otherwise cut off
  // once it passes the largest recording.
  const tooLarge = (size) => new Refusal('Not playing the replay ' + target.href + ': it is ' +
                                         (size ? megabytes(size) + ', ' : '') + 'larger than any recording (' +
                                         LARGEST_SAID + ').');
  const length = Number(response.headers.get('Content-Length'));
  if (length > LARGEST_RECORDING) {
    if (response.body) response.body.cancel().catch(() => {});
    throw tooLarge(length);
  }
  let text = '';
  try {
    if (response.body) text = await readAtMost(response.body, () => tooLarge(0));
  } catch (error) {
    if (error instanceof Refusal) throw error;
    throw new Refusal('Cannot load the replay ' + target.href + ' (' + error.message + ').');
  }
  return { name: replayName(target.pathname), text };
}

// The replay this page is to play, or null for a game of one's own.
export async function chooseReplay() {
  if (location.hash.startsWith(LINK_MARK)) {
    return { name: 'link.tolvane', text: await fromLink(location.hash.slice(LINK_MARK.length)) };
  }
  const url = new URLSearchParams(location.search).get('replay');
  if (url !== null) return fetchReplay(url);
  let dropped = null;
  try {
    dropped = sessionStorage.getItem(DROPPED);
    sessionStorage.removeItem(DROPPED);
  } catch { /* no session storage: nothing was dropped */ }
  return dropped ? JSON.parse(dropped) : null;
}

// Keeps a dropped recording, `text` of the file `name`, for the page loaded
// afresh to play; throws where the browser cannot keep it.
export function keepDropped(name, text) {
  sessionStorage.setItem(DROPPED, JSON.stringify({ name: replayName(name), text }));
}

// A link to this page (without its query) that plays `text`.
export async function linkTo(text) {
  const data = toBase64Url(await pipe(new TextEncoder().encode(text), new CompressionStream('deflate-raw')));
  return location.origin + location.pathname + LINK_MARK + data;
}
