// The room picture: the early-reflection room the shape control chooses, as a plan (the room
// seen from above with the source, the two ears, the four first-order wall paths and the
// objects that reflect) and a reflectogram of the 49 taps the engine plays at the left ear
// over the first 300 ms. At shape 0 the algorithm keeps its own early field: the plan is drawn
// muted and the reflectogram stays empty; the plan's share grows over the first 0.15.

import { fxValue } from './fx_params.js';
import { fixed, pct } from './fx_text.js';
import { velmShapeBankTaps, velmShapeGeometry } from './velm_room_geometry.js';

export const VELM_SHAPE_ID = 'plate_velm_shape';
export const VELM_OWN_ROOM = 'the algorithm\'s own room';
const PLAN_SHARE = 0.58;
const GRAM_MS = 300;

// The room at the current shape, its taps and its caption.
export function velmRoomModel() {
  const shape = fxValue(VELM_SHAPE_ID);
  const room = velmShapeGeometry(shape);
  const caption = room.blend > 0
    ? `${room.nearest.from} → ${room.nearest.to} · ${pct(room.nearest.u)}%`
    : VELM_OWN_ROOM;
  return { shape, ...room, taps: velmShapeBankTaps(room), caption };
}

// {state, label, title}.
export function velmRoomWords(m) {
  const [x, y, z] = m.dims.map((d) => fixed(d, 1));
  const shape = fixed(m.shape, 2);
  return {
    state: m.blend > 0 ? 'live' : 'idle',
    label: `Velm room plan: shape ${shape}, ${m.caption}, ${x} by ${y} metres`,
    title: `Room shape ${shape} — ${m.caption}\n${x} × ${y} × ${z} m, reflectivity ${fixed(m.reflectivity, 2)}\n`
      + `blend ${pct(m.blend)}% of the early field from this plan`,
  };
}

// The point on a wall where the path from the source to the listener reflects (the wall's
// image of the source, joined to the listener). axis 0: x = at; axis 1: y = at.
function wallPoint(src, lis, axis, at) {
  const image = src.slice();
  image[axis] = 2 * at - src[axis];
  const t = (at - image[axis]) / (lis[axis] - image[axis] || 1e-9);
  return [image[0] + (lis[0] - image[0]) * t, image[1] + (lis[1] - image[1]) * t];
}

const len = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1]);

function drawPlan(g, m, box, dpr, ink, palette, dim) {
  const [L, W] = m.dims;
  const scale = Math.min(box.w / L, box.h / W);
  const ox = box.x + (box.w - L * scale) / 2;
  const oy = box.y + (box.h + W * scale) / 2; // depth drawn upward from here
  const at = (px, py) => [ox + px * scale, oy - py * scale];
  g.save();
  g.globalAlpha = dim;
  g.strokeStyle = ink;
  g.lineWidth = Math.max(1, dpr);
  g.strokeRect(ox, oy - W * scale, L * scale, W * scale);
  const src = [m.source[0], m.source[1]];
  const lis = [m.listener[0], m.listener[1]];
  g.lineWidth = Math.max(1, 0.8 * dpr);
  for (const [axis, wall] of [[0, 0], [0, L], [1, 0], [1, W]]) {
    const p = wallPoint(src, lis, axis, wall);
    const path = len(src, p) + len(p, lis);
    g.globalAlpha = dim * Math.min(0.85, Math.max(0.12, (2.2 * m.reflectivity) / Math.max(1, path)));
    g.beginPath();
    g.moveTo(...at(...src));
    g.lineTo(...at(...p));
    g.lineTo(...at(...lis));
    g.stroke();
  }
  for (const o of m.objects) {
    if (!(o.gain > 0)) continue;
    const p = [o.x, o.y];
    const path = len(src, p) + len(p, lis);
    g.globalAlpha = dim * Math.min(1, (3 * o.gain * m.reflectivity) / Math.max(1, path));
    g.beginPath();
    g.moveTo(...at(...src));
    g.lineTo(...at(...p));
    g.lineTo(...at(...lis));
    g.stroke();
    g.globalAlpha = dim * Math.min(1, 0.35 + o.gain);
    g.fillStyle = palette.shim;
    g.beginPath();
    g.arc(...at(...p), 1.8 * dpr, 0, 2 * Math.PI);
    g.fill();
  }
  g.globalAlpha = dim;
  g.fillStyle = ink;
  g.beginPath();
  g.arc(...at(...src), 2.2 * dpr, 0, 2 * Math.PI);
  g.fill();
  // The two ears, 0.18 m apart, kept at least a dot's width apart on a small plan.
  const [ex, ey] = at(...lis);
  const half = Math.max(0.09 * scale, 1.6 * dpr);
  for (const side of [-1, 1]) {
    g.beginPath();
    g.arc(ex + side * half, ey, 1.4 * dpr, 0, 2 * Math.PI);
    g.fill();
  }
  g.restore();
}

function drawGram(g, m, box, dpr, palette) {
  g.save();
  g.strokeStyle = palette.line;
  g.lineWidth = Math.max(1, dpr * 0.8);
  g.beginPath();
  g.moveTo(box.x, box.y + box.h);
  g.lineTo(box.x + box.w, box.y + box.h);
  g.stroke();
  if (m.blend > 0) {
    const heights = m.taps.map((t) => Math.hypot(t.gLL, t.gLR));
    const top = Math.max(...heights, 1e-12);
    g.globalAlpha = m.blend;
    g.strokeStyle = palette.wet;
    g.beginPath();
    m.taps.forEach((t, i) => {
      const x = box.x + (Math.min(GRAM_MS, Math.max(0, t.tL)) / GRAM_MS) * box.w;
      g.moveTo(x, box.y + box.h);
      g.lineTo(x, box.y + box.h - (heights[i] / top) * box.h);
    });
    g.stroke();
  }
  g.restore();
}

// The text cut to fit `room` pixels, with an ellipsis where it was cut.
function fitText(g, text, room) {
  if (g.measureText(text).width <= room) return text;
  let n = text.length;
  while (n > 1 && g.measureText(`${text.slice(0, n)}…`).width > room) n -= 1;
  return `${text.slice(0, n)}…`;
}

export function drawVelmRoom(p) {
  const { g, w, h, dpr, palette, model: m } = p;
  const pad = 3 * dpr;
  const live = m.blend > 0;
  const planW = PLAN_SHARE * w;
  drawPlan(g, m, { x: pad, y: pad, w: planW - 2 * pad, h: h - 2 * pad }, dpr, live ? palette.wet : palette.muted,
    palette, live ? 1 : 0.55);
  const size = Math.max(6, Math.round(6.5 * dpr));
  g.save();
  g.fillStyle = palette.muted;
  g.font = `${size}px monospace`;
  g.textBaseline = 'top';
  g.textAlign = 'left';
  g.fillText(fitText(g, m.caption, w - planW - 2 * pad), planW + pad, pad);
  g.restore();
  drawGram(g, m, { x: planW + pad, y: pad + size + dpr, w: w - planW - 2 * pad, h: h - 2 * pad - size - dpr }, dpr, palette);
  return velmRoomWords(m);
}
