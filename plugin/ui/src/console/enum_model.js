// Enumerated controls as plain data: which control a registry entry gets, the tokens a
// closed selector prints, the segment texts of a switch, the order of a modulation-source
// list with its headings, the words on the labels that are selectors, and the values of
// the lamp switches. The views in enum_controls.js, labelled_knobs.js, modin_socket.js and
// choice_menu.js draw what this module computes.

import { MOD_SOURCE_JACKS } from '../data/mod_source_jacks.js';
import { SELECT_ABBREV } from '../data/select_abbrev.js';
import { SOURCE_UNDER_LABEL } from '../data/source_under_label.js';
import { isFiniteNumber } from '../util/plain.js';
import { MOD_IN_IDS } from '../modulation/mod_in.js';
import { normLabelFor } from '../registry/audio_norm.js';
import { defsById, DISCRETE_LABELS, MOD_SOURCES } from '../registry/page_state.js';
import { tuneModeIdFor } from '../registry/tune_amounts.js';

// Up to this many choices make a segmented switch, more a drop-down.
export const SEGMENTED_MAX_CHOICES = 3;
// A name longer than this without a token is shortened by rule.
export const ABBREV_FALLBACK_LEN = 11;
// A choice list is ordered as a source list only when there are more sources than this.
export const JACK_MENU_AUDIO_COUNT = 11;
export const AUDIO_RATE_HEAD = 'AUDIO RATE';
export const CONTROL_HEAD = 'CONTROL';

// The control an entry gets: "tuning" (a tune amount whose mode selector exists), "sourced"
// (a depth knob whose source selector is its label), "knob", "modin" (a module input
// socket), "segmented" or "select".
export function controlKind(d) {
  const labels = DISCRETE_LABELS[d.id];
  if (!labels) {
    const modeId = tuneModeIdFor(d.id);
    if (modeId !== null && defsById.has(modeId)) return 'tuning';
    const row = SOURCE_UNDER_LABEL[d.id];
    if (row && defsById.has(row.src)) return 'sourced';
    return 'knob';
  }
  if (MOD_IN_IDS.has(d.id)) return 'modin';
  return labels.length <= SEGMENTED_MAX_CHOICES ? 'segmented' : 'select';
}

const ASIDE = /\([^)]*\)/g;
const LATER_VOWELS = /(?!^)[aeiou]/gi;

// The token a closed selector prints for a choice name: its table token; the name itself
// up to 11 characters; else, without parenthesised asides, the initials of its words (a
// word of digits kept whole) or, for one word, the word without its vowels but a leading
// one; upper case, at most 6 characters.
export function abbreviateChoice(text) {
  const name = String(text);
  if (Object.prototype.hasOwnProperty.call(SELECT_ABBREV, name)) return SELECT_ABBREV[name];
  if (name.length <= ABBREV_FALLBACK_LEN) return name;
  const words = name.replace(ASIDE, ' ').split(/\s+/).filter(Boolean);
  const short = words.length > 1
    ? words.map((w) => (/^\d+$/.test(w) ? w : w[0])).join('')
    : (words[0] || name).replace(LATER_VOWELS, '');
  return short.toUpperCase().slice(0, 6);
}

// The list position a value shows: rounded and held to the list; a value that is not a
// number shows the fallback's position.
export function choiceIndex(v, count, fallback = 0) {
  const x = isFiniteNumber(v) ? v : fallback;
  const i = Math.round(isFiniteNumber(x) ? x : 0);
  return Math.min(Math.max(i, 0), Math.max(count - 1, 0));
}

// What a drop-down shows per choice: `full` in the open list, `token` on the closed control
// (an audio input's entry 0 is its normalled source both ways, never shortened), and
// whether any token differs from its name.
export function selectTexts(id, labels, values) {
  const norm = normLabelFor(id, values);
  const full = labels.map((label, i) => (i === 0 && norm ? norm : label));
  const token = full.map((name, i) => (i === 0 && norm ? name : abbreviateChoice(name)));
  return { full, token, abbreviates: token.some((t, i) => t !== full[i]) };
}

export const WAH_RESPONSE_TEXTS = Object.freeze(['LP', 'BP', 'HP']);
const STOMP_VARIANT_ID = 'stomp_variant';
const STOMP_CIRCUIT_ID = 'stomp_circuit';

// The texts a segmented switch prints: its labels, except the wah's response (LP, BP, HP)
// and the stomp box's variants, whose labels name one variant per circuit separated by "/":
// each prints the current circuit's part, cut to three capitals.
export function segmentTexts(id, labels, values) {
  if (id === 'wah_response') return labels.map((label, i) => WAH_RESPONSE_TEXTS[i] ?? label);
  if (id !== STOMP_VARIANT_ID) return labels.slice();
  const circuits = DISCRETE_LABELS[STOMP_CIRCUIT_ID];
  const circuitCount = circuits ? circuits.length : 1;
  return labels.map((label) => {
    const parts = label.split('/').map((p) => p.trim());
    const part = parts[choiceIndex(values[STOMP_CIRCUIT_ID], Math.min(circuitCount, parts.length))];
    return part.slice(0, 3).toUpperCase();
  });
}

// The tune-mode label's short words by mode index; beyond them, the registry label.
export const TUNE_MODE_SHORT = Object.freeze(['PITCH', 'PART/SUB', 'HERTZ', 'HZ+/-', 'SYNC', 'BEAT+/-']);

export function tuneModeText(i, labels) {
  return TUNE_MODE_SHORT[i] ?? String(labels[i] ?? '');
}

// What the label of a source-under-label knob says for selector position `i`:
// {full: the source's name (at 0 the row's `off` word when it has one), text: its token,
// ">" and the row's tail}.
export function sourceLabelWords(row, labels, i) {
  const full = i === 0 && row.off ? row.off : String(labels[i] ?? '');
  return { full, text: `${abbreviateChoice(full)}>${row.tail}` };
}

// The full names a source-under-label knob's list shows: choice 0 of a row with an `off`
// word reads the label and the word in brackets ("OFF (Env 2)").
export function sourceMenuLabels(row, labels) {
  return row.off ? labels.map((label, i) => (i === 0 ? `${label} (${row.off})` : label)) : labels.slice();
}

function sameNames(labels, from, names) {
  for (let i = 0; i < names.length; i += 1) if (labels[from + i] !== names[i]) return false;
  return true;
}

// A source's kin: its rail's key without trailing digits (env1 and env3 are both "env").
function kinOf(row) {
  return String(row.rail).replace(/\d+$/, '');
}

// The display order of a choice list, or null when it prints in registry order: a list
// that is the source list itself, or the source list behind one leading entry (OFF,
// INTERNAL), when there are more than JACK_MENU_AUDIO_COUNT sources. Rows are {head} (a
// heading) or {index, family} (the label's position, which is what choosing it writes):
// the audio-rate sources under "AUDIO RATE", then under "CONTROL" the leading entry and
// the other sources grouped by kin, groups in the order of their first member. Retired
// sources are offered nowhere.
export function jackMenuOrder(labels, sources = MOD_SOURCES, jacks = MOD_SOURCE_JACKS) {
  const n = sources.length;
  if (!Array.isArray(labels) || n <= JACK_MENU_AUDIO_COUNT) return null;
  let lead;
  if (labels.length === n && sameNames(labels, 0, sources)) lead = 0;
  else if (labels.length === n + 1 && sameNames(labels, 1, sources)) lead = 1;
  else return null;

  const audio = [];
  const kins = new Map(); // kin -> rows, in the order kins first appear
  for (let src = 0; src < n; src += 1) {
    const jack = jacks[src];
    if (!jack || jack.retired) continue;
    const row = { index: src + lead, family: jack.family };
    if (jack.audioRate) {
      audio.push(row);
    } else {
      const kin = kinOf(jack);
      if (!kins.has(kin)) kins.set(kin, []);
      kins.get(kin).push(row);
    }
  }
  const rows = [];
  if (audio.length) rows.push({ head: AUDIO_RATE_HEAD }, ...audio);
  rows.push({ head: CONTROL_HEAD });
  if (lead) rows.push({ index: 0, family: 'util' });
  for (const members of kins.values()) rows.push(...members);
  return rows;
}

// Lamp switches whose on and off values are not 1 and 0.
export const TOGGLE_VALUES = Object.freeze(Object.assign(Object.create(null), {
  filter_routing: Object.freeze({ on: 3, off: 0 }),
}));
const PLAIN_TOGGLE = Object.freeze({ on: 1, off: 0 });

export function toggleValues(id) {
  return TOGGLE_VALUES[id] || PLAIN_TOGGLE;
}

// A lamp is lit when its rounded value is its on value.
export function lampLit(id, v) {
  return isFiniteNumber(v) && Math.round(v) === toggleValues(id).on;
}
