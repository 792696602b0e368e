// The native side's "analysis" push (the oscilloscope's samples, the spectrum, the pre-clip
// peaks and the voice counters), decoded once into the page's `analysis` record that every
// display reads.

import { isFiniteNumber, isPlainObject } from '../util/plain.js';
import { runHinge } from '../util/hinge.js';
import { analysis } from '../registry/page_state.js';

function floats(list) {
  return Float32Array.from(list, (x) => (isFiniteNumber(x) ? x : 0));
}

// The scope's channels: an array of arrays is one channel per inner array, a flat array of
// numbers is one channel, an empty array (or anything else) is no channels.
export function scopeChannels(scope) {
  if (!Array.isArray(scope) || scope.length === 0) return [];
  if (scope.every(Array.isArray)) return scope.map(floats);
  if (scope.every((x) => typeof x === 'number')) return [floats(scope)];
  return [];
}

// The frame's fields that are present and of the right kind.
export function decodeAnalysis(frame) {
  const out = { scope: scopeChannels(frame.scope) };
  if (Array.isArray(frame.spectrum)) out.spectrum = floats(frame.spectrum);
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
  if (!isPlainObject(frame)) return;
  const f = decodeAnalysis(frame);
  analysis.scope = f.scope;
  if (f.spectrum) analysis.spectrum = f.spectrum;
  analysis.seq += 1;
  if (f.sampleRate !== undefined) analysis.sampleRate = f.sampleRate;
  if (f.voices !== undefined) analysis.voices = f.voices;
  if (f.audioPatchRejected !== undefined) analysis.audioPatchRejected = f.audioPatchRejected;
  if (f.lastFundamentalHz !== undefined) analysis.lastFundamentalHz = f.lastFundamentalHz;
  // The output meter's pre-clip peaks, the voice count and the keys the host holds.
  runHinge('analysisArrived', f);
}
