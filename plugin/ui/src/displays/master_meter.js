// The master output meter beside the volume fader: one row per output channel (a track with
// a fill for the peak and a marker for the hold), the knee and over states on the rows, and
// the latching CLIP light. It reads the output through the analysis feed once per new
// analysis frame, whichever view the instrument panel shows, and skips while the page is
// hidden. Its model survives console rebuilds; a rebuilt meter paints the current state at
// once.

import { $, make, setAttr, setClass, setStyle, setText } from '../util/dom.js';
import { registerStep } from '../util/hinge.js';
import { isPlainObject } from '../util/plain.js';
import {
  analysisPaintSuspended, meterFeed, takeAnalysisFrame,
} from './analysis_feed.js';
import {
  METER_CLIP_LABEL, METER_CLIP_TEXT, clearMeterLatch, createMeterState, ingestMeterWindow, meterClipTitle,
  meterModelOf, meterRowView, notePrePeaks, takePrePeaks,
} from './meter_model.js';

const meter = createMeterState();
// The meter's elements, rebuilt with the master rail: {host, list, rows: [{row, name, fill,
// hold}], clip}.
let els = null;
const counters = { draws: 0 };

function nowMs() {
  return typeof performance !== 'undefined' ? performance.now() : Date.now();
}

// Soft clip on the output stage (the host's "outputClip"); any value but false means on.
export function setMeterSoftClip(on) {
  meter.softClip = on !== false;
  applyMeter();
}

export function meterSoftClipState() {
  return meter.softClip;
}

export function meterModel() {
  return meterModelOf(meter);
}

// Ingests one window of the output (one sample array per channel) at nowMs (the page clock
// when not finite), paints, and returns the model.
export function meterIngest(channels, t, prePeaks) {
  ingestMeterWindow(meter, channels, Number.isFinite(t) ? t : nowMs(), prePeaks);
  applyMeter();
  return meterModel();
}

export function resetMeterClip() {
  clearMeterLatch(meter);
  applyMeter();
}

// The pre-clip peaks an analysis push carried ({pre: [left, right]}).
export function adoptOutputPeaks(frame) {
  if (isPlainObject(frame)) notePrePeaks(meter, frame.pre);
}

// Ingests the feed's current window with the pending pre-clip peaks; null without a feed.
export function driveMeterOnce(t) {
  const feed = meterFeed();
  if (!feed) return null;
  return meterIngest(feed.channels, t, takePrePeaks(meter));
}

function makeRow() {
  const name = make('span', { className: 'meter-name' });
  const fill = make('div', { className: 'meter-fill' });
  const hold = make('div', { className: 'meter-hold' });
  const row = make('div', { className: 'meter-row' }, [name, make('div', { className: 'meter-track' }, [fill, hold])]);
  return { row, name, fill, hold };
}

// Paints the model into the built meter: rows grown and shrunk to the channels (a stale row is
// removed, never left frozen), levels as style widths, states, titles and the CLIP light.
export function applyMeter() {
  if (!els) return;
  const model = meterModel();
  while (els.rows.length < model.channels.length) {
    const r = makeRow();
    els.rows.push(r);
    els.list.append(r.row);
  }
  while (els.rows.length > model.channels.length) els.rows.pop().row.remove();
  model.channels.forEach((ch, c) => {
    const r = els.rows[c];
    const view = meterRowView(ch, model.mono, meter.softClip);
    setText(r.name, view.name);
    setStyle(r.fill, 'width', view.fill);
    setStyle(r.hold, 'left', view.hold);
    setClass(r.row, 'meter-row--over', view.state === 'over');
    setClass(r.row, 'meter-row--knee', view.state === 'knee');
    setAttr(r.row, 'title', view.title);
  });
  const latched = model.channels.some((ch) => ch.clipped);
  setClass(els.clip, 'active', latched);
  setAttr(els.clip, 'aria-pressed', String(latched));
  setAttr(els.clip, 'title', meterClipTitle(meter.softClip));
}

// The meter's host, placed after the master fader in the master strip.
export function buildMasterMeter() {
  const strip = $('master-strip');
  if (!strip) {
    els = null;
    return null;
  }
  const list = make('div', { className: 'meter-rows' });
  const clip = make('button', {
    className: 'btn small meter-clip', text: METER_CLIP_TEXT,
    attrs: { type: 'button', 'aria-label': METER_CLIP_LABEL, 'aria-pressed': 'false' },
  });
  clip.addEventListener('click', () => resetMeterClip());
  const host = make('div', { className: 'master-meter', attrs: { role: 'group', 'aria-label': 'Output level' } }, [list, clip]);
  strip.append(host);
  els = { host, list, rows: [], clip };
  applyMeter();
  return host;
}

// The meter's own frame step: once per new analysis frame, not while hidden.
function driveMeter() {
  if (analysisPaintSuspended() || !takeAnalysisFrame('meter')) return;
  if (driveMeterOnce(nowMs())) counters.draws += 1;
}

const percent = (s) => (s.endsWith('%') ? Number.parseFloat(s) : NaN);

// What was painted, read back from the elements: {rows: [{name, fill, hold (percent of the
// track), over, knee, title}], clip: {active, pressed, title}, softClip, draws}.
export function meterGeometry() {
  if (!els || !els.host.isConnected) return null;
  return {
    rows: els.rows.map((r) => ({
      name: r.name.textContent,
      fill: percent(r.fill.style.width),
      hold: percent(r.hold.style.left),
      over: r.row.classList.contains('meter-row--over'),
      knee: r.row.classList.contains('meter-row--knee'),
      title: r.row.getAttribute('title') || '',
    })),
    clip: {
      active: els.clip.classList.contains('active'),
      pressed: els.clip.getAttribute('aria-pressed') === 'true',
      title: els.clip.getAttribute('title') || '',
    },
    softClip: meter.softClip,
    draws: counters.draws,
  };
}

export function registerMasterMeterSteps() {
  registerStep('bootFromHost', 'outputClip', (payload) => {
    const host = payload.host;
    if (isPlainObject(host) && Object.prototype.hasOwnProperty.call(host, 'outputClip')) {
      setMeterSoftClip(host.outputClip !== false);
    }
  });
  registerStep('buildSections', 'masterMeter', buildMasterMeter);
  registerStep('analysisArrived', 'prePeak', (f) => {
    if (f.prePeak) adoptOutputPeaks({ pre: f.prePeak });
  });
  registerStep('animationFrame', 'outputMeter', driveMeter);
}
