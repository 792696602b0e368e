// The wavetable oscillator's shapes as the pictures draw them: the first 96 partials of each
// of the twelve spectra the engine builds its tables from, summed over one cycle. GLASS and
// METAL scatter their phases with the engine's 64-bit mix of a fixed seed, repeated here with
// BigInt so the picture has the engine's own phases. Spectra and peaks are computed once per
// shape and kept for the page's life.

export const WT_PICTURE_HARMONICS = 96;
export const WT_SHAPE_NAMES = Object.freeze([
  'SAW', 'PLS', 'TRI', 'SIN', 'FRMNT', 'GLASS', 'ORGAN', 'VOWEL', 'BRASS', 'METAL', 'PRIME', 'COMB',
]);
const [SAW, PLS, TRI, SIN, FRMNT, GLASS, ORGAN, VOWEL, BRASS, METAL, PRIME, COMB] = WT_SHAPE_NAMES.keys();

const MASK64 = (1n << 64n) - 1n;
const SCATTER_SEED = 0x5731c0den << 32n;
const METAL_SCATTER_OFFSET = 4096;

// The splitmix64 finaliser, modulo 2^64, as the engine computes it. x: a BigInt.
export function mix64(x) {
  let z = BigInt.asUintN(64, x);
  z ^= z >> 30n;
  z = (z * 0xbf58476d1ce4e5b9n) & MASK64;
  z ^= z >> 27n;
  z = (z * 0x94d049bb133111ebn) & MASK64;
  z ^= z >> 31n;
  return z;
}

// The scattered phase for x (a whole number below 2^32): 2 pi times the hash's top 53 bits as
// a fraction of one.
export function scatteredPhase(x) {
  const top = mix64(SCATTER_SEED | BigInt(x)) >> 11n;
  return (2 * Math.PI * Number(top)) / 2 ** 53;
}

const bump = (h, centre, width) => Math.exp(-0.5 * ((h - centre) / width) ** 2);

function isPrime(h) {
  if (h < 2) return false;
  for (let d = 2; d * d <= h; d += 1) if (h % d === 0) return false;
  return true;
}

const ORGAN_DRAWBARS = new Map([[1, 1.0], [2, 0.8], [3, 0.5], [4, 0.4], [6, 0.25], [8, 0.15]]);

// Partial h of a shape: [amp, phase].
function partial(shape, h) {
  const sawAmp = 2 / (Math.PI * h);
  switch (shape) {
    case SAW:
    case PLS:
      return [sawAmp, Math.PI];
    case TRI:
      return h % 2 === 1 ? [8 / (Math.PI * Math.PI * h * h), ((h - 1) / 2) % 2 === 0 ? 0 : Math.PI] : [0, 0];
    case SIN:
      return [h === 1 ? 1 : 0, 0];
    case FRMNT:
      return [(0.04 + bump(h, 3.0, 1.6) + 0.62 * bump(h, 7.5, 2.6) + 0.34 * bump(h, 15.0, 5.0)) / h, 0];
    case GLASS:
      return [1 / Math.sqrt(h), scatteredPhase(h)];
    case ORGAN:
      return [ORGAN_DRAWBARS.get(h) || 0, 0];
    case VOWEL:
      return [(0.03 + bump(h, 2.0, 1.2) + 0.45 * bump(h, 10.0, 2.2) + 0.25 * bump(h, 16.0, 3.5)) / h, 0];
    case BRASS:
      return [(sawAmp * (1 + 1.6 * bump(h, 5.0, 3.5))) / (1 + (h / 32) ** 2), Math.PI];
    case METAL:
      return h % 5 === 1 || h % 5 === 4 || h % 9 === 2 ? [h ** -0.6, scatteredPhase(h + METAL_SCATTER_OFFSET)] : [0, 0];
    case PRIME:
      if (h === 1) return [1, 0];
      return [isPrime(h) ? h ** -0.8 : 0, 0];
    case COMB:
      return [sawAmp * (h % 4 === 0 ? 0.05 : 1), Math.PI];
    default:
      return [0, 0];
  }
}

const spectra = new Map(); // "shape:H" -> frozen partial list
const peaks = new Map(); // shape -> peak of the 96-partial sum

const wholeShape = (shape) => (Number.isInteger(shape) && shape >= 0 && shape < WT_SHAPE_NAMES.length ? shape : SAW);

// Partials 0..H of a shape as {amp, phase} (partial 0 is the zero DC term), cached per
// (shape, H). An unknown shape reads as SAW.
export function wtSpectrum(shape, H = WT_PICTURE_HARMONICS) {
  const s = wholeShape(shape);
  const key = `${s}:${H}`;
  let list = spectra.get(key);
  if (!list) {
    const rows = [Object.freeze({ amp: 0, phase: 0 })];
    for (let h = 1; h <= H; h += 1) {
      const [amp, phase] = partial(s, h);
      rows.push(Object.freeze({ amp, phase }));
    }
    list = Object.freeze(rows);
    spectra.set(key, list);
  }
  return list;
}

// The sum of a shape's 96 partials at phase t (0..1).
function rawAt(list, t) {
  let sum = 0;
  const w = 2 * Math.PI * t;
  for (let h = 1; h < list.length; h += 1) {
    const { amp, phase } = list[h];
    if (amp !== 0) sum += amp * Math.sin(w * h + phase);
  }
  return sum;
}

const PEAK_POINTS = 512;

// The largest magnitude of a shape's sum over 512 points of the cycle (1 when it is 0),
// cached per shape.
export function wtPeak(shape) {
  const s = wholeShape(shape);
  let peak = peaks.get(s);
  if (peak === undefined) {
    const list = wtSpectrum(s);
    peak = 0;
    for (let i = 0; i < PEAK_POINTS; i += 1) peak = Math.max(peak, Math.abs(rawAt(list, i / PEAK_POINTS)));
    if (!(peak > 0)) peak = 1;
    peaks.set(s, peak);
  }
  return peak;
}

// How many spectra, peaks and drawn cycles are cached (for the benchmark and the cache check).
export function wtCacheSize() {
  return { spectra: spectra.size, peaks: peaks.size, cycles: cycles.size };
}

const wrap = (t) => t - Math.floor(t);

// The wavetable picture's value at phase t. PLS is the difference of two saws a width pw
// apart, as the oscillator forms it; every other shape is its sum negated, so the picture
// faces the same way as the virtual-analog saw.
export function wtCurveValue(t, shape, pw) {
  const s = wholeShape(shape);
  if (s === PLS) {
    const w = typeof pw === 'number' && Number.isFinite(pw) ? Math.min(0.95, Math.max(0.05, pw)) : 0.5;
    const list = wtSpectrum(SAW);
    const peak = wtPeak(SAW);
    const saw = (p) => rawAt(list, wrap(p)) / peak;
    return saw(t - w) - saw(t) + (2 * w - 1);
  }
  return -rawAt(wtSpectrum(s), wrap(t)) / wtPeak(s);
}

// The drawn cycle of a shape at t = i / segments, i = 0..segments, cached per shape: every
// shape but PLS is drawn the same at any width.
const cycles = new Map(); // "shape:segments" -> Float64Array

// PLS at a new width every frame (a modulated width) is drawn from the saw's partials at the
// grid's phases, kept once: saw(t - w) = sum of amp (sin(x) cos(2 pi h w) - cos(x) sin(2 pi h w))
// with x = 2 pi h t + phase, so a width costs one sine and cosine per partial, not one per
// partial and point.
let sawGrid = null; // {segments, sin: Float64Array[(i, h)], cos, values}

function sawGridFor(segments) {
  if (sawGrid && sawGrid.segments === segments) return sawGrid;
  const list = wtSpectrum(SAW);
  const H = list.length - 1;
  const sin = new Float64Array((segments + 1) * H);
  const cos = new Float64Array((segments + 1) * H);
  const values = new Float64Array(segments + 1);
  const peak = wtPeak(SAW);
  for (let i = 0; i <= segments; i += 1) {
    const t = wrap(i / segments);
    for (let h = 1; h <= H; h += 1) {
      const x = 2 * Math.PI * t * h + list[h].phase;
      sin[i * H + h - 1] = Math.sin(x);
      cos[i * H + h - 1] = Math.cos(x);
    }
    values[i] = rawAt(list, t) / peak;
  }
  sawGrid = { segments, H, sin, cos, values, peak };
  return sawGrid;
}

// The values `wtCurveValue` gives at t = i / segments, i = 0..segments, for a shape and width.
export function wtCurvePoints(shape, pw, segments) {
  const s = wholeShape(shape);
  if (s !== PLS) {
    const key = `${s}:${segments}`;
    let cycle = cycles.get(key);
    if (!cycle) {
      cycle = new Float64Array(segments + 1);
      for (let i = 0; i <= segments; i += 1) cycle[i] = wtCurveValue(i / segments, s, pw);
      cycles.set(key, cycle);
    }
    return cycle;
  }
  const w = typeof pw === 'number' && Number.isFinite(pw) ? Math.min(0.95, Math.max(0.05, pw)) : 0.5;
  const grid = sawGridFor(segments);
  const list = wtSpectrum(SAW);
  const { H } = grid;
  const cw = new Float64Array(H);
  const sw = new Float64Array(H);
  for (let h = 1; h <= H; h += 1) {
    cw[h - 1] = list[h].amp * Math.cos(2 * Math.PI * h * w);
    sw[h - 1] = list[h].amp * Math.sin(2 * Math.PI * h * w);
  }
  const out = new Float64Array(segments + 1);
  for (let i = 0; i <= segments; i += 1) {
    let shifted = 0;
    const row = i * H;
    for (let k = 0; k < H; k += 1) shifted += grid.sin[row + k] * cw[k] - grid.cos[row + k] * sw[k];
    out[i] = shifted / grid.peak - grid.values[i] + (2 * w - 1);
  }
  return out;
}
