// What the console draws from the live frames, derived on demand from the last accepted
// frames: a ring per destination knob, the performance-source bar, the sustain cell and the
// motion of each modulator's rail. Plain data in and out; the display loop paints it.

import { defsById, MOD_SOURCES, state } from '../registry/page_state.js';
import { MOD_DEST_JACKS, MOD_DESTINATIONS } from '../data/mod_destinations.js';
import { MOD_SOURCE_JACKS } from '../data/mod_source_jacks.js';
import { knobNorm } from '../registry/value_scale.js';
import { srcJackKey } from './jack_keys.js';
import { arpStateModel, modSnapshotState } from './live_frames.js';

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const finite = (v) => typeof v === 'number' && Number.isFinite(v);

function sourceValue(frame, i) {
  return frame && finite(frame.sources[i]) ? frame.sources[i] : 0;
}

// The value a destination's knob shows under a modulation amount, by the destination's ring
// mode: "oct" moves the base by octaves, "level" reads the amount itself, any other mode adds
// it; held to the knob's range (a result that is not finite shows the base).
export function modulatedValue(d, mode, base, amount) {
  let raw;
  if (mode === 'oct') raw = base * 2 ** amount;
  else if (mode === 'level') raw = amount;
  else raw = base + amount;
  return clamp(finite(raw) ? raw : base, d.min, d.max);
}

// One row per destination whose anchor is a registered parameter: where the knob's ring
// starts (tBase) and ends (tMod) on the knob's own taper.
export function modRingModel() {
  const frame = modSnapshotState().frame;
  const rows = [];
  const count = Math.min(MOD_DEST_JACKS.length, MOD_DESTINATIONS.length);
  for (let i = 0; i < count; i += 1) {
    const jack = MOD_DEST_JACKS[i];
    const d = jack.retired ? null : defsById.get(jack.anchor);
    if (!d) continue;
    const own = state.values[jack.anchor];
    const base = finite(own) ? own : d.def;
    const amount = frame ? frame.amount[i] : 0;
    const value = modulatedValue(d, jack.mode, base, amount);
    rows.push({
      dest: i,
      name: MOD_DESTINATIONS[i],
      anchor: jack.anchor,
      family: jack.family,
      mode: jack.mode,
      live: Boolean(frame && frame.live[i]),
      amount,
      base,
      value,
      tBase: knobNorm(d, jack.mode === 'level' ? d.min : base),
      tMod: knobNorm(d, value),
    });
  }
  return rows;
}

function spanOf(jack) {
  const s = jack.span;
  return Array.isArray(s) && s.length === 2 && finite(s[0]) && finite(s[1]) ? s : null;
}

function normIn(value, lo, hi) {
  return hi > lo ? (clamp(value, lo, hi) - lo) / (hi - lo) : 0;
}

// One row per source with a cell on the performance bar. The sustain pedal reads the arp
// frame's pedal flag when there is one (the engine reports the pedal there also while the
// arpeggiator is off).
export function perfBarModel() {
  const mod = modSnapshotState().frame;
  const arp = arpStateModel().frame;
  const rows = [];
  MOD_SOURCE_JACKS.forEach((jack, i) => {
    const span = jack.bar ? spanOf(jack) : null;
    if (!span || jack.retired) return;
    const [lo, hi] = span;
    const value = jack.pedal && arp ? (arp.pedal ? 1 : 0) : sourceValue(mod, i);
    const name = MOD_SOURCES[i] || '';
    rows.push({
      source: i,
      key: srcJackKey(i),
      name,
      label: jack.barLabel || name,
      family: jack.family,
      lo,
      hi,
      value,
      norm: normIn(value, lo, hi),
      bipolar: lo < 0 && 0 < hi,
      zero: hi > lo ? (0 - lo) / (hi - lo) : 0,
    });
  });
  return rows;
}

// The sustain cell: known once either frame has arrived.
export function sustainIndicatorModel() {
  const mod = modSnapshotState().frame;
  const arp = arpStateModel().frame;
  let down = false;
  if (arp) down = arp.pedal;
  else if (mod) {
    const pedal = MOD_SOURCE_JACKS.findIndex((jack) => jack.pedal);
    down = pedal >= 0 && sourceValue(mod, pedal) >= 0.5;
  }
  return { key: 'sustain', name: 'Sustain', down, known: Boolean(mod || arp) };
}

// Whether a source's motion shows on its rail: every live source on a rail of its own but
// those read at audio rate (the engine reports 0 for them, the oscilloscope shows them).
function movesOnRail(jack) {
  return Boolean(jack.rail) && jack.rail !== 'perf' && !jack.retired && !jack.audioRate;
}

// Whether the rail `key` carries a motion bar: one of its sources moves on it.
export function railShowsMotion(key) {
  return MOD_SOURCE_JACKS.some((jack) => jack.rail === key && movesOnRail(jack));
}

// Rail key -> the rows of the rail's sources, in source order.
export function railMotionModel() {
  const mod = modSnapshotState().frame;
  const rails = new Map();
  MOD_SOURCE_JACKS.forEach((jack, i) => {
    if (!movesOnRail(jack)) return;
    const [lo, hi] = spanOf(jack) || [-1, 1];
    const value = sourceValue(mod, i);
    const row = {
      source: i, name: MOD_SOURCES[i] || '', family: jack.family, lo, hi, value,
      norm: normIn(value, lo, hi), bipolar: lo < 0 && 0 < hi,
    };
    if (!rails.has(jack.rail)) rails.set(jack.rail, []);
    rails.get(jack.rail).push(row);
  });
  return rails;
}

// Distances closer than this are a tie (+0.6 and -0.6 on a bipolar span are equally far
// from rest, though their norms' distances differ in the last bit).
const TIE = 1e-9;

// The row a rail shows: the one furthest from rest (0.5 for a bipolar row, else 0); the
// first wins a tie.
export function railMotionPick(rows) {
  let best = null;
  let bestDistance = -1;
  for (const row of rows) {
    const distance = Math.abs(row.norm - (row.bipolar ? 0.5 : 0));
    if (distance > bestDistance + TIE) {
      best = row;
      bestDistance = distance;
    }
  }
  return best;
}
