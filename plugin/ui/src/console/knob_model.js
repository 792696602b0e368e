// The rotary knob as arithmetic: the dial's geometry, the angles and arcs it draws, and
// the value each gesture (drag, wheel notch, key) moves it to. The knob's view draws and
// wires what this module computes.
//
// The dial lives in an 80 x 80 box centred on (40, 40). Angles are degrees with 0 at twelve
// o'clock, clockwise positive; the value travels 270 degrees from -135 to +135. Radii from
// the centre: value track 30 (stroke 7, so 26.5..33.5), cap 20, needle 16, modulation ring
// 36 (38 on the one knob that also carries a saturation ring at 35), so the track, the
// saturation ring and the modulation ring never touch.

import { isFiniteNumber } from '../util/plain.js';
import { knobNorm, knobValueAt } from '../registry/value_scale.js';

export const ARC_START = -135;
export const ARC_END = 135;
export const KNOB_CENTRE = 40;
export const TRACK_R = 30;
export const CAP_R = 20;
export const NEEDLE_R = 16;
export const MOD_RING_R = 36;
export const MOD_RING_DOT_R = 2.6;
// Plugs (routes drawn on the ring): route n of a destination sits at PLUG_ANGLES[n].
export const PLUG_ANGLES = Object.freeze([0, -40, 40]);
export const PLUG_R = 5;
export const SAT_RING_R = 35;
export const SAT_KNOB_MOD_RING_R = 38;

// Knobs whose modulation ring sits further out than MOD_RING_R.
export const KNOB_MOD_RING_R = Object.freeze({ character_warmth: SAT_KNOB_MOD_RING_R });

export const KNOB_HINT = 'Drag ⋅ double-click resets ⋅ shift = fine';

// Pixels of vertical drag for the whole travel, and with Shift held.
export const DRAG_PX = 150;
export const DRAG_FINE_PX = 1500;
// Travel per wheel notch and per arrow key (normalised), plain and with Shift.
export const WHEEL_STEP = 1 / 200;
export const WHEEL_FINE_STEP = 1 / 1000;
export const KEY_STEP = 1 / 50;
export const KEY_FINE_STEP = 1 / 200;

// A position on the travel limited to 0..1; anything that is not a number is the start.
export function clampT(t) {
  if (!Number.isFinite(t)) return 0;
  return Math.min(1, Math.max(0, t));
}

export function angleAt(t) {
  return ARC_START + (ARC_END - ARC_START) * clampT(t);
}

export function polar(cx, cy, r, deg) {
  const rad = (deg * Math.PI) / 180;
  return { x: cx + r * Math.sin(rad), y: cy - r * Math.cos(rad) };
}

function num2(x) {
  return (Math.round(x * 100) / 100).toFixed(2);
}

// An SVG arc on the circle (cx, cy, r) from angle a0 to a1; empty when the span is below
// 0.01 degrees, so a value at its start draws no fill at all.
export function arcPath(cx, cy, r, a0, a1) {
  if (!(Math.abs(a1 - a0) >= 0.01)) return '';
  const p0 = polar(cx, cy, r, a0);
  const p1 = polar(cx, cy, r, a1);
  const large = Math.abs(a1 - a0) > 180 ? 1 : 0;
  const sweep = a1 > a0 ? 1 : 0;
  return `M ${num2(p0.x)} ${num2(p0.y)} A ${num2(r)} ${num2(r)} 0 ${large} ${sweep} ${num2(p1.x)} ${num2(p1.y)}`;
}

// The knob's position (0..1) for a value; a value that is not a number sits at the start.
export function knobT(d, v) {
  return isFiniteNumber(v) ? clampT(knobNorm(d, v)) : 0;
}

// The value at a position, exactly the range's ends at 0 and 1 (the taper's arithmetic
// could land one rounding step inside them).
export function knobValueAtT(d, t) {
  const c = clampT(t);
  if (c === 0) return d.min;
  if (c === 1) return d.max;
  return knobValueAt(d, c);
}

// What the dial draws for value v: the position, the needle's angle and the fill's two
// angles. A bipolar knob fills from the position of 0 (twelve o'clock on a symmetric range).
export function knobFace(d, v, bipolar) {
  const t = knobT(d, v);
  const angle = angleAt(t);
  const fillFrom = bipolar ? angleAt(knobT(d, 0)) : ARC_START;
  return { t, angle, fillFrom };
}

// The value a gesture moves the knob to from value v, within the range (the setter still
// rounds a discrete knob's drag); null when the gesture is not the knob's (an unknown key).
// Gestures:
// - {kind: 'drag', t0, dy, fine}: t0 the position at the press, dy the pixels moved up since;
// - {kind: 'wheel', up, fine}: one notch;
// - {kind: 'key', key, fine}: "ArrowUp"/"ArrowRight" up, "ArrowDown"/"ArrowLeft" down,
//   "Home" the minimum, "End" the maximum.
// A discrete knob steps by exactly one raw unit per notch or key press: a step in
// normalised space would round back to the start on a narrow range.
export function knobGestureValue(d, v, discrete, gesture) {
  const g = gesture || {};
  if (g.kind === 'drag') {
    const t0 = Number.isFinite(g.t0) ? g.t0 : knobT(d, v);
    const dy = Number.isFinite(g.dy) ? g.dy : 0;
    return knobValueAtT(d, t0 + dy / (g.fine ? DRAG_FINE_PX : DRAG_PX));
  }
  let dir = 0;
  let step = 0;
  if (g.kind === 'wheel') {
    dir = g.up ? 1 : -1;
    step = g.fine ? WHEEL_FINE_STEP : WHEEL_STEP;
  } else if (g.kind === 'key') {
    if (g.key === 'Home') return d.min;
    if (g.key === 'End') return d.max;
    if (g.key === 'ArrowUp' || g.key === 'ArrowRight') dir = 1;
    else if (g.key === 'ArrowDown' || g.key === 'ArrowLeft') dir = -1;
    else return null;
    step = g.fine ? KEY_FINE_STEP : KEY_STEP;
  } else {
    return null;
  }
  const from = isFiniteNumber(v) ? v : d.def;
  if (discrete) return Math.min(d.max, Math.max(d.min, Math.round(from) + dir));
  return knobValueAtT(d, knobT(d, from) + dir * step);
}

// Where the ruler's marker sits for value v: the fraction of a linear range, 0..1.
export function rulerT(d, v) {
  if (!isFiniteNumber(v) || !(d.max > d.min)) return 0;
  return clampT((v - d.min) / (d.max - d.min));
}

// The modulation ring for a spec {tBase, tMod, live, family, name} on a ring of radius r;
// `valueT` is the knob's own position, where the resting dot sits without a spec. Returns
// what is drawn: the collar and arc paths, the dot's centre and radius, and whether the ring
// is live. Positions outside 0..1 are held to the travel; a missing modulated position is
// the base.
export function modRingFace(spec, r, valueT) {
  const c = KNOB_CENTRE;
  const live = Boolean(spec && spec.live);
  const tBase = spec && Number.isFinite(spec.tBase) ? clampT(spec.tBase) : clampT(valueT);
  const tMod = spec && Number.isFinite(spec.tMod) ? clampT(spec.tMod) : tBase;
  const base = angleAt(tBase);
  if (!live) return { live, collar: '', arc: '', dot: { ...polar(c, c, r, base), r: 0 } };
  const mod = angleAt(tMod);
  return {
    live,
    collar: arcPath(c, c, r, ARC_START, ARC_END),
    arc: arcPath(c, c, r, base, mod),
    dot: { ...polar(c, c, r, mod), r: MOD_RING_DOT_R },
  };
}
