// The test server answers exactly as the editor's resource provider: four paths, compared
// exactly, and nothing else.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { servedPath, SERVED } from '../support/page_server.mjs';

test('the served paths and their MIME types', () => {
  const rows = [
    ['', 'index.html'],
    ['/', 'index.html'],
    ['/index.html', 'index.html'],
    ['/app.js', 'app.js'],
    ['app.js', 'app.js'],
    ['/style.css', 'style.css'],
    ['/presets/factory-bank.mjs', 'presets/factory-bank.mjs'],
    ['/App.js', null],
    ['/app.js?x', null],
    ['/app.js#top', null],
    ['//app.js', null],
    ['/favicon.ico', null],
    ['/presets/', null],
  ];
  for (const [request, want] of rows) assert.equal(servedPath(request), want, request);
  assert.deepEqual(SERVED, {
    'index.html': 'text/html; charset=utf-8',
    'app.js': 'text/javascript; charset=utf-8',
    'style.css': 'text/css; charset=utf-8',
    'presets/factory-bank.mjs': 'text/javascript; charset=utf-8',
  });
});
