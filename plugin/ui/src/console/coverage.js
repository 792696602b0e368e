// The coverage report: proof that every registered parameter reaches some surface of the
// console, so a new engine parameter can never vanish from the page. It resolves every rail
// with the same resolver the rail builder uses.
//
// Owners: the rails that resolve an id, "master" for the header's ids, "chain" for the chain
// positions and the chain's master switch (the chain editor draws them), "mapgen" for the
// mapping generator's step values (its surface draws them). Route depths are drawn where
// their routes are and count as placed; retired parameters are never drawn and never count
// as unplaced.

import { DEPRECATED_PARAMS } from '../data/deprecated_params.js';
import { MOD_SOURCE_INFO } from '../data/mod_source_info.js';
import { CHAIN_MASTER_ID, FX_SLOT_POSITION_IDS } from '../data/fx_slot_positions.js';
import { MASTER_IDS } from '../data/header.js';
import { MOD_MATRIX_IDS } from '../data/param_ids.js';
import { GROUPS, PAGES } from '../data/rails.js';
import { registryOrder } from '../registry/adopt_registry.js';
import { DISCRETE_LABELS, MOD_SOURCES } from '../registry/page_state.js';
import { resolveMaster } from './master_resolve.js';
import { leftoverIds } from './page_model.js';
import { isChainPosition, isMapValue, resolveRail } from './rail_resolve.js';

const ROUTE_DEPTHS = new Set(MOD_MATRIX_IDS);
const CHAIN_OWNER = 'chain';
const CHAIN_RAIL = 'fxout'; // the rail the chain editor renders
const MAPPING_OWNER = 'mapgen';
// Unplaced parameters are drawn in the "Other" rail of this page.
const OTHER_PAGE = 'circuit';

// Every id a placement table names, once, in table order.
function namedIds() {
  const named = new Set();
  for (const g of GROUPS) {
    for (const list of [g.ids, g.head, g.toggles, g.claimExcludes, ...(g.clusters || []).map((c) => c.ids)]) {
      for (const id of list || []) named.add(id);
    }
  }
  for (const id of [...MASTER_IDS, ...FX_SLOT_POSITION_IDS, CHAIN_MASTER_ID]) named.add(id);
  return [...named];
}

// The ids of a list as a registry order: strings only, each once, a later duplicate taking
// the earlier one's place (as adoption keeps the later entry).
export function registryOrderOf(list) {
  const seen = new Set();
  const order = [];
  const ids = Array.isArray(list) ? list : [];
  for (let i = ids.length - 1; i >= 0; i -= 1) {
    const id = ids[i];
    if (typeof id !== 'string' || id === '' || seen.has(id)) continue;
    seen.add(id);
    order.push(id);
  }
  return order.reverse();
}

// The report over the registry's ids (the adopted registry when none are given):
// {total, orphans, deprecated, duplicates: [{id, rails}], ghosts, labelledEnums, sourceNames,
//  sourceProse (the modulation sources' description lines),
//  rails: [{key, page, ids, head, toggles, stackUnder}], chain, depths, mapping,
//  pages: {page key -> parameters drawn there}, header: {ids, count}}.
export function uiCoverage(registryIds = registryOrder()) {
  const order = registryOrderOf(registryIds);
  const registered = new Set(order);
  const has = (id) => registered.has(id);
  const owners = new Map();
  const own = (id, owner) => {
    if (owners.has(id)) owners.get(id).push(owner);
    else owners.set(id, [owner]);
  };

  const railPage = new Map();
  const rails = GROUPS.map((group) => {
    const r = resolveRail(group, order, has);
    railPage.set(group.key, group.page);
    for (const id of [...r.ids, ...r.toggles]) own(id, group.key);
    return { key: group.key, page: group.page, ids: r.ids, head: r.head, toggles: r.toggles, stackUnder: group.stackUnder || null };
  });
  const headerIds = resolveMaster(order, has);
  for (const id of headerIds) own(id, 'master');
  const chain = order.filter((id) => isChainPosition(id) || id === CHAIN_MASTER_ID);
  for (const id of chain) own(id, CHAIN_OWNER);
  const mapping = order.filter(isMapValue);
  for (const id of mapping) own(id, MAPPING_OWNER);

  // The same list the console draws in its "Other" rail.
  const orphans = leftoverIds(order, new Set(owners.keys()), headerIds);
  const pages = Object.fromEntries(PAGES.map((p) => [p.key, 0]));
  const ownerPage = (owner) => railPage.get(owner === CHAIN_OWNER ? CHAIN_RAIL : owner);
  for (const [id, list] of owners) {
    if (DEPRECATED_PARAMS.has(id)) continue;
    for (const owner of list) {
      const page = ownerPage(owner);
      if (page in pages) pages[page] += 1;
    }
  }
  pages[OTHER_PAGE] += orphans.length;

  return {
    total: order.length,
    orphans,
    deprecated: order.filter((id) => DEPRECATED_PARAMS.has(id)),
    duplicates: [...owners].filter(([, list]) => list.length > 1).map(([id, list]) => ({ id, rails: list })),
    ghosts: namedIds().filter((id) => !registered.has(id)),
    labelledEnums: order.filter((id) => id in DISCRETE_LABELS).length,
    sourceNames: MOD_SOURCES.length,
    sourceProse: MOD_SOURCE_INFO.length,
    rails,
    chain,
    depths: order.filter((id) => ROUTE_DEPTHS.has(id)),
    mapping,
    pages,
    header: { ids: headerIds, count: headerIds.length },
  };
}
