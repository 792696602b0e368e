// A jack's identity: one string that is its element key, drag target and cable end. A
// source's output jack is "src:" + the source index, a destination "dst:" + its index.
// Only the jack resolver parses these keys; everyone else builds them here.

export function srcJackKey(sourceIdx) {
  return `src:${sourceIdx}`;
}

export function dstJackKey(destIdx) {
  return `dst:${destIdx}`;
}

// True for a source's output jack key.
export function isSourceJackKey(key) {
  return typeof key === 'string' && /^src:\d+$/.test(key);
}
