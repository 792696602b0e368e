// The stomp box's picture: the circuit's transfer curve as the knobs and the measured levels
// make it, the swing of the input it is being driven over, the parts of the curve that clip
// lit by how often they do, and the slot's input and output waveforms at matched gain.
//
// Model: drive, tone, cleanup (knob positions), circuit; measured once a frame carries both
// the level into the circuit (aux0) and the circuit's own peak (aux2) above -60 dBFS, and
// then gain = their ratio (0.05..400) and hard = the clipping fraction (aux1), else the
// knobs' guess 1 + 18 drive and 0.45 drive; xMax, the curve's input span 2.4 / gain, and
// excursion, the input's peak on that span; hot while the clip latch is lit or the output
// is over.

import { fxChoice, fxNorm } from './fx_params.js';
import { fixed, pct } from './fx_text.js';
import { fxAux, fxClamp, fxClipHot } from './fx_viz_model.js';
import {
  drawFxStagePair, fxCaption, fxCross, fxTrace,
} from './fx_draw.js';

export function fxStompFields(m) {
  m.drive = fxNorm('stomp_drive');
  m.tone = fxNorm('stomp_tone');
  m.cleanup = fxNorm('stomp_cleanup');
  m.circuit = fxChoice('stomp_circuit');
  const inDb = fxAux(m, 0, -60);
  const circuitDb = fxAux(m, 2, -60);
  m.measured = m.known && inDb > -60 && circuitDb > -60;
  m.gain = m.measured ? fxClamp(10 ** ((circuitDb - inDb) / 20), 0.05, 400) : 1 + 18 * m.drive;
  m.hard = m.measured ? fxClamp(fxAux(m, 1, 0), 0, 1) : 0.45 * m.drive;
  m.inDb = m.measured ? inDb : -60;
  m.circuitDb = m.measured ? circuitDb : -60;
  m.clip = fxClamp(fxAux(m, 1, 0), 0, 1);
  m.xMax = 2.4 / Math.max(0.05, m.gain);
  m.excursion = m.measured ? fxClamp(10 ** (m.inDb / 20), 0, m.xMax) : 0;
  const latched = fxClipHot('stomp', m.clip, m.known);
  m.hot = m.known && (latched || m.outOver);
  return m;
}

// The transfer curve at input x: a blend of a soft (tanh) and a hard clip by `hard`, the
// input scaled by the gain (less by the cleanup).
export function stompTransfer(m, x) {
  const v = x * m.gain * (1 - 0.55 * m.cleanup);
  return (1 - m.hard) * Math.tanh(v) + m.hard * Math.min(1, Math.max(-1, v));
}

export function fxStompWords(m) {
  const drive = `drive ${pct(m.drive)}%`;
  const clipped = `${pct(m.clip)}% clipped`;
  return {
    label: `Stomp ${m.circuit}: ${drive}${m.measured ? `, ${clipped}, ${fixed(m.inDb, 1)} dB into the circuit` : ''}`,
    title: `${m.circuit} — ${drive}, tone ${pct(m.tone)}%${m.measured ? ` — ${fixed(m.inDb, 1)} dB after Input, ${clipped}` : ''}`,
    caption: m.measured ? clipped : '',
  };
}

export function drawFxStomp(p) {
  const { g, w, h, dpr, palette, model: m, look, shape } = p;
  const words = fxStompWords(m);
  const pad = 3 * dpr;
  const x0 = pad;
  const x1 = Math.max(x0 + 1, 0.46 * w - pad);
  const cx = (x0 + x1) / 2;
  const cy = h / 2;
  const half = (x1 - x0) / 2;
  const halfH = h / 2 - pad;
  const xAt = (x) => cx + (x / m.xMax) * half;
  const yAt = (y) => cy - (y / 1.1) * halfH;
  const live = m.state === 'hot' ? palette.hot : palette.fx;

  fxCross(g, x0, x1, cy, cx, pad, h - pad, palette, dpr);

  if (look.overlay && m.measured && m.excursion > 0) {
    const e0 = xAt(-m.excursion);
    const e1 = xAt(m.excursion);
    g.save();
    g.globalAlpha = 0.14;
    g.fillStyle = live;
    g.fillRect(e0, pad, e1 - e0, h - 2 * pad);
    g.globalAlpha = 0.55;
    g.strokeStyle = live;
    g.lineWidth = Math.max(1, dpr * 0.8);
    g.beginPath();
    g.moveTo(e0, pad);
    g.lineTo(e0, h - pad);
    g.moveTo(e1, pad);
    g.lineTo(e1, h - pad);
    g.stroke();
    g.restore();
  }

  if (look.overlay && m.clip > 0.005) {
    // Where the curve runs within 7 % of its rail, out to the span's ends.
    let from = -1;
    for (let i = 0; i <= 60; i += 1) {
      const x = (m.xMax * i) / 60;
      if (Math.abs(stompTransfer(m, x)) > 0.93) {
        from = x;
        break;
      }
    }
    if (from >= 0) {
      g.save();
      g.globalAlpha = 0.1 + 0.45 * m.clip;
      g.fillStyle = palette.heat;
      g.fillRect(xAt(from), pad, xAt(m.xMax) - xAt(from), h - 2 * pad);
      g.fillRect(xAt(-m.xMax), pad, xAt(-from) - xAt(-m.xMax), h - 2 * pad);
      g.restore();
    }
  }

  g.save();
  g.strokeStyle = shape;
  g.lineWidth = Math.max(1, 1.3 * dpr);
  g.beginPath();
  fxTrace(g, 101, (i) => xAt(-m.xMax + (2 * m.xMax * i) / 100), (i) => yAt(stompTransfer(m, -m.xMax + (2 * m.xMax * i) / 100)));
  g.stroke();
  g.restore();

  drawFxStagePair(p, 0.46 * w + pad, w - pad);
  fxCaption(p, words.caption, m.hot ? palette.heat : palette.text);
  return { label: words.label, title: words.title };
}
