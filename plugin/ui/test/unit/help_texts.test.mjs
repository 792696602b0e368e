// The help texts held to their shape on the engine's real registry: one entry per id of the
// glossary, none for an id the engine does not know, each written as the panel writes its
// help (one to three sentences, no final full stop, plain ASCII), every value printed in a
// control's own unit inside that control's range, retired controls said to be retired, and
// no proper name the panel does not use itself.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineParams } from '../support/fixture.mjs';
import { DEPRECATED_PARAMS } from '../../src/data/deprecated_params.js';
import { FX_GLOSS } from '../../src/data/gloss_fx.js';
import { PLAY_GLOSS } from '../../src/data/gloss_play.js';
import { OSC_LATER_GLOSS, VOICE_GLOSS } from '../../src/data/gloss_voice.js';
import { GROUPS, PAGES } from '../../src/data/rails.js';
import { glossKeys, UI_GLOSS_TABLE } from '../../src/data/ui_gloss.js';
import { UI_LABEL_TABLE } from '../../src/data/ui_labels.js';
import { WAH_RESO_GLOSS } from '../../src/data/wah_reso_gloss.js';

const PARAMS = engineParams();
const DEFS = new Map(PARAMS.map((p) => [p.id, p]));
const ENTRIES = Object.entries(UI_GLOSS_TABLE);

// Ids that share one sentence by design: the formant vowel of both slots, the analog
// imperfection of the three LFOs.
const SHARED = [['filter_vowel', 'filter2_vowel'], ['lfo_analog', 'lfo2_analog', 'lfo3_analog']];

test('one sentence for every glossary id, none for an id the engine lacks, no two alike', () => {
  const keys = glossKeys(PARAMS.map((p) => p.id));
  assert.ok(keys.size >= 580, `about 580 ids, got ${keys.size}`);
  assert.deepEqual([...keys].filter((id) => !(id in UI_GLOSS_TABLE)), [], 'ids without a sentence');
  assert.deepEqual(ENTRIES.map(([id]) => id).filter((id) => !keys.has(id) && !DEFS.has(id)), [], 'stray ids');

  // Each family table writes its own ids, and nothing written there is silently replaced
  // afterwards except by the entries assigned after the main table.
  const owner = new Map();
  for (const [name, table] of Object.entries({ VOICE_GLOSS, PLAY_GLOSS, FX_GLOSS, OSC_LATER_GLOSS })) {
    for (const [id, text] of Object.entries(table)) {
      assert.ok(!owner.has(id), `${id} is written by ${owner.get(id)} and ${name}`);
      owner.set(id, name);
      assert.equal(UI_GLOSS_TABLE[id], text, `${id} from ${name} is replaced`);
    }
  }

  const byText = new Map();
  for (const [id, text] of ENTRIES) byText.set(text, [...(byText.get(text) || []), id]);
  const shared = [...byText.values()].filter((ids) => ids.length > 1).map((ids) => ids.sort().join(' '));
  assert.deepEqual(shared.sort(), SHARED.map((ids) => ids.sort().join(' ')).sort());
});

test('written like the panel: one to three sentences, no final full stop, plain ASCII', () => {
  const quotedWithSymbols = new Set(WAH_RESO_GLOSS);
  for (const [id, text] of ENTRIES) {
    assert.equal(typeof text, 'string', id);
    assert.equal(text, text.trim(), `${id} has outer spaces`);
    assert.match(text, /^\S/, id);
    assert.doesNotMatch(text, /\.$/, `${id} ends with a full stop`);
    const sentences = text.split(/\.\s+/);
    assert.ok(sentences.length <= 3 && sentences.every((s) => s.length > 0), `${id}: ${sentences.length} sentences`);
    if (!quotedWithSymbols.has(text)) assert.match(text, /^[\x20-\x7e]+$/, `${id} is not plain ASCII`);
    assert.doesNotMatch(text, /\$\{|undefined|NaN|null/, `${id} carries a template fault`);
  }
});

// A value followed by a parameter's own unit, in the forms its knob prints: seconds below 1
// print in ms, hertz from 1000 in kHz.
const NUM = '[-+]?\\d+(?:\\.\\d+)?';
const PRINTED = {
  s: [['s', 1], ['ms', 0.001]],
  Hz: [['Hz', 1], ['kHz', 1000]],
  beat: [['beats?', 1]],
};
function valuesInUnit(text, unit) {
  const forms = PRINTED[unit] || [[unit.replace('/', '\\/'), 1]];
  const form = (re) => `(${NUM})\\s*(?:${forms.map(([u]) => u).join('|')})(?![A-Za-z])`;
  const scale = (written) => {
    const [, k] = forms.find(([u]) => new RegExp(`^${u}$`).test(written));
    return k;
  };
  const values = [];
  const ranges = [];
  // "20 to 20000 Hz", "0.5 ms to 16 s" and lone values.
  const re = new RegExp(`(?:(${NUM})(?:\\s*(${forms.map(([u]) => u).join('|')}))?\\s+to\\s+)?${form()}`, 'g');
  for (const m of text.matchAll(re)) {
    const tail = m[0].match(new RegExp(`(${forms.map(([u]) => u).join('|')})$`))[1];
    const hi = Number(m[3]) * scale(tail);
    values.push(hi);
    if (m[1] !== undefined) {
      const lo = Number(m[1]) * scale(m[2] ?? tail);
      values.push(lo);
      ranges.push([lo, hi]);
    }
  }
  return { values, ranges };
}

test('every value printed in a control\'s own unit lies in its range, and a stated range is the whole range', () => {
  // The quoted tuning sentence names A=432 instead of its range; retired controls name none.
  const rangeless = new Set(['tuning_cents']);
  const near = (a, b) => Math.abs(a - b) <= 0.005 * Math.max(Math.abs(a), Math.abs(b)) + 1e-9;
  let checked = 0;
  for (const [id, text] of ENTRIES) {
    const d = DEFS.get(id);
    if (!d || !d.unit) continue;
    const { values, ranges } = valuesInUnit(text, d.unit);
    for (const v of values) {
      assert.ok(v >= d.min - 1e-6 * Math.abs(d.min) - 1e-9 && v <= d.max + 1e-6 * Math.abs(d.max) + 1e-9,
        `${id}: ${v} ${d.unit} outside ${d.min}..${d.max} in "${text}"`);
    }
    for (const [lo, hi] of ranges) {
      assert.ok(near(lo, d.min) && near(hi, d.max), `${id}: the range ${lo}..${hi} is not ${d.min}..${d.max}`);
    }
    if (!rangeless.has(id) && !DEPRECATED_PARAMS.has(id)) {
      assert.ok(values.length > 0, `${id} gives no value in ${d.unit}`);
      checked += 1;
    }
  }
  assert.ok(checked > 100, `${checked} controls with a unit checked`);
});

test('retired and undrawn controls say so, live ones do not', () => {
  for (const [id, text] of ENTRIES) {
    const says = /^(Retired|Not drawn)\b/.test(text);
    assert.equal(says, DEPRECATED_PARAMS.has(id), `${id}: "${text.slice(0, 40)}"`);
  }
});

test('no proper name the panel does not print itself', () => {
  // Words the panel prints: registry names, units, choices and marks, the short labels, rail
  // titles, bracket labels and page titles. Beside them only units and technical
  // abbreviations, and the cabinet's room archetypes, which its room picture names.
  const vocabulary = new Set();
  const add = (text) => {
    for (const word of String(text).split(/[^A-Za-z0-9]+/)) if (word) vocabulary.add(word.toLowerCase());
  };
  for (const p of PARAMS) [p.name, p.unit, ...(p.choices || []), ...(p.marks || [])].forEach(add);
  Object.values(UI_LABEL_TABLE).forEach(add);
  for (const rail of GROUPS) [rail.title, ...(rail.clusters || []).map((c) => c.label)].forEach(add);
  PAGES.forEach((page) => add(page.title));
  ['kHz', 'dB', 'A4', 'C', 'V', 'RPN', 'CPU', 'TRACKING', 'TILED', 'BATH', 'CISTERN', 'WAREHOUSE', 'TUNNEL'].forEach(add);

  const strange = [];
  for (const [id, text] of ENTRIES) {
    for (const sentence of text.split(/\.\s+/)) {
      const words = sentence.split(/[^A-Za-z0-9']+/).filter(Boolean).slice(1);
      for (const raw of words) {
        const word = raw.replace(/'s?$/, '');
        if (!/^[A-Z]/.test(word)) continue;
        const known = [word, word.replace(/s$/, '')].some((w) => vocabulary.has(w.toLowerCase()));
        if (!known) strange.push(`${id}: ${word}`);
      }
    }
  }
  assert.deepEqual(strange, []);
});
