// The on-screen keyboard's model: the range and key width for the width the dock has (one
// table), where the black keys fall, the note names and label, the host's held notes, and
// which keys are lit.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  blackKeyLayout, heldNotesFrom, isWhiteKey, kbdRangeFor, kbdRangeLabel, keyboardLighting, noteName,
} from '../../src/shell/keyboard_model.js';

test('the dock shows all 88 keys while 52 keys of 18 px fit, else whole octaves centred on C4', () => {
  // [window's key bed width in CSS px, console scale, start octave asked, lo, hi, key width, label]
  const rows = [
    [1336, 1, null, 21, 108, 25, '88 KEYS · [A0 – C8]'],
    [936, 1, null, 21, 108, 18, '88 KEYS · [A0 – C8]'],
    [2400, 1, null, 21, 108, 28, '88 KEYS · [A0 – C8]'],
    [0, 1, null, 21, 108, 25, '88 KEYS · [A0 – C8]'],
    [935, 1, null, 24, 108, 18, 'OCT 1 · [C1 – C8]'],
    [900, 1.5, null, 36, 84, 20, 'OCT 2 · [C2 – C6]'],
    [900, 1.5, 9, 60, 108, 20, 'OCT 4 · [C4 – C8]'],
    [900, 1.5, 0, 24, 72, 20, 'OCT 1 · [C1 – C5]'],
    [100, 1, null, 60, 72, 12, 'OCT 4 · [C4 – C5]'],
  ];
  for (const [width, scale, start, lo, hi, keyW, label] of rows) {
    const range = kbdRangeFor(width / scale, start);
    const name = `${width} px at ${scale}, start ${start}`;
    assert.deepEqual([range.lo, range.hi, range.keyW], [lo, hi, keyW], name);
    assert.equal(kbdRangeLabel(range), label, name);
    assert.ok(range.whites * range.keyW <= (width / scale || 1336), `${name}: the keys fit`);
  }
});

test('each black key sits between its two white neighbours, and none overlap', () => {
  for (const range of [kbdRangeFor(1336), kbdRangeFor(600)]) {
    const whites = [];
    for (let n = range.lo; n <= range.hi; n += 1) if (isWhiteKey(n)) whites.push(n);
    const blacks = blackKeyLayout(range.lo, range.hi, range.keyW);
    assert.equal(whites.length + blacks.length, range.hi - range.lo + 1);
    let lastRight = -Infinity;
    for (const key of blacks) {
      const below = whites.indexOf(key.note - 1);
      const centre = key.left + key.width / 2;
      assert.ok(centre > (below + 0.5) * range.keyW && centre < (below + 1.5) * range.keyW, `note ${key.note}`);
      assert.ok(key.left >= lastRight, `note ${key.note} overlaps the previous black key`);
      lastRight = key.left + key.width;
    }
  }
});

test('notes are named by pitch class and octave; the host\'s held notes keep whole notes 0..127', () => {
  assert.deepEqual([21, 60, 61, 108, 0].map(noteName), ['A0', 'C4', 'C#4', 'C8', 'C-1']);
  assert.deepEqual([...heldNotesFrom([60, 200, 61.5, -1, '62', null, 127, 0])], [60, 127, 0]);
  for (const bad of [null, '60', { 0: 60, length: 1 }, 60]) assert.equal(heldNotesFrom(bad), null);
});

test('keys light for pointers and the host, and for the running arpeggiator\'s held notes and sounding step', () => {
  const arp = (over) => ({
    running: true, gateOpen: true, rest: false, stepIndex: 1, stepCount: 4, notes: [48, 52, 55, -1], held: [48, 52, -1, 0],
    ...over,
  });
  const rows = [
    ['no arpeggiator', null, [60, 62], [], false],
    ['the arpeggiator off', arp({ running: false }), [60, 62], [], false],
    ['a sounding step', arp(), [52, 60, 62], [48, 52], true],
    ['a rest', arp({ rest: true }), [60, 62], [48, 52], true],
    ['the gate closed', arp({ gateOpen: false }), [60, 62], [48, 52], true],
    ['idle (step -1)', arp({ stepIndex: -1 }), [60, 62], [48, 52], true],
    ['a step beyond the pattern', arp({ stepIndex: 3, stepCount: 3 }), [60, 62], [48, 52], true],
  ];
  for (const [name, frame, active, held, running] of rows) {
    const lit = keyboardLighting(new Set([60]), new Set([62]), frame);
    assert.deepEqual([[...lit.active].sort(), [...lit.held].sort(), lit.arpRunning], [active, held, running], name);
  }
});
