// The native side's "paramsChanged" push: host automation, a project load or a parameter
// the page itself wrote coming back. Values land in the page's state directly and never
// make undo steps.

import { isFiniteNumber, isPlainObject } from '../util/plain.js';
import { runHinge } from '../util/hinge.js';
import { defsById, state } from '../registry/page_state.js';
import { noteParamWritten } from '../registry/param_written.js';

// changed: id -> plain value. Ids the registry does not carry, and values that are not
// finite numbers, are ignored.
export function adoptHostValues(changed) {
  if (!isPlainObject(changed)) return;
  for (const id of Object.keys(changed)) {
    const v = changed[id];
    if (!defsById.has(id) || !isFiniteNumber(v)) continue;
    state.values[id] = v;
    runHinge('controlRefresh', id);
    noteParamWritten(id);
  }
}
