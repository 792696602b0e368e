// The routing picture of a patch: every route a cable from its source's row on the left to
// its destination's row on the right, drawn with the console's own cable curve and coloured
// by the source's family. Pure data, so it is the same wherever it is drawn.

import { isFiniteNumber, isPlainObject } from '../util/plain.js';
import { MOD_SOURCES } from '../registry/page_state.js';
import { cablePath } from '../modulation/cable_path.js';
import { MOD_DESTINATIONS } from '../data/mod_destinations.js';
import { MOD_SOURCE_JACKS } from '../data/mod_source_jacks.js';
import { isRouteSlot, routesOf } from './patch_model.js';

export const THUMB_W = 96;
export const THUMB_H = 54;
const CABLE_X0 = 4;
const CABLE_X1 = 92;

// {width, height, cables: [{source, destination, family, d}]}, one cable per route whose
// slot is 0..63, in the snapshot's order.
export function routingThumbnail(snapshot) {
  const sources = Math.max(1, MOD_SOURCES.length);
  const dests = Math.max(1, MOD_DESTINATIONS.length);
  const cables = [];
  for (const r of isPlainObject(snapshot) ? routesOf(snapshot) : []) {
    if (!isPlainObject(r) || !isRouteSlot(r.slot) || !isFiniteNumber(r.source) || !isFiniteNumber(r.destination)) continue;
    const y0 = ((r.source + 0.5) / sources) * THUMB_H;
    const y1 = ((r.destination + 0.5) / dests) * THUMB_H;
    cables.push({
      source: r.source,
      destination: r.destination,
      family: MOD_SOURCE_JACKS[r.source]?.family || 'perf',
      d: cablePath(CABLE_X0, y0, CABLE_X1, y1),
    });
  }
  return { width: THUMB_W, height: THUMB_H, cables };
}
