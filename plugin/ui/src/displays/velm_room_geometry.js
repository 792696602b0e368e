// The reverb's early-reflection room at a shape setting, computed as the engine computes it:
// the two stored rooms the shape stands between, blended field by field, and the bank of 49
// taps the engine's early field plays (46 image sources of orders 1 to 3 and the room's three
// objects), at two ears 0.18 m apart, normalised so the louder ear's energy is 0.58 squared.
// Metres and milliseconds; sound at 343 m/s.

import { VELM_OBJECT_Z, VELM_SHAPE_ARCHETYPES } from '../data/velm_shape_archetypes.js';

export const VELM_SHAPE_TAPS = 49;
export const VELM_EAR_OFFSET = 0.09;
export const VELM_SPEED_OF_SOUND = 343;
export const VELM_TAP_ENERGY = 0.58;
// The plan takes its share of the early field over the first 0.15 of the shape's travel.
export const VELM_BLEND_SPAN = 0.15;

const lerp = (a, b, u) => a + (b - a) * u;
const lerpAll = (a, b, u) => a.map((v, i) => lerp(v, b[i], u));

// The room at `shape` (clamped to 0..1; not a number reads 0): {k, u, dims, source, listener,
// reflectivity, objects [{x, y, gain}], nearest {from, to, u}, blend b}.
export function velmShapeGeometry(shape) {
  const t = Number.isFinite(shape) ? Math.min(1, Math.max(0, shape)) : 0;
  const k = Math.min(2, Math.floor(3 * t));
  const u = 3 * t - k;
  const a = VELM_SHAPE_ARCHETYPES[k];
  const b = VELM_SHAPE_ARCHETYPES[k + 1];
  return {
    k,
    u,
    dims: lerpAll(a.dims, b.dims, u),
    source: lerpAll(a.source, b.source, u),
    listener: lerpAll(a.listener, b.listener, u),
    reflectivity: lerp(a.reflectivity, b.reflectivity, u),
    objects: a.objects.map((o, i) => ({
      x: lerp(o.x, b.objects[i].x, u), y: lerp(o.y, b.objects[i].y, u), gain: lerp(o.gain, b.objects[i].gain, u),
    })),
    nearest: { from: a.name, to: b.name, u },
    blend: Math.min(1, t / VELM_BLEND_SPAN),
  };
}

const dist = (dx, dy, dz) => Math.sqrt(dx * dx + dy * dy + dz * dz);

// Image n of a source at c in a room L long along that axis.
const mirrored = (n, L, c) => 2 * n * L + (n % 2 !== 0 ? -c : c);

function tap(amp, order, dL, dR) {
  const ampL = amp / Math.max(1, dL);
  const ampR = amp / Math.max(1, dR);
  const cross = Math.min(0.38, 0.16 + 0.045 * order);
  const tL = (dL / VELM_SPEED_OF_SOUND) * 1000;
  const tR = (dR / VELM_SPEED_OF_SOUND) * 1000;
  return {
    order,
    tL,
    tR,
    gLL: ampL * (1 - cross),
    gLR: ampL * cross,
    gRL: ampR * cross,
    gRR: ampR * (1 - cross),
    absorb: Math.min(0.82, 0.1 + 0.14 * order + 0.0025 * (tL + tR)),
  };
}

// The 49 taps of a room (velmShapeGeometry's record), in the engine's order.
export function velmShapeBankTaps(room) {
  const [L, W, H] = room.dims;
  const [sx, sy, sz] = room.source;
  const [lx, ly, lz] = room.listener;
  const earL = lx - VELM_EAR_OFFSET;
  const earR = lx + VELM_EAR_OFFSET;
  const taps = [];
  for (let nx = -2; nx <= 2; nx += 1) {
    for (let ny = -2; ny <= 2; ny += 1) {
      for (let nz = -1; nz <= 1; nz += 1) {
        const order = Math.abs(nx) + Math.abs(ny) + Math.abs(nz);
        if (order === 0 || order > 3) continue;
        const x = mirrored(nx, L, sx);
        const dy = mirrored(ny, W, sy) - ly;
        const dz = mirrored(nz, H, sz) - lz;
        taps.push(tap(room.reflectivity ** order, order, dist(x - earL, dy, dz), dist(x - earR, dy, dz)));
      }
    }
  }
  for (const o of room.objects) {
    const toObject = dist(sx - o.x, sy - o.y, sz - VELM_OBJECT_Z);
    const dL = toObject + dist(o.x - earL, o.y - ly, VELM_OBJECT_Z - lz);
    const dR = toObject + dist(o.x - earR, o.y - ly, VELM_OBJECT_Z - lz);
    taps.push(tap(o.gain * room.reflectivity, 1, dL, dR));
  }
  let eL = 0;
  let eR = 0;
  for (const t of taps) {
    eL += t.gLL * t.gLL + t.gLR * t.gLR;
    eR += t.gRL * t.gRL + t.gRR * t.gRR;
  }
  const k = VELM_TAP_ENERGY / Math.sqrt(Math.max(eL, eR, 1e-12));
  for (const t of taps) {
    t.gLL *= k;
    t.gLR *= k;
    t.gRL *= k;
    t.gRR *= k;
  }
  return taps;
}
