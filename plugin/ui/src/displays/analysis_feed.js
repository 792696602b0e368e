// The one seam every analysis instrument reads through: the scope, the spectrum and the
// output meter take their data from the feeds below, never from the analysis record itself,
// so the meter and the scope can never disagree about what the output is doing.
//
// The analysis frame counter (`analysis.seq`, one step per accepted push) against each
// drawer's own last-drawn mark makes every drawer redraw once per new frame; forcing one
// drawer (-1) never makes another skip a frame.

import { analysis } from '../registry/page_state.js';

// The scope's inputs: one source, the instrument's own output.
export const SCOPE_SOURCES = Object.freeze([
  Object.freeze({
    key: 'master',
    name: 'Master',
    note: "the instrument's own output, after the FX chain and the master fader",
  }),
]);
export const SCOPE_SOURCE_DEFAULT = 'master';

// The rate assumed until a push names the rate the output was rendered at.
export const ASSUMED_SAMPLE_RATE = 48000;

const feed = { source: SCOPE_SOURCE_DEFAULT };

// The drawers' last-drawn frame counters.
export const ANALYSIS_DRAWERS = Object.freeze(['scope', 'spectrum', 'meter']);
const drawnSeq = { scope: -1, spectrum: -1, meter: -1 };

export function scopeSourceKey() {
  return feed.source;
}

export function scopeSourceEntry(key = feed.source) {
  return SCOPE_SOURCES.find((s) => s.key === key) || null;
}

// Switches the source; false (and nothing changes) for a key no source defines.
export function selectScopeSource(key) {
  if (!scopeSourceEntry(key)) return false;
  feed.source = key;
  return true;
}

// The rate of the pushed samples: the reported one, else the assumed one.
export function hostSampleRate() {
  return analysis.sampleRate > 0 ? analysis.sampleRate : ASSUMED_SAMPLE_RATE;
}

// The output's channels, or null unless the source is the master and a first channel with
// samples exists.
export function scopeFeed() {
  if (feed.source !== 'master') return null;
  const ch = analysis.scope;
  if (!Array.isArray(ch) || ch.length === 0 || !(ch[0] && ch[0].length > 0)) return null;
  return { channels: ch, sampleRate: hostSampleRate() };
}

// The output meter reads the same channels as the scope.
export function meterFeed() {
  return scopeFeed();
}

// The last pushed spectrum, or null unless the source is the master and one exists.
export function spectrumFeed() {
  if (feed.source !== 'master' || !analysis.spectrum || analysis.spectrum.length === 0) return null;
  return { data: analysis.spectrum, sampleRate: hostSampleRate(), bins: analysis.spectrum.length };
}

// The fundamental of the last note played, 0 before any.
export function lastF0() {
  return analysis.lastFundamentalHz > 0 ? analysis.lastFundamentalHz : 0;
}

// True once per new analysis frame for this drawer (and marks it drawn).
export function takeAnalysisFrame(drawer) {
  if (drawnSeq[drawer] === analysis.seq) return false;
  drawnSeq[drawer] = analysis.seq;
  return true;
}

// Every drawer redraws at its next chance.
export function forceAnalysisRedraw() {
  for (const d of ANALYSIS_DRAWERS) drawnSeq[d] = -1;
}

// True while the document is hidden: nothing is drawn then.
export function analysisPaintSuspended() {
  return typeof document !== 'undefined' && Boolean(document.hidden);
}
