// Controls that act only under another setting, on the engine's real registry: one walk
// over every filter model of both rails checks the response slot's choice against the gates
// of every slot member, the thickness and the quality; the gate line in the tooltip, however
// many times it is composed; and the tuning picker's file rules and answers.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineParams } from '../support/fixture.mjs';
import { MODEL_GATES, MODEL_GATE_SELECTORS } from '../../src/data/model_gates.js';
import {
  FILTER_RESPONSE_BY_MODEL, FILTER_VARIANT_BY_MODEL, RESPONSE_SLOT_SELECTORS, responseIdAt, responseIdsFor,
  variantIdAt, variantIdsFor,
} from '../../src/data/filter_response.js';
import {
  MODEL_GATE_LINE_PREFIX, modelGateLine, modelGateLive, modelGateWhy, withModelGate, withoutModelGate,
} from '../../src/console/model_gates.js';
import {
  pickTuningFiles, tuningAnswerView, tuningFileKind, tuningLoadMessage,
} from '../../src/console/tuning_files.js';

const PARAMS = new Map(engineParams().map((p) => [p.id, p]));
const SLOT_RAILS = [['filter_', 'filter model', '1'], ['filter2_', 'filter 2 model', '2']];

test('every filter model of both rails: the slot shows the model\'s own controls, and exactly those slot members, Thick and Quality on LADDER only, are live', () => {
  const models = PARAMS.get('filter_model').choices;
  assert.equal(models.length, 14);
  assert.deepEqual(PARAMS.get('filter2_model').choices, models);
  // The tables' model names are the registry's choice names at their indices.
  for (const [model, , name] of [...FILTER_RESPONSE_BY_MODEL, ...FILTER_VARIANT_BY_MODEL]) assert.equal(models[model], name);
  assert.deepEqual([...RESPONSE_SLOT_SELECTORS], ['filter_model', 'filter2_model']);

  const shown = {};
  for (const [prefix, subject, n] of SLOT_RAILS) {
    const by = `${prefix}model`;
    const members = [...responseIdsFor(prefix), ...variantIdsFor(prefix)];
    for (const id of members) assert.ok(PARAMS.has(id), `the registry has ${id}`);
    models.forEach((name, model) => {
      const values = { [by]: model + 0.2 }; // a selector value is read rounded
      const response = responseIdAt(prefix, model);
      const variant = variantIdAt(prefix, model);
      shown[`${prefix}${name}`] = [response, variant].filter(Boolean).join(' + ') || '-';
      for (const id of members) {
        assert.equal(modelGateLive(id, values), id === response || id === variant, `${id} on ${name}`);
        assert.equal(MODEL_GATES[id].bySlot, true);
      }
      for (const id of [`${prefix}thickness`, `filter${n}_quality`]) {
        assert.equal(modelGateLive(id, values), model === 0, `${id} on ${name}`);
        assert.equal(modelGateLine(id, values), model === 0 ? '' : `Only active when the ${subject} is LADDER`);
      }
    });
  }
  assert.deepEqual(shown, {
    filter_LADDER: 'filter_slope', 'filter_1-POLE': '-', filter_DIODE: '-', filter_SVF: 'filter_morph', filter_COMB: '-',
    'filter_SALLEN-K': 'filter_sk_response + filter_sk_revision', 'filter_15-MODE': 'filter_xpander_mode + filter_drive_char',
    filter_CASCADE: '-', filter_LPG: 'filter_lpg_mode', filter_STEINER: 'filter_input',
    filter_WASP: 'filter_wasp_response + filter_wasp_variant', filter_FORMANT: 'filter_vowel', 'filter_PRO 3': 'filter_cem_slope',
    'filter_PRO 2': '-',
    filter2_LADDER: 'filter2_slope', 'filter2_1-POLE': '-', filter2_DIODE: '-', filter2_SVF: 'filter2_morph', filter2_COMB: '-',
    'filter2_SALLEN-K': 'filter2_sk_response + filter2_sk_revision', 'filter2_15-MODE': 'filter2_xpander_mode + filter2_drive_char',
    filter2_CASCADE: '-', filter2_LPG: 'filter2_lpg_mode', filter2_STEINER: 'filter2_input',
    filter2_WASP: 'filter2_wasp_response + filter2_wasp_variant', filter2_FORMANT: 'filter2_vowel', 'filter2_PRO 3': 'filter2_cem_slope',
    'filter2_PRO 2': '-',
  });
});

test('every gate names registered ids, and its live values are values its selector can take', () => {
  for (const [id, row] of Object.entries(MODEL_GATES)) {
    assert.ok(PARAMS.has(id), `the registry has ${id}`);
    const sel = PARAMS.get(row.by);
    assert.ok(sel, `the registry has ${row.by}`);
    for (const v of row.live) assert.ok(Number.isInteger(v) && v >= sel.min && v <= sel.max, `${id}: ${row.by} = ${v}`);
    // Some value of the selector makes the control inert, or the gate would never dim it.
    assert.ok(row.live.length < sel.max - sel.min + 1, `${id} can be inert`);
    assert.ok(MODEL_GATE_SELECTORS.has(row.by));
  }
});

test('the gate line: which row fails, the line it writes, and a tooltip composed any number of times', () => {
  const cases = [
    // id, values, the line
    ['arp_steps', { arp_mode: 11 }, 'Only active when the arp mode is any mode but CHORD'],
    ['arp_steps', { arp_mode: 12 }, ''],
    ['arp_oct_mode', { arp_octaves: 1 }, 'Only active when the arp octave count is more than 1'],
    ['arp_oct_mode', { arp_octaves: 3.4 }, ''],
    ['filter_routing', { filter2_in: 2 }, 'Only active when the Filter 2 input is unpatched'],
    ['wah_reso', { wah_model: 4 }, 'Only active when the wah model is any model but SYN 1-POLE'],
    ['tape_note', { tape_sync: 0 }, 'Only active when the delay sync is SYNC'],
    // A selector the registry does not carry (no value, or not a number) dims nothing.
    ['arp_steps', {}, ''],
    ['arp_steps', { arp_mode: 'CHORD' }, ''],
    ['arp_steps', { arp_mode: Number.NaN }, ''],
    // An id no gate names is always live.
    ['cutoff', { filter_model: 4 }, ''],
  ];
  for (const [id, values, line] of cases) {
    assert.equal(modelGateLine(id, values), line, `${id} ${JSON.stringify(values)}`);
    assert.equal(modelGateLive(id, values), line === '');
    assert.equal(modelGateWhy(id, values) === null, line === '');
  }
  assert.ok(cases.every(([, , line]) => line === '' || line.startsWith(MODEL_GATE_LINE_PREFIX)));

  // withModelGate reads the page's own values.
  assert.equal(withModelGate('arp_steps', 'Steps'), 'Steps', 'no value: live, the title alone');
  const own = 'Thick — Filter Thickness\nRestores the bass';
  assert.equal(withoutModelGate(`${own}\nOnly active when the filter model is SVF`), own);
  assert.equal(withoutModelGate('Only active when the x is y'), '');
});

test('the gate line is composed once and last, whoever writes the tooltip and how often', async () => {
  const { state, replaceValues } = await import('../../src/registry/page_state.js');
  const saved = state.values;
  replaceValues(Object.assign(Object.create(null), { filter_model: 3, arp_mode: 11 }));
  try {
    const own = 'Thick — Filter Thickness\nRestores the bass';
    const once = withModelGate('filter_thickness', own);
    assert.equal(once, `${own}\nOnly active when the filter model is LADDER`);
    assert.equal(withModelGate('filter_thickness', once), once, 'a title already gated is not gated twice');
    assert.equal(withModelGate('filter_thickness', ''), 'Only active when the filter model is LADDER');
    state.values.filter_model = 0;
    assert.equal(withModelGate('filter_thickness', own), own);
  } finally {
    replaceValues(saved);
  }
});

test('the tuning picker sends what the player chose, by extension and not by order, and reads the answer', () => {
  const kinds = [['Pelog.SCL', 'scl'], ['map.kbm', 'kbm'], ['a.b.tun', 'tun'], ['scl', null], ['x.scl.txt', null], ['', null]];
  for (const [name, kind] of kinds) assert.equal(tuningFileKind(name), kind, name);

  const f = (name) => ({ name });
  const texts = { scl: 'SCALE', kbm: 'MAP', tun: 'TUN' };
  const selections = [
    // names chosen, the message (or null: nothing is sent)
    [['map.kbm', 'pelog.scl'], { type: 'loadScl', text: 'SCALE', kbm: 'MAP', file: 'pelog.scl' }],
    [['pelog.scl', 'map.kbm'], { type: 'loadScl', text: 'SCALE', kbm: 'MAP', file: 'pelog.scl' }],
    [['pelog.scl'], { type: 'loadScl', text: 'SCALE', kbm: null, file: 'pelog.scl' }],
    [['a.tun', 'map.kbm'], { type: 'loadTun', text: 'TUN', kbm: null, file: 'a.tun' }],
    [['b.scl', 'a.tun', 'c.scl'], { type: 'loadScl', text: 'SCALE', kbm: null, file: 'b.scl' }],
    [['map.kbm'], null],
    [['notes.txt'], null],
  ];
  for (const [names, message] of selections) {
    const picked = pickTuningFiles(names.map(f));
    assert.deepEqual(picked.scl || picked.tun ? tuningLoadMessage(picked, texts) : null, message, names.join(' '));
  }

  const answers = [
    [{ ok: true, name: 'Pelog 7', file: 'pelog.scl', loaded: true },
      { ok: true, name: 'Pelog 7', loaded: true, text: 'Pelog 7', title: 'Pelog 7 — loaded from pelog.scl. Set Scale to FILE to hear it.' }],
    [{ ok: true, loaded: true },
      { ok: true, name: '12-TET', loaded: true, text: '12-TET', title: '12-TET — loaded from a file. Set Scale to FILE to hear it.' }],
    [{ ok: false, name: '12-TET', file: 'bad.scl', loaded: false },
      { ok: false, name: '12-TET', loaded: false, text: 'could not read that file', title: 'bad.scl did not parse; the previous tuning is still in use.' }],
  ];
  for (const [msg, view] of answers) assert.deepEqual(tuningAnswerView(msg), view);
  // Anything that is not an answer reads as a failure naming no file.
  for (const msg of [null, undefined, 'ok', 7, [], { ok: 'true', name: 'X' }, {}]) {
    const view = tuningAnswerView(msg);
    assert.deepEqual([view.ok, view.text, view.title],
      [false, 'could not read that file', 'That file did not parse; the previous tuning is still in use.'], JSON.stringify(msg));
  }
});
