// The two live frames the engine publishes, as the page adopts them: the mod frame (the
// display voice, every source's value, the amount and the live flag of every destination,
// the envelopes' stages and the LFOs' phases) and the arp frame (the arpeggiator's header,
// its pattern and its held notes). Each entry point decodes a frame whole or refuses it:
// a refused frame is counted and the previous one stays, so nothing is ever half-applied.
//
// The mod frame's length is never written down: it follows from the page's own source and
// destination tables. Every value the page reads is a finite number; a string, null or a
// non-finite number inside an accepted frame reads 0 and is counted.

import { MOD_SOURCES } from '../registry/page_state.js';
import { MOD_DESTINATIONS } from '../data/mod_destinations.js';

export const MOD_SNAPSHOT_HEADER = 2;
export const ENVELOPE_COUNT = 3;
export const LFO_COUNT = 3;
export const ENVELOPE_LAST_STAGE = 5;
export const ARP_STATE_MIN_HEADER = 16;

const live = {
  mod: null,
  modSeq: 0,
  modRejects: 0,
  arp: null,
  arpSeq: 0,
  arpRejects: 0,
  coerced: 0, // values inside accepted frames that were not finite numbers
};

// A value of an accepted frame: a finite number, else 0 (counted).
function num(x) {
  if (typeof x === 'number' && Number.isFinite(x)) return x;
  live.coerced += 1;
  return 0;
}

const clamp01 = (v) => Math.min(1, Math.max(0, v));

// The length a mod frame must have for the page's tables.
export function modSnapshotLength(sources = MOD_SOURCES.length, dests = MOD_DESTINATIONS.length) {
  return MOD_SNAPSHOT_HEADER + sources + 2 * dests + 2 * ENVELOPE_COUNT + LFO_COUNT;
}

// Decodes one mod frame; null (counted, the previous frame kept) when it is not an array of
// exactly the expected length or the tables are empty.
export function adoptModSnapshot(flat) {
  const S = MOD_SOURCES.length;
  const D = MOD_DESTINATIONS.length;
  if (!Array.isArray(flat) || S === 0 || D === 0 || flat.length !== modSnapshotLength(S, D)) {
    live.modRejects += 1;
    return null;
  }
  const sources = new Array(S);
  for (let i = 0; i < S; i += 1) sources[i] = num(flat[MOD_SNAPSHOT_HEADER + i]);
  const amount = new Array(D);
  const liveFlags = new Array(D);
  for (let i = 0; i < D; i += 1) {
    amount[i] = num(flat[MOD_SNAPSHOT_HEADER + S + i]);
    liveFlags[i] = num(flat[MOD_SNAPSHOT_HEADER + S + D + i]) >= 0.5;
  }
  const e = MOD_SNAPSHOT_HEADER + S + 2 * D;
  const envelopes = [];
  for (let i = 0; i < ENVELOPE_COUNT; i += 1) {
    envelopes.push({
      stage: Math.min(ENVELOPE_LAST_STAGE, Math.max(0, Math.round(num(flat[e + i])))),
      progress: clamp01(num(flat[e + ENVELOPE_COUNT + i])),
    });
  }
  const lfos = [];
  for (let i = 0; i < LFO_COUNT; i += 1) lfos.push({ phase: clamp01(num(flat[e + 2 * ENVELOPE_COUNT + i])) });
  const frame = {
    voice: num(flat[0]),
    sounding: num(flat[1]) >= 0.5,
    sources,
    amount,
    live: liveFlags,
    envelopes,
    lfos,
  };
  live.mod = frame;
  live.modSeq += 1;
  return frame;
}

// Decodes one arp frame: the header size H and the step count S describe the frame, which
// must hold H + 2S values with H at least 16 and S at least 1; else null (counted, the
// previous frame kept). Integers are taken toward zero; fractions are held to 0..1.
export function adoptArpState(flat) {
  const okArray = Array.isArray(flat) && flat.length >= 2;
  const H = okArray && typeof flat[0] === 'number' && Number.isFinite(flat[0]) ? Math.trunc(flat[0]) : 0;
  const S = okArray && typeof flat[1] === 'number' && Number.isFinite(flat[1]) ? Math.trunc(flat[1]) : 0;
  if (!okArray || H < ARP_STATE_MIN_HEADER || S < 1 || flat.length !== H + 2 * S) {
    live.arpRejects += 1;
    return null;
  }
  const int = (i) => Math.trunc(num(flat[i]));
  const notes = new Array(S);
  const held = new Array(S);
  for (let i = 0; i < S; i += 1) {
    notes[i] = Math.round(num(flat[H + i]));
    held[i] = Math.round(num(flat[H + S + i]));
  }
  const frame = {
    running: num(flat[2]) >= 0.5,
    gateOpen: num(flat[3]) >= 0.5,
    stepCount: Math.min(S, Math.max(0, int(4))),
    patternCount: Math.max(0, int(5)),
    stepIndex: int(6),
    heldCount: Math.max(0, int(7)),
    chordCount: Math.max(0, int(8)),
    ratchetCount: Math.max(1, int(9)),
    ratchetIndex: Math.max(0, int(10)),
    pedal: num(flat[11]) >= 0.5,
    rest: num(flat[12]) >= 0.5,
    gate: clamp01(num(flat[13])),
    swing: clamp01(num(flat[14])),
    stepPhase: clamp01(num(flat[15])),
    notes,
    held,
  };
  live.arp = frame;
  live.arpSeq += 1;
  return frame;
}

export function modSnapshotState() {
  return { seq: live.modSeq, rejects: live.modRejects, coerced: live.coerced, frame: live.mod };
}

export function arpStateModel() {
  return { seq: live.arpSeq, rejects: live.arpRejects, coerced: live.coerced, frame: live.arp };
}

// Forgets both frames and the counters (the unit tests start each case from here).
export function resetLiveFrames() {
  Object.assign(live, { mod: null, modSeq: 0, modRejects: 0, arp: null, arpSeq: 0, arpRejects: 0, coerced: 0 });
}
