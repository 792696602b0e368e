// Which route each input shows: the routes of a destination, in ascending slot order, are
// bound to its sockets 0, 1, 2 in that order (removing one moves the later ones down); the
// bare jack of a destination shows the focused cable's route when that cable ends there,
// else the lowest. The page shows at most three routes per destination; the engine itself
// has no such cap, so a stored patch may hold more, and those stay in the mirror unseen on
// the sockets.

import { cableFocus, MOD_ROUTE_COUNT, slotRoutes } from '../registry/page_state.js';
import { MOD_DEST_JACKS } from '../data/mod_destinations.js';

export const MAX_ROUTES_PER_DEST = 3;

// The slots routed to destIdx, ascending.
export function destRoutes(destIdx, routes = slotRoutes) {
  const slots = [];
  for (let slot = 0; slot < MOD_ROUTE_COUNT; slot += 1) {
    if (routes[slot] && routes[slot].destIdx === destIdx) slots.push(slot);
  }
  return slots;
}

// The socket a slot's route is bound to (its rank among its destination's routes), or -1
// for an empty slot. A rank of 3 or more is a route no socket shows.
export function socketIndexOfSlot(slot, routes = slotRoutes) {
  const route = routes[slot];
  return route ? destRoutes(route.destIdx, routes).indexOf(slot) : -1;
}

// The slot of the route bound to socket n of destIdx, or -1.
export function socketSlot(destIdx, socket, routes = slotRoutes) {
  if (!Number.isInteger(socket) || socket < 0) return -1;
  const slots = destRoutes(destIdx, routes);
  return socket < slots.length ? slots[socket] : -1;
}

// How many sockets destIdx shows: its row's `sockets` held to 1..3, else 3; 0 for an index
// outside the table.
export function destSocketCount(destIdx) {
  const jack = Number.isInteger(destIdx) ? MOD_DEST_JACKS[destIdx] : undefined;
  if (!jack) return 0;
  const n = Number.isInteger(jack.sockets) ? jack.sockets : MAX_ROUTES_PER_DEST;
  return Math.min(MAX_ROUTES_PER_DEST, Math.max(1, n));
}

// The route a destination's bare jack shows and edits: the focused cable's slot when that
// cable ends on destIdx, otherwise the lowest slot routed to it, otherwise -1.
export function destJackSlot(destIdx, focus = cableFocus, routes = slotRoutes) {
  const focused = focus && Number.isInteger(focus.slot) ? routes[focus.slot] : null;
  if (focused && focused.destIdx === destIdx) return focus.slot;
  const slots = destRoutes(destIdx, routes);
  return slots.length > 0 ? slots[0] : -1;
}

// A source's routes as {slot, destIdx}, ascending by slot.
export function routesForSource(sourceIdx, routes = slotRoutes) {
  const out = [];
  for (let slot = 0; slot < MOD_ROUTE_COUNT; slot += 1) {
    const r = routes[slot];
    if (r && r.sourceIdx === sourceIdx) out.push({ slot, destIdx: r.destIdx });
  }
  return out;
}
