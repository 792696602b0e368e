// The parameter readers the effect and reverb pictures are drawn from. Every picture reads
// its knobs through these, so a value the page holds outside its range, or not as a number,
// never reaches a drawing:
//   fxValue(id)  the value clamped to the registry's range; a value that is not a finite
//                number reads as the registry's own (the ready payload's) value; an id the
//                registry does not have reads 0;
//   fxRange(id)  {min, max}, 0..1 for an unknown id;
//   fxNorm(id)   the knob's position 0..1 through the knob's own taper, so a log-taper knob
//                (stomp_drive, modfx_rate) is drawn where its pointer points;
//   fxChoice(id) the value's choice label, or the index as text where the registry gives no
//                label for it.

import { isFiniteNumber } from '../util/plain.js';
import { defsById, state } from '../registry/page_state.js';
import { knobNorm } from '../registry/value_scale.js';

const UNIT_RANGE = Object.freeze({ min: 0, max: 1 });

function rangeOf(d) {
  return d.min <= d.max ? { min: d.min, max: d.max } : { min: d.max, max: d.min };
}

export function fxRange(id) {
  const d = defsById.get(id);
  return d ? rangeOf(d) : { ...UNIT_RANGE };
}

export function fxValue(id) {
  const d = defsById.get(id);
  if (!d) return 0;
  const held = state.values[id];
  const v = isFiniteNumber(held) ? held : d.value;
  const { min, max } = rangeOf(d);
  return Math.min(Math.max(v, min), max);
}

export function fxNorm(id) {
  const d = defsById.get(id);
  if (!d || !(d.max > d.min)) return 0;
  const t = knobNorm(d, fxValue(id));
  return Number.isFinite(t) ? Math.min(Math.max(t, 0), 1) : 0;
}

export function fxChoice(id) {
  const d = defsById.get(id);
  const i = Math.round(fxValue(id));
  const labels = d && Array.isArray(d.choices) ? d.choices : null;
  return labels && i >= 0 && i < labels.length ? labels[i] : String(i);
}
