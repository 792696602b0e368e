// The console's pages as plain decisions: which page a stored key opens, which rails a page
// draws and where each goes, which registered parameters no rail claims, the stored custom
// order of a page's rails and a drop's new order, and VCA 2's lamp. The view is pages.js.

import { DEPRECATED_PARAMS } from '../data/deprecated_params.js';
import { CHAIN_MASTER_ID } from '../data/fx_slot_positions.js';
import { MOD_MATRIX_IDS } from '../data/param_ids.js';
import { DEFAULT_PAGE, PAGES } from '../data/rails.js';
import { isFiniteNumber } from '../util/plain.js';
import { isChainPosition, isMapValue } from './rail_resolve.js';

// The effects are a section of the Voice page: the FX tab scrolls to them.
export const FX_PAGE = 'fx';
// The local-storage key of the page last shown; the page opens on it at start.
export const PAGE_KEY = 'orvane-page';
const PAGE_KEYS = new Set(PAGES.map((p) => p.key));

// The page a stored or requested key opens: a page key, "fx" opening Voice, anything else
// the default page.
export function pageFor(key) {
  if (key === FX_PAGE) return DEFAULT_PAGE;
  return typeof key === 'string' && PAGE_KEYS.has(key) ? key : DEFAULT_PAGE;
}

// Whether the page `page` draws the rail `group`: the VCA strips on every page, a rail of
// this page, and the effects rails on the Voice page.
export function railDrawnOn(group, page) {
  if (group.strip) return true;
  if (group.page === page) return true;
  return group.page === FX_PAGE && page === DEFAULT_PAGE;
}

// Where a top-level rail goes: "stacks" (the VCA column), "fxStrip" (the full-width row
// above the effects, when the page has one), "fx" (the effects pane), "wide" (full width
// below the columns) or "main".
export function railPlace(group, hasFxStrip) {
  if (group.strip) return 'stacks';
  if (group.page === FX_PAGE) return group.fxStrip && hasFxStrip ? 'fxStrip' : 'fx';
  if (group.wide) return 'wide';
  return 'main';
}

const ROUTE_DEPTHS = new Set(MOD_MATRIX_IDS);

// Registered parameters that no rail claims and no other surface owns (the header, the
// chain editor, the mapping surface, the route depths), retired ones left out, in registry
// order. `claimed` holds every id some rail resolved; `headerIds` the header's.
export function leftoverIds(order, claimed, headerIds) {
  const header = new Set(headerIds);
  return order.filter((id) => !claimed.has(id) && !header.has(id) && !isChainPosition(id)
    && id !== CHAIN_MASTER_ID && !isMapValue(id) && !ROUTE_DEPTHS.has(id) && !DEPRECATED_PARAMS.has(id));
}

// The stored custom order of one page: rail key -> its place. Stored data is outside input:
// text that is not a JSON array gives an empty order, and entries that are not strings or
// repeat an earlier key are skipped one by one.
export function customOrderFrom(text) {
  const order = new Map();
  if (typeof text !== 'string') return order;
  let list;
  try {
    list = JSON.parse(text);
  } catch {
    return order;
  }
  if (!Array.isArray(list)) return order;
  for (const key of list) {
    if (typeof key === 'string' && !order.has(key)) order.set(key, order.size);
  }
  return order;
}

// `keys` sorted by their place in `order`; keys it does not list go last, in their order.
export function sortByCustomOrder(keys, order) {
  const place = (key) => (order.has(key) ? order.get(key) : Infinity);
  return keys.map((key, i) => ({ key, i })).sort((a, b) => place(a.key) - place(b.key) || a.i - b.i).map((e) => e.key);
}

// The order after `dragged` is dropped on `target`: directly before it, or after it when
// dropped on its lower half. Null when the drop moves nothing (same rail, or a key not in
// the list).
export function movedOrder(keys, dragged, target, below) {
  if (dragged === target || !keys.includes(dragged) || !keys.includes(target)) return null;
  const rest = keys.filter((k) => k !== dragged);
  const at = rest.indexOf(target) + (below ? 1 : 0);
  rest.splice(at, 0, dragged);
  return rest;
}

// VCA 2 is engaged (its lamp lit) while its Volume is above 0 or its In has been moved off
// NORM (rounded above 0).
export function outbEngaged(values) {
  const level = values.outb_level;
  const input = values.outb_in;
  return (isFiniteNumber(level) && level > 0) || (isFiniteNumber(input) && Math.round(input) > 0);
}
