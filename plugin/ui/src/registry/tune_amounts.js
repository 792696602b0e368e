// Tune amounts: the pitch or rate amount of oscillators 1-4 and LFOs 1-3, whose meaning
// (and so whose readout and knob label) follows the matching "_tune_mode" selector.
// Mode order: 0 PITCH, 1 PART/SUB, 2 HERTZ, 3 HZ OFFSET, 4 SYNC, 5 BEAT OFFSET.

import { defsById, state } from './page_state.js';

const TUNE_AMOUNT = /^(osc[1-4]|lfo|lfo2|lfo3)_tune_amt$/;
const TUNE_MODE = /^(osc[1-4]|lfo|lfo2|lfo3)_tune_mode$/;

// The mode selector's id for a tune amount's id, or null for any other id.
export function tuneModeIdFor(id) {
  const m = TUNE_AMOUNT.exec(id);
  return m ? `${m[1]}_tune_mode` : null;
}

// The amount's id for a tune-mode selector's id, or null for any other id.
export function tuneAmountIdFor(id) {
  const m = TUNE_MODE.exec(id);
  return m ? `${m[1]}_tune_amt` : null;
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

// The laws are stated around a reference note of 440 Hz; the tempo-locked laws read the
// "tempo" parameter, clamped to 20..999 bpm (120 when it is unset).
const TUNE_NOTE_HZ = 440;
const HERTZ_SPAN = Math.log(1 + 20000 / 0.01);

// Hertz of the HERTZ law: 0 at the centre, 20 kHz at either end, exponential in between.
export function hertzAmount(v) {
  return Math.sign(v) * 0.01 * (Math.exp((HERTZ_SPAN * Math.abs(v)) / 50) - 1);
}

// The tempo the tempo-locked laws use, from the page's values.
export function tuneTempo(values) {
  const bpm = values.tempo;
  return Number.isFinite(bpm) ? Math.min(999, Math.max(20, bpm)) : 120;
}

// The rate in Hz that amount a means under mode at this tempo.
export function tuneRateHz(mode, a, tempo) {
  const note = TUNE_NOTE_HZ;
  switch (mode) {
    case 0:
      return note * 2 ** (a / 12);
    case 1:
      return a >= 0 ? note * (1 + a) : note / (1 - a);
    case 2:
      return hertzAmount(a);
    case 3:
      return note + a / 10;
    case 4:
      return (a * tempo) / 240;
    default:
      return note + (a * tempo) / 240;
  }
}

// The amount that means hz under mode at this tempo, not yet clamped to the amount's range.
// Rates a law cannot express: zero or below is 0 semitones, and in parts the deepest
// division (which the range then clamps); beyond 20 kHz the hertz law stops at its end.
export function tuneAmountFor(mode, hz, tempo) {
  const note = TUNE_NOTE_HZ;
  switch (mode) {
    case 0:
      return hz > 0 ? 12 * Math.log2(hz / note) : 0;
    case 1:
      return hz >= note ? hz / note - 1 : 1 - note / Math.max(hz, 0.001);
    case 2:
      return (Math.sign(hz) * 50 * Math.log(1 + Math.min(Math.abs(hz), 20000) / 0.01)) / HERTZ_SPAN;
    case 3:
      return (hz - note) * 10;
    case 4:
      return hz === 0 ? 4 : (hz * 240) / tempo;
    default:
      return ((hz - note) * 240) / tempo;
  }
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
