// The arpeggiator picture's numbers, from the arp frame: the pattern's steps, the held
// chord, the pitch range both are drawn in, where the playhead stands, and the picture's
// state and label. Plain data in and out.

const NO_FRAME = Object.freeze({
  running: false, gateOpen: false, rest: false, stepIndex: -1, stepPhase: 0, ratchetCount: 1, chordCount: 0,
  patternCount: 0, heldCount: 0, gate: 0.8,
});

// `frame` is the decoded arp frame or null.
export function arpDisplayModel(frame) {
  const f = frame || NO_FRAME;
  const steps = frame ? frame.notes.slice(0, frame.stepCount) : [];
  const held = frame ? frame.held.filter((n) => n >= 0) : [];
  const pitches = [...steps.filter((n) => n >= 0), ...held];
  let lo = pitches.length ? Math.min(...pitches) : 60;
  let hi = pitches.length ? Math.max(...pitches) : 72;
  if (lo === hi) {
    lo -= 6;
    hi += 6;
  }
  const state = !frame ? 'idle' : (f.running ? 'running' : 'held');
  const label = f.running
    ? `Arpeggiator: step ${f.stepIndex + 1} of ${steps.length}, ${f.heldCount} notes held`
    : `Arpeggiator idle, ${f.heldCount} notes held`;
  return {
    steps, held, lo, hi, state, label,
    running: f.running, gateOpen: f.gateOpen, rest: f.rest, stepIndex: f.stepIndex, stepPhase: f.stepPhase,
    ratchetCount: f.ratchetCount, chordCount: f.chordCount, patternCount: f.patternCount, heldCount: f.heldCount,
    gate: f.gate,
  };
}

// A note's height in the range, 0 at lo and 1 at hi, held to 0..1.
export function arpNoteY(model, note) {
  return Math.min(1, Math.max(0, (note - model.lo) / (model.hi - model.lo)));
}
