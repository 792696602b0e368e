// Reading a stored patch's sound without expanding it: each parameter as the patch stores
// it, over the registry's defaults, with choice labels read as their indices. The tagger
// and the patch summary read patches this way.

import { isFiniteNumber, isPlainObject } from '../util/plain.js';
import { defsById } from '../registry/page_state.js';
import { storedValue } from './patch_model.js';

// The index of `label` in the parameter's choice list, or -1.
export function autoTagChoice(id, label) {
  const choices = defsById.get(id)?.choices;
  return Array.isArray(choices) ? choices.indexOf(label) : -1;
}

// id -> number: the stored value when it is a finite number; a stored string that is one of
// the parameter's choice labels gives its index; anything else gives the registry default
// (0 when it is not a number), and an id the registry lacks gives 0.
export function autoTagValueReader(entry) {
  const values = isPlainObject(entry) && isPlainObject(entry.values) ? entry.values : null;
  return (id) => {
    const d = defsById.get(id);
    if (!d) return 0;
    const v = storedValue(values, id);
    if (isFiniteNumber(v)) return v;
    if (typeof v === 'string') {
      const i = autoTagChoice(id, v);
      if (i >= 0) return i;
    }
    return isFiniteNumber(d.def) ? d.def : 0;
  };
}

// The registry's label for the value `v` of a choice parameter ("" when it has none there).
export function choiceLabel(id, v) {
  const choices = defsById.get(id)?.choices;
  return Array.isArray(choices) ? choices[Math.round(v)] ?? '' : '';
}

// True when the rounded value stands at `label` (false when the label is not in the list).
export function isAtLabel(id, v, label) {
  const i = autoTagChoice(id, label);
  return i >= 0 && Math.round(v) === i;
}
