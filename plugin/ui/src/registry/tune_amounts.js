// Tune amounts: the pitch or rate amount of oscillators 1-4 and LFOs 1-3, whose meaning
// (and so whose readout and knob label) follows the matching "_tune_mode" selector.
// Mode order: 0 PITCH, 1 PART/SUB, 2 HERTZ, 3 HZ OFFSET, 4 SYNC, 5 BEAT OFFSET.

import { defsById, state } from './page_state.js';

const TUNE_AMOUNT = /^(osc[1-4]|lfo|lfo2|lfo3)_tune_amt$/;

// The mode selector's id for a tune amount's id, or null for any other id.
export function tuneModeIdFor(id) {
  const m = TUNE_AMOUNT.exec(id);
  return m ? `${m[1]}_tune_mode` : null;
}

// True when d is a tune amount whose mode selector the registry carries.
export function isTuneAmount(d) {
  const modeId = tuneModeIdFor(d.id);
  return modeId !== null && defsById.has(modeId);
}

// The current mode of a tune amount: its selector's value rounded, 0 when unset.
export function tuneModeOf(d) {
  const v = state.values[tuneModeIdFor(d.id)];
  return Number.isFinite(v) ? Math.round(v) : 0;
}

// Hertz of the HERTZ law: 0 at the centre, 20 kHz at either end, exponential in between.
export function hertzAmount(v) {
  return Math.sign(v) * 0.01 * (Math.exp((Math.log(1 + 20000 / 0.01) * Math.abs(v)) / 50) - 1);
}

function signed(x) {
  return (x > 0 ? '+' : '') + x.toFixed(2);
}

// The readout of amount v under mode.
export function tuneAmountReadout(mode, v) {
  switch (mode) {
    case 0:
      return `${signed(v)} st`;
    case 1:
      return v >= 0 ? `×${(1 + v).toFixed(2)}` : `÷${(1 - v).toFixed(2)}`;
    case 2: {
      const hz = hertzAmount(v);
      return `${hz.toFixed(Math.abs(hz) < 10 ? 2 : 1)} Hz`;
    }
    case 3:
      return `${signed(v / 10)} Hz`;
    case 4:
      if (v === 0) return 'STOP';
      return `${v < 0 ? '−' : ''}1/${Math.abs(v).toFixed(2)}`;
    default:
      return `${signed(v)} beats`;
  }
}
