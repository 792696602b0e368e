// The page's one way out to the native side. Every message the page sends leaves through
// postToEngine: the transport emits it on the web view's native bridge as an event named
// "orvane" carrying the message object; without that bridge (a page opened outside the
// editor) the message is dropped. Messages are fire-and-forget: answers, where there are
// any, come back later as calls on window.orvaneFromHost.

export const ENGINE_EVENT_ID = 'orvane';

function bridgeTransport(msg) {
  const backend = globalThis.window?.__JUCE__?.backend;
  if (backend && typeof backend.emitEvent === 'function') backend.emitEvent(ENGINE_EVENT_ID, msg);
}

let engineTransport = bridgeTransport;

// Replaces the transport (for example with one that records every message); anything but a
// function restores the native bridge.
export function setEngineTransport(fn) {
  engineTransport = typeof fn === 'function' ? fn : bridgeTransport;
}

export function postToEngine(msg) {
  try {
    engineTransport(msg);
  } catch (err) {
    console.error('postToEngine:', err);
  }
}
