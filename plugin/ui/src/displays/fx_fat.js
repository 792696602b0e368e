// The fat stage's picture: the drive stage's curve in its mode (tape, tube, iron or squash),
// where the measured peak sits on it, and a bar of the gain change the stage applied.
//
// Model: mode (0 TAPE, 1 TUBE, 2 IRON, 3 SQUASH) and modeName; drive, shape, density (knob
// positions), color, auto (auto gain on); gainDb (the gain change, 0 until measured),
// stagePeakDb (the drive stage's peak, -60 until measured) and stage its amplitude,
// transientDb; driveDb = 30 drive^1.5 and driveGain its amplitude; knee (1 - shape / 3 in
// SQUASH, else 1); hot while the latch on clamp((stage / knee - 0.9) x 0.2, 0, 1) is lit.

import { fxNorm, fxValue } from './fx_params.js';
import { fixed, pct, signed } from './fx_text.js';
import { fxAux, fxClamp, fxClipHot } from './fx_viz_model.js';
import {
  fxBarFrame, fxCaption, fxCross, fxDot, fxTrace,
} from './fx_draw.js';

export const FAT_MODE_NAMES = Object.freeze(['TAPE', 'TUBE', 'IRON', 'SQUASH']);
const IRON_PEAK = 1.2533;

export function fxFatFields(m) {
  m.mode = fxClamp(Math.round(fxValue('fat_mode')), 0, 3);
  m.modeName = FAT_MODE_NAMES[m.mode];
  m.drive = fxNorm('fat_drive');
  m.shape = fxNorm('fat_shape');
  m.density = fxNorm('fat_density');
  m.color = fxValue('fat_color');
  m.auto = fxValue('fat_auto') > 0.5;
  m.gainDb = fxAux(m, 0, 0);
  m.stagePeakDb = fxAux(m, 1, -60);
  m.stage = 10 ** (m.stagePeakDb / 20);
  m.transientDb = fxAux(m, 2, 0);
  m.driveDb = 30 * m.drive ** 1.5;
  m.driveGain = 10 ** (m.driveDb / 20);
  m.knee = m.mode === 3 ? 1 - m.shape / 3 : 1;
  m.hotLevel = fxClamp((m.stage / m.knee - 0.9) * 0.2, 0, 1);
  m.hot = m.known && fxClipHot('fat', m.hotLevel, m.known);
  return m;
}

// The drive stage's curve in mode `mode` at x (x already multiplied by the drive gain).
export function fatCurve(mode, x, shape) {
  if (!Number.isFinite(x)) return 0;
  switch (mode) {
    case 1:
      return Math.tanh(x + 0.35 * shape * x * x);
    case 2: {
      const a = Math.abs(x);
      const y = a < 1e-9 ? x : Math.sin(x * a) / a;
      return Math.min(IRON_PEAK, Math.max(-IRON_PEAK, y)) / IRON_PEAK;
    }
    case 3: {
      const s = Math.abs(x) <= 1 ? 1.5 * (x - (x * x * x) / 3) : Math.sign(x);
      return (1 - shape) * s + shape * Math.min(1, Math.max(-1, x));
    }
    default:
      return Math.tanh(x);
  }
}

export function fxFatWords(m) {
  const drive = `drive +${fixed(m.driveDb, 1)} dB`;
  const gain = `${signed(m.gainDb, 1)} dB`;
  return {
    label: `Fat ${m.modeName}: ${drive}${m.known ? `, gain ${gain}` : ''}`,
    title: `${m.modeName} — ${drive}, shape ${pct(m.shape)}%, density ${pct(m.density)}%${m.auto ? ', auto gain' : ''}`
      + `${m.known ? `; the stage peaks at ${fixed(m.stagePeakDb, 1)} dBFS, gain change ${gain}` : ''}`,
    caption: m.known ? gain : '',
  };
}

export function drawFxFat(p) {
  const { g, w, h, dpr, palette, model: m, look, shape } = p;
  const words = fxFatWords(m);
  const pad = 3 * dpr;
  const barW = 5 * dpr;
  const x0 = pad;
  const x1 = Math.max(x0 + 1, w - pad - barW - 3 * dpr);
  const cx = (x0 + x1) / 2;
  const cy = h / 2;
  const halfH = h / 2 - pad;
  const xAt = (x) => cx + (x / 1.5) * ((x1 - x0) / 2);
  const yAt = (y) => cy - y * halfH;
  const curve = (x) => fatCurve(m.mode, x * m.driveGain, m.shape);

  fxCross(g, x0, x1, cy, cx, pad, h - pad, palette, dpr);
  g.save();
  g.lineWidth = Math.max(1, dpr * 0.8);
  g.strokeStyle = palette.line;
  g.globalAlpha = 0.45;
  g.beginPath();
  g.moveTo(xAt(-1), yAt(-1));
  g.lineTo(xAt(1), yAt(1));
  g.stroke();
  g.globalAlpha = 1;
  g.strokeStyle = shape;
  g.lineWidth = Math.max(1, 1.3 * dpr);
  g.beginPath();
  const xOf = (i) => -1.5 + (3 * i) / 96;
  fxTrace(g, 97, (i) => xAt(xOf(i)), (i) => yAt(curve(xOf(i))));
  g.stroke();
  g.restore();

  const bx = w - pad - barW;
  fxBarFrame(g, bx, pad, barW, h - 2 * pad, palette, dpr);
  if (look.overlay && m.known) {
    // Where the stage's measured peak sits on the curve.
    const a = fxClamp(m.stage / m.driveGain, 0, 1.5);
    const dot = m.state === 'hot' ? palette.hot : palette.fx;
    for (const x of [-a, a]) fxDot(g, xAt(x), yAt(curve(x)), 2.2 * dpr, dot);
    // The gain change from the middle, downward for a reduction.
    const f = fxClamp(m.gainDb / 12, -1, 1);
    const half = (h - 2 * pad) / 2;
    g.save();
    g.fillStyle = f < 0 ? palette.fx : shape;
    g.fillRect(bx, cy - Math.max(0, f) * half, barW, Math.abs(f) * half);
    g.restore();
  }

  fxCaption(p, words.caption, m.gainDb < -0.5 ? palette.fx : palette.text);
  return { label: words.label, title: words.title };
}
