// The effect pictures' shared drawing tools.
//
// Waveforms: a boundary's slice of the chain's decoded scope block (one min/max pair per
// column), its peak, and the envelope drawn as a filled band or an outline. The picture
// machinery's output-waveform backdrop uses the band; the pictures that draw their own
// waveforms use the same tools, and `drawFxStagePair` sets a slot's input against its output
// at matched gain. Each waveform tool takes an optional pair of arrays to read instead of the
// boundary block (the feedback picture reads the feedback return's block through it).
//
// Around them: the caption in a picture's top right corner, a baseline, a level placed on a
// picture's own dB axis, polylines that leave out any point that is not a finite number (so
// no path ever carries a NaN), and two colour helpers.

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
// clamped to -1..1, times halfH around cy (up is positive); a value that is not a number
// sits on the centre line.
function yOf(value, ref, cy, halfH) {
  const r = Number.isFinite(ref) ? Math.max(1e-4, ref) : 1e-4;
  const v = Number.isFinite(value) ? Math.max(-1, Math.min(1, value / r)) : 0;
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

// A picture's overlay (caption, moving parts, waveforms) shows only in the quiet, live and
// hot states; `p` is the picture the machinery hands a kind ({g, w, h, dpr, palette, model,
// look, shape}).

// The slot's input (an outline, muted, 75 %, 1 px, scaled to its own peak) against its output
// (a band in fx, or hot in the hot state, 45 %) scaled to that same reference times the slot's
// gain: the RMS ratio when both RMS levels are above -60 dB, else the ratio of the peaks. The
// two are gain-matched, so what differs is the shape: a clipped output shows flattened tops
// inside the input's outline. Between x0 and x1, over the inner height.
export function drawFxStagePair(p, x0, x1) {
  const { g, h, dpr, palette, model, look } = p;
  if (!look.overlay || !(x1 > x0)) return;
  const inSlice = fxScopeAt(model.inBoundary);
  const outSlice = fxScopeAt(model.outBoundary);
  const ref = fxScopePeak(inSlice);
  const gain = fxStageGain(model.inRmsDb, model.outRmsDb, ref, fxScopePeak(outSlice));
  const cy = h / 2;
  const halfH = Math.max(1, h / 2 - 3 * dpr);
  drawFxScopeOutline(g, inSlice, ref, palette.muted, 0.75, x0, x1, cy, halfH, dpr);
  drawFxScopeBand(g, outSlice, ref * gain, model.state === 'hot' ? palette.hot : palette.fx, 0.45, x0, x1, cy, halfH);
}

// The gain a stage applied, for drawing its output at the input's scale: 10^((out - in) / 20)
// from the RMS levels when both are above -60 dB, else peak(out) / peak(in), else 1.
export function fxStageGain(inRmsDb, outRmsDb, inPeak, outPeak) {
  if (inRmsDb > -60 && outRmsDb > -60) {
    const gain = 10 ** ((outRmsDb - inRmsDb) / 20);
    if (Number.isFinite(gain) && gain > 0) return gain;
  }
  return inPeak > 0 && outPeak > 0 ? outPeak / inPeak : 1;
}

// A caption right-aligned at the top right in 8-pixel monospace over a plate of the inset
// colour (86 %); nothing outside the overlay states or for an empty text.
export function fxCaption(p, text, colour) {
  const { g, w, dpr, palette, look } = p;
  if (!look.overlay || !text) return;
  const size = Math.round(8 * dpr);
  const pad = 2 * dpr;
  g.save();
  g.font = `${size}px monospace`;
  g.textAlign = 'right';
  g.textBaseline = 'top';
  const width = g.measureText(text).width;
  g.globalAlpha = 0.86;
  g.fillStyle = palette.inset;
  g.fillRect(w - width - 3 * pad, pad * 0.5, width + 2 * pad, size + pad);
  g.globalAlpha = 1;
  g.fillStyle = colour;
  g.fillText(text, w - 2 * pad, pad);
  g.restore();
}

// A baseline in the line colour from x0 to x1 at y.
export function fxAxis(g, x0, x1, y, palette, dpr) {
  g.save();
  g.strokeStyle = palette.line;
  g.lineWidth = Math.max(1, dpr);
  g.beginPath();
  g.moveTo(x0, y);
  g.lineTo(x1, y);
  g.stroke();
  g.restore();
}

// A transfer curve's zero lines in the line colour: across at cy from x0 to x1, and up at cx
// from y0 to y1.
export function fxCross(g, x0, x1, cy, cx, y0, y1, palette, dpr) {
  g.save();
  g.lineWidth = Math.max(1, dpr * 0.8);
  g.strokeStyle = palette.line;
  g.beginPath();
  g.moveTo(x0, cy);
  g.lineTo(x1, cy);
  g.moveTo(cx, y0);
  g.lineTo(cx, y1);
  g.stroke();
  g.restore();
}

// The frame of a bar beside a picture (gain reduction, gain change, squash), in the line
// colour.
export function fxBarFrame(g, x, y, w, h, palette, dpr) {
  g.save();
  g.strokeStyle = palette.line;
  g.lineWidth = Math.max(1, dpr * 0.8);
  g.strokeRect(x, y, w, h);
  g.restore();
}

// A filled dot of radius r.
export function fxDot(g, x, y, r, colour, alpha = 1) {
  g.save();
  g.globalAlpha = alpha;
  g.fillStyle = colour;
  g.beginPath();
  g.arc(x, y, r, 0, 2 * Math.PI);
  g.fill();
  g.restore();
}

// Where a level sits on a picture's own axis floor..ceil over a height h with pad at either
// end (the top is ceil); a level outside the axis sits on its end, and a level that is not a
// number gives NaN, which the polylines below leave out.
export function fxDbY(dB, h, pad, floor, ceil) {
  if (!Number.isFinite(dB)) return NaN;
  const span = ceil - floor;
  const t = span > 0 ? Math.min(1, Math.max(0, (dB - floor) / span)) : 0;
  return h - pad - t * (h - 2 * pad);
}

// Adds the points (x(i), y(i)) for i = 0..n-1 to the current path as polylines, leaving out
// every point with a coordinate that is not a finite number (the line resumes after it).
// Returns how many points were drawn.
export function fxTrace(g, n, x, y) {
  let drawn = 0;
  let open = false;
  for (let i = 0; i < n; i += 1) {
    const px = x(i);
    const py = y(i);
    if (!Number.isFinite(px) || !Number.isFinite(py)) {
      open = false;
      continue;
    }
    if (open) g.lineTo(px, py);
    else g.moveTo(px, py);
    open = true;
    drawn += 1;
  }
  return drawn;
}

// Strokes a polyline of n points (fxTrace) in colour at alpha and width.
export function fxStroke(g, n, x, y, colour, alpha, width) {
  g.save();
  g.globalAlpha = alpha;
  g.strokeStyle = colour;
  g.lineWidth = width;
  g.lineJoin = 'round';
  g.beginPath();
  fxTrace(g, n, x, y);
  g.stroke();
  g.restore();
}

function hexRgb(colour) {
  const m = typeof colour === 'string' ? /^#([0-9a-f]{6})$/i.exec(colour.trim()) : null;
  if (!m) return null;
  const v = parseInt(m[1], 16);
  return [(v >> 16) & 255, (v >> 8) & 255, v & 255];
}

const hex2 = (n) => Math.round(Math.min(255, Math.max(0, n))).toString(16).padStart(2, '0');

// a blended toward b by t (0..1); a colour that is not a 6-digit hex colour returns a.
export function fxMix(a, b, t) {
  const ca = hexRgb(a);
  const cb = hexRgb(b);
  if (!ca || !cb) return a;
  const k = Number.isFinite(t) ? Math.min(1, Math.max(0, t)) : 0;
  return `#${ca.map((c, i) => hex2(c + (cb[i] - c) * k)).join('')}`;
}

// A 6-digit hex colour with an alpha byte appended (a 0..1); any other colour as it is.
export function fxAlpha(colour, a) {
  if (!hexRgb(colour)) return colour;
  const k = Number.isFinite(a) ? Math.min(1, Math.max(0, a)) : 1;
  return `${colour.trim()}${hex2(k * 255)}`;
}
