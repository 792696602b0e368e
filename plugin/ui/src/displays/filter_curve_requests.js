// When the filter curves are measured again: a write of a slot's parameter marks the slot
// stale, and one timer per burst asks the engine for every stale slot when it fires. The
// first write after a pause is measured 50 ms later (a knob drag shows its curve at once);
// writes that keep coming within 150 ms of the last measurement double the window up to
// 250 ms, so host automation backs off to four measurements a second and the engine's
// slowest measurement never lands on every display frame.
//
// The clock and the timer are injectable, so the tests drive the timing without waiting.

import { requestFilterResponse } from '../bridge/engine_requests.js';

export const FILTER_RESPONSE_MS = 50;
export const FILTER_RESPONSE_MAX_MS = 250;
// A write this soon after the last measurement counts as the same burst.
const BURST_GAP_MS = 3 * FILTER_RESPONSE_MS;

const defaultClock = Object.freeze({
  now: () => (typeof performance !== 'undefined' ? performance.now() : Date.now()),
  setTimeout: (fn, ms) => globalThis.setTimeout(fn, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle),
});

const requests = {
  clock: defaultClock,
  send: requestFilterResponse,
  dirty: { 1: false, 2: false },
  timer: null,
  window: FILTER_RESPONSE_MS,
  lastFire: -Infinity,
  count: 0, // measurements asked for
};

function fire() {
  requests.timer = null;
  requests.lastFire = requests.clock.now();
  for (const slot of [1, 2]) {
    if (!requests.dirty[slot]) continue;
    requests.dirty[slot] = false;
    requests.count += 1;
    requests.send(slot);
  }
}

// Marks slot 1 or 2 stale and makes sure a measurement is on its way.
export function noteFilterCurveDirty(slot) {
  if (slot !== 1 && slot !== 2) return;
  requests.dirty[slot] = true;
  if (requests.timer !== null) return;
  const sinceFire = requests.clock.now() - requests.lastFire;
  requests.window = sinceFire < BURST_GAP_MS ? Math.min(FILTER_RESPONSE_MAX_MS, requests.window * 2) : FILTER_RESPONSE_MS;
  requests.timer = requests.clock.setTimeout(fire, requests.window);
}

// {requests, window, pending, dirty: [slot 1, slot 2]}.
export function filterRequestState() {
  return {
    requests: requests.count,
    window: requests.window,
    pending: requests.timer !== null,
    dirty: [requests.dirty[1], requests.dirty[2]],
  };
}

// Puts the scheduler back to its start, with another clock and sender when given (the tests'
// fake clock and a recording sender); a pending timer is stopped first.
export function resetFilterRequests({ clock = defaultClock, send = requestFilterResponse } = {}) {
  if (requests.timer !== null) requests.clock.clearTimeout(requests.timer);
  Object.assign(requests, {
    clock, send, dirty: { 1: false, 2: false }, timer: null, window: FILTER_RESPONSE_MS, lastFire: -Infinity, count: 0,
  });
}
