// The amplifier's picture: a tube that glows with the drive and with what the preamp is
// being hit with, its filament whitening as the preamp clips, a supply rail that sags under
// load, and the slot's input and output waveforms side by side at matched gain.
//
// Model (added to the rail's base model): drive (the knob's position), hit (the preamp level
// on a -40..+14 dBFS axis), clip (0..1, the fraction of preamp evaluations clipping), rail
// (the supply as a fraction, 0.2..1, 1 until measured), model, glow, inDb; hot while the
// output is over or the clip latch is lit.

import { fxChoice, fxNorm } from './fx_params.js';
import { fixed, pct } from './fx_text.js';
import { fxAux, fxClamp, fxClipHot } from './fx_viz_model.js';
import { drawFxStagePair, fxAlpha, fxCaption, fxMix } from './fx_draw.js';

const WHITE = '#ffffff';

export function fxAmpFields(m) {
  m.drive = fxNorm('amp_drive');
  m.inDb = fxAux(m, 0, -60);
  m.hit = fxClamp((m.inDb + 40) / 54, 0, 1);
  m.clip = fxClamp(fxAux(m, 1, 0), 0, 1);
  const rail = fxAux(m, 2, 0);
  m.rail = rail > 0 ? fxClamp(rail, 0.2, 1) : 1;
  m.model = fxChoice('amp_model');
  m.glow = fxClamp((0.3 * m.drive + m.hit * (0.25 + 0.75 * m.drive)) * (0.55 + 0.45 * m.rail), 0, 1);
  const latched = fxClipHot('amp', m.clip, m.known);
  m.hot = m.known && (m.outOver || latched);
  return m;
}

export function fxAmpWords(m) {
  const clipped = pct(m.clip);
  const lvl = m.known ? `${fixed(m.inDb, 1)} dB in` : 'no signal measured yet';
  const how = m.hot ? `clipping ${clipped}% of the time` : 'clean';
  return {
    label: `Amp ${m.model}: ${how}, ${lvl}`,
    title: `${m.model} — drive ${pct(m.drive)}%, ${lvl}${m.known ? `, ${clipped}% clipped, rail ${pct(m.rail)}%` : ''}`,
    caption: m.known ? `${clipped}% clipped` : '',
  };
}

// A rectangle with rounded corners as a path (drawn with arcs, which every web view has).
function roundedRect(g, x, y, w, h, r) {
  const k = Math.max(0, Math.min(r, w / 2, h / 2));
  g.moveTo(x + k, y);
  g.arcTo(x + w, y, x + w, y + h, k);
  g.arcTo(x + w, y + h, x, y + h, k);
  g.arcTo(x, y + h, x, y, k);
  g.arcTo(x, y, x + w, y, k);
  g.closePath();
}

export function drawFxAmp(p) {
  const { g, w, h, dpr, palette, model: m, look, shape } = p;
  const words = fxAmpWords(m);
  const pad = 3 * dpr;
  const tubeW = Math.max(4 * dpr, Math.min(0.42 * w, 1.1 * h));
  const cx = pad + tubeW / 2;
  const cy = h / 2;
  const bulbW = tubeW / 2;
  const bulbH = 0.74 * h;
  const bulbX = cx - bulbW / 2;
  const bulbY = cy - bulbH / 2 - 2 * dpr;
  // The tube glows only while the slot is measured and running.
  const glow = look.overlay ? m.glow : 0;
  const heat = m.state === 'hot' ? fxMix(palette.hot, WHITE, 0.6 * m.clip) : fxMix(palette.heat, WHITE, 0.75 * m.clip);

  if (glow > 0.02) {
    // A radial glow: the heat colour at 0.80 glow at the centre, 0.30 glow at 55 % of the
    // radius, transparent at the edge.
    const radius = Math.max(1, Math.min(2.1 * bulbW, cx, cy, w - cx, h - cy) * (0.72 + 0.28 * m.rail));
    const halo = g.createRadialGradient(cx, cy, 0, cx, cy, radius);
    halo.addColorStop(0, fxAlpha(heat, 0.8 * glow));
    halo.addColorStop(0.55, fxAlpha(heat, 0.3 * glow));
    halo.addColorStop(1, fxAlpha(heat, 0));
    g.save();
    g.fillStyle = halo;
    g.fillRect(cx - radius, cy - radius, 2 * radius, 2 * radius);
    g.restore();
  }

  g.save();
  g.lineWidth = Math.max(1, dpr);
  g.strokeStyle = glow > 0.35 ? heat : shape;
  g.beginPath();
  roundedRect(g, bulbX, bulbY, bulbW, bulbH, bulbW / 2);
  g.stroke();
  // The plate.
  g.strokeStyle = palette.line;
  g.strokeRect(bulbX + 0.22 * bulbW, bulbY + 0.16 * bulbH, 0.56 * bulbW, 0.28 * bulbH);
  // The filament: three half waves over half the bulb's height.
  g.strokeStyle = glow > 0.02 ? heat : palette.line;
  g.lineWidth = (0.8 + 2.2 * glow) * dpr;
  g.beginPath();
  const fy0 = bulbY + 0.48 * bulbH;
  const fy1 = fy0 + 0.5 * bulbH * 0.8;
  const amp = 0.18 * bulbW;
  for (let i = 0; i <= 24; i += 1) {
    const t = i / 24;
    const x = cx + amp * Math.sin(t * 3 * Math.PI);
    const y = fy0 + (fy1 - fy0) * t;
    if (i === 0) g.moveTo(x, y);
    else g.lineTo(x, y);
  }
  g.stroke();
  // Two pins below the bulb.
  g.strokeStyle = shape;
  g.lineWidth = Math.max(1, dpr);
  g.beginPath();
  for (const dx of [-0.2, 0.2]) {
    g.moveTo(cx + dx * bulbW, bulbY + bulbH);
    g.lineTo(cx + dx * bulbW, bulbY + bulbH + 2.5 * dpr);
  }
  g.stroke();
  g.restore();

  // The supply rail sagging under load.
  if (look.overlay && m.rail < 0.995) {
    const barW = 0.7 * tubeW;
    const x = cx - barW / 2;
    const y = h - 2.5 * dpr;
    g.save();
    g.fillStyle = palette.line;
    g.fillRect(x, y, barW, 2 * dpr);
    g.fillStyle = heat;
    g.fillRect(x, y, barW * fxClamp((m.rail - 0.2) / 0.8, 0, 1), 2 * dpr);
    g.restore();
  }

  drawFxStagePair(p, pad + tubeW + 4 * dpr, w - pad);
  fxCaption(p, words.caption, m.hot ? heat : palette.text);
  return { label: words.label, title: words.title };
}
