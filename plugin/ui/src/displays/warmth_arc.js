// The saturation ring on the "character_warmth" knob: three arcs inside the knob's dial at
// radius SAT_RING_R, drawn under the dial's own value arc, cap and needle: the whole travel
// as a faint track, the drive level, and the heat of the squash. Repainted by every accepted
// meter frame and by a write of the knob; asleep or unmeasured, only the track shows. The
// knob's own modulation ring sits outside it, at SAT_KNOB_MOD_RING_R.

import { setAttr, setClass } from '../util/dom.js';
import { defsById, state } from '../registry/page_state.js';
import {
  ARC_END, ARC_START, KNOB_CENTRE, SAT_KNOB_MOD_RING_R, SAT_RING_R, arcPath, knobT,
} from '../console/knob_model.js';
import { fxMeterFrame } from './fx_meter_frame.js';
import { SAT_ARC_MIN, warmthArcModel } from './warmth_arc_model.js';

export const WARMTH_ID = 'character_warmth';
const SVG_NS = 'http://www.w3.org/2000/svg';

// The knob carrying the ring: {knob, level, fill}, rebuilt with the console.
let ring = null;

function arcOver(fraction) {
  if (!(fraction > SAT_ARC_MIN)) return '';
  return arcPath(KNOB_CENTRE, KNOB_CENTRE, SAT_RING_R, ARC_START, ARC_START + (ARC_END - ARC_START) * fraction);
}

function path(cls, d) {
  const p = document.createElementNS(SVG_NS, 'path');
  p.setAttribute('class', cls);
  p.setAttribute('d', d);
  return p;
}

// Puts the ring into the knob's dial, before the dial's own track.
export function installWarmthArc(knob) {
  const dial = knob && knob.querySelector ? knob.querySelector('.k-dial') : null;
  if (!dial) return null;
  const track = dial.querySelector('.k-track');
  const level = path('sat-level', '');
  const fill = path('sat-fill', '');
  dial.insertBefore(path('sat-track', arcPath(KNOB_CENTRE, KNOB_CENTRE, SAT_RING_R, ARC_START, ARC_END)), track);
  dial.insertBefore(level, track);
  dial.insertBefore(fill, track);
  knob.classList.add('knob--sat');
  knob.modRingR = SAT_KNOB_MOD_RING_R;
  ring = { knob, level, fill };
  drawWarmthArc();
  return knob;
}

// Repaints the ring from the last frame and the knob's position; the numbers stay on the
// knob (satRing) for read-back.
export function drawWarmthArc() {
  if (!ring) return null;
  const d = defsById.get(WARMTH_ID);
  const pos = d ? knobT(d, state.values[WARMTH_ID]) : 0;
  const model = warmthArcModel(fxMeterFrame(), pos);
  setAttr(ring.level, 'd', model.live ? arcOver(model.levelFill) : '');
  setAttr(ring.fill, 'd', model.live ? arcOver(model.heat) : '');
  setClass(ring.knob, 'knob--sat-live', model.live);
  ring.knob.satRing = model;
  return model;
}

export function forgetWarmthArc() {
  ring = null;
}
