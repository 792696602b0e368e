// The modulation sources' jacks, one record per source in the engine's source order (0..49).
// The names are not written here: they are the registry's (MOD_SOURCES, adopted from the
// choices of "sh_input"). Entries are only ever appended; a retired source keeps its index.
//
// Fields: rail (the rail whose title row carries the output jack, or "perf" for the
// performance jacks), family (the colour family), and where they apply:
//   audioSrc: the module's audio output in the audio-flow numbering; the source jack and
//     that module's output socket are one element;
//   audioRate: the engine reads the source at audio rate and reports 0 for it in the mod
//     frame, so no motion meter is drawn;
//   bare: the jack carries no name label on its strip;
//   bar: shown in the performance-source bar with a live meter (exactly the sources that
//     have no control of their own on the console), with barLabel (the cell's short text;
//     the full name stays the tooltip) and span ([lo, hi], the meter's range);
//   pedal: the sustain pedal, whose value the bar reads from the arpeggiator frame;
//   retired: no jack, offered nowhere.
// Noise has an audio output but is not audio rate: the engine reports its value in the mod
// frame, so its motion meter stays.

function freezeRow(row) {
  if (row.span) Object.freeze(row.span);
  return Object.freeze(row);
}

export const MOD_SOURCE_JACKS = Object.freeze([
  { rail: 'lfo1', family: 'lfo', audioSrc: 15 }, // 0 LFO 1
  { rail: 'env1', family: 'env' }, // 1 Env 1
  { rail: 'env2', family: 'env' }, // 2 Env 2
  { rail: 'perf', family: 'perf', bar: true, barLabel: 'Vel', span: [0, 1] }, // 3 Velocity
  { rail: 'perf', family: 'perf', bar: true, barLabel: 'Key 1', span: [-6, 6] }, // 4 Key Follow
  { rail: 'perf', family: 'perf', bar: true, barLabel: 'Random', span: [-1, 1] }, // 5 Random (Note)
  { rail: 'perf', family: 'perf', bar: true, barLabel: 'Stack', span: [0, 1] }, // 6 Stack Index
  { rail: 'perf', family: 'perf', bar: true, barLabel: 'PB', span: [-1, 1] }, // 7 Pitch Bend
  { rail: 'perf', family: 'perf', bar: true, barLabel: 'MW', span: [0, 1] }, // 8 Mod Wheel
  { rail: 'perf', family: 'perf', bar: true, barLabel: 'AT', span: [0, 1] }, // 9 Aftertouch
  { rail: 'env3', family: 'env' }, // 10 Env 3
  { rail: 'extin', family: 'fx', bar: true, span: [0, 2] }, // 11 Env Follower
  { rail: 'ramp1', family: 'util' }, // 12 Ramp 1
  { rail: null, family: null, retired: true }, // 13 Ramp 2
  { rail: 'sh', family: 'util' }, // 14 S&H
  { rail: 'slew1', family: 'util' }, // 15 Lag 1
  { rail: 'slew2', family: 'util' }, // 16 Lag 2
  { rail: 'noise', family: 'util', audioSrc: 13 }, // 17 Noise
  { rail: 'vca1', family: 'util' }, // 18 CV Amp 1
  { rail: 'vca2', family: 'util' }, // 19 CV Amp 2
  { rail: 'lfo2', family: 'lfo', audioSrc: 16 }, // 20 LFO 2
  { rail: 'perf', family: 'util', bar: true, span: [-1, 1] }, // 21 Mapper
  { rail: 'macros', family: 'perf' }, // 22 Macro 1
  { rail: 'macros', family: 'perf' }, // 23 Macro 2
  { rail: 'macros', family: 'perf' }, // 24 Macro 3
  { rail: 'macros', family: 'perf' }, // 25 Macro 4
  { rail: 'perf', family: 'perf', bar: true, barLabel: 'Key 2', span: [-6, 6] }, // 26 Key Follow 2
  { rail: 'perf', family: 'perf', bar: true, span: [-1, 1] }, // 27 Timbre
  { rail: 'perf', family: 'perf', bar: true, barLabel: 'ALT', span: [-1, 1] }, // 28 Alternate
  { rail: 'perf', family: 'perf', bar: true, span: [0, 1] }, // 29 Gate
  { rail: 'perf', family: 'perf', bar: true, span: [-1, 1] }, // 30 Drift
  { rail: 'combiner', family: 'util' }, // 31 Combiner
  { rail: 'osc1', family: 'osc', audioSrc: 9, audioRate: true, bare: true }, // 32 Osc 1
  { rail: 'osc2', family: 'osc', audioSrc: 10, audioRate: true, bare: true }, // 33 Osc 2
  { rail: 'osc3', family: 'osc', audioSrc: 11, audioRate: true, bare: true }, // 34 Osc 3
  { rail: 'osc4', family: 'osc', audioSrc: 12, audioRate: true, bare: true }, // 35 Osc 4
  { rail: 'mix', family: 'util', audioSrc: 1, audioRate: true, bare: true }, // 36 Mix
  { rail: 'ring', family: 'shaper', audioSrc: 2, audioRate: true, bare: true }, // 37 Ring
  { rail: 'shape', family: 'shaper', audioSrc: 3, audioRate: true, bare: true }, // 38 Shape 1
  { rail: 'shape2', family: 'shaper', audioSrc: 8, audioRate: true, bare: true }, // 39 Shape 2
  { rail: 'filter', family: 'vcf', audioSrc: 5, audioRate: true, bare: true }, // 40 Filt 1
  { rail: 'filter2', family: 'vcf', audioSrc: 6, audioRate: true, bare: true }, // 41 Filt 2
  { rail: 'extin', family: 'fx', audioSrc: 14, audioRate: true, bare: true }, // 42 Ext
  { rail: 'seq', family: 'util' }, // 43 Arp Mod
  { rail: 'seq', family: 'util' }, // 44 Arp Vel
  { rail: 'seq', family: 'util' }, // 45 Arp Gate
  { rail: 'wah', family: 'fx' }, // 46 Wah Follower
  { rail: 'modfx', family: 'fx' }, // 47 ModFx LFO
  { rail: 'perf', family: 'perf', bar: true, pedal: true, barLabel: 'Sustain', span: [0, 1] }, // 48 Sustain Pedal
  { rail: 'lfo3', family: 'lfo', audioSrc: 17 }, // 49 LFO 3
].map(freezeRow));
