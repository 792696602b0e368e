// The saturation ring around the chain head's Saturation knob, as numbers: how loud the head
// is driven (on the panel's -40..+14 dBFS level axis) and how hard the stage squashes (the
// drop from its input peak to its output peak; 6 dB is the whole travel). The level arc
// grows with the knob's position and the level; the heat arc with the squash.

export const SAT_LEVEL_FLOOR_DB = -40;
export const SAT_LEVEL_SPAN_DB = 54;
export const SAT_SQUASH_FULL_DB = 6;
// An arc over this little of the travel is left out.
export const SAT_ARC_MIN = 0.005;

const clamp01 = (x) => (Number.isFinite(x) ? Math.min(1, Math.max(0, x)) : 0);

// {live, lvl, squash, heat, levelFill} for a decoded frame (or null) and the knob's position
// 0..1. Live: a frame with head levels, not sleeping, metering on.
export function warmthArcModel(frame, knobPos) {
  const live = Boolean(frame && frame.headKnown && !frame.sleeping && frame.enabled);
  if (!live) return { live: false, lvl: 0, squash: 0, heat: 0, levelFill: 0 };
  const lvl = clamp01((frame.headInDb - SAT_LEVEL_FLOOR_DB) / SAT_LEVEL_SPAN_DB);
  const squash = Math.max(0, frame.headInDb - frame.headOutDb);
  const heat = clamp01(squash / SAT_SQUASH_FULL_DB);
  const levelFill = clamp01(knobPos) * (0.25 + 0.75 * lvl);
  return { live, lvl, squash, heat, levelFill };
}
