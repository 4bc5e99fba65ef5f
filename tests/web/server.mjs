// A static file server for the page's tests, on 127.0.0.1 and a free port.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.TTF': 'font/ttf',
  '.data': 'application/octet-stream',
  '.txt': 'text/plain',
  '.json': 'application/json',
};

// Serves `root`; a path in `missing` (e.g. 'images/ball.png') answers 404,
// as from a host where that file was not copied, one in `replace` is
// served with the given contents instead of its own, and one in `answer` is
// answered by the given function of (request, response), for a response no
// file makes (a length that is not the body's, a body without end). On `port`
// when given (a second build served at the same origin as the first), else on
// a free one. Resolves to { url, port, close }.
export function serve(root, { missing = [], replace = {}, answer = {}, port = 0 } = {}) {
  const server = createServer(async (request, response) => {
    let path = decodeURIComponent(new URL(request.url, 'http://x').pathname).replace(/^\/+/, '');
    if (path === '' || path.endsWith('/')) path += 'index.html';
    path = normalize(path);
    if (path in answer) {
      answer[path](request, response);
      return;
    }
    if (path.startsWith('..') || missing.includes(path)) {
      response.writeHead(404).end('not found');
      return;
    }
    try {
      const body = path in replace ? replace[path] : await readFile(join(root, path));
      response.writeHead(200, { 'Content-Type': TYPES[extname(path)] || 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404).end('not found');
    }
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      const { port } = server.address();
      // Closing waits for every connection to end, and Chromium may keep one
      // open after its page has gone (a socket it opened ahead of need): so
      // they are all closed here, or the close, and the test run, never ends.
      const close = () => new Promise((done) => {
        server.close(done);
        server.closeAllConnections();
      });
      resolve({ url: `http://127.0.0.1:${port}/`, port, close });
    });
  });
}
