// The master output meter as arithmetic: its dB scale, the per-channel ballistics (peak, a
// hold marker that stays 1.5 s and then falls 20 dB a second, the pre-clip level), the CLIP
// latch, the soft-clip ("knee") and over states, and the texts the rows and the CLIP light
// show. The state is a plain record, so the view keeps one and the tests make their own.

export const METER_MIN_DB = -60;
export const METER_MAX_DB = 24;
// A pre-clip peak at or above this is an over and latches CLIP.
export const METER_CLIP_LEVEL = 1.0;
// The output stage's soft-clip threshold (the engine's kSoftClipThreshold).
export const METER_KNEE_LEVEL = 0.75;
export const METER_HOLD_MS = 1500;
export const METER_RELEASE_DB_PER_S = 20;
export const METER_CHANNEL_NAMES = Object.freeze(['L', 'R', '3', '4']);

export function meterDb(v) {
  return v > 1e-9 ? 20 * Math.log10(v) : METER_MIN_DB;
}

// Position on the track, 0..1: -60 dB at the left end, +24 at the right (0 dBFS at 71.43 %).
export function meterNorm(db) {
  if (!Number.isFinite(db)) return db > 0 ? 1 : 0;
  return Math.min(1, Math.max(0, (db - METER_MIN_DB) / (METER_MAX_DB - METER_MIN_DB)));
}

// A fraction of the track as the percentage the style is written with, two decimals.
export function meterPercent(fraction) {
  return `${(fraction * 100).toFixed(2)}%`;
}

export function createMeterState() {
  return { softClip: true, channels: [], frames: 0, pendingPrePeaks: null };
}

function channelPeak(samples) {
  let peak = 0;
  for (let i = 0; i < samples.length; i += 1) {
    const a = Math.abs(samples[i]);
    if (a > peak) peak = a; // a NaN never raises it
  }
  return peak;
}

function prePeakOf(prePeaks, c, peak) {
  const x = Array.isArray(prePeaks) ? prePeaks[c] : undefined;
  return typeof x === 'number' && Number.isFinite(x) ? Math.abs(x) : peak;
}

// Ingests one analysis window (one sample array per channel) at time t (ms): peaks, holds,
// pre-clip levels and the latch. A channel without a finite pre-clip figure takes its own
// output peak (never a previous frame's value).
export function ingestMeterWindow(state, channels, t, prePeaks) {
  const n = Array.isArray(channels) ? channels.length : 0;
  for (let c = 0; c < n; c += 1) {
    const peak = channelPeak(channels[c] || []);
    let rec = state.channels[c];
    if (!rec) {
      rec = { peak: 0, hold: 0, holdAt: t, lastAt: t, clipped: false, pre: 0 };
      state.channels[c] = rec;
    }
    rec.peak = peak;
    rec.pre = prePeakOf(prePeaks, c, peak);
    if (peak >= rec.hold) {
      rec.hold = peak;
      rec.holdAt = t;
    } else if (t - rec.holdAt > METER_HOLD_MS) {
      // 20 dB a second over the time since the last window, counted from the hold's end.
      const from = Math.max(rec.lastAt, rec.holdAt + METER_HOLD_MS);
      const fallDb = (METER_RELEASE_DB_PER_S * Math.max(0, t - from)) / 1000;
      rec.hold = Math.max(peak, rec.hold * 10 ** (-fallDb / 20));
    }
    rec.lastAt = t;
    if (rec.pre >= METER_CLIP_LEVEL) rec.clipped = true;
  }
  state.channels.length = n;
  state.frames += 1;
}

// Pre-clip peaks arriving between two windows: a first array, or one of another length,
// replaces the pending pair; otherwise each finite entry raises its channel's value, so no
// transient is lost between two meter frames. Anything but a non-empty array is ignored.
export function notePrePeaks(state, pre) {
  if (!Array.isArray(pre) || pre.length === 0) return;
  const finite = (x) => typeof x === 'number' && Number.isFinite(x);
  const held = state.pendingPrePeaks;
  if (!held || held.length !== pre.length) {
    state.pendingPrePeaks = pre.map((x) => (finite(x) ? Math.abs(x) : null));
    return;
  }
  for (let c = 0; c < pre.length; c += 1) {
    if (!finite(pre[c])) continue;
    const a = Math.abs(pre[c]);
    if (held[c] === null || a > held[c]) held[c] = a;
  }
}

// Hands back the pending pre-clip peaks and clears them.
export function takePrePeaks(state) {
  const pre = state.pendingPrePeaks;
  state.pendingPrePeaks = null;
  return pre;
}

export function clearMeterLatch(state) {
  for (const rec of state.channels) rec.clipped = false;
}

// The meter as numbers: one row per channel with its levels in dB, the latch, and the
// momentary knee (soft clip on and the stage handed more than its threshold) and over.
export function meterModelOf(state) {
  return {
    frames: state.frames,
    minDb: METER_MIN_DB,
    maxDb: METER_MAX_DB,
    clipLevel: METER_CLIP_LEVEL,
    kneeLevel: METER_KNEE_LEVEL,
    mono: state.channels.length < 2,
    channels: state.channels.map((rec, c) => ({
      name: METER_CHANNEL_NAMES[c] || String(c + 1),
      peak: rec.peak,
      peakDb: meterDb(rec.peak),
      hold: rec.hold,
      holdDb: meterDb(rec.hold),
      clipped: rec.clipped,
      pre: rec.pre,
      preDb: meterDb(rec.pre),
      knee: state.softClip && rec.pre > METER_KNEE_LEVEL,
      over: rec.pre >= METER_CLIP_LEVEL,
    })),
  };
}

// A row's title: over (how the stage takes it depends on the soft clip), limiting, or plain.
export function meterRowTitle(ch, softClip) {
  const pre = ch.pre.toFixed(2);
  const preDb = ch.preDb.toFixed(1);
  if (ch.over && softClip) return `Over: the output stage was handed ${pre} (${preDb} dBFS) — turn the master down`;
  if (ch.over) {
    return `Over: the output reached ${pre} (${preDb} dBFS), past full scale. Orvane passes it through unclipped; turn the master or the track down`;
  }
  if (ch.knee) return `Limiting: the output stage was handed ${pre}, above its ${METER_KNEE_LEVEL} threshold`;
  return 'Output level';
}

// What one row paints: its name, fill and hold positions, state class and title.
export function meterRowView(ch, mono, softClip) {
  let state = '';
  if (ch.over) state = 'over';
  else if (ch.knee) state = 'knee';
  return {
    name: mono ? 'SUM' : ch.name,
    fill: meterPercent(meterNorm(ch.peakDb)),
    hold: meterPercent(meterNorm(ch.holdDb)),
    state,
    title: meterRowTitle(ch, softClip),
  };
}

export const METER_CLIP_TEXT = 'CLIP';
export const METER_CLIP_LABEL = 'Clip indicator; click to reset';

export function meterClipTitle(softClip) {
  return softClip
    ? 'The output stage was handed full scale or more since this was last reset — click to clear. The rail turns amber while the soft clip is merely limiting.'
    : 'The output went past full scale since this was last reset — click to clear. Orvane passes it through unclipped, so turn the master or the track down.';
}
