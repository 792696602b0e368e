// What a route's depth means in its destination's own unit, and the destination's tooltip.
// One formatter serves the amount panel, the socket's accessible text and the cable's title,
// so the three always agree.

import { MOD_DEST_INFO } from '../data/mod_dest_info.js';
import { MOD_DEST_JACKS, MOD_DEST_SCALE } from '../data/mod_destinations.js';

const NOT_WIRED = 'NOT WIRED: this destination is drawn and routable, and no engine consumer reads it yet.';
const PW_RAILS_NOTE = 'From the 0.5 default either rail is reached at +-7.5.';
// The pulse widths sit at 0.5 by default, so half the full travel already reaches a rail.
const PULSE_WIDTH_ANCHORS = new Set(['osc1_pw', 'osc2_pw', 'osc3_pw', 'osc4_pw']);
const FULL_DEPTH = 15;

// The row of a table at a destination index; undefined for anything but a whole number
// inside the table.
function rowAt(table, destIdx) {
  return Number.isInteger(destIdx) && destIdx >= 0 && destIdx < table.length ? table[destIdx] : undefined;
}

// {text, value, unit}: how far destination destIdx moves when the route's source is at +1.0.
// value is depth x k in the destination's unit ("%" rows: a fraction of the range). A depth
// that is not a finite number counts as 0. A destination without a scale, or one no engine
// consumer reads, reads its bare depth.
export function modDepthReadout(destIdx, depth) {
  const d = typeof depth === 'number' && Number.isFinite(depth) ? depth : 0;
  const scale = rowAt(MOD_DEST_SCALE, destIdx);
  if (!scale || !scale.wired || !scale.unit) return { text: d.toFixed(2), value: d, unit: '' };
  const v = d * scale.k;
  const sign = v < 0 ? '-' : '+';
  const a = Math.abs(v);
  if (scale.unit === '%') {
    const side = scale.pan ? (v < 0 ? ' L' : ' R') : '';
    return { text: `${sign}${Math.round(a * 100)} %${side}`, value: v, unit: scale.unit };
  }
  let decimals = 0;
  if (scale.law === 'oct' || a < 10) decimals = 2;
  else if (a < 100) decimals = 1;
  return { text: `${sign}${a.toFixed(decimals)} ${scale.unit}`, value: v, unit: scale.unit };
}

// The tooltip of a destination's sockets: its description, then what the full ring means
// (or that nothing reads it). "" for an index outside the tables.
export function modDestGloss(destIdx) {
  const info = rowAt(MOD_DEST_INFO, destIdx) || '';
  const scale = rowAt(MOD_DEST_SCALE, destIdx);
  if (!scale) return info;
  let travel = NOT_WIRED;
  if (scale.wired) {
    travel = `Full travel of the ring is ${modDepthReadout(destIdx, FULL_DEPTH).text}.`;
    if (PULSE_WIDTH_ANCHORS.has(MOD_DEST_JACKS[destIdx].anchor)) travel += ` ${PW_RAILS_NOTE}`;
  }
  return info ? `${info} ${travel}` : travel;
}
