// What the patch menus offer, as plain data: the source menu of a destination (the add
// menu, or the replace menu of a socket that holds a route), the destination menu of a
// source, and the effect of choosing an item. Every verdict is patchValidity's, so a menu
// never offers what a drag would refuse; a replace menu asks it as if the held route were
// gone.

import { MOD_SOURCES, slotRoutes } from '../registry/page_state.js';
import { MOD_SOURCE_JACKS } from '../data/mod_source_jacks.js';
import { MOD_DESTINATIONS } from '../data/mod_destinations.js';
import { patchValidity } from './patch_validity.js';
import { destJackSlot, socketSlot } from './route_binding.js';
import { dstJackKey, dstSocketKey, srcJackKey } from './jack_keys.js';

export const MOD_SLOT_NONE = 'NONE';
export const NOTHING_PATCHED = 'nothing patched here';
const ELLIPSIS = '…';

// "Modulate Cutoff…"
export function sourceMenuTitle(destIdx) {
  return `Modulate ${MOD_DESTINATIONS[destIdx] ?? ''}${ELLIPSIS}`;
}

// "Send LFO 1…"
export function destMenuTitle(sourceIdx) {
  return `Send ${MOD_SOURCES[sourceIdx] ?? ''}${ELLIPSIS}`;
}

function item(label, family, source, destination, verdict) {
  return { label, family, source, destination, enabled: verdict.ok, reason: verdict.ok ? '' : verdict.reason };
}

// One item per source that can be drawn (a retired source has no jack), each with its
// verdict for a cable into `toKey`, `replacing` left out of every count.
function sourceItems(destIdx, toKey, replacing, routes) {
  const items = [];
  MOD_SOURCE_JACKS.forEach((row, s) => {
    if (row.retired) return;
    items.push(item(MOD_SOURCES[s] ?? '', row.family, s, destIdx, patchValidity(srcJackKey(s), toKey, replacing, routes)));
  });
  return items;
}

// The menu of sources for destination destIdx opened from socket `socket` (-1: the bare
// jack or a knob): when that socket holds a route, the replace menu (`slot` = the held
// slot) led by the entry that empties it; otherwise the add menu. Null for an index
// outside the table.
export function sourceMenuModel(destIdx, socket = -1, routes = slotRoutes) {
  if (!Number.isInteger(destIdx) || destIdx < 0 || destIdx >= MOD_DESTINATIONS.length) return null;
  const slot = Number.isInteger(socket) && socket >= 0 ? socketSlot(destIdx, socket, routes) : -1;
  if (slot < 0) {
    return { kind: 'sources', index: destIdx, title: sourceMenuTitle(destIdx), items: sourceItems(destIdx, dstJackKey(destIdx), -1, routes) };
  }
  const empty = { label: MOD_SLOT_NONE, family: 'util', source: -1, destination: destIdx, enabled: true, reason: '' };
  return {
    kind: 'replace',
    index: destIdx,
    slot,
    held: routes[slot].sourceIdx,
    title: sourceMenuTitle(destIdx),
    items: [empty, ...sourceItems(destIdx, dstSocketKey(destIdx, socket), slot, routes)],
  };
}

// The menu of destinations for source sourceIdx: one item per destination with its
// verdict. Null for a source outside the table or a retired one.
export function destMenuModel(sourceIdx, routes = slotRoutes) {
  const row = Number.isInteger(sourceIdx) ? MOD_SOURCE_JACKS[sourceIdx] : null;
  if (!row || row.retired) return null;
  const from = srcJackKey(sourceIdx);
  return {
    kind: 'dests',
    index: sourceIdx,
    title: destMenuTitle(sourceIdx),
    items: MOD_DESTINATIONS.map((name, d) => item(name, row.family, sourceIdx, d, patchValidity(from, dstJackKey(d), -1, routes))),
  };
}

// "Modulate Cutoff with…"
export function slotMenuTitle(destIdx) {
  return `Modulate ${MOD_DESTINATIONS[destIdx] ?? ''} with${ELLIPSIS}`;
}

// The menu of a destination's modulation slot: "NONE" (disabled, "nothing patched here",
// when no route reaches it), then every source with its verdict as if the slot's route were
// gone; the route's own source is marked selected. `slot` is the route the slot shows
// (`destJackSlot`: the focused cable's when it points here, else the lowest), or -1.
export function slotMenuModel(destIdx, routes = slotRoutes, focus = null) {
  if (!Number.isInteger(destIdx) || destIdx < 0 || destIdx >= MOD_DESTINATIONS.length) return null;
  const slot = destJackSlot(destIdx, focus, routes);
  const held = slot >= 0 ? routes[slot].sourceIdx : -1;
  const none = {
    label: MOD_SLOT_NONE, family: 'util', source: -1, destination: destIdx,
    enabled: slot >= 0, reason: slot >= 0 ? '' : NOTHING_PATCHED,
  };
  const items = [none, ...sourceItems(destIdx, dstJackKey(destIdx), slot, routes)];
  for (const it of items) it.selected = it.source >= 0 && it.source === held;
  return { kind: 'slot', index: destIdx, slot, held, title: slotMenuTitle(destIdx), items };
}

// What choosing item i of `menu` does: {refused: reason} for a disabled item; for a
// replace menu {keep} (the held source again: the route and its depth stay), or {remove:
// slot} with {add: [source, destination]} unless the empty entry was chosen (a slot menu
// with nothing patched only adds, and opens no panel: its dial is on screen); for an add
// menu {add, open: true} (the new route's amount panel opens). Null for no such item.
export function patchMenuChoice(menu, i) {
  const it = menu && Number.isInteger(i) ? menu.items[i] : null;
  if (!it) return null;
  if (!it.enabled) return { refused: it.reason };
  if (menu.kind === 'replace' || menu.kind === 'slot') {
    if (it.source === menu.held) return { keep: true };
    if (menu.slot < 0) return { add: [it.source, it.destination] };
    return it.source < 0 ? { remove: menu.slot } : { remove: menu.slot, add: [it.source, it.destination] };
  }
  return { add: [it.source, it.destination], open: true };
}
