// Categories. A patch has at most one, from the list of 17; a stored category may be any
// letter case of a list entry or one of its aliases, and anything else reads as none. A
// patch saved from Init or from an unsaved sound is offered a category read from its name,
// else from its sound.

import { isPlainObject } from '../util/plain.js';
import { defsById } from '../registry/page_state.js';
import {
  CATEGORY_ALIASES, CATEGORY_WORD_TAGS, CATEGORY_WORDS, PRESET_CATEGORIES,
} from '../data/categories.js';
import { presetMigrate } from './migrations.js';
import { nameWords } from './name_words.js';
import { autoTagValueReader, isAtLabel } from './value_reader.js';

const BY_LOWER = new Map(PRESET_CATEGORIES.map((c) => [c.toLowerCase(), c]));
const SEQUENCE_WORDS = new Set(CATEGORY_WORDS.find(([c]) => c === 'Sequence')[1]);

// Word -> the first category row (in table order) that lists it.
const CATEGORY_OF_WORD = new Map();
for (const [category, words] of CATEGORY_WORDS) {
  for (const w of words) if (!CATEGORY_OF_WORD.has(w)) CATEGORY_OF_WORD.set(w, category);
}

// The category as the list writes it, or "" (empty, unknown or not text).
export function presetCategoryCanon(v) {
  if (typeof v !== 'string') return '';
  const key = v.trim().toLowerCase();
  if (key === '') return '';
  return BY_LOWER.get(key) ?? CATEGORY_ALIASES[key] ?? '';
}

export function presetCategoryOf(p) {
  return isPlainObject(p) ? presetCategoryCanon(p.category) : '';
}

// A category word older files carry as a tag ("bass", "chord", "perc" ...): never shown,
// filtered by, offered or written again.
export function presetTagIsCategoryWord(t) {
  return typeof t === 'string' && CATEGORY_WORD_TAGS[t.trim().toLowerCase()] !== undefined;
}

// True when the sound plays by itself: an arpeggiator or the sequencer is on.
function playsItself(v) {
  return v('arp_on') > 0.5 || v('arp_b_on') > 0.5 || !isAtLabel('arp_seq_mode', v('arp_seq_mode'), 'OFF');
}

// {category, from}: the category a new patch is offered, and whether it was read from the
// "name" or the "sound"; an empty category comes from nowhere ("") and leaves the choice to
// the player. The name's last word that names a category decides ("Bass Lead" is a lead),
// but a patch that plays itself and says so anywhere in its name is a sequence. `name`
// defaults to the entry's own name.
export function presetSuggestCategory(entry, name) {
  const words = nameWords(name === undefined && isPlainObject(entry) ? entry.name : name);
  let v = null;
  if (isPlainObject(entry) && defsById.size > 0) {
    const migrated = presetMigrate(entry);
    if (migrated) v = autoTagValueReader(migrated);
  }
  const selfPlaying = v !== null && playsItself(v);
  if (selfPlaying && words.some((w) => SEQUENCE_WORDS.has(w))) return { category: 'Sequence', from: 'name' };
  for (let i = words.length - 1; i >= 0; i -= 1) {
    const category = CATEGORY_OF_WORD.get(words[i]);
    if (category) return { category, from: 'name' };
  }
  if (v === null) return { category: '', from: '' };
  if (selfPlaying) return { category: 'Sequence', from: 'sound' };
  if (v('env_a') >= 0.4) return { category: 'Pad', from: 'sound' };
  if (v('env_s') <= 0.05 && v('env_d') <= 0.6 && v('env_r') <= 0.8) return { category: 'Pluck', from: 'sound' };
  if (isAtLabel('voice_mode', v('voice_mode'), 'MONO') || isAtLabel('voice_mode', v('voice_mode'), 'LEGATO')) {
    return { category: v('cutoff') <= 600 ? 'Bass' : 'Lead', from: 'sound' };
  }
  return { category: '', from: '' };
}
