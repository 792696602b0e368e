// The oscilloscope trace on the instrument panel's #scope canvas: triggered on channel 0's
// first rising zero crossing, every channel drawn from the same start (so the stereo phase
// shows), over the chosen time base, at the chosen vertical scale or the automatic one. It
// redraws once per new analysis frame while the scope view shows and the page is visible.
// The two selectors under it (time base, scale) are filled once at start-up and live with
// the canvases for the page's life.

import { $, make } from '../util/dom.js';
import { registerStep } from '../util/hinge.js';
import { fitCanvasToLayout, themeColour } from '../util/canvas.js';
import {
  analysisPaintSuspended, forceAnalysisRedraw, scopeFeed, takeAnalysisFrame,
} from './analysis_feed.js';
import {
  SCOPE_SCALES, SCOPE_WINDOWS_MS, kScopePeakFloor, nextAutoPeak, scopePeakOf, scopeScaleLabel, scopeSpan,
  scopeTrigger, scopeWindowLabel, scopeY,
} from './scope_model.js';
import {
  chooseScopeScale, chooseScopeWindow, pushAnalysisView, readScopeSettings, scopeScale, scopeView, scopeWindowMs,
} from './scope_settings.js';

const trace = { autoPeak: kScopePeakFloor };
// What the last drawing did, for read-back.
const drawn = {
  draws: 0, start: 0, span: 0, peak: 0, gain: 0, channels: 0, top: 0, bottom: 0, height: 0,
};

// The gain for a frame whose drawn samples peak at peakOfFrame: the fixed scale, or in "auto"
// the inverse of the reference peak, which follows a rise at once and falls 3 % a frame.
export function scopeGainFor(peakOfFrame) {
  const scale = scopeScale();
  if (scale !== 'auto') return scale;
  trace.autoPeak = nextAutoPeak(trace.autoPeak, peakOfFrame);
  return 1 / trace.autoPeak;
}

export function scopeScaleState() {
  return { scale: scopeScale(), autoPeak: trace.autoPeak };
}

// Chooses the vertical scale ("auto" or a factor); false for a value not in the list.
export function setScopeScale(v) {
  if (!chooseScopeScale(v)) return false;
  setSelect($('scope-scale'), String(scopeScale()));
  forceAnalysisRedraw();
  return true;
}

// Chooses the time base in ms; the native side is told, and every drawer redraws.
export function setScopeWindow(ms) {
  if (!chooseScopeWindow(ms)) return false;
  setSelect($('scope-zoom'), String(scopeWindowMs()));
  pushAnalysisView();
  forceAnalysisRedraw();
  return true;
}

function setSelect(select, value) {
  if (select && select.value !== value) select.value = value;
}

function fillSelect(select, values, label, current) {
  select.replaceChildren(...values.map((v) => make('option', { text: label(v), attrs: { value: String(v) } })));
  select.value = String(current);
}

export function initScopeZoom() {
  const select = $('scope-zoom');
  if (!select) return;
  fillSelect(select, SCOPE_WINDOWS_MS, scopeWindowLabel, scopeWindowMs());
  select.addEventListener('change', () => setScopeWindow(select.value));
}

export function initScopeScale() {
  const select = $('scope-scale');
  if (!select) return;
  fillSelect(select, SCOPE_SCALES, scopeScaleLabel, scopeScale());
  select.addEventListener('change', () => setScopeScale(select.value));
}

// One drawing of the scope, when it is due. Returns true when it drew.
export function drawScope() {
  if (scopeView() !== 'scope' || analysisPaintSuspended() || !takeAnalysisFrame('scope')) return false;
  const canvas = $('scope');
  const size = fitCanvasToLayout(canvas);
  const g = size ? canvas.getContext('2d') : null;
  if (!g) return false;
  const { width: w, height: h, scale: dpr } = size;
  g.clearRect(0, 0, w, h);
  g.save();
  g.globalAlpha = 0.6;
  g.strokeStyle = themeColour(canvas, '--line', '#24303a');
  g.lineWidth = Math.max(1, dpr);
  g.beginPath();
  g.moveTo(0, h / 2);
  g.lineTo(w, h / 2);
  g.stroke();
  g.restore();
  drawn.draws += 1;
  drawn.height = h;
  const feed = scopeFeed();
  if (!feed) {
    Object.assign(drawn, { start: 0, span: 0, peak: 0, gain: 0, channels: 0, top: h / 2, bottom: h / 2 });
    return true;
  }
  const { channels } = feed;
  const first = channels[0];
  const start = scopeTrigger(first);
  const span = scopeSpan(first.length, start, scopeWindowMs(), feed.sampleRate);
  const peak = scopePeakOf(channels, start, span);
  const gain = scopeGainFor(peak);
  const accent = themeColour(canvas, '--accent', '#66f2dd');
  let top = h;
  let bottom = 0;
  g.save();
  g.strokeStyle = accent;
  g.shadowColor = accent;
  g.shadowBlur = 4 * dpr;
  g.lineWidth = 1.3 * dpr;
  g.lineJoin = 'round';
  channels.forEach((ch, c) => {
    g.globalAlpha = c === 0 ? 1 : 0.55;
    g.beginPath();
    const end = Math.min(span, ch.length - start);
    for (let i = 0; i < end; i += 1) {
      const x = (w * i) / (span - 1);
      const y = scopeY(ch[start + i], gain, h);
      if (y < top) top = y;
      if (y > bottom) bottom = y;
      if (i === 0) g.moveTo(x, y);
      else g.lineTo(x, y);
    }
    g.stroke();
  });
  g.restore();
  Object.assign(drawn, { start, span, peak, gain, channels: channels.length, top, bottom });
  return true;
}

// What the scope last drew: {draws, start, span, peak, gain, channels, the highest and lowest
// point of any trace and the canvas height (device pixels)}.
export function scopeDrawState() {
  return { ...drawn, view: scopeView(), windowMs: scopeWindowMs(), ...scopeScaleState() };
}

export function registerScopeTraceSteps() {
  registerStep('animationFrame', 'scope', drawScope);
  // The stored settings are read first, so the selectors open on them.
  registerStep('startUp', 'scopeSelects', () => {
    readScopeSettings();
    initScopeZoom();
    initScopeScale();
  });
}
