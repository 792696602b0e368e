// The patch cables as arithmetic and decisions, without a browser: the cable's path, the
// route verdict with its drop resolution, the cable model, and the stored style.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { cablePath } from '../../src/modulation/cable_path.js';
import { patchValidity, resolveJackKey } from '../../src/modulation/patch_validity.js';
import { cableEndKey, cableModel, ghostCables } from '../../src/modulation/cable_model.js';
import { patchModeFrom } from '../../src/modulation/patch_mode.js';
import { MOD_ROUTE_COUNT, replaceModSources } from '../../src/registry/page_state.js';

const CUTOFF = 0;
const PAN = 8;
const VCA1_VOLUME = 10;
const FX_OUT = 57;
const ENS_RATE = 48; // retired

function routesOf(list) {
  const routes = new Array(MOD_ROUTE_COUNT).fill(null);
  for (const [slot, sourceIdx, destIdx] of list) routes[slot] = { sourceIdx, destIdx };
  return routes;
}

test('cablePath: the sag grows with distance up to 90, one decimal, a plug\'s end along its ray', () => {
  const rows = [
    // Ends 100 apart: sag 14 + 22 = 36.
    [[0, 0, 100, 0], null, 'M 0.0 0.0 C 0.0 36.0 100.0 36.0 100.0 0.0'],
    // 0 apart: the bare sag of 14.
    [[5, 5, 5, 5], null, 'M 5.0 5.0 C 5.0 19.0 5.0 19.0 5.0 5.0'],
    // 1000 apart: held at 90.
    [[0, 0, 600, 800], null, 'M 0.0 0.0 C 0.0 90.0 600.0 890.0 600.0 800.0'],
    // Rounded to one decimal, no "-0.0": sag 14 + 0.22 x 3.0 = 14.66.
    [[-0.04, 1.26, 2.96, 1.26], null, 'M 0.0 1.3 C 0.0 15.9 3.0 15.9 3.0 1.3'],
    // A plug pointing up-right at 45 degrees: the second control point one sag out along it.
    [[0, 0, 100, 0], { x: Math.SQRT1_2, y: -Math.SQRT1_2 }, 'M 0.0 0.0 C 0.0 36.0 125.5 -25.5 100.0 0.0'],
    // A direction that is not finite is no direction.
    [[0, 0, 100, 0], { x: NaN, y: 1 }, 'M 0.0 0.0 C 0.0 36.0 100.0 36.0 100.0 0.0'],
  ];
  for (const [[x0, y0, x1, y1], end, want] of rows) assert.equal(cablePath(x0, y0, x1, y1, end), want);
});

test('patchValidity: the first failing check names the refusal; a legal drag runs either way', () => {
  const full = Array.from({ length: 64 }, (_, slot) => [slot, 1 + (slot % 2), 100 + slot]);
  const rows = [
    // [name, routes, from, to, replacing, verdict]
    ['unknown keys', [], 'src:0', 'dst:999:0', -1, 'no such jack'],
    ['an anchor nothing names', [], 'src:0', 'anchor:no_such_knob', -1, 'no such jack'],
    ['output to output', [], 'src:0', 'src:1', -1, 'both ends are outputs'],
    ['input to input', [], 'dst:0:0', 'anchor:cutoff2', -1, 'both ends are inputs'],
    ['a destination without plugs', [], 'src:0', `dst:${FX_OUT}:0`, -1, 'FX Out takes no cable'],
    ['a retired destination', [], 'src:0', `dst:${ENS_RATE}:0`, -1, 'Ens Rate is retired'],
    ['the same route again', [[3, 0, CUTOFF]], 'src:0', 'anchor:cutoff', -1, 'already patched'],
    ['a duplicate outranks a full knob', [[3, 0, CUTOFF], [4, 1, CUTOFF], [5, 2, CUTOFF]], 'src:0', 'dst:0:2', -1, 'already patched'],
    ['a fourth into Cutoff', [[3, 1, CUTOFF], [4, 2, CUTOFF], [5, 5, CUTOFF]], 'src:0', 'anchor:cutoff', -1, 'all 3 inputs in use'],
    ['a third into VCA 1 Volume', [[0, 1, VCA1_VOLUME], [1, 2, VCA1_VOLUME]], 'src:0', 'anchor:outa_level', -1, 'all 2 inputs in use'],
    ['64 routes', full, 'src:0', 'anchor:cutoff', -1, 'matrix full — 64/64 routes in use'],
    ['64 routes, one of them being replaced', full, 'src:0', 'anchor:cutoff', 9, { source: 0, destination: CUTOFF }],
    ['the replaced route is not a duplicate', [[3, 0, CUTOFF]], 'src:0', 'dst:0:0', 3, { source: 0, destination: CUTOFF }],
    ['onto a knob', [[3, 1, CUTOFF]], 'src:0', 'anchor:cutoff', -1, { source: 0, destination: CUTOFF }],
    ['from a socket onto an output', [], 'dst:9:0', 'src:2', -1, { source: 2, destination: 9 }],
    ['into a header knob\'s plug', [], 'src:1', `dst:${PAN}:1`, -1, { source: 1, destination: PAN }],
  ];
  for (const [name, list, from, to, replacing, want] of rows) {
    const got = patchValidity(from, to, replacing, routesOf(list));
    const expected = typeof want === 'string'
      ? { ok: false, source: -1, destination: -1, reason: want }
      : { ok: true, ...want, reason: '' };
    assert.deepEqual(got, expected, name);
  }
});

test('resolveJackKey: a knob stands for its first vacant socket, or its last when all are taken', () => {
  const rows = [
    [[], 'anchor:cutoff', 'dst:0:0'],
    [[[7, 1, CUTOFF]], 'anchor:cutoff', 'dst:0:1'],
    [[[7, 1, CUTOFF], [2, 2, CUTOFF], [9, 3, CUTOFF], [11, 4, CUTOFF]], 'anchor:cutoff', 'dst:0:2'],
    [[[0, 1, VCA1_VOLUME], [1, 2, VCA1_VOLUME]], 'anchor:outa_level', `dst:${VCA1_VOLUME}:1`],
    [[], 'src:4', 'src:4'],
    [[], 'anchor:nothing', 'anchor:nothing'],
  ];
  for (const [list, key, want] of rows) assert.equal(resolveJackKey(key, routesOf(list)), want, key);
});

test('cableModel: one cable per routed slot in the source\'s family; routes beyond the sockets still drawn', () => {
  // Four routes into Cutoff (a stored patch may hold more than its sockets) and a retired
  // destination's route, which no jack shows.
  const routes = routesOf([[9, 1, CUTOFF], [2, 0, CUTOFF], [30, 2, CUTOFF], [40, 3, CUTOFF], [5, 1, ENS_RATE], [6, 0, PAN]]);
  const values = { mod3_depth: -3 };
  replaceModSources(['LFO 1', 'Env 1', 'Env 2', 'Velocity']);
  const onPage = (key) => key !== 'src:3';
  const cables = cableModel({ routes, values, onPage });
  assert.deepEqual(cables.map((c) => [c.slot, c.from, c.to, c.family, c.audio, c.fromOnPage, c.toOnPage]), [
    [2, 'src:0', 'dst:0:0', 'lfo', true, true, true],
    [6, 'src:0', 'dst:8:0', 'lfo', true, true, true],
    [9, 'src:1', 'dst:0:1', 'env', false, true, true],
    [30, 'src:2', 'dst:0:2', 'env', false, true, true],
    [40, 'src:3', 'dst:0', 'perf', false, false, true],
  ]);
  assert.equal(cables[0].label,
    'LFO 1 → Cutoff  -3.00 oct — click for its amount panel; drag it off, or double-click, to unpatch');
  assert.equal(cableEndKey(40, routes), 'dst:0');
  assert.equal(cableEndKey(41, routes), null);

  // Ghosts: a socket's own cable, a source's cables, every cable into a knob's destination.
  assert.deepEqual(ghostCables(cables, 'dst:0:1').map((c) => c.slot), [9]);
  assert.deepEqual(ghostCables(cables, 'src:0').map((c) => c.slot), [2, 6]);
  assert.deepEqual(ghostCables(cables, 'anchor:cutoff', CUTOFF).map((c) => c.slot), [2, 9, 30, 40]);
  assert.deepEqual(ghostCables(cables, null), []);
  replaceModSources([]);
});

test('the stored style: only "cables" means CABLES', () => {
  for (const [text, want] of [['cables', 'cables'], ['prog', 'prog'], [null, 'prog'], ['CABLES', 'prog'], ['', 'prog'], [1, 'prog']]) {
    assert.equal(patchModeFrom(text), want, String(text));
  }
});
