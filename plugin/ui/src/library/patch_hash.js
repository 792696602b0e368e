// The content hash a derived patch remembers its parent by: FNV-1a over the canonical JSON
// text of the patch's {values, routes}. The canonical text sorts every object's keys and
// writes no white space, so two patches holding the same sound hash alike whatever order
// their keys were written in.

import { fnv1a } from '../util/fnv1a.js';

// The hash of the empty patch, {"routes":[],"values":{}}: Init's hash, so a patch derived
// from Init never reads as updated when a registry default moves.
export const PRESET_INIT_HASH = 'b25b2199';

// A piece of text already written, waiting on the work stack beside values still to write.
class Token {
  constructor(text) {
    this.text = text;
  }
}
const OPEN_ARRAY = new Token('[');
const CLOSE_ARRAY = new Token(']');
const OPEN_OBJECT = new Token('{');
const CLOSE_OBJECT = new Token('}');
const COMMA = new Token(',');

// One value that is neither an array nor an object, as standard JSON writes it: numbers
// in their shortest round-trip form (negative zero as 0, non-finite as null), strings with
// the standard escapes, and null for anything JSON has no form for.
function scalarText(x) {
  switch (typeof x) {
    case 'number':
      return Number.isFinite(x) ? JSON.stringify(x) : 'null';
    case 'string':
    case 'boolean':
      return JSON.stringify(x);
    default:
      return 'null';
  }
}

// The canonical JSON text of x: arrays in order, objects with their keys sorted by UTF-16
// code units, no white space. Written with a work stack rather than by recursion, so a
// stored patch nested thousands of levels deep is hashed instead of overflowing the stack.
export function canonicalJson(x) {
  const out = [];
  const work = [x];
  while (work.length > 0) {
    const item = work.pop();
    if (item instanceof Token) {
      out.push(item.text);
    } else if (Array.isArray(item)) {
      work.push(CLOSE_ARRAY);
      for (let i = item.length - 1; i >= 0; i -= 1) {
        work.push(item[i]);
        if (i > 0) work.push(COMMA);
      }
      work.push(OPEN_ARRAY);
    } else if (item !== null && typeof item === 'object') {
      const keys = Object.keys(item).sort();
      work.push(CLOSE_OBJECT);
      for (let i = keys.length - 1; i >= 0; i -= 1) {
        work.push(item[keys[i]]);
        work.push(new Token(`${JSON.stringify(keys[i])}:`));
        if (i > 0) work.push(COMMA);
      }
      work.push(OPEN_OBJECT);
    } else {
      out.push(scalarText(item));
    }
  }
  return out.join('');
}

// The 8-hex-digit hash of an entry's sound: its values ({} when absent) and routes ([] when
// absent). Names, tags and every other field leave it unchanged.
export function presetEntryHash(entry) {
  const e = entry !== null && typeof entry === 'object' ? entry : {};
  return fnv1a(canonicalJson({ values: e.values ?? {}, routes: e.routes ?? [] }));
}
