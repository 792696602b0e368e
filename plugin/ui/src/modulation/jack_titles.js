// The tooltips of the jacks, written from the route mirror, the depths and the tables: a
// destination's socket or plug (its route, or that nothing is patched, then what the input
// does and how it is played), and a source's output jack (what it is, then every route it
// drives).

import { MOD_DESTINATIONS } from '../data/mod_destinations.js';
import { MOD_SOURCES, slotRoutes, state } from '../registry/page_state.js';
import { modDepthId } from '../data/param_ids.js';
import { modDepthReadout, modDestGloss } from './mod_readout.js';
import { patchAnnotation } from './inert_routes.js';
import { destJackSlot, destRoutes, routesForSource, socketSlot } from './route_binding.js';

export const DEST_JACK_HELP = ' — modulation input. Click opens this cable\'s amount panel; '
  + 'drag up/down sets its depth (shift = fine, arrows nudge); double-click unplugs it; '
  + 'right-click switches its source; alt-drag pulls a new cable. ';
export const FOOTER_OUT_TEXT = ' out — drag to an input, or onto any knob to modulate it';
export const AUDIO_SOURCE_TEXT = ' — module output, and a modulation source at audio rate. '
  + 'Drag onto any knob for filter FM, audio-rate PWM and the like.';
export const MOD_OUTPUT_TEXT = ' — modulation output';
export const DRIVING_NOTHING = 'driving nothing';

function sourceName(idx) {
  return MOD_SOURCES[idx] ?? '';
}

// "source → destination  readout" for a routed slot; "" for an empty one.
export function routeLine(slot, routes = slotRoutes, values = state.values) {
  const r = routes[slot];
  if (!r) return '';
  const readout = modDepthReadout(r.destIdx, values[modDepthId(slot)]);
  return `${sourceName(r.sourceIdx)} → ${MOD_DESTINATIONS[r.destIdx]}  ${readout.text}`;
}

// The tooltip of socket `socket` (0..2) of destIdx, or of its bare jack (socket -1).
export function destJackTitle(destIdx, socket, routes = slotRoutes, values = state.values) {
  const name = MOD_DESTINATIONS[destIdx];
  const slot = socket >= 0 ? socketSlot(destIdx, socket, routes) : destJackSlot(destIdx, undefined, routes);
  let head;
  if (slot < 0) head = `${name} input${socket >= 0 ? ` ${socket + 1}` : ''} — unpatched`;
  else if (socket >= 0) head = routeLine(slot, routes, values);
  else head = destRoutes(destIdx, routes).map((s) => routeLine(s, routes, values)).join('\n');
  const note = patchAnnotation(destIdx, values);
  return `${head}\n${name}${DEST_JACK_HELP}${modDestGloss(destIdx)}${note ? ` ${note}` : ''}`;
}

// The tooltip of a source's output jack. `info` is its resolved jack; footer: the jack is
// also its module's output socket in the rail's footer.
export function srcJackTitle(info, footer = false, routes = slotRoutes, values = state.values) {
  let what = MOD_OUTPUT_TEXT;
  if (footer) what = FOOTER_OUT_TEXT;
  else if (info.audioRate) what = AUDIO_SOURCE_TEXT;
  const lines = routesForSource(info.idx, routes).map(({ slot }) => routeLine(slot, routes, values));
  return `${info.name}${what}\n${lines.length > 0 ? lines.join('\n') : DRIVING_NOTHING}`;
}
