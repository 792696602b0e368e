// The measured filter curve on each filter rail: the engine's own magnitude response of the
// slot as the player has set it, slid along the frequency axis by the live cutoff modulation
// at display rate, with the figures the engine's status says may be printed. Until the first
// measurement the box shows its 0 dB line and "measuring"; there is no fallback curve.
//
// A write of one of the slot's parameters asks for a new measurement through the coalescing
// timer (filter_curve_requests.js); the reply is adopted by the bridge method
// "filterResponse"; the display loop slides the curve on every new mod frame.

import { make, setAttr } from '../util/dom.js';
import { registerStep } from '../util/hinge.js';
import { fitCanvasToLayout } from '../util/canvas.js';
import {
  FILTER_CURVE_GLOBAL_IDS, FILTER_CURVE_SLOT_BY_ID, adoptFilterResponse, filterCurveCounts, filterCurveDbAt,
  filterCurveReadout, filterCurveShiftOctaves, filterCurveY, filterMeasurement,
} from './filter_curve_model.js';
import { filterRequestState, noteFilterCurveDirty } from './filter_curve_requests.js';

const FALLBACK = [196, 40];
const ZERO_LINE = 'rgba(148, 163, 178, 0.25)';
const TEXT = 'rgba(148, 163, 178, 0.75)';
const CURVE_FALLBACK_COLOUR = '#b98cff';
const MIN_SEGMENTS = 64;
const MAX_SEGMENTS = 256;

// slot -> the picture built for it; a rebuilt console replaces it (measurements stay).
const pictures = new Map();

export function makeFilterCurve(slot) {
  const canvas = make('canvas', {
    attrs: { role: 'img', width: FALLBACK[0], height: FALLBACK[1], 'aria-label': `Filter ${slot} response curve` },
  });
  const host = make('div', { className: 'filter-curve', attrs: { 'data-slot': slot } }, [canvas]);
  const pic = { slot, host, canvas, draws: 0, sig: '', painted: null };
  pictures.set(slot, pic);
  noteFilterCurveDirty(slot);
  drawSlot(pic, true);
  return host;
}

const theme = () => document.documentElement.getAttribute('data-theme') || '';

function drawSlot(pic, force) {
  const { slot } = pic;
  const readout = filterCurveReadout(slot);
  const m = filterMeasurement(slot);
  const shift = m && readout.curve ? filterCurveShiftOctaves(slot) : 0;
  setAttr(pic.host, 'title', readout.title);
  setAttr(pic.host, 'data-dark', m && m.dark ? '1' : null);
  setAttr(pic.canvas, 'aria-label', `Filter ${slot} response curve. ${readout.title}`);
  const size = fitCanvasToLayout(pic.canvas);
  if (!size) return false;
  const sig = `${size.width}x${size.height}|${theme()}|${filterCurveCounts().seq}|${shift}|${readout.badge}|${readout.value}`;
  if (!force && sig === pic.sig) return false;
  const g = pic.canvas.getContext('2d');
  if (!g) return false;
  pic.sig = sig;
  pic.draws += 1;
  const w = size.width;
  const h = size.height;
  const dpr = size.scale;
  g.clearRect(0, 0, w, h);
  const zeroY = Math.round(filterCurveY(0) * h) + 0.5;
  g.strokeStyle = ZERO_LINE;
  g.lineWidth = 1;
  g.beginPath();
  g.moveTo(0, zeroY);
  g.lineTo(w, zeroY);
  g.stroke();

  let ys = null;
  let shiftGrid = 0;
  if (readout.curve && m && m.db) {
    const octaves = Math.log2(m.hiHz / m.loHz);
    shiftGrid = octaves > 0 ? shift / octaves : 0;
    const last = m.db.length - 1;
    const segments = Math.min(MAX_SEGMENTS, Math.max(MIN_SEGMENTS, last));
    ys = new Array(segments + 1);
    g.beginPath();
    for (let k = 0; k <= segments; k += 1) {
      const t = k / segments;
      ys[k] = filterCurveY(filterCurveDbAt(m.db, t, shiftGrid));
      if (k === 0) g.moveTo(0, ys[k] * h);
      else g.lineTo(t * w, ys[k] * h);
    }
    const colour = getComputedStyle(pic.host).getPropertyValue('--fam-vcf').trim() || CURVE_FALLBACK_COLOUR;
    g.strokeStyle = colour;
    g.lineWidth = Math.max(1, 1.4 * dpr);
    g.lineJoin = 'round';
    g.stroke();
  }

  const edge = 3 * dpr;
  g.font = `${Math.max(8, Math.round(9 * dpr))}px monospace`;
  g.fillStyle = TEXT;
  g.textBaseline = 'top';
  if (readout.badge) {
    g.textAlign = 'left';
    g.fillText(readout.badge, edge, edge);
  }
  if (readout.value) {
    g.textAlign = 'right';
    g.fillText(readout.value, w - edge, edge);
  }
  pic.painted = { width: w, height: h, badge: readout.badge, value: readout.value, shift, shiftGrid, ys };
  return true;
}

// Redraws both slots' pictures (the display loop, on every new mod frame).
export function drawFilterCurves(frame) {
  const force = Boolean(frame && frame.force);
  for (const [slot, pic] of pictures) {
    if (!pic.host.isConnected) pictures.delete(slot);
    else if (drawSlot(pic, force) && frame) frame.updated += 1;
  }
}

// The bridge method "filterResponse": adopts the reply and shows it.
export function receiveFilterResponse(reply) {
  const kept = adoptFilterResponse(reply);
  drawFilterCurves(null);
  return kept;
}

// A written value: the slot it belongs to (both for a shared one) is measured again.
export function noteFilterCurveParam(id) {
  if (FILTER_CURVE_GLOBAL_IDS.has(id)) {
    noteFilterCurveDirty(1);
    noteFilterCurveDirty(2);
    return;
  }
  const slot = FILTER_CURVE_SLOT_BY_ID.get(id);
  if (slot) noteFilterCurveDirty(slot);
}

function slotState(slot) {
  const m = filterMeasurement(slot);
  const pic = pictures.get(slot);
  const painted = pic && pic.host.isConnected ? pic.painted : null;
  return {
    measured: Boolean(m),
    dark: m ? m.dark : false,
    flags: m ? m.flags : 0,
    model: m ? m.model : null,
    points: m && m.db ? m.db.length : 0,
    loHz: m ? m.loHz : 0,
    hiHz: m ? m.hiHz : 0,
    peakDb: m ? m.peakDb : 0,
    peakHz: m ? m.peakHz : 0,
    corner3dbLoHz: m ? m.corner3dbLoHz : 0,
    corner3dbHiHz: m ? m.corner3dbHiHz : 0,
    readout: filterCurveReadout(slot),
    title: pic ? pic.host.getAttribute('title') : null,
    label: pic ? pic.canvas.getAttribute('aria-label') : null,
    draws: pic ? pic.draws : 0,
    // What the last paint showed: the badge and value drawn, the slide in octaves and in
    // box widths, and the curve's heights (0 top .. 1 bottom) at its segment ends, or null
    // when no curve was drawn.
    painted: painted ? { ...painted, ys: painted.ys ? painted.ys.slice() : null } : null,
  };
}

// {seq, rejects, requests, window, slots: {1, 2}}: the replies accepted and refused, the
// measurements asked for, the request window, and each slot as kept and painted.
export function filterResponseState() {
  const counts = filterCurveCounts();
  const req = filterRequestState();
  return {
    seq: counts.seq, rejects: counts.rejects, requests: req.requests, window: req.window, slots: { 1: slotState(1), 2: slotState(2) },
  };
}

export function registerFilterCurveSteps() {
  registerStep('consoleParts', 'filterCurve', (slot) => makeFilterCurve(slot));
  registerStep('displayFrame', 'filterCurves', drawFilterCurves);
  registerStep('noteParamWritten', 'filterCurves', noteFilterCurveParam);
  registerStep('hostMessages', 'filterResponse', receiveFilterResponse);
}
