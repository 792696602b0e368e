// The delay's modes as words and numbers: which label, help text and readout each of the
// nine mode-dependent knobs has under the current "tape_mode", and the delay time the
// readouts and the note's help text are computed from. Pure: reads the page state, writes
// nothing (console/mode_words.js puts the words on the controls).
//
// Values are the page's; a value that is not a finite number reads as the control at rest:
// mode TAPE, speed 7.5 ips, time 350 ms, 120 bpm, note "1/4".

import { GROUPS } from '../data/rails.js';
import { TAPE_MODE_KNOBS, TAPE_MODE_ROWS, TAPE_NOTE_GLOSS } from '../data/tape_mode_labels.js';
import { UI_GLOSS_TABLE } from '../data/ui_gloss.js';
import { UI_LABEL_TABLE } from '../data/ui_labels.js';
import { isFiniteNumber } from '../util/plain.js';
import { DISCRETE_LABELS, state } from './page_state.js';

export const TAPE_MODE_ID = 'tape_mode';
// The knob whose bracket takes the mode's cluster word.
export const TAPE_CLUSTER_MEMBER = 'tape_wow';

const SPEED_REST_IPS = 7.5;
const TIME_REST_MS = 350;
const TEMPO_REST_BPM = 120;
const NOTE_REST = '1/4';

const clamp = (v, lo, hi) => Math.min(Math.max(v, lo), hi);
const own = (table, id) => (Object.prototype.hasOwnProperty.call(table, id) ? table[id] : undefined);

// Row 0's bracket word: the rail table's label of the cluster holding the cluster member.
function restClusterLabel() {
  for (const rail of GROUPS) {
    for (const cluster of rail.clusters || []) if (cluster.ids.includes(TAPE_CLUSTER_MEMBER)) return cluster.label;
  }
  return '';
}

// Every row complete: row 0 from the page's own label and help tables, later rows' missing
// words from row 0, so that switching back to TAPE restores the words exactly.
function completeRows() {
  const rest = {};
  for (const id of TAPE_MODE_KNOBS) rest[id] = { label: own(UI_LABEL_TABLE, id), gloss: own(UI_GLOSS_TABLE, id) };
  return TAPE_MODE_ROWS.map((row, mode) => {
    const knobs = {};
    for (const id of TAPE_MODE_KNOBS) {
      const words = own(row.knobs, id);
      knobs[id] = Object.freeze(words ? { ...rest[id], ...words } : { ...rest[id] });
    }
    const cluster = mode === 0 ? restClusterLabel() : row.cluster;
    return Object.freeze({ name: row.name, cluster, knobs: Object.freeze(knobs) });
  });
}

export const TAPE_MODE_LABELS = Object.freeze(completeRows());

// round("tape_mode") clamped to the table; TAPE when not a number.
export function tapeModeIndex() {
  const v = state.values[TAPE_MODE_ID];
  return isFiniteNumber(v) ? clamp(Math.round(v), 0, TAPE_MODE_LABELS.length - 1) : 0;
}

// Octaves of tape speed away from 7.5 ips, -1..+1 (the speed clamped to 3.75..15).
export function tapeX(speed) {
  const ips = clamp(isFiniteNumber(speed) ? speed : SPEED_REST_IPS, 3.75, 15);
  return Math.log2(ips / SPEED_REST_IPS);
}

// A frequency as the delay prints it: whole Hz below 1 kHz, kHz with one decimal from 1 kHz
// and with none from 10 kHz. The bounds apply to the printed figure, so 999.99 Hz reads
// "1.0 kHz" rather than "1000 Hz".
export function frequencyText(hz) {
  if (Math.round(hz) < 1000) return `${Math.round(hz)} Hz`;
  const k = (hz / 1000).toFixed(1);
  return Number(k) < 10 ? `${k} kHz` : `${(hz / 1000).toFixed(0)} kHz`;
}

// REVERSE's seam crossfade: 2 ms up to half the window (at most 200 ms), never below 2 ms.
export function tapeSmearMs(v, windowMs) {
  const f = Math.max(2, Math.min(0.5 * windowMs, 200));
  return 2 + clamp(v, 0, 1) * (f - 2);
}

const signed = (n) => (n > 0 ? `+${n}` : String(n));

// MULTI's tap count from "tape_wow": 2 to 8 taps.
export function tapeTaps(wow) {
  return 2 + Math.round(6 * clamp(isFiniteNumber(wow) ? wow : 0, 0, 1));
}

// The readout laws the mode rows name; v is a finite number.
const LAWS = {
  tone(v) {
    const x = tapeX(v);
    if (x < 0) return `LP ${frequencyText(20000 * 2 ** (4.3219280949 * x))}`;
    if (x > 0) return `HP ${frequencyText(20 * 2 ** (5.6438561898 * x))}`;
    return 'FLAT';
  },
  damp: (v) => (v <= 0.45 ? 'OPEN' : frequencyText(9000 / v)),
  chorusDepth: (v) => `${(2 * v).toFixed(2)} ms`,
  chorusRate: (v) => `${(0.1 * 50 ** v).toFixed(2)} Hz`,
  detune: (v) => `${signed(Math.round(1200 * tapeX(v)))} ct`,
  sideDetune: (v) => `±${(25 * v).toFixed(1)} ct`,
  smear: (v) => `${tapeSmearMs(v, tapeEffectiveMs()).toFixed(1)} ms`,
  spacing(v) {
    const x = tapeX(v);
    return x === 0 ? 'even' : `gap x${(2 ** -x).toFixed(2)}`;
  },
  taps: (v) => String(tapeTaps(v)),
  tapDecay: (v) => `${(-12 * v).toFixed(1)} dB/tap`,
};

// The current mode's readout of knob `id` at v, or undefined when the mode gives it none
// (then the readout is the registry unit's). A v that is not a finite number reads as the
// knob at rest: 7.5 ips for the speed, 0 for the others.
export function tapeModeReadout(id, v) {
  const words = own(TAPE_MODE_LABELS[tapeModeIndex()].knobs, id);
  if (!words || !words.readout) return undefined;
  const x = isFiniteNumber(v) ? v : id === 'tape_speed' ? SPEED_REST_IPS : 0;
  return LAWS[words.readout](x);
}

// Per mode {name, cluster, labels: id -> label of the nine knobs}.
export function tapeModeLabelModel() {
  return TAPE_MODE_LABELS.map((row) => ({
    name: row.name,
    cluster: row.cluster,
    labels: Object.fromEntries(TAPE_MODE_KNOBS.map((id) => [id, row.knobs[id].label])),
  }));
}

// Beats of a note division "1/N", optionally followed by T (triplet, 2/3) or D (dotted,
// 1.5): 4 / N; any other text is one beat.
export function tapeNoteBeats(label) {
  const m = typeof label === 'string' ? /^1\/([1-9][0-9]*)([TD]?)$/.exec(label) : null;
  if (!m) return 1;
  const beats = 4 / Number(m[1]);
  if (m[2] === 'T') return (beats * 2) / 3;
  if (m[2] === 'D') return beats * 1.5;
  return beats;
}

// The tempo the synced delay follows: "tempo" clamped to 20..999 bpm; 120 when it is not a
// positive number (0 and below mean unset).
export function tapeBpm() {
  const t = state.values.tempo;
  return isFiniteNumber(t) && t > 0 ? clamp(t, 20, 999) : TEMPO_REST_BPM;
}

// The label of the current note division, "1/4" when there is none.
export function tapeNoteLabel() {
  const labels = DISCRETE_LABELS.tape_note;
  const v = state.values.tape_note;
  if (!labels || !isFiniteNumber(v)) return NOTE_REST;
  return labels[clamp(Math.round(v), 0, labels.length - 1)];
}

// The synced delay time in ms, 20..1500.
export function tapeSyncedMs() {
  return clamp((60000 / tapeBpm()) * tapeNoteBeats(tapeNoteLabel()), 20, 1500);
}

// The running delay time: the synced division while "tape_sync" rounds to 1, else
// "tape_time".
export function tapeEffectiveMs() {
  const sync = state.values.tape_sync;
  if (isFiniteNumber(sync) && Math.round(sync) === 1) return tapeSyncedMs();
  const t = state.values.tape_time;
  return isFiniteNumber(t) ? t : TIME_REST_MS;
}

// The help text of "tape_note" with the division's current time and tempo.
export function tapeNoteGloss() {
  return `${TAPE_NOTE_GLOSS} -- ${tapeNoteLabel()} is ${tapeSyncedMs().toFixed(1)} ms at ${Math.round(tapeBpm())} bpm`;
}
