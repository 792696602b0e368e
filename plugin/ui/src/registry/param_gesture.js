// The host's edit gestures. A host records a player's change of a parameter (its touch and
// latch automation above all) between a begin and an end of that parameter's edit, so the
// page brackets each gesture of the player's on a control (a drag from the press to the
// release, one wheel notch, one key step, a double-click): the first write of each
// parameter inside the gesture is preceded by {"type": "gestureBegin", "id"}, and the
// gesture's end sends {"type": "gestureEnd", "id"} for every parameter it began, in the
// order begun. Writes outside a gesture (a preset load, an undo, a route's removal, a value
// adopted from the host) carry none. A gesture begun while another is open ends that one
// first.

import { postToEngine } from '../bridge/transport.js';

let open = null; // the ids the gesture in progress has begun, in order; null without one

export function beginGesture() {
  endGesture();
  open = [];
}

export function endGesture() {
  const ids = open;
  open = null;
  if (ids) for (const id of ids) postToEngine({ type: 'gestureEnd', id });
}

// Runs fn as a gesture of its own (a notch, a key step), or as part of the one in progress.
export function asGesture(fn) {
  if (open) return fn();
  beginGesture();
  try {
    return fn();
  } finally {
    endGesture();
  }
}

// The writer's note, before it sends a write of `id`.
export function noteGestureWrite(id) {
  if (!open || open.includes(id)) return;
  open.push(id);
  postToEngine({ type: 'gestureBegin', id });
}
