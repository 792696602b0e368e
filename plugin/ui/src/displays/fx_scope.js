// The chain's waveform envelopes as the effect pictures draw them: a boundary's slice of the
// decoded scope block (one min/max pair per column), its peak, and the envelope drawn as a
// filled band or an outline. The output-waveform backdrop of the picture machinery uses the
// band; the pictures that draw their own waveforms use the same tools. Each drawing tool
// takes an optional pair of arrays to read instead of the boundary block (the feedback
// picture reads the feedback return's block through it).

import { fxMeterBlocks } from './fx_meter_frame.js';

// The slice of boundary b: {base (its first column's index), cols}, or null for a boundary
// the frame does not carry.
export function fxScopeAt(boundary) {
  const { bounds, cols } = fxMeterBlocks();
  if (!Number.isInteger(boundary) || boundary < 0 || boundary >= bounds || cols < 1) return null;
  return { base: boundary * cols, cols };
}

function envelope(arrays) {
  if (arrays) return arrays;
  const b = fxMeterBlocks();
  return { min: b.scopeMin, max: b.scopeMax };
}

// The larger of -min and max over the slice (0 for none).
export function fxScopePeak(slice, arrays) {
  if (!slice) return 0;
  const { min, max } = envelope(arrays);
  let peak = 0;
  for (let i = slice.base; i < slice.base + slice.cols; i += 1) {
    if (-min[i] > peak) peak = -min[i];
    if (max[i] > peak) peak = max[i];
  }
  return peak;
}

// One column's value on the drawing: divided by max(1e-4, ref) (so silence stays flat),
// clamped to -1..1, times halfH around cy (up is positive).
function yOf(value, ref, cy, halfH) {
  const r = Math.max(1e-4, ref);
  const v = Math.max(-1, Math.min(1, value / r));
  return cy - v * halfH;
}

function xOf(i, cols, x0, x1) {
  return cols > 1 ? x0 + ((x1 - x0) * i) / (cols - 1) : (x0 + x1) / 2;
}

// Adds one side of the envelope (left to right, or right to left) to the current path.
function along(g, side, slice, ref, x0, x1, cy, halfH, backwards, join) {
  for (let k = 0; k < slice.cols; k += 1) {
    const i = backwards ? slice.cols - 1 - k : k;
    const x = xOf(i, slice.cols, x0, x1);
    const y = yOf(side[slice.base + i], ref, cy, halfH);
    if (k === 0 && !join) g.moveTo(x, y);
    else g.lineTo(x, y);
  }
}

// A filled polygon along the maxima left to right and back along the minima.
export function drawFxScopeBand(g, slice, ref, colour, alpha, x0, x1, cy, halfH, arrays) {
  if (!slice) return;
  const { min, max } = envelope(arrays);
  g.save();
  g.globalAlpha = alpha;
  g.fillStyle = colour;
  g.beginPath();
  along(g, max, slice, ref, x0, x1, cy, halfH, false, false);
  along(g, min, slice, ref, x0, x1, cy, halfH, true, true);
  g.closePath();
  g.fill();
  g.restore();
}

// The same envelope as two polylines (maxima, then minima).
export function drawFxScopeOutline(g, slice, ref, colour, alpha, x0, x1, cy, halfH, lineWidth, arrays) {
  if (!slice) return;
  const { min, max } = envelope(arrays);
  g.save();
  g.globalAlpha = alpha;
  g.strokeStyle = colour;
  g.lineWidth = lineWidth;
  for (const side of [max, min]) {
    g.beginPath();
    along(g, side, slice, ref, x0, x1, cy, halfH, false, false);
    g.stroke();
  }
  g.restore();
}
