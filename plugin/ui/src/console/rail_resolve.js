// Rail resolution: the members a rail of GROUPS draws against the live registry. The one
// resolver: the rail builder draws what it returns and the coverage report audits the same
// answer. Pure: the registry comes in as its id order and a membership test.

import { FX_SLOT_POSITION_IDS } from '../data/fx_slot_positions.js';

const CHAIN_POSITIONS = new Set(FX_SLOT_POSITION_IDS);
const MAP_VALUE = /^map_v\d+$/;

// A chain position is drawn by the chain editor only, never on a rail.
export function isChainPosition(id) {
  return CHAIN_POSITIONS.has(id);
}

// The mapping generator's step values ("map_v1" ...) are drawn by its own surface.
export function isMapValue(id) {
  return MAP_VALUE.test(id);
}

function claimable(group, id) {
  return !(group.toggles || []).includes(id)
    && !(group.claimExcludes || []).includes(id)
    && !(group.claimExcludePrefixes || []).some((p) => id.startsWith(p))
    && !isChainPosition(id)
    && !isMapValue(id);
}

// Returns {ids, head, toggles}. `order`: the registry's ids in registry order; `has(id)`:
// whether the registry carries id.
// 1. The written ids that are registered, each once, chain positions left out.
// 2. For each claim prefix in turn, every registry id with it that is not yet a member and not
//    excluded, in registry order: a new parameter of a module lands at the end of its rail.
// 3. head keeps the resolved members only; toggles the registered ones that are not members.
export function resolveRail(group, order, has) {
  const ids = [];
  const taken = new Set();
  const take = (id) => {
    taken.add(id);
    ids.push(id);
  };
  for (const id of group.ids) {
    if (has(id) && !taken.has(id) && !isChainPosition(id)) take(id);
  }
  for (const prefix of group.claims || []) {
    for (const id of order) {
      if (id.startsWith(prefix) && !taken.has(id) && claimable(group, id)) take(id);
    }
  }
  return {
    ids,
    head: (group.head || []).filter((id) => taken.has(id)),
    toggles: (group.toggles || []).filter((id) => has(id) && !taken.has(id)),
  };
}
