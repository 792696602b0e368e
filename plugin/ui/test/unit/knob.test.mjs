// The knob's arithmetic in Node, on the engine's real registry entries: where each gesture
// takes a value, the arcs the dial draws, and the modulation ring's drawing rules.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { fixtureEntry } from '../support/fixture.mjs';
import {
  arcPath,
  knobFace,
  knobGestureValue,
  modRingFace,
  rulerT,
} from '../../src/console/knob_model.js';

const CUTOFF = fixtureEntry('cutoff'); // 20..20000 Hz, logarithmic travel
const DEPTH = fixtureEntry('mod1_depth'); // -15..+15, linear
const OCTAVES = fixtureEntry('arp_octaves'); // 1..4, whole numbers without names
const POLY = fixtureEntry('poly'); // 1..32, whole numbers
const FINE = fixtureEntry('osc1_fine'); // -50..+50 ct, bipolar

const near = (a, b, tol) => Math.abs(a - b) <= tol;

test('drag, wheel and key gestures move the value by the taper, one raw unit on a discrete knob, never past the range', () => {
  const drag = (dy, fine = false) => ({ kind: 'drag', dy, fine });
  const wheel = (up, fine = false) => ({ kind: 'wheel', up, fine });
  const key = (k, fine = false) => ({ kind: 'key', key: k, fine });
  // [what, entry, discrete, start value, gesture, result]
  const rows = [
    ['150 px up from the minimum reaches the maximum', CUTOFF, false, 20, drag(150), 20000],
    ['half the travel is the geometric middle', CUTOFF, false, 20, drag(75), 20 * Math.sqrt(1000)],
    ['Shift: the same drag a tenth as far', DEPTH, false, -15, drag(150, true), -12],
    ['Shift on the log taper', CUTOFF, false, 20, drag(150, true), 20 * 1000 ** 0.1],
    ['further than the travel stops at the maximum', DEPTH, false, 0, drag(400), 15],
    ['down from the minimum stays there', CUTOFF, false, 20, drag(-30), 20],
    ['a drag from the middle, down a third', DEPTH, false, 0, drag(-50), -10],
    ['wheel notch up: 1/200 of the travel', CUTOFF, false, 1000, wheel(true), 1000 * 1000 ** (1 / 200)],
    ['wheel notch down with Shift: 1/1000', DEPTH, false, 0, wheel(false, true), -0.03],
    ['wheel on a discrete knob: one step', OCTAVES, true, 2, wheel(true), 3],
    ['wheel down on a discrete knob', OCTAVES, true, 2, wheel(false), 1],
    ['wheel up at the top stays', OCTAVES, true, 4, wheel(true), 4],
    ['wheel down at the bottom stays', OCTAVES, true, 1, wheel(false), 1],
    ['ArrowUp: 1/50 of the travel', CUTOFF, false, 1000, key('ArrowUp'), 1000 * 1000 ** (1 / 50)],
    ['ArrowRight steps up as well', DEPTH, false, 0, key('ArrowRight'), 0.6],
    ['ArrowDown with Shift: 1/200', DEPTH, false, 0, key('ArrowDown', true), -0.15],
    ['ArrowLeft steps down', DEPTH, false, 0, key('ArrowLeft'), -0.6],
    ['ArrowUp at the maximum stays', CUTOFF, false, 20000, key('ArrowUp'), 20000],
    ['ArrowUp on a 4-position knob: one step', OCTAVES, true, 1, key('ArrowUp'), 2],
    ['ArrowDown on a 4-position knob: one step', OCTAVES, true, 3, key('ArrowDown'), 2],
    ['ArrowUp on a wide discrete range is still one step', POLY, true, 8, key('ArrowUp'), 9],
    ['a discrete step starts from the rounded value', POLY, true, 7.6, key('ArrowDown'), 7],
    ['Home sets the minimum', CUTOFF, false, 1000, key('Home'), 20],
    ['End sets the maximum', OCTAVES, true, 2, key('End'), 4],
    ['a value that is not a number steps from the default', POLY, true, NaN, key('ArrowUp'), 9],
    ['a key the knob does not use', CUTOFF, false, 1000, key('Enter'), null],
    ['a letter', CUTOFF, false, 1000, key('a'), null],
    ['not a gesture', CUTOFF, false, 1000, { kind: 'tap' }, null],
  ];
  for (const [what, d, discrete, v, gesture, want] of rows) {
    const got = knobGestureValue(d, v, discrete, gesture);
    if (want === null) assert.equal(got, null, what);
    else assert.ok(near(got, want, Math.abs(want) * 1e-9 + 1e-9), `${what}: ${got}, want ${want}`);
  }
});

test('an arc is empty below 0.01 degrees, takes the large-arc flag beyond 180 and sweeps by direction', () => {
  assert.equal(arcPath(40, 40, 30, 10, 10.009), '');
  assert.equal(arcPath(40, 40, 30, 0, 0), '');
  assert.equal(arcPath(40, 40, 30, 0, NaN), '');
  // The whole travel: from lower left over the top to lower right, the long way round.
  assert.equal(arcPath(40, 40, 30, -135, 135), 'M 18.79 61.21 A 30.00 30.00 0 1 1 61.21 61.21');
  // Backwards from twelve o'clock to nine: the short way, counter-clockwise.
  assert.equal(arcPath(40, 40, 36, 0, -90), 'M 40.00 4.00 A 36.00 36.00 0 0 0 4.00 40.00');
});

test('the fill of a bipolar knob starts at zero; a one-sided knob fills from the start of the travel', () => {
  // [entry, bipolar, value, fill from, needle angle]
  const rows = [
    [FINE, true, 0, 0, 0],
    [FINE, true, 50, 0, 135],
    [FINE, true, -25, 0, -67.5],
    [DEPTH, false, 0, -135, 0],
    [CUTOFF, false, 20 * Math.sqrt(1000), -135, 0],
    [CUTOFF, false, 1e9, -135, 135], // a value outside the range is drawn at its end
    [CUTOFF, false, NaN, -135, -135],
  ];
  for (const [d, bipolar, v, from, angle] of rows) {
    const face = knobFace(d, v, bipolar);
    assert.ok(near(face.fillFrom, from, 1e-9) && near(face.angle, angle, 1e-9), `${d.id} at ${v}`);
  }
  // Drawn, the bipolar knob at 0 has no fill at all.
  const zero = knobFace(FINE, 0, true);
  assert.equal(arcPath(40, 40, 30, zero.fillFrom, zero.angle), '');
});

test('the modulation ring: a live route at rest still draws the collar and a dot; no route draws nothing', () => {
  const atRest = modRingFace({ tBase: 0.5, tMod: 0.5, live: true, family: 'lfo', name: 'LFO 1' }, 36, 0.2);
  assert.equal(atRest.live, true);
  assert.notEqual(atRest.collar, '');
  assert.equal(atRest.arc, '', 'no band between two equal angles');
  assert.deepEqual(atRest.dot, { x: 40, y: 4, r: 2.6 }); // twelve o'clock on radius 36

  const moving = modRingFace({ tBase: 0.5, tMod: 1, live: true }, 38, 0);
  assert.equal(moving.arc, 'M 40.00 2.00 A 38.00 38.00 0 0 1 66.87 66.87');
  assert.ok(near(moving.dot.x, 66.87, 0.01) && near(moving.dot.y, 66.87, 0.01));

  // Not live, or no spec: no collar, no band, a dot of radius 0 at the base (or the value).
  for (const [spec, baseT] of [[null, 0], [{ tBase: 1, tMod: 0, live: false }, 1], [undefined, 0]]) {
    const face = modRingFace(spec, 36, 0);
    assert.deepEqual([face.live, face.collar, face.arc, face.dot.r], [false, '', '', 0]);
    assert.ok(near(face.dot.x, baseT === 1 ? 65.46 : 14.54, 0.01), JSON.stringify(spec));
  }

  // Positions from a frame are outside input: held to the travel, a missing one is the base.
  const wild = modRingFace({ tBase: -3, tMod: Infinity, live: true }, 36, 0.5);
  assert.equal(wild.arc, '');
  assert.ok(near(wild.dot.x, 14.54, 0.01) && near(wild.dot.y, 65.46, 0.01));
  const noMod = modRingFace({ tBase: 2, live: true }, 36, 0);
  assert.ok(near(noMod.dot.x, 65.46, 0.01), 'tMod missing: the dot sits at the base');
});

test('the ruler marker sits at the value\'s share of a linear range, held to 0..1', () => {
  const mic = fixtureEntry('cab_mic_pos');
  const rows = [[0, 0], [1, 0.25], [2.5, 0.625], [4, 1], [9, 1], [-1, 0], [NaN, 0]];
  for (const [v, t] of rows) assert.equal(rulerT(mic, v), t, `value ${v}`);
  assert.equal(rulerT({ ...mic, max: 0 }, 0), 0, 'an empty range');
});
