// The spectrum view as arithmetic: the log-frequency axis, the reduction of the pushed bands
// to one value per pixel column (interpolated between band centres where a column is
// narrower than two bands, the loudest band otherwise), the spatial and temporal smoothing,
// where a level lands on the canvas, and the last note's harmonic markers.

export const SPEC_F_MIN = 20;
export const SPEC_F_MAX = 20000;
export const SPEC_MARKER_MIN_PX = 7;
export const SPEC_FLOOR_DB = -120;
export const SPEC_CEIL_DB = 0;
// A fall per analysis frame with the same fall per second as 0.85 per frame at 60 frames a
// second, applied at the ten analysis frames a second.
export const SPEC_FALL_KEEP = 0.3771;
export const SPEC_FALL_TAKE = 0.6229;

// The axis's top: 20 kHz, or the Nyquist frequency when lower.
export function spectrumTopHz(sampleRate) {
  return Math.min(SPEC_F_MAX, sampleRate / 2);
}

// x in 0..1 -> Hz, and back.
export function spectrumHzAt(x, fMax) {
  return SPEC_F_MIN * Math.exp(x * Math.log(fMax / SPEC_F_MIN));
}

export function spectrumXOf(hz, fMax) {
  return Math.log(hz / SPEC_F_MIN) / Math.log(fMax / SPEC_F_MIN);
}

const raw = (v) => (Number.isFinite(v) ? v : SPEC_FLOOR_DB);
const clampDb = (v) => Math.min(SPEC_CEIL_DB, Math.max(SPEC_FLOOR_DB, raw(v)));

// One value per pixel column (px columns) into out (a Float32Array of at least px), in dB
// clamped to -120..0.
export function reduceSpectrum(data, sampleRate, px, out) {
  const bins = data.length;
  const nyquist = sampleRate / 2;
  const fMax = spectrumTopHz(sampleRate);
  for (let p = 0; p < px; p += 1) {
    const loF = (spectrumHzAt(p / px, fMax) / nyquist) * bins;
    const hiF = (spectrumHzAt((p + 1) / px, fMax) / nyquist) * bins;
    let value;
    if (hiF - loF < 2) {
      const c = Math.min(bins - 1.001, Math.max(0, (loF + hiF) / 2 - 0.5));
      const i = Math.floor(c);
      const frac = c - i;
      const next = Math.min(bins - 1, i + 1);
      value = raw(data[i]) * (1 - frac) + raw(data[next]) * frac;
    } else {
      const first = Math.max(0, Math.min(bins - 1, Math.floor(loF)));
      const last = Math.max(first, Math.min(bins - 1, Math.ceil(hiF) - 1));
      value = raw(data[first]);
      for (let b = first + 1; b <= last; b += 1) value = Math.max(value, raw(data[b]));
    }
    out[p] = clampDb(value);
  }
  return out;
}

// Two passes of the 3-tap filter 0.25, 0.5, 0.25 over the interior columns of vals[0..px);
// each pass reads the previous column's value from before that pass.
export function smoothSpectrumColumns(vals, px) {
  for (let pass = 0; pass < 2; pass += 1) {
    let before = vals[0];
    for (let p = 1; p < px - 1; p += 1) {
      const own = vals[p];
      vals[p] = 0.25 * before + 0.5 * own + 0.25 * vals[p + 1];
      before = own;
    }
  }
  return vals;
}

// The held curve follows the new one: a rise at once, a fall by SPEC_FALL_KEEP x old +
// SPEC_FALL_TAKE x new.
export function settleSpectrum(stored, fresh, px) {
  for (let p = 0; p < px; p += 1) {
    stored[p] = fresh[p] > stored[p] ? fresh[p] : stored[p] * SPEC_FALL_KEEP + fresh[p] * SPEC_FALL_TAKE;
  }
  return stored;
}

// Canvas y of a level: -10 dB at the top, -120 dB at the bottom.
export function spectrumY(db, h) {
  return ((-db - 10) / 110) * h;
}

// The last note's harmonics as x positions (0..w): n x f0 for n = 1, 2, ... below the axis's
// top, those below 20 Hz skipped, stopping at the first that lands closer than 7 CSS pixels
// (times the pixel ratio) to the previous marker.
export function harmonicMarkers(f0, sampleRate, w, dpr = 1) {
  const xs = [];
  if (!(f0 > 0) || !(w > 0)) return xs;
  const fMax = spectrumTopHz(sampleRate);
  const minGap = SPEC_MARKER_MIN_PX * (dpr > 0 ? dpr : 1);
  for (let n = 1; n * f0 < fMax; n += 1) {
    const f = n * f0;
    if (f < SPEC_F_MIN) continue;
    const x = spectrumXOf(f, fMax) * w;
    if (xs.length > 0 && x - xs[xs.length - 1] < minGap) break;
    xs.push(x);
  }
  return xs;
}
