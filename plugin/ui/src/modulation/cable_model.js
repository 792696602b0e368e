// The modulation cables as data: one cable per routed slot, in slot order, from the
// source's output jack to the destination input that shows the route, so three cables into
// one knob arrive at three points. A cable wears its SOURCE's colour family. A route the
// sockets cannot show (a stored patch may hold more routes into one destination than it
// has sockets) arrives at the destination as a whole, so it is still drawn and can still
// be pulled off. A route whose source or destination resolves to no jack is not drawn.

import { MOD_ROUTE_COUNT, slotRoutes, state } from '../registry/page_state.js';
import { modDepthId } from '../data/param_ids.js';
import { PATCH_FAMILIES } from '../data/patch_families.js';
import { jackInfo } from './jack_info.js';
import { dstJackKey, dstSocketKey, srcJackKey } from './jack_keys.js';
import { routeLine } from './jack_titles.js';
import { destSocketCount, socketIndexOfSlot } from './route_binding.js';

export const CABLE_HINT = ' — click for its amount panel; drag it off, or double-click, to unpatch';

// The input key a slot's cable arrives at: its socket's key, or the destination's own key
// when the route is beyond the sockets.
export function cableEndKey(slot, routes = slotRoutes) {
  const route = routes[slot];
  if (!route) return null;
  const socket = socketIndexOfSlot(slot, routes);
  return socket >= 0 && socket < destSocketCount(route.destIdx)
    ? dstSocketKey(route.destIdx, socket)
    : dstJackKey(route.destIdx);
}

// The class list of a cable: "cable", its family, audio rate, off the page, focused.
export function cableClass(cable, focused = false) {
  const classes = ['cable'];
  if (PATCH_FAMILIES.includes(cable.family)) classes.push(`fam-${cable.family}`);
  if (cable.audio) classes.push('cable--audiorate');
  if (!cable.fromOnPage || !cable.toOnPage) classes.push('cable--offpage');
  if (focused) classes.push('cable--focus');
  return classes.join(' ');
}

// Every routed slot's cable: {slot, from, to, sourceIdx, destIdx, family, audio,
// fromOnPage, toOnPage, depthId, label}. `onPage(key)` says whether a jack key's element
// is on the current page (default: nothing is).
export function cableModel({ routes = slotRoutes, values = state.values, onPage = () => false } = {}) {
  const cables = [];
  for (let slot = 0; slot < MOD_ROUTE_COUNT; slot += 1) {
    const route = routes[slot];
    if (!route) continue;
    const from = srcJackKey(route.sourceIdx);
    const to = cableEndKey(slot, routes);
    const src = jackInfo(from);
    if (!src || !jackInfo(to)) continue;
    cables.push({
      slot,
      from,
      to,
      sourceIdx: route.sourceIdx,
      destIdx: route.destIdx,
      family: src.family,
      audio: src.audioSrc !== null,
      fromOnPage: Boolean(onPage(from)),
      toOnPage: Boolean(onPage(to)),
      depthId: modDepthId(slot),
      label: routeLine(slot, routes, values) + CABLE_HINT,
    });
  }
  return cables;
}

// The cables a hovered jack ghosts in MENUS mode: those starting or ending at its key, or,
// for a destination as a whole or a knob standing for one, every cable into it.
export function ghostCables(cables, hoverKey, hoverDestIdx = -1) {
  if (!hoverKey) return [];
  return cables.filter((c) => c.from === hoverKey || c.to === hoverKey || c.destIdx === hoverDestIdx);
}
