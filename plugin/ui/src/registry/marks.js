// Named positions on a continuous knob ("marks"): the registry names the whole-number
// positions of a few parameters, and the readout prints the name at a mark and the way
// between two marks elsewhere. The value itself is never snapped to a mark.
// The cabinet microphone's position is the one such parameter: marks 0..3 move the
// microphone outwards from the cone's centre, and the last leg tilts it off axis.

export const MIC_POS_ID = 'cab_mic_pos';

// The ruler's short names; any other name prints as itself.
export const MARK_SHORT = Object.freeze({
  Cap: 'Cap',
  'Cap Edge': 'Edge',
  Cone: 'Cone',
  'Cone Edge': 'C.Edge',
  'Off-Axis': 'Off-Axis',
});

export const MIC_POS_RADIUS_MM = Object.freeze([0, 30, 60, 90]); // radial offset at marks 0..3
export const MIC_POS_TILT_DEG = 45; // off-axis angle reached at mark 4
export const MARK_SNAP = 0.005; // within this of a mark the readout prints the mark's name

export function hasMarks(d) {
  return Array.isArray(d.marks) && d.marks.length >= 2;
}

function shortName(name) {
  return Object.prototype.hasOwnProperty.call(MARK_SHORT, name) ? MARK_SHORT[name] : name;
}

// Where v lies among n marks: p = v clamped to 0..n-1 (0 when not a number); leg i with
// the fraction frac through it; `at` the mark v sits on (within MARK_SNAP), else -1.
export function markPlace(d, v) {
  const n = d.marks.length;
  const p = Number.isFinite(v) ? Math.min(Math.max(v, 0), n - 1) : 0;
  const i = Math.min(n - 2, Math.floor(p));
  const frac = p - i;
  let at = -1;
  if (frac < MARK_SNAP) at = i;
  else if (frac > 1 - MARK_SNAP) at = i + 1;
  return { p, i, frac, at, n };
}

export function markedReadout(d, v) {
  const { i, frac, at, n } = markPlace(d, v);
  if (at >= 0) return d.marks[at];
  if (d.id === MIC_POS_ID && n === 5) {
    if (i === 3) return `${d.marks[i]} › ${Math.round(frac * MIC_POS_TILT_DEG)}°`;
    const r = MIC_POS_RADIUS_MM;
    const mm = Math.round(r[i] + (r[i + 1] - r[i]) * frac);
    return `${mm} mm · ${shortName(d.marks[i])}/${shortName(d.marks[i + 1])}`;
  }
  return `${shortName(d.marks[i])} › ${shortName(d.marks[i + 1])} ${Math.round(frac * 100)}%`;
}

// One ruler tick per mark: {name, label (short name in capitals), t (0..1 along the travel)}.
export function markedRuler(d) {
  const n = d.marks.length;
  return d.marks.map((name, i) => ({ name, label: shortName(name).toUpperCase(), t: i / (n - 1) }));
}
