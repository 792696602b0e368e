// Serves the built page exactly as the editor's resource provider does: the same four
// paths with the same MIME types, compared exactly (case-sensitive, no query or fragment
// handling), and nothing else.

import { readFile } from 'node:fs/promises';
import http from 'node:http';
import path from 'node:path';
import { REPO_DIR, UI_DIR } from './fixture.mjs';

export const SERVED = Object.freeze({
  'index.html': 'text/html; charset=utf-8',
  'app.js': 'text/javascript; charset=utf-8',
  'style.css': 'text/css; charset=utf-8',
  'presets/factory-bank.mjs': 'text/javascript; charset=utf-8',
});

// The served path for a request path, or null: "" and "/" are the document, one leading
// "/" is dropped, and the rest must equal a served path.
export function servedPath(requestPath) {
  const p = requestPath === '' || requestPath === '/' ? '/index.html' : requestPath;
  const rest = p.startsWith('/') ? p.slice(1) : p;
  return Object.prototype.hasOwnProperty.call(SERVED, rest) ? rest : null;
}

// Starts a server on a free loopback port for the built files in bundleDir; returns
// {url, requests, close}; `requests` records [path, status] of every request.
export async function startPageServer(bundleDir) {
  const files = {
    'index.html': path.join(UI_DIR, 'index.html'),
    'app.js': path.join(bundleDir, 'app.js'),
    'style.css': path.join(bundleDir, 'style.css'),
    'presets/factory-bank.mjs': path.join(REPO_DIR, 'presets/factory-bank.mjs'),
  };
  const requests = [];
  const server = http.createServer(async (req, res) => {
    const served = servedPath(req.url);
    if (served === null) {
      requests.push([req.url, 404]);
      res.writeHead(404).end();
      return;
    }
    const body = await readFile(files[served]);
    requests.push([req.url, 200]);
    res.writeHead(200, { 'Content-Type': SERVED[served], 'Cache-Control': 'no-store' }).end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    requests,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
