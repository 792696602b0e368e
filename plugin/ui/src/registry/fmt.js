// The readout: the one formatter of a parameter's value as the console prints it, for
// knobs, selectors, tooltips and the modulation menus alike. The first rule that applies
// wins: tune amounts by their mode, the delay knobs' units under the delay's mode, named
// marks, choice labels (an audio input's entry 0 naming its normalled source),
// integer-snapped values, short times in milliseconds, and otherwise the value with as
// many decimals as its size needs and its unit.

import { BIPOLAR } from '../data/bipolar.js';
import { normLabelFor } from './audio_norm.js';
import { hasMarks, markedReadout } from './marks.js';
import { DISCRETE, DISCRETE_LABELS } from './page_state.js';
import { tapeModeReadout } from './tape_modes.js';
import { isTuneAmount, tuneAmountReadout, tuneModeOf } from './tune_amounts.js';

// Decimals for a value: read from the value, never the range, so a drive of 0.3 on a
// 0.1..100 range reads 0.30 and not 0.
export function decimalsFor(d, v) {
  const a = Math.abs(v);
  if (d.unit === 'Hz' && a >= 10) return 0;
  if (v === 0) return 2;
  if (a >= 100) return 0;
  if (a >= 10) return 1;
  if (a >= 0.01) return 2;
  return 3;
}

function withUnit(text, unit) {
  return unit ? `${text} ${unit}` : text;
}

export function fmt(d, v) {
  if (isTuneAmount(d)) return tuneAmountReadout(tuneModeOf(d), v);
  const tape = tapeModeReadout(d.id, v);
  if (tape !== undefined) return tape;
  if (hasMarks(d)) return markedReadout(d, v);
  const labels = DISCRETE_LABELS[d.id];
  if (labels) {
    const i = Math.min(Math.max(Math.round(v), 0), labels.length - 1);
    // An audio input at 0 names what its normal feeds it.
    return (i === 0 && normLabelFor(d.id)) || labels[i];
  }
  const sign = BIPOLAR.has(d.id) && v > 0 ? '+' : '';
  if (DISCRETE.has(d.id)) return withUnit(`${sign}${Math.round(v)}`, d.unit);
  if (d.unit === 's' && v !== 0 && Math.abs(v) < 1) {
    const ms = v * 1000;
    return `${ms.toFixed(Math.abs(ms) < 10 ? 1 : 0)} ms`;
  }
  return withUnit(`${sign}${v.toFixed(decimalsFor(d, v))}`, d.unit);
}
