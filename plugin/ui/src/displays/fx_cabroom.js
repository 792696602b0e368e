// The cabinet's room plan: the air room the cabinet and its microphone pair stand in, morphed
// between the five rooms by "cab_room_shape", with its first reflections off the four walls
// and a reflectogram of its loudest reflections on a log-time axis, stretched by the room's
// size. A parameter picture: it repaints when its knobs move or the cabinet's state changes,
// and has neither the output waveform behind it nor a signal strip.
//
// Model: shape, size, blend (how much of the plan's colour shows: min(1, shape / 0.1)),
// segment k and fraction u between rooms k and k + 1, geometry (the rooms' fields
// interpolated), nearest {from, to, u}, taps (the morphed reflections of the left
// microphone, {key, delay ms, gain}, unit energy), caption.
//
// The taps come from the image method, as the cabinet builds its room: every image of the
// cabinet with up to two reflections per axis, its delay behind the direct sound and its
// gain (the reflectivity per reflection, the distance against the direct path's), the 18
// loudest inside the room's window kept. Each room's taps are cached per microphone.

import { fxValue } from './fx_params.js';
import { fixed, pct } from './fx_text.js';
import { fxClamp } from './fx_viz_model.js';
import { fxAxis } from './fx_draw.js';
import {
  CAB_ROOM_ARCHETYPES, CAB_ROOM_GUARD_MS, CAB_ROOM_LONGEST_MS, CAB_ROOM_MAX_SIZE, CAB_ROOM_MAX_TAPS,
  CAB_ROOM_PAIR_HALF, CAB_ROOM_STAGGER,
} from '../data/cab_room_archetypes.js';

const SPEED_OF_SOUND = 343;
const WINDOW_MS = CAB_ROOM_LONGEST_MS / CAB_ROOM_MAX_SIZE;
const EXTENT = 2;

const tapCache = new Map();

const dist = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);

function normalise(taps) {
  let energy = 0;
  for (const t of taps) energy += t.gain * t.gain;
  const scale = energy > 1e-12 ? 1 / Math.sqrt(energy) : 0;
  for (const t of taps) t.gain *= scale;
  return taps;
}

// The microphone of channel 0 (left) or 1 (right) in room `room`.
export function cabRoomMic(room, channel) {
  const sign = channel === 0 ? -1 : 1;
  return [room.mic[0] + sign * CAB_ROOM_PAIR_HALF, room.mic[1] + sign * CAB_ROOM_STAGGER, room.mic[2]];
}

// The reflections of archetype `index` heard by microphone `channel`: the 18 loudest inside
// the window, unit energy, each with a key of its six lattice indices. Cached; do not change
// the rows.
export function cabRoomLatticeTaps(index, channel) {
  const cacheKey = `${index}:${channel}`;
  const cached = tapCache.get(cacheKey);
  if (cached) return cached;
  const room = CAB_ROOM_ARCHETYPES[index];
  const mic = cabRoomMic(room, channel);
  const direct = Math.max(0.05, dist(room.cab, mic));
  const found = [];
  for (let par = 0; par < 8; par += 1) {
    const pv = [par & 1, (par >> 1) & 1, (par >> 2) & 1];
    for (let mx = -EXTENT; mx <= EXTENT; mx += 1) {
      for (let my = -EXTENT; my <= EXTENT; my += 1) {
        for (let mz = -EXTENT; mz <= EXTENT; mz += 1) {
          const mv = [mx, my, mz];
          let order = 0;
          const image = [0, 0, 0];
          for (let a = 0; a < 3; a += 1) {
            order += Math.abs(mv[a] - pv[a]) + Math.abs(mv[a]);
            image[a] = (1 - 2 * pv[a]) * room.cab[a] + 2 * mv[a] * room.dims[a];
          }
          if (order < 1) continue;
          const path = dist(image, mic);
          const delay = ((path - direct) / SPEED_OF_SOUND) * 1000;
          if (!(delay > CAB_ROOM_GUARD_MS && delay < WINDOW_MS)) continue;
          const key = pv[0] | (pv[1] << 1) | (pv[2] << 2) | ((mx + 8) << 3) | ((my + 8) << 7) | ((mz + 8) << 11);
          found.push({ key, delay, gain: (room.reflect ** order * direct) / Math.max(0.05, path) });
        }
      }
    }
  }
  found.sort((a, b) => (a.gain !== b.gain ? b.gain - a.gain : a.key - b.key));
  const taps = Object.freeze(normalise(found.slice(0, CAB_ROOM_MAX_TAPS)).map((t) => Object.freeze(t)));
  tapCache.set(cacheKey, taps);
  return taps;
}

// The left microphone's reflections at fraction u from room k to room k + 1: matched by key
// (a reflection one room lacks keeps the other's delay at gain 0), delays and gains
// interpolated, unit energy.
export function cabRoomMorphTaps(k, u) {
  const a = cabRoomLatticeTaps(k, 0);
  if (!(u > 0) || k + 1 >= CAB_ROOM_ARCHETYPES.length) return a.map((t) => ({ ...t }));
  const b = cabRoomLatticeTaps(k + 1, 0);
  const byKey = new Map(b.map((t) => [t.key, t]));
  const taps = a.map((t) => {
    const partner = byKey.get(t.key);
    byKey.delete(t.key);
    const to = partner || { delay: t.delay, gain: 0 };
    return { key: t.key, delay: t.delay + (to.delay - t.delay) * u, gain: t.gain + (to.gain - t.gain) * u };
  });
  for (const t of byKey.values()) taps.push({ key: t.key, delay: t.delay, gain: t.gain * u });
  // At u = 1 the reflections only room k had are silent: they are no longer reflections.
  return normalise(taps.filter((t) => t.gain > 0));
}

const lerp = (a, b, u) => a + (b - a) * u;

export function fxCabRoomFields(m) {
  m.shape = fxValue('cab_room_shape');
  m.size = fxValue('cab_room_size');
  m.blend = Math.min(1, Math.max(0, m.shape) / 0.1);
  const t = fxClamp(m.shape, 0, 1);
  m.k = Math.min(3, Math.floor(4 * t));
  m.u = 4 * t - m.k;
  const from = CAB_ROOM_ARCHETYPES[m.k];
  const to = CAB_ROOM_ARCHETYPES[m.k + 1];
  const mix3 = (x, y) => x.map((v, i) => lerp(v, y[i], m.u));
  m.geometry = {
    dims: mix3(from.dims, to.dims), cab: mix3(from.cab, to.cab), mic: mix3(from.mic, to.mic),
    reflect: lerp(from.reflect, to.reflect, m.u),
  };
  m.nearest = { from: from.name, to: to.name, u: m.u };
  m.taps = cabRoomMorphTaps(m.k, m.u);
  m.caption = m.blend === 0 ? 'the tracking room' : `${from.name} → ${to.name} · ${pct(m.u)}%`;
  return m;
}

export function fxCabRoomWords(m) {
  const [x, y, z] = m.geometry.dims;
  return {
    label: `Cab room plan: shape ${fixed(m.shape, 2)}, ${m.caption}, ${fixed(x, 1)} by ${fixed(y, 1)} metres`,
    title: `Room shape ${fixed(m.shape, 2)} — ${m.caption}\n`
      + `${fixed(x, 1)} × ${fixed(y, 1)} × ${fixed(z, 1)} m, reflectivity ${fixed(m.geometry.reflect, 2)}, size ×${fixed(m.size, 2)}\n`
      + `${m.taps.length} reflections, the loudest ${CAB_ROOM_MAX_TAPS} of each room`,
  };
}

// The plan: the room fitted to its box (its aspect held to 1/8..8), the cabinet's wall at the
// bottom, the four first-order wall reflections, the cabinet and the microphone pair.
function drawPlan(p, box, ink) {
  const { g, dpr, model: m } = p;
  const { dims, cab, mic } = m.geometry;
  const aspect = fxClamp(dims[0] / dims[1], 1 / 8, 8);
  let rw = box.w;
  let rh = rw / aspect;
  if (rh > box.h) {
    rh = box.h;
    rw = rh * aspect;
  }
  const rx = box.x + (box.w - rw) / 2;
  const ry = box.y + (box.h - rh) / 2;
  const at = (x, y) => [rx + (x / dims[0]) * rw, ry + rh - (y / dims[1]) * rh];
  g.save();
  g.strokeStyle = ink;
  g.lineWidth = Math.max(1, dpr);
  g.strokeRect(rx, ry, rw, rh);
  g.lineWidth = Math.max(1, 2 * dpr);
  g.beginPath();
  g.moveTo(rx, ry + rh);
  g.lineTo(rx + rw, ry + rh);
  g.stroke();
  // Each wall's mirror image of the cabinet, and where its line to the microphone meets the wall.
  const images = [[-cab[0], cab[1]], [2 * dims[0] - cab[0], cab[1]], [cab[0], -cab[1]], [cab[0], 2 * dims[1] - cab[1]]];
  g.globalAlpha = 0.5;
  g.lineWidth = Math.max(1, 0.8 * dpr);
  g.beginPath();
  images.forEach(([ix, iy], wall) => {
    const onX = wall < 2;
    const wallAt = onX ? (wall === 0 ? 0 : dims[0]) : (wall === 2 ? 0 : dims[1]);
    const span = onX ? mic[0] - ix : mic[1] - iy;
    const f = span !== 0 ? (wallAt - (onX ? ix : iy)) / span : 0;
    const hit = at(ix + (mic[0] - ix) * f, iy + (mic[1] - iy) * f);
    g.moveTo(...at(cab[0], cab[1]));
    g.lineTo(...hit);
    g.lineTo(...at(mic[0], mic[1]));
  });
  g.stroke();
  g.globalAlpha = 1;
  g.fillStyle = ink;
  const [cx, cy] = at(cab[0], cab[1]);
  const side = 4 * dpr;
  g.fillRect(cx - side / 2, cy - side / 2, side, side);
  for (const sign of [-1, 1]) {
    const [mx, my] = at(mic[0] + sign * CAB_ROOM_PAIR_HALF, mic[1] + sign * CAB_ROOM_STAGGER);
    g.beginPath();
    g.arc(mx, my, 1.5 * dpr, 0, 2 * Math.PI);
    g.fill();
  }
  g.restore();
}

// The reflectogram: each reflection at its delay times the room's size on a log-time axis,
// as tall as its gain against the loudest, as opaque as the blend.
function drawReflectogram(p, box, ink) {
  const { g, dpr, palette, model: m } = p;
  const base = box.y + box.h;
  fxAxis(g, box.x, box.x + box.w, base, palette, dpr);
  if (!(m.blend > 0)) return;
  let peak = 0;
  for (const t of m.taps) if (t.gain > peak) peak = t.gain;
  if (!(peak > 0)) return;
  const axis = Math.log(1 + CAB_ROOM_LONGEST_MS / 4);
  g.save();
  g.globalAlpha = m.blend;
  g.strokeStyle = ink;
  g.lineWidth = Math.max(1, dpr);
  g.beginPath();
  for (const t of m.taps) {
    const ms = Math.min(CAB_ROOM_LONGEST_MS, t.delay * m.size);
    const x = box.x + (Math.log(1 + ms / 4) / axis) * box.w;
    const y = base - (t.gain / peak) * box.h;
    if (!Number.isFinite(x) || !Number.isFinite(y)) continue;
    g.moveTo(x, base);
    g.lineTo(x, y);
  }
  g.stroke();
  g.restore();
}

export function drawFxCabRoom(p) {
  const { w, h, dpr, palette, model: m } = p;
  // The rooms between which the plan stands are named in its label and title: a caption over
  // the narrow reflectogram would cover the plan.
  const words = fxCabRoomWords(m);
  const pad = 3 * dpr;
  const ink = m.blend > 0 ? p.shape : palette.muted;
  const split = 0.56 * w;
  drawPlan(p, { x: pad, y: pad, w: Math.max(1, split - 2 * pad), h: Math.max(1, h - 2 * pad) }, ink);
  drawReflectogram(p, { x: split + pad, y: pad + 10 * dpr, w: Math.max(1, w - split - 2 * pad), h: Math.max(1, h - 2 * pad - 10 * dpr) }, ink);
  return { label: words.label, title: words.title };
}
