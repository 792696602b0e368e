// The chain position parameters, one per effect slot type in the engine's slot order (stomp,
// amp, cab, comp, eq, wah, fat, ensemble, tape, plate, modulation), the retired ensemble's
// included. These, and no other "_pos" ids, are the chain's: the chain editor draws the order
// and no rail places them. ("shape2_pos" is the second shaper's place in the voice and
// "cab_mic_pos" the microphone's position; both belong to their rails.)
export const FX_SLOT_POSITION_IDS = Object.freeze([
  'stomp_pos', 'amp_pos', 'cab_pos', 'comp_pos', 'eq_pos', 'wah_pos', 'fat_pos', 'ens_pos', 'tape_pos', 'plate_pos',
  'modfx_pos',
]);

// The effects chain's master switch, owned by the chain editor like the positions.
export const CHAIN_MASTER_ID = 'fx_on';
