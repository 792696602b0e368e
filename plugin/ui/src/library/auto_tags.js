// Tags from what a patch is. The tagger reads a patch's sound (its values over the registry's
// defaults, its routes by name) and its name, and derives the words the browser shows and
// the search finds: nobody has to tag anything, and old and shipped patches read in today's
// words because the tags are derived again whenever a row is shown.
//
// Derived tags are cached per row object and recomputed only when the row's name, values,
// routes or format change (each compared by identity: a writer replaces a row's values or
// routes rather than editing them in place, or calls autoTagForget) or when a registry is
// adopted.

import { isFiniteNumber, isPlainObject } from '../util/plain.js';
import { runHinge } from '../util/hinge.js';
import { defsById, MOD_SOURCES } from '../registry/page_state.js';
import { modDepthId } from '../data/param_ids.js';
import { MOD_DESTINATIONS } from '../data/mod_destinations.js';
import { AUTO_TAG_WORDS } from '../data/auto_tag_words.js';
import { presetMigrate } from './migrations.js';
import { isRouteSlot, routesOf } from './patch_model.js';
import { nameWords } from './name_words.js';
import { autoTagValueReader, choiceLabel, isAtLabel } from './value_reader.js';
import { redrawPresetBrowser } from './browser_seam.js';

// Word -> the rows of AUTO_TAG_WORDS listing it, by index.
const NAME_WORD_ROWS = new Map();
AUTO_TAG_WORDS.forEach(([, words], row) => {
  for (const w of words) NAME_WORD_ROWS.set(w, [...(NAME_WORD_ROWS.get(w) ?? []), row]);
});

// The tags the name's words give, in table order.
export function autoTagsFromName(name) {
  const rows = [];
  for (const w of nameWords(name)) {
    const hit = NAME_WORD_ROWS.get(w);
    if (hit) for (const row of hit) if (!rows.includes(row)) rows.push(row);
  }
  return rows.sort((a, b) => a - b).map((row) => AUTO_TAG_WORDS[row][0]);
}

// Each oscillator's parameter ids, written out once: the rules read them for every patch.
const OSCILLATORS = [1, 2, 3, 4].map((n) => ({
  n,
  level: `osc${n}_level`,
  fm: `osc${n}_fm`,
  model: `osc${n}_model`,
  sync: n < 4 ? `osc${n}_sync` : null, // oscillator 4 has no sync of its own
  pwDepth: `osc${n}_pw_depth`,
  pwm: `osc${n}_pwm`,
  fine: `osc${n}_fine`,
  modAmt: `osc${n}_mod_amt`,
}));
const BENDS = ['bend_crosstalk', 'bend_glitch', 'bend_cap_fail', 'bend_clock', 'bend_starve'];
const CV_AMPS = [['vca1_src', 'CV Amp 1'], ['vca2_src', 'CV Amp 2']];
const EFFECT_TAGS = [
  ['wah_on', 'wah'], ['stomp_on', 'drive'], ['amp_on', 'amp'], ['cab_on', 'cab'], ['eq_on', 'eq'], ['comp_on', 'comp'],
  ['fat_on', 'fat'],
];
const MODFX_TAGS = [['CHORUS', 'chorus'], ['FLANGER', 'flanger'], ['PHASER', 'phaser'], ['ENSEMBLE', 'ensemble']];

function startsWithAny(text, prefixes) {
  return typeof text === 'string' && prefixes.some((p) => text.startsWith(p));
}

function containsAny(text, parts) {
  return typeof text === 'string' && parts.some((p) => text.includes(p));
}

// The routes that move something, as {src, dst} names; a route from a CV amplifier whose
// selector names a source is seen a second time from that source, so the rules see the
// source behind the amplifier.
function namedRoutes(entry, v) {
  const named = [];
  for (const r of routesOf(entry)) {
    if (!isPlainObject(r)) continue;
    let depth = r.depth;
    if (!isFiniteNumber(depth)) depth = isRouteSlot(r.slot) ? v(modDepthId(r.slot)) : 0;
    if (depth === 0) continue;
    named.push({
      src: typeof r.sourceName === 'string' ? r.sourceName : MOD_SOURCES[r.source],
      dst: typeof r.destName === 'string' ? r.destName : MOD_DESTINATIONS[r.destination],
    });
  }
  for (const [selector, amp] of CV_AMPS) {
    const at = Math.round(v(selector));
    const label = choiceLabel(selector, at);
    if (at <= 0 || label === '' || label === 'OFF') continue;
    for (const r of named.slice()) if (r.src === amp) named.push({ src: label, dst: r.dst });
  }
  return named;
}

// The filter model's tag ("SALLEN-K" gives sallenk) when the model is not the default.
function filterModelTag(id, v) {
  const d = defsById.get(id);
  if (!d || Math.round(v(id)) === Math.round(isFiniteNumber(d.def) ? d.def : 0)) return '';
  return choiceLabel(id, v(id)).toLowerCase().replace(/[^a-z0-9]/g, '');
}

// The rules over the sound, in order; `add` keeps the first of any repeated tag.
function soundTags(entry, v, add) {
  const on = (id) => v(id) > 0.5;
  const is = (id, label) => isAtLabel(id, v(id), label);
  const audible = OSCILLATORS.filter((o) => v(o.level) > 0);
  const notSingle = !is('filter_routing', 'SINGLE');

  if (is('voice_mode', 'MONO') || is('voice_mode', 'LEGATO')) add('mono');
  if (is('voice_mode', 'DUO')) add('duo');
  if (v('stack') >= 2 || on('divide')) add('unison');
  if (!is('glide_mode', 'OFF') && v('glide_time') > 0) add('glide');
  if (audible.some((o) => v(o.fm) > 0)) add('fm');
  if (audible.some((o) => is(o.model, 'WAVETABLE'))) add('wavetable');
  if (v('noise_level') > 0) add('noise');
  if (v('ring_mix') > 0) add('ring');
  if (v('feedback') > 0) add('feedback');
  if (!is('ext_route', 'OFF')) add('ext');
  if (!is('mpe_zone', 'OFF')) add('mpe');
  if (audible.some((o) => o.sync !== null && !is(o.sync, 'OFF'))) add('sync');
  if (audible.some((o) => v(o.pwDepth) > 0 || Math.abs(v(o.pwm)) > 0)) add('pwm');
  if (audible.some((o) => Math.abs(v(o.fine)) >= 3 || Math.abs(v(o.modAmt)) >= 3) || v('analog_larger') > 0.05) add('detune');
  if (v('reso') >= 2.0 || (notSingle && v('reso2') >= 2.0)) add('resonant');
  if (v('drive') >= 3 || v('shape_mix') > 0) add('drive');
  if (v('voice_spread') >= 0.25 || v('character_width') >= 0.3) add('stereo');
  if (on('divide')) add('divide');
  if (v('outb_level') > 0) add('outputs');
  if (notSingle) {
    if (is('filter_routing', 'PARALLEL')) add('parallel');
    else if (is('filter_routing', 'SPLIT')) add('split');
    else add('series');
  }
  if (BENDS.some((id) => v(id) > 0)) add('bends');
  if (v('character_analog') > 0 || v('character_warmth') > 0) add('analog');
  if (!is('tuning_scale', '12-TET')) add('microtuning');
  if (v('env_s') <= 0.05 && v('env_d') <= 0.6 && v('env_r') <= 0.8) add('percussive');
  if (v('env_a') >= 0.4) add('slow');
  add(filterModelTag('filter_model', v));
  if (notSingle || !is('filter2_in', 'NORM')) add(filterModelTag('filter2_model', v));

  const routes = namedRoutes(entry, v);
  const from = (name) => routes.some((r) => r.src === name);
  if (from('Mod Wheel') || is('cab_size_mod_src', 'MOD WHEEL')) add('wheel');
  if (from('Aftertouch') || v('master_pitch_depth') !== 0 || is('cab_size_mod_src', 'AFTERTOUCH')) add('aftertouch');
  if (from('Velocity') || v('vel_cutoff') !== 0) add('velocity');
  if (routes.some((r) => startsWithAny(r.src, ['LFO']) && containsAny(r.dst, ['Pitch', 'Detune']))) add('vibrato');
  if (routes.some((r) => (startsWithAny(r.src, ['LFO', 'Env', 'Ramp']) || containsAny(r.src, ['S&H', 'Lag', 'Random']))
    && containsAny(r.dst, ['Cutoff']))) add('sweep');
  if (routes.some((r) => startsWithAny(r.src, ['LFO']) && containsAny(r.dst, ['Amp', 'Volume', 'Level']))) add('tremolo');
  if (routes.some((r) => startsWithAny(r.src, ['Osc', 'Mix', 'Ring', 'Shape', 'Filt', 'Ext', 'Noise']))) add('audiorate');
  if (routes.some((r) => containsAny(r.dst, ['Pan', 'Spread']))
    || (!is('outa_pan_src', 'OFF') && v('outa_pan_depth') !== 0)
    || (!is('outb_pan_src', 'OFF') && v('outb_pan_depth') !== 0)) add('autopan');
  if (routes.some((r) => r.dst === 'Noise Level')) add('noise');

  if (on('arp_on') || on('arp_b_on')) add('arp');
  if (!is('arp_seq_mode', 'OFF')) add('seq');

  if (on('fx_on')) {
    for (const [id, tag] of EFFECT_TAGS) if (on(id)) add(tag);
    if (on('modfx_on')) for (const [mode, tag] of MODFX_TAGS) if (is('modfx_mode', mode)) add(tag);
    if (on('tape_on')) add('delay');
    if (on('plate_on')) add('reverb');
  }
}

// The derived tags of an entry, in rule order, without duplicates: before the page has a
// registry only the name's (every default would read as 0 and every label as missing), and
// only the name's for an entry the format chain refuses.
function deriveTags(entry) {
  const name = typeof entry.name === 'string' ? entry.name : '';
  const tags = [];
  const add = (tag) => {
    if (tag !== '' && !tags.includes(tag)) tags.push(tag);
  };
  if (defsById.size > 0) {
    const migrated = presetMigrate(entry);
    if (migrated) soundTags(migrated, autoTagValueReader(migrated), add);
  }
  for (const tag of autoTagsFromName(name)) add(tag);
  return Object.freeze(tags);
}

// row object -> {registry, name, values, routes, format, tags}
let cache = new WeakMap();

// The derived tags of an entry, shared and frozen: the library's own reading.
export function derivedTagsOf(entry) {
  if (!isPlainObject(entry)) return Object.freeze([]);
  const hit = cache.get(entry);
  if (hit && hit.registry === defsById && hit.name === entry.name && hit.values === entry.values
    && hit.routes === entry.routes && hit.format === entry.format) return hit.tags;
  const tags = deriveTags(entry);
  cache.set(entry, {
    registry: defsById, name: entry.name, values: entry.values, routes: entry.routes, format: entry.format, tags,
  });
  return tags;
}

// autoTagsFor(entry) -> the derived tags, a fresh array.
export function autoTagsFor(entry) {
  return derivedTagsOf(entry).slice();
}

// Forgets one row's derived tags (a writer that changed its values in place), or every
// row's (no argument).
export function autoTagForget(entry) {
  if (entry === undefined) cache = new WeakMap();
  else if (entry !== null && typeof entry === 'object') cache.delete(entry);
}

// Called as soon as the page has adopted a registry: every cached derived tag is dropped (the
// value rules could not run before), the open browser is redrawn with the real tags, and the
// hinge "tagsAdopted" runs (the backfill that stores the derived tags on the player's rows).
export function adoptRegistryForTags() {
  autoTagForget();
  redrawPresetBrowser();
  runHinge('tagsAdopted');
}
