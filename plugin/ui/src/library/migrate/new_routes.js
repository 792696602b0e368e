// Routes a migration step adds in place of a retired setting: each takes the lowest free
// slot and carries the source's and destination's names beside their indices. With all 64
// slots routed the setting cannot be carried over, and the entry says so in a warning.

import { MOD_SOURCES } from '../../registry/page_state.js';
import { MOD_DESTINATIONS } from '../../data/mod_destinations.js';
import { lowestFreeSlot } from '../patch_model.js';

// "Mod Wheel → Cab Size omitted: all modulation slots are occupied". A source whose name is
// not known yet (a numbered jack read before the registry arrived) is named by its number.
export function omittedWarning(sourceName, source, destination) {
  const from = sourceName ?? `source ${source}`;
  return `${from} → ${MOD_DESTINATIONS[destination]} omitted: all modulation slots are occupied`;
}

// Appends the route {slot, source, sourceName, destination, destName, depth} to `routes` (an
// array the step owns) and returns its slot, or pushes the warning onto `warnings` and
// returns -1 when no slot is free. `sourceName` defaults to the registry's name of the
// source, and is left out while that is unknown.
export function addMigratedRoute(routes, warnings, { source, destination, depth, sourceName = MOD_SOURCES[source] }) {
  const slot = lowestFreeSlot(routes);
  if (slot < 0) {
    warnings.push(omittedWarning(sourceName, source, destination));
    return -1;
  }
  const route = { slot, source };
  if (sourceName !== undefined) route.sourceName = sourceName;
  route.destination = destination;
  route.destName = MOD_DESTINATIONS[destination];
  route.depth = depth;
  routes.push(route);
  return slot;
}
