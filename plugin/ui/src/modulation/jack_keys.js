// A jack's identity: one string that is its element key, drag target and cable end. A
// source's output jack is "src:" + the source index, a destination as a whole "dst:" + its
// index, one of its inputs "dst:" + index + ":" + socket (0..2), and a destination knob used
// as a drop target "anchor:" + its registry id. Only the jack resolver (jack_info.js)
// parses these keys; everyone else builds them here.

export function srcJackKey(sourceIdx) {
  return `src:${sourceIdx}`;
}

export function dstJackKey(destIdx) {
  return `dst:${destIdx}`;
}

export function dstSocketKey(destIdx, socket) {
  return `dst:${destIdx}:${socket}`;
}

export function anchorJackKey(id) {
  return `anchor:${id}`;
}

// True for a source's output jack key.
export function isSourceJackKey(key) {
  return typeof key === 'string' && /^src:\d+$/.test(key);
}
