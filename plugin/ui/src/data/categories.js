// The patch categories, in the order the category list shows them, and the words that
// name them: aliases a stored category may be written as, the words of a patch name that
// say what it is, and the category words older files carry as tags.

export const PRESET_CATEGORIES = Object.freeze([
  'Bass', 'Lead', 'Pad', 'Keys', 'Pluck', 'Organ', 'Bells', 'Brass', 'Strings', 'Guitar', 'Vox', 'Chords', 'Sequence',
  'Texture', 'Drone', 'Percussion', 'SFX',
]);

// Lower-case alias -> category.
export const CATEGORY_ALIASES = Object.freeze(Object.assign(Object.create(null), {
  basses: 'Bass',
  leads: 'Lead',
  pads: 'Pad',
  key: 'Keys',
  keyboard: 'Keys',
  keyboards: 'Keys',
  piano: 'Keys',
  plucks: 'Pluck',
  organs: 'Organ',
  bell: 'Bells',
  mallet: 'Bells',
  mallets: 'Bells',
  string: 'Strings',
  vocal: 'Vox',
  vocals: 'Vox',
  voice: 'Vox',
  choir: 'Vox',
  textures: 'Texture',
  atmosphere: 'Texture',
  soundscape: 'Texture',
  drones: 'Drone',
  perc: 'Percussion',
  drum: 'Percussion',
  drums: 'Percussion',
  arp: 'Sequence',
  arpeggio: 'Sequence',
  seq: 'Sequence',
  sequences: 'Sequence',
  chord: 'Chords',
  fx: 'SFX',
  effects: 'SFX',
  'sound effects': 'SFX',
  guitars: 'Guitar',
}));

// The words of a name that say its category, matched as whole lower-case words; where a
// word is in two rows the first row wins.
export const CATEGORY_WORDS = Object.freeze([
  ['Bass', ['bass', 'basses', 'sub', '808', 'reese']],
  ['Lead', ['lead', 'leads', 'solo']],
  ['Pad', ['pad', 'pads']],
  ['Keys', ['key', 'keys', 'piano', 'rhodes', 'ep', 'wurli', 'clav', 'clavinet', 'harpsichord', 'keyboard']],
  ['Pluck', ['pluck', 'plucks', 'plucked', 'pizz', 'harp', 'koto', 'kalimba']],
  ['Organ', ['organ', 'drawbar', 'drawbars', 'tonewheel']],
  ['Bells', ['bell', 'bells', 'chime', 'chimes', 'glockenspiel', 'vibes', 'marimba', 'celesta', 'carillon', 'gamelan',
    'mallet', 'mallets']],
  ['Brass', ['brass', 'horn', 'horns', 'trumpet', 'sax', 'trombone']],
  ['Strings', ['string', 'strings', 'violin', 'cello', 'orchestra']],
  ['Guitar', ['guitar', 'guitars', 'gtr', 'riff', 'strat', 'tele', 'twang']],
  ['Vox', ['vox', 'voice', 'vocal', 'choir', 'vowel', 'throat']],
  ['Chords', ['chord', 'chords', 'stab', 'stabs']],
  ['Sequence', ['arp', 'arpeggio', 'arpeggiated', 'sequence', 'seq', 'sequenced', 'step']],
  ['Texture', ['texture', 'textures', 'atmos', 'atmosphere', 'cloud', 'clouds', 'soundscape']],
  ['Drone', ['drone', 'drones', 'ambient']],
  ['Percussion', ['perc', 'percussion', 'drum', 'drums', 'kick', 'snare', 'hat', 'hats', 'tom', 'toms', 'clap', 'cowbell',
    'conga']],
  ['SFX', ['sfx', 'fx', 'effect', 'effects', 'riser', 'hit', 'impact', 'zap', 'laser', 'siren']],
].map(([category, words]) => Object.freeze([category, Object.freeze(words)])));

// Category words older files carry as tags (lower case) -> the category each names. Such a
// tag is never shown, filtered by, offered or written again.
export const CATEGORY_WORD_TAGS = Object.freeze(Object.assign(Object.create(null), {
  bass: 'Bass',
  lead: 'Lead',
  pad: 'Pad',
  keys: 'Keys',
  pluck: 'Pluck',
  organ: 'Organ',
  bells: 'Bells',
  brass: 'Brass',
  strings: 'Strings',
  guitar: 'Guitar',
  vox: 'Vox',
  chord: 'Chords',
  texture: 'Texture',
  drone: 'Drone',
  perc: 'Percussion',
  sfx: 'SFX',
}));
