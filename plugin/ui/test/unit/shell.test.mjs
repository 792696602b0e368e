import assert from 'node:assert/strict';
import { test } from 'node:test';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { pickInitialTheme, themeToggleFace } from '../../src/shell/theme.js';
import { aboutFacts } from '../../src/shell/about.js';
import { editsText, undoKeyAction } from '../../src/shell/undo_keys.js';
import { hostInfoFrom } from '../../src/bridge/boot.js';
import { REPO_DIR, engineParams, fixtureEntry } from '../support/fixture.mjs';

test('the opening theme: the stored choice, else the system preference', () => {
  const rows = [
    [null, true, 'light'],
    [null, false, 'dark'],
    ['dark', true, 'dark'],
    ['light', false, 'light'],
    ['blue', true, 'light'],
    ['', false, 'dark'],
  ];
  for (const [stored, prefersLight, want] of rows) assert.equal(pickInitialTheme(stored, prefersLight), want);
  assert.deepEqual(themeToggleFace('light'), { glyph: '☾', label: 'Switch to dark theme' });
  assert.deepEqual(themeToggleFace('dark'), { glyph: '☀︎', label: 'Switch to light theme' });
});

test('the About facts with and without a host and a registry', () => {
  assert.deepEqual(aboutFacts({ version: '', format: '' }, undefined), {
    badge: 'development build',
    format: 'unknown host',
    voices: '32 polyphonic · analogue and wavetable oscillators',
  });
  assert.deepEqual(aboutFacts({ version: '0.5.0', format: 'VST3 plug-in' }, { max: 63.6 }), {
    badge: 'v0.5.0',
    format: 'VST3 plug-in',
    voices: '64 polyphonic · analogue and wavetable oscillators',
  });
});

test('the README, the About box and the registry give the same polyphony', () => {
  const poly = fixtureEntry('poly');
  const readme = readFileSync(path.join(REPO_DIR, 'README.md'), 'utf8');
  assert.equal(aboutFacts({}, poly).voices, `${poly.max} polyphonic · analogue and wavetable oscillators`);
  assert.match(readme, new RegExp(`"Polyphony" runs from ${poly.min} to ${poly.max} notes \\(${poly.def} by default\\)`));
  assert.match(readme, new RegExp(`About box in the editor\\s+\\(click the logo\\) says the same: "${poly.max} polyphonic"`));
});

// Ardour gives lanes to the first 513 parameters in the host's order (the registry's, which
// --params lists from 0): every place the paragraph names carries the registry's name there,
// and its list of the rest covers every later place once, in order.
test('the README\'s Ardour paragraph names the parameters without a lane by their places in the registry', () => {
  const params = engineParams();
  const readme = readFileSync(path.join(REPO_DIR, 'README.md'), 'utf8');
  const paragraph = readme.slice(readme.indexOf('Ardour offers automation lanes'), readme.indexOf('That is Ardour\'s own limit'));
  const lanes = 513;
  assert.match(paragraph, new RegExp(`for the first ${lanes} parameters`));
  assert.match(paragraph, new RegExp(`0 "${params[0].name}" to ${lanes - 1} "${params[lanes - 1].name}"`));
  assert.match(paragraph, new RegExp(`The other ${params.length - lanes} are missing`));
  const named = [...paragraph.matchAll(/\b(\d+) "([^"]+)"/g)].map((m) => [Number(m[1]), m[2]]);
  assert.ok(named.length > 20);
  for (const [place, name] of named) assert.equal(name, params[place]?.name, `place ${place}`);
  const groups = [...paragraph.matchAll(/^- (\d+) "[^"]+" to (\d+) "[^"]+"/gm)].map((m) => [Number(m[1]), Number(m[2])]);
  let next = lanes;
  for (const [first, last] of groups) {
    assert.deepEqual([first, last >= first], [next, true], `the group from ${first}`);
    next = last + 1;
  }
  assert.equal(next, params.length, 'the groups end with the last parameter');
});

test('host info: version and format as text, empty when missing', () => {
  assert.deepEqual(hostInfoFrom({}), { version: '', format: '' });
  assert.deepEqual(hostInfoFrom({ version: 5, format: null, outputClip: true }), { version: '5', format: '' });
});

test('undo keys', () => {
  const k = (key, mods = {}) => ({ key, ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...mods });
  const rows = [
    [k('z', { ctrlKey: true }), false, 'undo'],
    [k('Z', { ctrlKey: true, shiftKey: true }), false, 'redo'],
    [k('z', { metaKey: true }), false, 'undo'],
    [k('z', { metaKey: true, shiftKey: true }), false, 'redo'],
    [k('y', { ctrlKey: true }), false, 'redo'],
    [k('y', { metaKey: true }), false, null],
    [k('y', { ctrlKey: true, metaKey: true }), false, null],
    [k('z', { ctrlKey: true, altKey: true }), false, null],
    [k('z'), false, null],
    [k('z', { ctrlKey: true }), true, null],
  ];
  for (const [ev, typing, want] of rows) assert.equal(undoKeyAction(ev, typing), want, JSON.stringify(ev));
  assert.equal(editsText({ tagName: 'INPUT', type: 'text' }), true);
  assert.equal(editsText({ tagName: 'input', type: 'search' }), true);
  assert.equal(editsText({ tagName: 'INPUT', type: 'checkbox' }), false);
  assert.equal(editsText({ tagName: 'TEXTAREA' }), true);
  assert.equal(editsText({ tagName: 'DIV', isContentEditable: true }), true);
  assert.equal(editsText({ tagName: 'BUTTON' }), false);
  assert.equal(editsText(null), false);
});
