// The cabinet's five air rooms, as the engine's own room table holds them, row for row (a
// picture that differed would draw a room the cabinet is not running). Metres: x across, y
// depth with the cabinet's wall at y = 0, z height; `mic` is the centre of the microphone
// pair. "cab_room_shape" 0, 0.25, 0.5, 0.75 and 1 sit on the rooms in this order.

export const CAB_ROOM_ARCHETYPES = Object.freeze([
  { name: 'TRACKING', dims: [4.7, 3.6, 2.55], cab: [1.15, 0.9, 0.55], mic: [1.05, 1.95, 1.15], reflect: 0.7 },
  { name: 'TILED BATH', dims: [2.3, 1.9, 2.4], cab: [0.6, 0.5, 0.4], mic: [1.5, 1.4, 1.4], reflect: 0.92 },
  { name: 'CISTERN', dims: [8.5, 8.5, 8.5], cab: [4.25, 2, 0.5], mic: [4.25, 6.5, 8], reflect: 0.94 },
  { name: 'WAREHOUSE', dims: [30, 18, 9], cab: [6, 4, 0.5], mic: [9, 11, 1.6], reflect: 0.74 },
  { name: 'TUNNEL', dims: [64, 3.2, 3], cab: [3, 1.6, 0.5], mic: [59, 1.6, 1.4], reflect: 0.74 },
].map((room) => Object.freeze({
  ...room, dims: Object.freeze(room.dims), cab: Object.freeze(room.cab), mic: Object.freeze(room.mic),
})));

// The microphone pair: half its spacing across and half its stagger in depth, metres.
export const CAB_ROOM_PAIR_HALF = 0.21;
export const CAB_ROOM_STAGGER = 0.055;
// The room's longest read (ms) and the largest room size, whose quotient is the tap window.
export const CAB_ROOM_LONGEST_MS = 250;
export const CAB_ROOM_MAX_SIZE = 3;
// Reflections closer behind the direct sound than this (ms) are not kept.
export const CAB_ROOM_GUARD_MS = 34 / 48;
// The loudest reflections kept per room.
export const CAB_ROOM_MAX_TAPS = 18;
