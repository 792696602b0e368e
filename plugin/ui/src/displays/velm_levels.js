// The reverb slot's levels as the meter frames bring them: the latest input and output peaks,
// whether the slot is bypassed and the chain idle, and the decay timeline's history (two rings
// of VELM_TIMELINE_COLS dB values, what went into the reverb and what came out). The records
// live for the page's life and keep filling while the reverb's module is off screen or not
// built, so its pictures are already populated when they are shown.

import { VELM_TIMELINE_COLS } from '../data/velm_viz_params.js';

export const VELM_RAIL = 'plate';
export const VELM_FLOOR_DB = -60;
export const VELM_CEIL_DB = 24;

// known: a frame has carried the reverb slot; inDb, outDb: the louder channel of its input and
// output peaks.
export const velmLevels = { known: false, inDb: VELM_FLOOR_DB, outDb: VELM_FLOOR_DB, bypassed: false, idle: false };

// head: the next column written; count: columns filled (0..VELM_TIMELINE_COLS).
export const velmTimeline = {
  input: new Float64Array(VELM_TIMELINE_COLS).fill(VELM_FLOOR_DB),
  output: new Float64Array(VELM_TIMELINE_COLS).fill(VELM_FLOOR_DB),
  head: 0,
  count: 0,
};

const louder = (pair) => (pair[0] >= pair[1] ? pair[0] : pair[1]);

// One accepted meter frame: the reverb's slot, when the frame carries one, is noted and a
// column added to the timeline, and queue(kind) is called for the two level pictures. A frame
// without the slot changes nothing. Returns true when the frame carried the slot.
export function noteVelmMeters(frame, queue) {
  const slots = frame && Array.isArray(frame.slots) ? frame.slots : [];
  const slot = slots.find((s) => s && s.rail === VELM_RAIL);
  if (!slot) return false;
  velmLevels.known = true;
  velmLevels.bypassed = Boolean(slot.bypassed);
  velmLevels.idle = Boolean(frame.sleeping) || !frame.enabled;
  velmLevels.inDb = louder(slot.inPeak);
  velmLevels.outDb = louder(slot.outPeak);
  const t = velmTimeline;
  t.input[t.head] = velmLevels.inDb;
  t.output[t.head] = velmLevels.outDb;
  t.head = (t.head + 1) % VELM_TIMELINE_COLS;
  t.count = Math.min(VELM_TIMELINE_COLS, t.count + 1);
  if (queue) {
    queue('decay');
    queue('duck');
  }
  return true;
}

// The timeline's stored columns, oldest first: {input, output} arrays of `count` values.
export function velmTimelineColumns() {
  const t = velmTimeline;
  const input = new Array(t.count);
  const output = new Array(t.count);
  const start = (t.head - t.count + VELM_TIMELINE_COLS) % VELM_TIMELINE_COLS;
  for (let k = 0; k < t.count; k += 1) {
    const i = (start + k) % VELM_TIMELINE_COLS;
    input[k] = t.input[i];
    output[k] = t.output[i];
  }
  return { input, output };
}

// Forgets every level, as a page reload does (for tests).
export function resetVelmLevels() {
  Object.assign(velmLevels, { known: false, inDb: VELM_FLOOR_DB, outDb: VELM_FLOOR_DB, bypassed: false, idle: false });
  velmTimeline.input.fill(VELM_FLOOR_DB);
  velmTimeline.output.fill(VELM_FLOOR_DB);
  velmTimeline.head = 0;
  velmTimeline.count = 0;
}
