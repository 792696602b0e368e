// The parameter writer and the requests that leave through the same seam, with a recording
// transport, on the engine's real registry.

import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import { engineParams } from '../support/fixture.mjs';
import { HINGE_STEPS } from '../../src/main.js';
import { registerKnobSteps } from '../../src/console/knob.js';
import { adoptRegistry } from '../../src/registry/adopt_registry.js';
import { defsById, knobElsById, state } from '../../src/registry/page_state.js';
import { setParam } from '../../src/registry/param_writer.js';
import { undo } from '../../src/registry/undo.js';
import { clearUndoHistory, undoModel } from '../../src/registry/undo_history.js';
import { setEngineTransport } from '../../src/bridge/transport.js';
import { requestFilterResponse, requestTuningLoad } from '../../src/bridge/engine_requests.js';
import { declareHinges, registerStep } from '../../src/util/hinge.js';

const log = []; // messages sent and hinge calls, in the order they happened
const d = (id) => defsById.get(id);

beforeEach(() => {
  // The built controls' repaint and a probe in the last place of the write hook.
  declareHinges(HINGE_STEPS);
  registerKnobSteps();
  registerStep('noteParamWritten', 'patchChipCheck', (id) => log.push(`written ${id}`));
  adoptRegistry(engineParams());
  // Every parameter has a built control that records its repaints.
  knobElsById.clear();
  for (const id of defsById.keys()) knobElsById.set(id, { refresh: () => log.push(`repaint ${id}`) });
  clearUndoHistory();
  setEngineTransport((msg) => log.push(msg));
  log.length = 0;
});

test('setParam clamps to the range, sends, then notes the write; a value that is not a finite number does nothing', () => {
  // [id, value written, value stored and sent, or null for no write at all]
  const rows = [
    ['cutoff', 440, 440],
    ['cutoff', 1e9, 20000],
    ['cutoff', -5, 20],
    ['mod7_depth', -15.5, -15],
    ['reso', NaN, null],
    ['cutoff', Infinity, null],
    ['cutoff', -Infinity, null],
    ['cutoff', '500', null],
    ['cutoff', undefined, null],
    ['cutoff', null, null],
  ];
  for (const [id, v, want] of rows) {
    clearUndoHistory();
    log.length = 0;
    const before = state.values[id];
    const label = `${id} <- ${String(v)}`;
    const returned = setParam(d(id), v);
    if (want === null) {
      assert.deepEqual(log, [], label);
      assert.equal(state.values[id], before, label);
      assert.equal(returned, before, label);
      assert.equal(undoModel().undoDepth, 0, `${label}: no step`);
    } else {
      assert.deepEqual(log, [{ type: 'setParam', id, value: want }, `written ${id}`], label);
      assert.equal(state.values[id], want, label);
      assert.equal(returned, want, label);
      assert.deepEqual(undoModel(), { undoDepth: 1, redoDepth: 0, pendingSig: `param:${id}` }, label);
    }
  }
});

test('a tune-mode switch keeps the rate: the new amount is sent before the mode, and one undo restores both', () => {
  // [mode id, tempo, from mode, from amount, to mode, amount expected under the new mode]
  const rows = [
    ['osc1_tune_mode', 120, 0, 12, 1, 1], // +12 st is twice the note: x2.00
    ['osc1_tune_mode', 120, 1, 1, 0, 12],
    ['osc2_tune_mode', 120, 1, -1, 0, -12], // ÷2.00
    ['osc2_tune_mode', 120, 0, -12, 1, -1],
    ['osc3_tune_mode', 120, 0, 12, 2, 39.2355491], // 880 Hz on the hertz law
    ['osc3_tune_mode', 120, 2, 39.2355491, 0, 12],
    ['osc4_tune_mode', 120, 2, 23.8090755, 4, 20], // 10 Hz is a twentieth of a beat at 120 bpm
    ['osc4_tune_mode', 120, 4, 20, 2, 23.8090755],
    ['lfo_tune_mode', 120, 4, 4, 2, 18.2763451], // 2 Hz
    ['lfo_tune_mode', 60, 4, 8, 2, 18.2763451], // the same 2 Hz at half the tempo
    ['lfo2_tune_mode', 120, 3, 50, 5, 10], // 5 Hz above the note, in beats
    ['lfo2_tune_mode', 120, 5, 10, 3, 50],
    ['lfo3_tune_mode', 120, 2, 0, 4, 4], // no rate at all becomes a quarter, not a stop
    ['lfo3_tune_mode', 120, 4, 0, 0, 0], // a stopped sync has no pitch
    ['osc1_tune_mode', 120, 4, 0, 1, -50], // ... and the deepest division
    ['osc2_tune_mode', 120, 2, -23.8090755, 0, 0], // a negative rate has no pitch either
    ['osc3_tune_mode', 120, 0, 24, 3, 50], // 1320 Hz of offset, clamped to the range
    ['osc4_tune_mode', 120, 5, 10, 4, 50], // 445 Hz is 890 beats: clamped
  ];
  for (const [modeId, tempo, from, amount, to, want] of rows) {
    const amountId = modeId.replace('_mode', '_amt');
    const label = `${modeId} ${from} (${amount}) -> ${to} at ${tempo} bpm`;
    Object.assign(state.values, { tempo, [modeId]: from, [amountId]: amount });
    clearUndoHistory();
    log.length = 0;

    setParam(d(modeId), to);
    const sent = log.filter((e) => typeof e === 'object');
    assert.deepEqual(sent.map((m) => m.id), [amountId, modeId], label);
    assert.ok(Math.abs(sent[0].value - want) < 1e-6, `${label}: sent ${sent[0].value}`);
    assert.equal(state.values[amountId], sent[0].value, label);
    assert.deepEqual(log.slice(-2), [`repaint ${amountId}`, `written ${modeId}`], label);
    assert.equal(undoModel().undoDepth, 1, `${label}: one step`);

    assert.equal(undo(), true, label);
    assert.equal(state.values[modeId], from, `${label}: mode restored`);
    assert.equal(state.values[amountId], amount, `${label}: amount restored exactly`);
  }

  // Choosing the mode the selector already has leaves the amount alone.
  Object.assign(state.values, { osc1_tune_mode: 4, osc1_tune_amt: 0 });
  log.length = 0;
  setParam(d('osc1_tune_mode'), 4);
  assert.deepEqual(log.filter((e) => typeof e === 'object'), [{ type: 'setParam', id: 'osc1_tune_mode', value: 4 }]);
  assert.equal(state.values.osc1_tune_amt, 0);
});

test('the filter-response and tuning requests: exact messages, and nothing for anything else', () => {
  const scl = { type: 'loadScl', text: '! x.scl\nx\n1\n2/1\n', kbm: null, file: 'x.scl' };
  const tun = { type: 'loadTun', text: '[Tuning]\n', kbm: null, file: 'a.tun' };
  const rows = [
    [() => requestFilterResponse(1), { type: 'filterResponse', slot: 1 }],
    [() => requestFilterResponse(2), { type: 'filterResponse', slot: 2 }],
    [() => requestFilterResponse(0), null],
    [() => requestFilterResponse(3), null],
    [() => requestFilterResponse('1'), null],
    [() => requestTuningLoad(scl), scl],
    [() => requestTuningLoad(tun), tun],
    [() => requestTuningLoad({ type: 'setParam', id: 'cutoff', value: 1 }), null],
    [() => requestTuningLoad(null), null],
  ];
  for (const [send, want] of rows) {
    log.length = 0;
    assert.equal(send(), want !== null, String(send));
    assert.deepEqual(log, want === null ? [] : [want], String(send));
    // The message leaves as it was given: the same object, nothing added.
    if (want === scl || want === tun) assert.equal(log[0], want);
  }
  assert.equal(undoModel().undoDepth, 0, 'requests are not edits');
});
