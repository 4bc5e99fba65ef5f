// The page's status line, and the state the page is in: body's data-state
// (loading, running, replaying, replayed, ended, failed or unsupported),
// which its style and its tests read.
const statusLine = document.getElementById('status');

// The page is now in `state`, and says `text`: as an error when `error`,
// which a failure, and a browser that cannot play, are by default.
export function show(state, text, error = state === 'failed' || state === 'unsupported') {
  document.body.dataset.state = state;
  statusLine.textContent = text;
  statusLine.className = error ? 'error' : '';
}

// A line said in the state the page is in, looking as the line before did.
export function say(text) {
  statusLine.textContent = text;
}

// The state the page is in.
export const pageState = () => document.body.dataset.state;
