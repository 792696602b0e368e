// The shape of a cable: one cubic Bezier segment that hangs between its two ends. The sag
// grows with the distance, 14 units plus 0.22 per unit, never past 90: the first control
// point hangs straight under the start, the second under the end, or, when the end is a
// plug on a knob's ring, out along the plug's ray, so the cable arrives the way the plug
// points. Every number is written with one decimal.

export const CABLE_SAG_BASE = 14;
export const CABLE_SAG_PER_UNIT = 0.22;
export const CABLE_SAG_MAX = 90;

export function cableSag(x0, y0, x1, y1) {
  return Math.min(CABLE_SAG_MAX, CABLE_SAG_BASE + CABLE_SAG_PER_UNIT * Math.hypot(x1 - x0, y1 - y0));
}

// One decimal; a value that rounds to zero is written "0.0", never "-0.0".
function num(n) {
  const s = n.toFixed(1);
  return s === '-0.0' ? '0.0' : s;
}

// The path data from (x0, y0) to (x1, y1); `end` is the plug's outward direction {x, y}
// (a unit vector) when the cable arrives at a plug, else null.
export function cablePath(x0, y0, x1, y1, end = null) {
  const sag = cableSag(x0, y0, x1, y1);
  const useRay = end && Number.isFinite(end.x) && Number.isFinite(end.y);
  const cx = useRay ? x1 + end.x * sag : x1;
  const cy = useRay ? y1 + end.y * sag : y1 + sag;
  return `M ${num(x0)} ${num(y0)} C ${num(x0)} ${num(y0 + sag)} ${num(cx)} ${num(cy)} ${num(x1)} ${num(y1)}`;
}
