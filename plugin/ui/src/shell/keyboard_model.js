// The on-screen keyboard's model: which keys the dock shows for the width it has, where
// each black key sits, the names of the notes, and which keys are lit for the notes held
// on screen, by the host and by the arpeggiator. Plain data in and out; no document.

export const KBD_LOW = 21; // A0
export const KBD_HIGH = 108; // C8
export const KBD_WHITES_FULL = 52;
export const KBD_MIN_KEY_W = 18;
export const KBD_MAX_KEY_W = 28;
export const KBD_BLACK_W = 0.6;
export const KBD_BLACK_H = 0.62;
export const KBD_NOMINAL_INNER_W = 1336;
export const KBD_NOTE_NAMES = Object.freeze(['C', 'C#', 'D', 'D#', 'E', 'F', 'F#', 'G', 'G#', 'A', 'A#', 'B']);
export const KBD_START_OCTAVE = 4;

const WHITE_CLASSES = new Set([0, 2, 4, 5, 7, 9, 11]);
const pitchClass = (note) => ((note % 12) + 12) % 12;

export function isWhiteKey(note) {
  return WHITE_CLASSES.has(pitchClass(note));
}

// "C4" for 60.
export function noteName(note) {
  return `${KBD_NOTE_NAMES[pitchClass(note)]}${Math.floor(note / 12) - 1}`;
}

export function whiteCount(lo, hi) {
  let n = 0;
  for (let note = lo; note <= hi; note += 1) if (isWhiteKey(note)) n += 1;
  return n;
}

// Black keys' centres in white-key widths from their octave's C, from the key proportions:
// the black keys split the C-E group and the F-B group evenly.
const CTOP = (3 - 2 * KBD_BLACK_W) / 3;
const FTOP = (4 - 3 * KBD_BLACK_W) / 4;
const b = KBD_BLACK_W;
export const KBD_BLACK_CENTRES = Object.freeze({
  1: CTOP + b / 2, 3: 2 * CTOP + 1.5 * b, 6: 3 + FTOP + b / 2, 8: 3 + 2 * FTOP + 1.5 * b, 10: 3 + 3 * FTOP + 2.5 * b,
});

// The range and the key width for a key bed `innerW` layout pixels wide. `start` is the
// octave a reduced range starts on (null the first time: centred on C4). Returns
// {lo, hi, octaves (0 for the full 88 keys), start, keyW, whites}.
export function kbdRangeFor(innerW, start = null) {
  const width = Number.isFinite(innerW) && innerW > 0 ? innerW : KBD_NOMINAL_INNER_W;
  let lo = KBD_LOW;
  let hi = KBD_HIGH;
  let octaves = 0;
  let first = start;
  if (Math.floor(width / KBD_WHITES_FULL) < KBD_MIN_KEY_W) {
    const whitesFit = Math.floor(width / KBD_MIN_KEY_W);
    octaves = Math.min(7, Math.max(1, Math.floor((whitesFit - 1) / 7)));
    if (!Number.isInteger(first)) first = KBD_START_OCTAVE - Math.floor(octaves / 2);
    first = Math.min(8 - octaves, Math.max(1, first));
    lo = (first + 1) * 12;
    hi = (first + 1 + octaves) * 12;
  }
  const whites = whiteCount(lo, hi);
  const keyW = Math.min(KBD_MAX_KEY_W, Math.max(1, Math.floor(width / whites)));
  return { lo, hi, octaves, start: octaves ? first : null, keyW, whites };
}

// Where each black key of lo..hi sits: its note, its left edge (whole pixels) and width.
export function blackKeyLayout(lo, hi, keyW) {
  const blackW = Math.max(1, Math.round(KBD_BLACK_W * keyW));
  const keys = [];
  for (let note = lo; note <= hi; note += 1) {
    if (isWhiteKey(note)) continue;
    const c = note - pitchClass(note);
    // The white index of the octave's C; below the range it counts back from the first key.
    const cIndex = c >= lo ? whiteCount(lo, c) - 1 : -whiteCount(c, lo - 1);
    const centre = (cIndex + KBD_BLACK_CENTRES[pitchClass(note)]) * keyW;
    keys.push({ note, left: Math.round(centre - blackW / 2), width: blackW });
  }
  return keys;
}

// "88 KEYS · [A0 – C8]" or "OCT 3 · [C3 – C6]".
export function kbdRangeLabel(range) {
  const span = `[${noteName(range.lo)} – ${noteName(range.hi)}]`;
  return range.octaves ? `OCT ${range.start} · ${span}` : `88 KEYS · ${span}`;
}

// The host's held notes: the integer entries 0..127 of an array, or null for anything else.
export function heldNotesFrom(notes) {
  if (!Array.isArray(notes)) return null;
  return new Set(notes.filter((n) => Number.isInteger(n) && n >= 0 && n <= 127));
}

// Which notes are lit: active (held by a pointer or the host, or the arpeggiator's sounding
// step) and held (the arpeggiator's held notes); and whether the arpeggiator runs.
export function keyboardLighting(pointerNotes, hostNotes, arp) {
  const active = new Set([...pointerNotes, ...hostNotes]);
  const held = new Set();
  const running = Boolean(arp && arp.running);
  if (running) {
    for (const n of arp.held) if (n > 0) held.add(n);
    const step = arp.stepIndex;
    const note = step >= 0 && step < arp.stepCount ? arp.notes[step] : -1;
    if (!arp.rest && arp.gateOpen && note > 0) active.add(note);
  }
  return { active, held, arpRunning: running };
}
