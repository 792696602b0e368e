// The jack selectors: every parameter whose choices are one leading entry (OFF, INTERNAL
// ...) followed by the whole modulation source list, found by content rather than by name,
// so a selector the engine adds is found without a table. Memoised on the identity of the
// source list and the registry's size.

import { defsById, MOD_SOURCES } from '../registry/page_state.js';

let memo = { sources: null, size: -1, ids: [] };

export function jackSelectorIds(defs = defsById, sources = MOD_SOURCES) {
  if (memo.sources === sources && memo.size === defs.size) return memo.ids;
  const ids = [];
  if (sources.length > 0) {
    for (const d of defs.values()) {
      const c = d && d.choices;
      if (Array.isArray(c) && c.length === sources.length + 1 && sources.every((name, i) => c[i + 1] === name)) {
        ids.push(d.id);
      }
    }
  }
  memo = { sources, size: defs.size, ids };
  return ids;
}
