// The tape delay's picture, in its four modes: a reel and the repeats the feedback lets be
// heard on a time axis (TAPE, DIGITAL), the backwards windows with their seams (REVERSE), or
// the tap pattern repeated by the feedback (MULTI), over the slot's recent output levels.
//
// Model: feedback (the coefficient), timeMs (the effective time: the synced division under
// sync), liveMs (the time being read now, wow included, once measured), mode and modeIdx,
// sync, note, pingpong (knob position), motion (the mode's clock phase, aux2), sat (the
// record head's saturation, TAPE only), detuneCents (REVERSE's pitch from the tape speed),
// smearMs, multi (MULTI's ladder: n taps at fractions `at` of the time with gains `gains`),
// taps (the audible repeats, 1..24), spanMs (the axis), drawn (MULTI's taps inside the axis),
// columns (the output history's length), frames (meter frames seen, turning the reel); hot
// while the output is over or the record head saturates more than 35 % of the time.
//
// The record saturation is read only in TAPE: in DIGITAL and REVERSE the same aux value is a
// clock's phase, which would light the picture hot for part of every cycle.

import { fxChoice, fxNorm, fxRange, fxValue } from './fx_params.js';
import { fixed, pct } from './fx_text.js';
import { FX_TAPE_COLS, fxAux, fxClamp, fxTapeHistory } from './fx_viz_model.js';
import { fxAxis, fxCaption, fxMix, fxStroke } from './fx_draw.js';
import { fxMeterCounts } from './fx_meter_frame.js';
import { tapeEffectiveMs, tapeSmearMs, tapeTaps, tapeX } from '../registry/tape_modes.js';

export const TAPE_MODES = Object.freeze(['TAPE', 'DIGITAL', 'REVERSE', 'MULTI']);
export const TAPE_MAX_REPEATS = 24;
// A repeat quieter than this is not drawn.
const AUDIBLE = 0.012;
const SAT_HOT = 0.35;

// Repeats the feedback lets be heard above -40 dB: 1 at 0.01 or less, at most 24.
export function tapeAudibleRepeats(feedback) {
  if (!(feedback > 0.01)) return 1;
  const n = Math.ceil(Math.log(0.01) / Math.log(Math.min(0.995, feedback)));
  return fxClamp(n, 1, TAPE_MAX_REPEATS);
}

// MULTI's ladder: n taps, the gaps growing (or shrinking) by 2^-x with the tape speed's
// octaves x, the last at the span, each 12 flutter dB quieter than the one before.
export function tapeMultiLadder(wow, speed, flutter) {
  const n = tapeTaps(wow);
  const q = 2 ** -tapeX(speed);
  const sums = [];
  let s = 0;
  for (let k = 0; k < n; k += 1) {
    s += q ** k;
    sums.push(s);
  }
  const fl = fxClamp(flutter, 0, 1);
  return {
    n,
    at: sums.map((v) => v / sums[n - 1]),
    gains: sums.map((_, k) => 10 ** ((-12 * fl * k) / 20)),
  };
}

// MULTI's taps drawn inside the axis: pass p repeats the pattern at feedback^p, passes after
// the first only while audible.
export function tapeMultiDrawn(m) {
  const out = [];
  for (let p = 0; p < 64; p += 1) {
    const amp = m.feedback ** p;
    if (p > 0 && amp < AUDIBLE) break;
    if (p * m.timeMs > m.spanMs) break;
    m.multi.at.forEach((at, k) => {
      const t = (p + at) * m.timeMs;
      if (t <= m.spanMs) out.push({ t, amp: amp * m.multi.gains[k], k });
    });
  }
  return out;
}

export function fxTapeFields(m) {
  const range = fxRange('tape_time');
  m.feedback = fxValue('tape_feedback');
  m.timeMs = fxClamp(tapeEffectiveMs(), range.min, Math.max(range.max, range.min));
  const live = fxAux(m, 0, 0);
  m.liveMs = live > 0 ? live : m.timeMs;
  m.modeIdx = fxClamp(Math.round(fxValue('tape_mode')), 0, 3);
  m.mode = fxChoice('tape_mode');
  m.sync = Math.round(fxValue('tape_sync')) === 1;
  m.note = fxChoice('tape_note');
  m.pingpong = fxNorm('tape_pingpong');
  m.motion = fxClamp(fxAux(m, 2, 0), 0, 1);
  m.sat = m.modeIdx === 0 ? m.motion : 0;
  m.detuneCents = Math.round(1200 * tapeX(fxValue('tape_speed')));
  m.smearMs = tapeSmearMs(fxValue('tape_flutter'), m.timeMs);
  m.multi = tapeMultiLadder(fxValue('tape_wow'), fxValue('tape_speed'), fxValue('tape_flutter'));
  m.taps = tapeAudibleRepeats(m.feedback);
  m.spanMs = Math.max(2000, range.max);
  m.drawn = tapeMultiDrawn(m).length;
  m.columns = fxTapeHistory.count;
  m.frames = fxMeterCounts().seq;
  m.hot = m.known && (m.outOver || m.sat > SAT_HOT);
  return m;
}

const detuneText = (cents) => `${cents > 0 ? '+' : ''}${cents} ct`;

export function fxTapeWords(m) {
  const ms = m.timeMs >= 1000 ? `${fixed(m.timeMs / 1000, 2)} s` : `${fixed(Math.round(m.timeMs), 0)} ms`;
  const time = `${ms}${m.sync ? ` (${m.note} synced)` : ''}`;
  const fb = `feedback ${pct(m.feedback)}%`;
  const repeats = `${m.taps} audible ${m.taps === 1 ? 'repeat' : 'repeats'}`;
  const pp = m.pingpong > 0.02;
  const live = `${fixed(Math.round(m.liveMs), 0)} ms`;
  const running = `running ${fixed(m.liveMs, 1)} ms`;
  switch (m.modeIdx) {
    case 1:
      return {
        label: `Delay: digital, ${time} between repeats, ${m.taps} audible`,
        title: `DIGITAL, ${time} — ${fb}, ${repeats}${pp ? ', ping-pong' : ''}${m.known ? ` — ${running}` : ''}`,
        caption: m.known ? live : '',
      };
    case 2: {
      const det = m.detuneCents !== 0 ? detuneText(m.detuneCents) : '';
      return {
        label: `Delay: reverse, ${time} window${det ? `, detuned ${det}` : ''}`,
        title: `REVERSE, ${time} window — an event returns between 0 and ${fixed(Math.round(2 * m.timeMs), 0)} ms, `
          + `read backwards${det ? ` at ${det}` : ''}; seam smear ${fixed(m.smearMs, 1)} ms, ${fb}${pp ? ', ping-pong' : ''}`,
        caption: m.known ? `${live}${det ? ` ${det}` : ''}` : '',
      };
    }
    case 3:
      return {
        label: `Delay: multi-tap, ${m.multi.n} taps in ${time}, ${m.drawn} drawn`,
        title: `MULTI, ${m.multi.n} taps inside ${time} — the last at the span, ${fb} repeats the pattern`
          + `${pp ? ', taps alternating left and right' : ''}`,
        caption: m.known ? `${m.multi.n} taps / ${live}` : '',
      };
    default:
      return {
        label: `Delay: tape, ${time} between repeats, ${m.taps} audible`,
        title: `TAPE, ${time} — ${fb}, ${repeats}${pp ? ', ping-pong' : ''}`
          + `${m.known ? ` — ${running}, record saturation ${pct(m.sat)}%` : ''}`,
        caption: m.known ? live : '',
      };
  }
}

function drawReel(p, m, cx, cy, r) {
  const { g, dpr, look, shape } = p;
  g.save();
  g.strokeStyle = shape;
  g.fillStyle = shape;
  g.lineWidth = Math.max(1, dpr);
  g.beginPath();
  g.arc(cx, cy, r, 0, 2 * Math.PI);
  g.stroke();
  if (m.modeIdx === 0) {
    // Three spokes turning with the frames, the hub swaying with the wow.
    const angle = look.overlay ? (m.frames * 0.11 * 400) / Math.max(60, m.liveMs) : 0;
    const sway = look.overlay ? fxClamp((m.liveMs / m.timeMs - 1) * 14, -0.5, 0.5) * r : 0;
    const hx = cx + sway;
    g.beginPath();
    for (let k = 0; k < 3; k += 1) {
      const a = angle + (k * 2 * Math.PI) / 3;
      g.moveTo(hx + 0.25 * r * Math.cos(a), cy + 0.25 * r * Math.sin(a));
      g.lineTo(cx + 0.85 * r * Math.cos(a), cy + 0.85 * r * Math.sin(a));
    }
    g.stroke();
    g.beginPath();
    g.arc(hx, cy, 0.22 * r, 0, 2 * Math.PI);
    g.stroke();
  } else if (m.modeIdx === 1) {
    if (look.overlay) {
      const a = m.motion * 2 * Math.PI - Math.PI / 2;
      g.beginPath();
      g.arc(cx + 0.65 * r * Math.cos(a), cy + 0.65 * r * Math.sin(a), Math.max(1.2, 0.16 * r), 0, 2 * Math.PI);
      g.fill();
    }
  } else if (m.modeIdx === 2) {
    // An arrow pointing left: the tape read backwards.
    g.beginPath();
    g.moveTo(cx + 0.55 * r, cy);
    g.lineTo(cx - 0.55 * r, cy);
    g.moveTo(cx - 0.15 * r, cy - 0.35 * r);
    g.lineTo(cx - 0.55 * r, cy);
    g.lineTo(cx - 0.15 * r, cy + 0.35 * r);
    g.stroke();
  } else {
    // MULTI: the taps' pattern as bars.
    const n = m.multi.n;
    const bw = (1.3 * r) / n;
    m.multi.gains.forEach((gain, k) => {
      const bh = (0.35 + 0.65 * gain) * 1.2 * r;
      g.fillRect(cx - 0.65 * r + k * bw + 0.15 * bw, cy + 0.6 * r - bh, 0.7 * bw, bh);
    });
  }
  g.restore();
}

export function drawFxTape(p) {
  const { g, w, h, dpr, palette, model: m, look, shape } = p;
  const words = fxTapeWords(m);
  const pad = 3 * dpr;
  const r = Math.max(2 * dpr, Math.min(0.34 * h, 0.09 * w));
  const reelX = pad + r;
  const mid = h / 2;
  const x0 = reelX + r + 5 * dpr;
  const x1 = Math.max(x0 + 1, w - pad);
  const xAt = (ms) => x0 + (ms / m.spanMs) * (x1 - x0);
  const reach = 0.4 * h;
  const down = (k) => m.pingpong > 0.02 && k % 2 === 1;

  fxAxis(g, x0, x1, h - pad, palette, dpr);
  fxAxis(g, x0, x1, mid, palette, dpr);

  // The slot's recent output levels, oldest first.
  const hist = fxTapeHistory;
  if (hist.count > 1) {
    const start = (hist.head - hist.count + FX_TAPE_COLS) % FX_TAPE_COLS;
    const level = (i) => fxClamp((hist.values[(start + i) % FX_TAPE_COLS] + 60) / 84, 0, 1);
    fxStroke(g, hist.count, (i) => x0 + ((x1 - x0) * i) / (hist.count - 1), (i) => h - pad - level(i) * (h - 2 * pad),
      palette.muted, 0.35, Math.max(1, dpr));
  }

  drawReel(p, m, reelX, mid, r);
  const bar = (x, amp, k, colour) => {
    const len = reach * amp;
    g.strokeStyle = colour;
    g.beginPath();
    g.moveTo(x, mid);
    g.lineTo(x, down(k) ? mid + len : mid - len);
    g.stroke();
  };
  g.save();
  g.lineWidth = Math.max(1, 1.6 * dpr);
  if (m.modeIdx === 0 || m.modeIdx === 1) {
    const colour = m.modeIdx === 0 && look.overlay ? fxMix(shape, palette.heat, m.sat) : shape;
    for (let k = 0; k <= m.taps; k += 1) {
      const t = k * m.timeMs;
      const amp = k === 0 ? 1 : m.feedback ** k;
      if (t > m.spanMs || amp < AUDIBLE) break;
      bar(xAt(t), amp, k, colour);
    }
  } else if (m.modeIdx === 2) {
    drawReverseWindows(p, m, xAt, mid, reach);
  } else {
    bar(xAt(0), 1, 0, shape);
    for (const tap of tapeMultiDrawn(m)) bar(xAt(tap.t), tap.amp, tap.k, shape);
  }
  g.restore();

  const hotCaption = m.modeIdx === 0 && m.sat > SAT_HOT;
  fxCaption(p, words.caption, hotCaption ? palette.heat : palette.text);
  return { label: words.label, title: words.title };
}

// REVERSE: each window a triangle rising from the mid line at its start to its tip at its
// end (read backwards, the newest sound comes out first), the first filling back from its end
// with the grain clock, each window's seam fade marked, and a bracket under the axis over the
// span an event can return in.
function drawReverseWindows(p, m, xAt, mid, reach) {
  const { g, h, dpr, palette, look, shape } = p;
  const seam = Math.min(0.5, m.smearMs / m.timeMs);
  for (let k = 0; k < 64; k += 1) {
    const t0 = k * m.timeMs;
    const amp = m.feedback ** k;
    if (t0 >= m.spanMs || (k > 0 && amp < AUDIBLE)) break;
    const t1 = Math.min(m.spanMs, t0 + m.timeMs);
    const sign = m.pingpong > 0.02 && k % 2 === 1 ? 1 : -1;
    const tip = mid + sign * reach * amp;
    const tipAt = (t) => mid + (tip - mid) * ((t - t0) / m.timeMs);
    g.strokeStyle = shape;
    g.beginPath();
    g.moveTo(xAt(t0), mid);
    g.lineTo(xAt(t1), tipAt(t1));
    g.lineTo(xAt(t1), mid);
    g.stroke();
    if (k === 0 && look.overlay && m.motion > 0) {
      const from = t1 - m.motion * (t1 - t0);
      g.save();
      g.globalAlpha = 0.35;
      g.fillStyle = shape;
      g.beginPath();
      g.moveTo(xAt(from), mid);
      g.lineTo(xAt(from), tipAt(from));
      g.lineTo(xAt(t1), tipAt(t1));
      g.lineTo(xAt(t1), mid);
      g.closePath();
      g.fill();
      g.restore();
    }
    g.save();
    g.globalAlpha = 0.6;
    g.fillStyle = palette.muted;
    const s0 = Math.max(t0, t0 + m.timeMs * (1 - seam));
    g.fillRect(xAt(s0), mid - dpr, Math.max(dpr, xAt(Math.min(t1, t0 + m.timeMs)) - xAt(s0)), 2 * dpr);
    g.restore();
  }
  const b0 = xAt(0);
  const b1 = xAt(Math.min(m.spanMs, 2 * m.timeMs));
  const y = h - 1.5 * dpr;
  g.save();
  g.strokeStyle = palette.muted;
  g.lineWidth = Math.max(1, dpr);
  g.beginPath();
  g.moveTo(b0, y - 2 * dpr);
  g.lineTo(b0, y);
  g.lineTo(b1, y);
  g.lineTo(b1, y - 2 * dpr);
  g.stroke();
  g.restore();
}
