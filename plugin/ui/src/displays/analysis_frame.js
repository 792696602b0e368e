// The native side's "analysis" push (the oscilloscope's samples, the spectrum, the pre-clip
// peaks and the voice counters), decoded once into the page's `analysis` record that every
// display reads.
//
// A push whose scope or spectrum is malformed (a scope that is neither a list of channels nor
// a list of numbers, channels of different lengths or holding anything but numbers, a
// spectrum of another length than the engine's or holding anything but numbers) is refused
// whole and counted: the displays keep the previous frame. Counters of the wrong type are
// left out and the record keeps its values.

import { isFiniteNumber, isPlainObject } from '../util/plain.js';
import { runHinge } from '../util/hinge.js';
import { analysis } from '../registry/page_state.js';

// The spectrum's band count (the editor's kSpectrumBins).
export const ANALYSIS_SPECTRUM_BANDS = 128;

const counts = { rejects: 0 };

const isNumber = (x) => typeof x === 'number' && Number.isFinite(x);

// The scope's channels: an array of arrays is one channel per inner array (all of one
// non-zero length), a flat array of numbers is one channel, an empty array (or no scope at
// all) is no channels; null for anything else.
export function scopeChannels(scope) {
  if (scope === undefined || (Array.isArray(scope) && scope.length === 0)) return [];
  if (!Array.isArray(scope)) return null;
  if (scope.every(isNumber)) return [Float32Array.from(scope)];
  if (!scope.every(Array.isArray)) return null;
  const length = scope[0].length;
  if (length === 0 || scope.some((ch) => ch.length !== length || !ch.every(isNumber))) return null;
  return scope.map((ch) => Float32Array.from(ch));
}

// The frame's fields that are present and of the right kind, or null for a frame refused.
export function decodeAnalysis(frame) {
  const scope = scopeChannels(frame.scope);
  if (scope === null) return null;
  const out = { scope };
  if (frame.spectrum !== undefined) {
    const s = frame.spectrum;
    if (!Array.isArray(s) || s.length !== ANALYSIS_SPECTRUM_BANDS || !s.every(isNumber)) return null;
    out.spectrum = Float32Array.from(s);
  }
  if (Array.isArray(frame.prePeak)) out.prePeak = frame.prePeak.slice();
  if (isFiniteNumber(frame.sampleRate) && frame.sampleRate > 0) out.sampleRate = frame.sampleRate;
  if (isFiniteNumber(frame.voices)) out.voices = frame.voices;
  if (isFiniteNumber(frame.audioPatchRejected)) out.audioPatchRejected = frame.audioPatchRejected;
  if (isFiniteNumber(frame.lastNote) && frame.lastNote >= 0) {
    out.lastFundamentalHz = 440 * Math.pow(2, (frame.lastNote - 69) / 12);
  }
  if (Array.isArray(frame.heldNotes)) out.heldNotes = frame.heldNotes.slice();
  return out;
}

export function adoptAnalysis(frame) {
  const f = isPlainObject(frame) ? decodeAnalysis(frame) : null;
  if (!f) {
    counts.rejects += 1;
    return false;
  }
  analysis.scope = f.scope;
  if (f.spectrum) analysis.spectrum = f.spectrum;
  analysis.seq += 1;
  if (f.sampleRate !== undefined) analysis.sampleRate = f.sampleRate;
  if (f.voices !== undefined) analysis.voices = f.voices;
  if (f.audioPatchRejected !== undefined) analysis.audioPatchRejected = f.audioPatchRejected;
  if (f.lastFundamentalHz !== undefined) analysis.lastFundamentalHz = f.lastFundamentalHz;
  // The output meter's pre-clip peaks, the voice count and the keys the host holds.
  runHinge('analysisArrived', f);
  return true;
}

// Analysis pushes refused.
export function analysisRejects() {
  return counts.rejects;
}
