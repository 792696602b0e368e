// Adopting the registry: the ready payload's "params" list becomes the page's tables
// (entries by id, values, integer-snapped ids, choice labels, modulation source names).
// Every adoption rebuilds all of them whole, so a retried or reloaded ready payload simply
// replaces what an earlier one built.

import { isFiniteNumber, isPlainObject } from '../util/plain.js';
import { runHinge } from '../util/hinge.js';
import {
  defsById,
  DISCRETE,
  DISCRETE_LABELS,
  DISCRETE_UNNAMED,
  MOD_SOURCE_JACK_ID,
  replaceDefsById,
  replaceModSources,
  replaceValues,
} from './page_state.js';

function stringList(x) {
  return Array.isArray(x) && x.every((s) => typeof s === 'string') ? x.slice() : null;
}

// One payload entry checked and copied, with `idx` its position in the list; null when it
// is not an object with a non-empty string id. Fields of the wrong kind are repaired rather
// than trusted: a name falls back to the id, a unit to "", a bound to 0, the default to
// the minimum, and the value to the default, so every value the page holds is a finite
// number. Label lists that are not lists of strings are dropped.
export function registryEntry(raw, idx) {
  if (!isPlainObject(raw) || typeof raw.id !== 'string' || raw.id === '') return null;
  const min = isFiniteNumber(raw.min) ? raw.min : 0;
  const max = isFiniteNumber(raw.max) ? raw.max : min;
  const def = isFiniteNumber(raw.def) ? raw.def : min;
  const entry = {
    ...raw,
    name: typeof raw.name === 'string' ? raw.name : raw.id,
    min,
    max,
    def,
    unit: typeof raw.unit === 'string' ? raw.unit : '',
    value: isFiniteNumber(raw.value) ? raw.value : def,
    idx,
  };
  const choices = stringList(raw.choices);
  if (choices) entry.choices = choices;
  else delete entry.choices;
  const marks = stringList(raw.marks);
  if (marks) entry.marks = marks;
  else delete entry.marks;
  return entry;
}

// Takes the ready payload's "params" array (anything else counts as an empty list).
export function adoptRegistry(defs) {
  const list = Array.isArray(defs) ? defs : [];
  const byId = new Map();
  const values = Object.create(null);
  list.forEach((raw, idx) => {
    const entry = registryEntry(raw, idx);
    if (!entry) return;
    byId.set(entry.id, entry); // a later duplicate replaces an earlier one
    values[entry.id] = entry.value;
  });
  replaceDefsById(byId);
  replaceValues(values);

  for (const id of Object.keys(DISCRETE_LABELS)) delete DISCRETE_LABELS[id];
  DISCRETE.clear();
  for (const id of DISCRETE_UNNAMED) DISCRETE.add(id);
  // An entry with zero or one choice has nothing to choose between: it stays a knob.
  for (const entry of byId.values()) {
    if (entry.choices && entry.choices.length >= 2) {
      DISCRETE_LABELS[entry.id] = entry.choices;
      DISCRETE.add(entry.id);
    }
  }

  // Every jack selector lists "what 0 means" and then all the sources; this one names them.
  const jack = byId.get(MOD_SOURCE_JACK_ID);
  replaceModSources(jack && jack.choices ? jack.choices.slice(1) : []);

  // Words and stored patches that depend on the adopted values and names.
  runHinge('registryAdopted');
}

// The adopted registry's ids in payload order (a later duplicate in its own place).
export function registryOrder() {
  return [...defsById.values()].sort((a, b) => a.idx - b.idx).map((d) => d.id);
}
