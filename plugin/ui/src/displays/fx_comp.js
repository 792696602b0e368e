// The compressor's picture: its static curve (threshold, ratio and a 6 dB soft knee) against
// the unity line, the detector's level as a dot on the curve, and a bar of the gain reduction
// being applied, lit hot beyond 12 dB.
//
// Model: thresh, ratio (at least 1), model, makeup, multiband, knee 6 (fixed: the compressor
// has no knee control), gr and bandGr (the reduction and the largest band's, dB, positive,
// while measured and not bypassed), detDb (the detector, -60 until measured), inDb = detDb,
// over (more than 0.1 dB of reduction) and hot (more than 12 dB), threshRange.

import { fxChoice, fxRange, fxValue } from './fx_params.js';
import { fixed } from './fx_text.js';
import { fxAux, fxClamp } from './fx_viz_model.js';
import {
  fxBarFrame, fxCaption, fxDot, fxTrace,
} from './fx_draw.js';

export const COMP_KNEE_DB = 6;
export const COMP_HOT_GR_DB = 12;
const TOP_DB = 24;
const BAR_PX = 6;

export function fxCompFields(m) {
  m.thresh = fxValue('comp_thresh');
  m.threshRange = fxRange('comp_thresh');
  m.ratio = Math.max(1, fxValue('comp_ratio'));
  m.model = fxChoice('comp_model');
  m.makeup = fxValue('comp_makeup');
  m.multiband = fxValue('comp_multiband') >= 0.5;
  m.knee = COMP_KNEE_DB;
  const acting = m.known && !m.bypassed;
  m.gr = acting ? Math.max(0, -fxAux(m, 0, 0)) : 0;
  m.bandGr = acting ? Math.max(0, -fxAux(m, 2, 0)) : 0;
  m.detDb = fxAux(m, 1, -60);
  m.inDb = m.detDb;
  m.over = acting && m.gr > 0.1;
  m.hot = acting && m.gr > COMP_HOT_GR_DB;
  return m;
}

// The static curve: the output level for an input level, with the knee's quadratic joining
// the unity line below thresh - 3 dB to the ratio's line above thresh + 3 dB.
export function compCurve(inDb, thresh, ratio) {
  const halfKnee = COMP_KNEE_DB / 2;
  if (inDb < thresh - halfKnee) return inDb;
  if (inDb > thresh + halfKnee) return thresh + (inDb - thresh) / ratio;
  const d = inDb - thresh + halfKnee;
  return inDb + ((1 / ratio - 1) * d * d) / (2 * COMP_KNEE_DB);
}

export function fxCompWords(m) {
  const gr = fixed(m.gr, 1);
  const head = `${m.model} — ${fixed(m.ratio, 1)}:1 over ${fixed(m.thresh, 1)} dB`;
  return {
    label: `Compressor ${m.model}${m.multiband ? ' (multiband)' : ''}: threshold ${fixed(m.thresh, 1)} dB, ratio ${fixed(m.ratio, 1)}:1, ${gr} dB reduction`,
    title: m.known ? `${head} — ${gr} dB reduction, detector ${fixed(m.detDb, 1)} dB` : `${head} — no signal measured yet`,
    caption: m.gr > 0.05 ? `-${gr} dB` : '',
  };
}

export function drawFxComp(p) {
  const { g, w, h, dpr, palette, model: m, look, shape } = p;
  const words = fxCompWords(m);
  const lo = Math.min(-60, m.threshRange.min);
  const pad = 3 * dpr;
  const barW = BAR_PX * dpr;
  const x0 = pad;
  const x1 = Math.max(x0 + 1, w - pad - barW - 3 * dpr);
  const xAt = (db) => x0 + ((fxClamp(db, lo, TOP_DB) - lo) / (TOP_DB - lo)) * (x1 - x0);
  const yAt = (db) => h - pad - ((fxClamp(db, lo, TOP_DB) - lo) / (TOP_DB - lo)) * (h - 2 * pad);
  const hotColour = m.gr > COMP_HOT_GR_DB ? palette.hot : null;

  g.save();
  g.lineWidth = Math.max(1, dpr * 0.8);
  g.strokeStyle = palette.line;
  g.setLineDash([2 * dpr, 3 * dpr]);
  g.beginPath();
  g.moveTo(xAt(lo), yAt(lo));
  g.lineTo(xAt(TOP_DB), yAt(TOP_DB));
  g.stroke();
  g.setLineDash([]);
  g.globalAlpha = 0.65;
  g.strokeStyle = palette.muted;
  g.beginPath();
  g.moveTo(xAt(m.thresh), pad);
  g.lineTo(xAt(m.thresh), h - pad);
  g.stroke();
  g.globalAlpha = 1;
  g.strokeStyle = shape;
  g.lineWidth = Math.max(1, 1.3 * dpr);
  g.beginPath();
  const dbAt = (i) => lo + ((TOP_DB - lo) * i) / 96;
  fxTrace(g, 97, (i) => xAt(dbAt(i)), (i) => yAt(compCurve(dbAt(i), m.thresh, m.ratio)));
  g.stroke();
  g.restore();

  if (look.overlay && m.detDb > lo + 1) {
    const x = xAt(m.detDb);
    const y = yAt(compCurve(m.detDb, m.thresh, m.ratio));
    const colour = m.over ? palette.hot : palette.fx;
    if (m.over) fxDot(g, x, y, 4.5 * dpr, colour, 0.25);
    fxDot(g, x, y, 2.2 * dpr, colour);
  }

  // The gain-reduction bar, filling down from its top.
  const bx = w - pad - barW;
  fxBarFrame(g, bx, pad, barW, h - 2 * pad, palette, dpr);
  if (look.overlay && m.gr > 0.05) {
    g.save();
    g.fillStyle = hotColour || shape;
    g.fillRect(bx, pad, barW, (h - 2 * pad) * fxClamp(m.gr / 24, 0, 1));
    g.restore();
  }

  fxCaption(p, words.caption, hotColour || palette.text);
  return { label: words.label, title: words.title };
}
