// The voice's ten audio input parameters in the engine's jack order (bit j of the engine's
// refusal mask is row j). A value names a source module in the audio numbering whose names
// are the choices of "shape1_in"; 0 is the jack's normal, the engine's default wiring.
// The four oscillator FM inputs (`fm`) stay drop-downs: an oscillator has no audio input,
// so no cable lands on them.
export const AUDIO_IN_JACKS = Object.freeze([
  { id: 'shape1_in', rail: 'shape', name: 'Shape 1' },
  { id: 'filter1_in', rail: 'filter', name: 'Filter 1' },
  { id: 'filter2_in', rail: 'filter2', name: 'Filter 2' },
  { id: 'shape2_in', rail: 'shape2', name: 'Shape 2' },
  { id: 'vca_in', rail: 'outa', name: 'VCA 1' },
  { id: 'outb_in', rail: 'outb', name: 'VCA 2' },
  { id: 'osc1_fm_in', rail: 'osc1', name: 'Osc 1 FM', fm: true },
  { id: 'osc2_fm_in', rail: 'osc2', name: 'Osc 2 FM', fm: true },
  { id: 'osc3_fm_in', rail: 'osc3', name: 'Osc 3 FM', fm: true },
  { id: 'osc4_fm_in', rail: 'osc4', name: 'Osc 4 FM', fm: true },
].map((row) => Object.freeze(row)));

// Id -> its row.
export const AUDIO_IN_BY_ID = Object.freeze(Object.assign(
  Object.create(null),
  Object.fromEntries(AUDIO_IN_JACKS.map((row) => [row.id, row])),
));
