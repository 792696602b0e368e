// The bundler: byte-identical rebuilds, the factory bank left outside the bundle with its
// served address, module paths kept as comments, and no import cycle anywhere.

import assert from 'node:assert/strict';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { buildPage } from '../../build.mjs';

let dirs = [];
let meta;

before(async () => {
  dirs = [await mkdtemp(path.join(os.tmpdir(), 'orvane-ui-a-')), await mkdtemp(path.join(os.tmpdir(), 'orvane-ui-b-'))];
  meta = await buildPage(dirs[0]);
  await buildPage(dirs[1]);
});

after(async () => {
  for (const d of dirs) await rm(d, { recursive: true, force: true });
});

test('two builds are byte-identical', async () => {
  for (const file of ['app.js', 'style.css', 'app.meta.json']) {
    const [a, b] = await Promise.all(dirs.map((d) => readFile(path.join(d, file))));
    assert.ok(a.length > 0, `${file} is empty`);
    assert.ok(a.equals(b), `${file} differs between two builds`);
  }
});

test('app.js imports the factory bank from its served address and does not contain it', async () => {
  const app = await readFile(path.join(dirs[0], 'app.js'), 'utf8');
  const importLines = app.split('\n').filter((l) => /^import\b/.test(l));
  assert.deepEqual(importLines, ['import { FACTORY_BANK } from "../../presets/factory-bank.mjs";']);
  assert.ok(!app.includes('"schemaVersion"'), 'the bank document was bundled');
  assert.ok(!Object.keys(meta.inputs).some((p) => p.includes('factory-bank')));
});

test('the bundle keeps each module path as a comment, UTF-8 text as written, and exports', async () => {
  const app = await readFile(path.join(dirs[0], 'app.js'), 'utf8');
  const css = await readFile(path.join(dirs[0], 'style.css'), 'utf8');
  for (const input of Object.keys(meta.inputs)) {
    if (input.endsWith('.js')) assert.ok(app.includes(`// ${input}\n`), `no path comment for ${input}`);
  }
  assert.ok(app.includes("'Switch to dark theme'") || app.includes('"Switch to dark theme"'));
  assert.ok(app.includes('☾'), 'UTF-8 text was escaped');
  assert.match(app, /\nexport \{\n[\s\S]*\bbootFromHost\b[\s\S]*\};\n$/);
  assert.ok(css.includes('--accent: #66f2dd'), 'the theme is in style.css');
});

// Depth-first walk over the metafile's import graph; returns one cycle as a path, or null.
function findCycle(inputs) {
  const state = new Map(); // file -> 1 visiting, 2 done
  const stack = [];
  function visit(file) {
    state.set(file, 1);
    stack.push(file);
    for (const imp of inputs[file]?.imports || []) {
      if (imp.external || !(imp.path in inputs)) continue;
      const s = state.get(imp.path);
      if (s === 1) return [...stack.slice(stack.indexOf(imp.path)), imp.path];
      if (s === undefined) {
        const found = visit(imp.path);
        if (found) return found;
      }
    }
    stack.pop();
    state.set(file, 2);
    return null;
  }
  for (const file of Object.keys(inputs)) {
    if (!state.has(file)) {
      const found = visit(file);
      if (found) return found;
    }
  }
  return null;
}

test('no module imports itself through a cycle', () => {
  assert.equal(findCycle(meta.inputs), null);
  // The walk does find a planted cycle.
  const planted = {
    'a.js': { imports: [{ path: 'b.js' }] },
    'b.js': { imports: [{ path: 'c.js' }, { path: 'x.mjs', external: true }] },
    'c.js': { imports: [{ path: 'a.js' }] },
  };
  assert.deepEqual(findCycle(planted), ['a.js', 'b.js', 'c.js', 'a.js']);
});
