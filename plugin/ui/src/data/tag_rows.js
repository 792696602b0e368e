// The filter bar's three tag rows. Character and Playing list their tags; every other tag of
// the tag-colour table is an Engine tag, and a tag a player typed is a Character tag.

export const PRESET_TAG_ROWS = Object.freeze([
  Object.freeze({ key: 'character', label: 'Character' }),
  Object.freeze({ key: 'playing', label: 'Playing' }),
  Object.freeze({ key: 'engine', label: 'Engine' }),
]);

export const TAG_ROW_CHARACTER = Object.freeze([
  'warm', 'bright', 'dark', 'metallic', 'wide', 'stereo', 'velm', 'clean', 'huge', 'retro', 'lofi', 'dub', 'tape', 'acid',
  'wobble', 'sweep', 'percussive', 'slow', 'analog', 'unison',
]);

export const TAG_ROW_PLAYING = Object.freeze([
  'mono', 'duo', 'glide', 'velocity', 'wheel', 'aftertouch', 'mpe', 'arp', 'seq', 'ext', 'microtuning',
]);
