// The mapping generator's draw surface as arithmetic: how many steps are in use, which step and
// value a pointer position paints, what a stroke writes between two positions, and where each
// bar is drawn. No element is touched here.
//
// The surface is split into n equal columns, one per step in use. A bar rises from the centre
// line by the step's value; 0.94 of the half height is full scale, so a value of 1 never
// touches the edge. A stroke that jumps more than one step between two pointer positions
// writes every step in between on the straight line from the last value to this one, so a
// fast stroke draws a line rather than a comb.

import { defsById, state } from '../registry/page_state.js';
import { isFiniteNumber } from '../util/plain.js';

export const MAP_STEPS_ID = 'map_steps';
export const MAP_MAX_STEPS = 128;
export const MAP_MIN_STEPS = 2;
// Full scale is this share of the half height.
export const MAP_BAR_SCALE = 0.94;
export const MAP_UNDO_SIG = 'map';

// The parameter of step i (0-based): "map_v1" ... "map_v128".
export const mapValueId = (i) => `map_v${i + 1}`;

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const clampValue = (v) => (isFiniteNumber(v) ? clamp(v, -1, 1) : 0);

// The steps in use: "map_steps" rounded into 2..128, its registry default while the page holds
// no number for it (and 128 before any registry).
export function mapStepCount() {
  const held = state.values[MAP_STEPS_ID];
  const d = defsById.get(MAP_STEPS_ID);
  const raw = isFiniteNumber(held) ? held : (d ? d.def : MAP_MAX_STEPS);
  return clamp(Math.round(isFiniteNumber(raw) ? raw : MAP_MAX_STEPS), MAP_MIN_STEPS, MAP_MAX_STEPS);
}

// Step i's value as the surface draws it: clamped to -1..1, 0 for a value that is not a number.
export function mapStepValue(i) {
  return clampValue(state.values[mapValueId(i)]);
}

// The step under a pointer at `xFraction` (0 at the left edge, 1 at the right) of n steps.
export function mapStepAt(xFraction, n) {
  const f = isFiniteNumber(xFraction) ? xFraction : 0;
  return clamp(Math.floor(f * n), 0, n - 1);
}

// The value a pointer at `y` paints on a surface `height` tall (both in CSS pixels from its
// top): up from the centre is positive, 0.94 of the half height is full scale; 0 while the
// eraser (Shift) is held.
export function mapValueAt(y, height, erase = false) {
  if (erase || !(height > 0) || !isFiniteNumber(y)) return 0;
  const half = height / 2;
  return clampValue((half - y) / half / MAP_BAR_SCALE);
}

// The writes of one pointer position: [[step, value] ...] in stroke order. `last` is the
// previous position of the stroke ({step, value}) or null for its first; when the step jumped
// by more than one, every step in between takes the value on the line between the two.
export function mapStrokeWrites(last, step, value) {
  const v = clampValue(value);
  if (!last || Math.abs(step - last.step) <= 1) return [[step, v]];
  const dir = step > last.step ? 1 : -1;
  const span = step - last.step;
  const out = [];
  for (let s = last.step + dir; s !== step; s += dir) {
    const t = (s - last.step) / span;
    out.push([s, clampValue(last.value + (v - last.value) * t)]);
  }
  out.push([step, v]);
  return out;
}

// Bar i of n on a surface w x h (device pixels): {x, width, y, height} with y the top edge
// and height at least 0; a value of 0 is a bar of no height on the centre line.
export function mapBarRect(i, n, value, w, h) {
  const col = w / n;
  const top = h / 2 - clampValue(value) * (h / 2) * MAP_BAR_SCALE;
  const y0 = Math.min(top, h / 2);
  return { x: i * col + 1, width: Math.max(1, col - 2), y: y0, height: Math.abs(top - h / 2) };
}
