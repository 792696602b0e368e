// The delay's modes rename one set of nine knobs. TAPE_MODE_ROWS has one row per value of
// "tape_mode": {name, cluster (the label of the bracket holding "tape_wow"), knobs: id ->
// {label, gloss, readout (the name of a readout law, absent: the registry unit)}}. Row 0
// (TAPE) names no knob and no bracket: its words are the page's own labels, help texts and
// rail table, and every later row's missing word is row 0's (registry/tape_modes.js).

// The knobs whose words follow "tape_mode"; their ids, ranges and defaults never change.
export const TAPE_MODE_KNOBS = Object.freeze([
  'tape_time', 'tape_feedback', 'tape_mix', 'tape_speed', 'tape_drive', 'tape_wow', 'tape_flutter', 'tape_pingpong',
  'tape_spread',
]);

// The ids whose values change the delay's readouts and the note's help text.
export const TAPE_READOUT_DEPS = new Set(['tape_time', 'tape_sync', 'tape_note', 'tempo', 'tempo_source']);

// The help text of "tape_note", before the division's current time is added to it.
export const TAPE_NOTE_GLOSS =
  "Delay time as a note division against the instrument's own tempo, from 1/64 to a dotted half, triplets and dots included. Read only while Sync is SYNC";

const DAMP = {
  label: 'Damp',
  gloss: 'Treble lost on every pass round the loop: open at the bottom of the dial, 9 kHz at unity, 1.5 kHz fully up',
  readout: 'damp',
};

const row = (name, cluster, knobs) => Object.freeze({ name, cluster, knobs: Object.freeze(knobs) });

export const TAPE_MODE_ROWS = Object.freeze([
  row('TAPE', null, {}),
  row('DIGITAL', 'Modulation', {
    tape_time: { label: 'Time', gloss: 'Echo time between repeats, 20 to 1500 ms. Ignored while Sync is SYNC' },
    tape_feedback: {
      label: 'Fbk',
      gloss: 'How much of each repeat returns to the input; the loop is linear, so repeat n sits at this value to the power n-1',
    },
    tape_speed: {
      label: 'Tone',
      gloss: 'Single tone on the repeats: left of centre cuts highs down to 1 kHz, right of centre cuts lows up to 1 kHz, flat and out of the path at 7.5',
      readout: 'tone',
    },
    tape_drive: DAMP,
    tape_wow: {
      label: 'Mod',
      gloss: 'Depth of a subtle chorus on the repeats, up to 2 ms of sway; Rate does nothing while this is 0',
      readout: 'chorusDepth',
    },
    tape_flutter: {
      label: 'Rate',
      gloss: 'Speed of the chorus on the repeats, 0.1 to 5 Hz; read only while Mod is above 0',
      readout: 'chorusRate',
    },
  }),
  row('REVERSE', 'Detune/Smear', {
    tape_time: {
      label: 'Window',
      gloss: 'Length of audio each reversed grain plays, and the rhythm of the seams; an event returns between 0 and twice this. Ignored while Sync is SYNC',
    },
    tape_feedback: {
      label: 'Fbk',
      gloss: 'Recirculates the reversed grain: the second repeat plays forward again, the third backward, and Detune adds up once per pass',
    },
    tape_speed: {
      label: 'Detune',
      gloss: 'Pitch of every reversed repeat, an octave each way; inside the loop, so each pass shifts again',
      readout: 'detune',
    },
    tape_drive: DAMP,
    tape_wow: {
      label: 'L/R Det',
      gloss: 'Detunes the left grain up and the right grain down by half of this, up to 50 cents apart, so the reversed repeats swirl between the sides; a mono render carries the left half',
      readout: 'sideDetune',
    },
    tape_flutter: {
      label: 'Smear',
      gloss: 'Crossfade at each grain seam, 2 ms to half the window (200 ms at most): short keeps the reverse rhythm audible, long blurs it into a wash; never zero, so a seam cannot click',
      readout: 'smear',
    },
    tape_spread: {
      label: 'Spread',
      gloss: "Offsets the right side's window as a ratio, so its grains fall out of step with the left's -- read only when the instrument renders in stereo",
    },
  }),
  row('MULTI', 'Taps/Decay', {
    tape_time: {
      label: 'Span',
      gloss: "The last tap's time; the taps divide it and the feedback repeats the pattern at this period. Ignored while Sync is SYNC",
    },
    tape_feedback: { label: 'Fbk', gloss: 'Taken from the last tap, so the whole pattern repeats once per span' },
    tape_speed: {
      label: 'Spacing',
      gloss: 'Ratio between successive gaps: right of centre the taps bunch toward the end, left they cluster early; even at 7.5',
      readout: 'spacing',
    },
    tape_drive: DAMP,
    tape_wow: { label: 'Taps', gloss: 'Number of taps inside the span, 2 to 8', readout: 'taps' },
    tape_flutter: {
      label: 'Decay',
      gloss: 'Level lost per tap down the ladder: 0 keeps every tap equal, full drops 12 dB a tap',
      readout: 'tapDecay',
    },
    tape_pingpong: {
      label: 'Ping-Pong',
      gloss: 'Alternates the taps: odd taps left, even taps right at 1, every tap on both sides at 0; the feedback crosses with it -- read only when the instrument renders in stereo',
    },
    tape_spread: {
      label: 'Spread',
      gloss: "The right side's span as a ratio of the left's, plus or minus half -- read only when the instrument renders in stereo",
    },
  }),
]);
