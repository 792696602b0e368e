// The header's parameters against the live registry: the one resolution the header builder
// and the coverage report share.

import { DEPRECATED_PARAMS } from '../data/deprecated_params.js';
import { MASTER_CLAIMS, MASTER_IDS } from '../data/header.js';

// `order`: the registry's ids in registry order; `has(id)`: whether the registry carries id.
// First every registered id of MASTER_IDS, once, in declared order; then for each prefix of
// MASTER_CLAIMS every registry id with it not yet taken, in registry order, retired ones
// skipped.
export function resolveMaster(order, has) {
  const ids = [];
  const taken = new Set();
  for (const id of MASTER_IDS) {
    if (has(id) && !taken.has(id)) {
      taken.add(id);
      ids.push(id);
    }
  }
  for (const prefix of MASTER_CLAIMS) {
    for (const id of order) {
      if (!id.startsWith(prefix) || taken.has(id) || DEPRECATED_PARAMS.has(id)) continue;
      taken.add(id);
      ids.push(id);
    }
  }
  return ids;
}
