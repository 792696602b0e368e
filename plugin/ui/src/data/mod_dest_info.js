// What each modulation destination does, one line per destination in destination order,
// shown at the start of its sockets' tooltips (modDestGloss). The lines are not written yet:
// until they are, a destination's tooltip is its ring's travel alone.
export const MOD_DEST_INFO = Object.freeze([]);
