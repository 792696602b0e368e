// Requests the page sends that carry no parameter values, each through postToEngine.

import { isPlainObject } from '../util/plain.js';
import { postToEngine } from './transport.js';

// Asks for a measured response of filter slot 1 or 2; the native side measures the live
// engine with the values the player is turning, so the request carries none. Any other
// slot sends nothing.
export function requestFilterResponse(slot) {
  if (slot !== 1 && slot !== 2) return false;
  postToEngine({ type: 'filterResponse', slot });
  return true;
}

const TUNING_LOADS = new Set(['loadScl', 'loadTun']);

// Sends a tuning load ({"type": "loadScl" or "loadTun", "text", "kbm", "file"}) unchanged;
// anything else sends nothing.
export function requestTuningLoad(msg) {
  if (!isPlainObject(msg) || !TUNING_LOADS.has(msg.type)) return false;
  postToEngine(msg);
  return true;
}
