// Numbers as the reverb pictures print them: a level in dBFS (or "--" at the floor) and a
// value with a plus sign when it is positive. Nothing that is not a finite number prints as
// "NaN": it prints as 0 (fixed) or as the floor.

import { fixed } from './fx_text.js';

// "--" at or below -59.99 dB (and for a level that is not a number), else "<db, 1 decimal> dBFS".
export function velmLevelText(dB) {
  return Number.isFinite(dB) && dB > -59.99 ? `${fixed(dB, 1)} dBFS` : '--';
}

// v with `decimals` decimals and a "+" when what it prints is above zero ("+7.0", "0.0", "-3.5").
export function plusSigned(v, decimals) {
  const text = fixed(v, decimals);
  return Number(text) > 0 ? `+${text}` : text;
}
