// The oscilloscope as arithmetic: the time-base and vertical-scale choices and how stored
// values are read back, the trigger, how many samples a time base draws, the automatic
// gain, and where a sample lands on the canvas.

export const SCOPE_WINDOWS_MS = Object.freeze([1, 2, 5, 10, 20, 50, 100]);
export const SCOPE_WINDOW_DEFAULT_MS = 20;
export const SCOPE_SCALES = Object.freeze(['auto', 0.25, 0.5, 1, 2, 4, 8]);
export const SCOPE_SCALE_DEFAULT = 'auto';
// The automatic scale's fall per drawn frame and its smallest reference peak.
export const kScopeFall = 0.97;
export const kScopePeakFloor = 0.02;
// The trace's share of the half height, and how far past the edge a pinned trace may go.
export const SCOPE_TRACE_SPAN = 0.92;
export const SCOPE_TRACE_LIMIT = 1.08;
const MIN_SPAN = 16;

// A stored time base: one of the choices, else the default.
export function scopeWindowFrom(stored) {
  const v = Number(stored);
  return stored !== null && stored !== '' && SCOPE_WINDOWS_MS.includes(v) ? v : SCOPE_WINDOW_DEFAULT_MS;
}

// A scale as given by a selector or storage: "auto", or one of the factors (as a number);
// null for anything else.
export function scopeScaleOf(x) {
  if (x === 'auto') return 'auto';
  if (x === null || x === '' || typeof x === 'boolean') return null;
  const v = Number(x);
  return SCOPE_SCALES.includes(v) ? v : null;
}

export function scopeScaleFrom(stored) {
  const s = scopeScaleOf(stored);
  return s === null ? SCOPE_SCALE_DEFAULT : s;
}

export function scopeWindowLabel(ms) {
  return `${ms} ms`;
}

export function scopeScaleLabel(scale) {
  return scale === 'auto' ? 'AUTO' : `${scale}x`;
}

// The first rising zero crossing in the window's first half (i in 1 .. length/2 - 1 with
// s[i-1] < 0 <= s[i]), else 0.
export function scopeTrigger(samples) {
  const end = Math.floor(samples.length / 2);
  for (let i = 1; i < end; i += 1) {
    if (samples[i - 1] < 0 && samples[i] >= 0) return i;
  }
  return 0;
}

// How many samples the time base draws from the trigger: the base's worth at the rate,
// clamped to what the window holds after the trigger (at least 16).
export function scopeSpan(length, start, windowMs, sampleRate) {
  return Math.max(MIN_SPAN, Math.min(length - start, Math.round((windowMs / 1000) * sampleRate)));
}

// The largest |sample| over span samples from start, across every channel.
export function scopePeakOf(channels, start, span) {
  let peak = 0;
  for (const ch of channels) {
    const end = Math.min(ch.length, start + span);
    for (let i = start; i < end; i += 1) {
      const a = Math.abs(ch[i]);
      if (a > peak) peak = a;
    }
  }
  return peak;
}

// The automatic scale's next reference peak: a rise (or a steady tone: equal counts as
// rising) takes effect at once, a fall is slow and stops at the floor.
export function nextAutoPeak(reference, peakOfFrame) {
  const p = Math.max(Number.isFinite(peakOfFrame) ? peakOfFrame : 0, kScopePeakFloor);
  return p >= reference ? p : Math.max(kScopePeakFloor, reference * kScopeFall);
}

// Canvas y of a sample: the half height's 92 % per unit of gain, clamped so a pinned scale
// shows the trace hitting the edge rather than leaving the box.
export function scopeY(sample, gain, h) {
  const v = Math.max(-SCOPE_TRACE_LIMIT, Math.min(SCOPE_TRACE_LIMIT, (Number.isFinite(sample) ? sample : 0) * gain));
  return h / 2 - v * (h / 2) * SCOPE_TRACE_SPAN;
}
