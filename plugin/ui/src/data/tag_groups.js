// Every tag the tagger can give, grouped by the colour of the module family it describes:
// a tag's default colour in the preset browser, and the vocabulary the filter bar sorts into
// its tag rows. A tag outside this table (one a player typed) is coloured from its own name.

export const TAG_DEFAULT_GROUPS = Object.freeze([
  ['orange', ['wavetable', 'fm', 'sync', 'pwm', 'detune', 'noise', 'ring', 'feedback', 'unison', 'divide', 'analog',
    'bends', 'microtuning']],
  ['purple', ['resonant', 'ladder', 'svf', 'wasp', 'steiner', 'sallenk', 'comb', 'diode', '15mode', 'cascade', '1pole',
    'lpg', 'formant', 'pro3', 'pro2', 'parallel', 'split', 'series']],
  ['blue', ['vibrato', 'sweep', 'tremolo', 'autopan', 'audiorate', 'wobble', 'slow']],
  ['indigo', ['wah', 'amp', 'cab', 'eq', 'comp', 'fat', 'chorus', 'flanger', 'phaser', 'ensemble', 'delay', 'reverb', 'dub',
    'tape', 'lofi']],
  ['red', ['drive']],
  ['gold', ['mono', 'duo', 'glide', 'wheel', 'aftertouch', 'velocity', 'mpe', 'ext', 'arp', 'seq', 'outputs', 'percussive']],
  ['green', ['bass', 'lead', 'pad', 'keys', 'organ', 'pluck', 'bells', 'brass', 'strings', 'guitar', 'vox', 'perc', 'sfx',
    'drone', 'chord', 'texture', 'acid']],
  ['slate', ['warm', 'bright', 'dark', 'metallic', 'wide', 'stereo', 'velm', 'clean', 'huge', 'retro', 'init', 'factory']],
].map(([color, tags]) => Object.freeze([color, Object.freeze(tags)])));
