import assert from 'node:assert/strict';
import { test } from 'node:test';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { pickInitialTheme, themeToggleFace } from '../../src/shell/theme.js';
import { aboutFacts } from '../../src/shell/about.js';
import { editsText, undoKeyAction } from '../../src/shell/undo_keys.js';
import { hostInfoFrom } from '../../src/bridge/boot.js';
import { REPO_DIR, fixtureEntry } from '../support/fixture.mjs';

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
