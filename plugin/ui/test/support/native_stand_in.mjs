// The stand-in native side: what the editor's web view and timer do to the page, driven
// from Node.
// - In the page (an init script, before any page script): window.__JUCE__.backend.emitEvent
//   records every event the page sends, as the native listener would receive it.
// - From Node: scripts evaluated in the page in exactly the editor's forms (the ready
//   payload with its confirmation result, the plain pushes and the guarded answers).

export const STAND_IN_INIT_SCRIPT = `
  window.__orvaneEvents = [];
  window.__JUCE__ = {
    backend: {
      emitEvent(id, payload) {
        window.__orvaneEvents.push({ id: String(id), payload: JSON.parse(JSON.stringify(payload)) });
      },
    },
  };
  window.__globalsBeforePage = Object.getOwnPropertyNames(window);
`;

export class NativeStandIn {
  constructor(page) {
    this.page = page;
  }

  // Evaluates a script text as the web view does and returns its completion value.
  evaluate(script) {
    return this.page.evaluate((text) => (0, eval)(text), script);
  }

  // Offers the ready payload; true exactly when the page's bridge existed and ready ran.
  offerReady(payload) {
    return this.evaluate(
      `(function(){ if (window.orvaneFromHost) { window.orvaneFromHost.ready(${JSON.stringify(payload)}); return true; } return false; })();`,
    );
  }

  // A timed push: "paramsChanged", "routesChanged", "patchIdentity", "heldNotes", "analysis" ...
  push(method, arg) {
    return this.evaluate(`window.orvaneFromHost && window.orvaneFromHost.${method}(${JSON.stringify(arg)});`);
  }

  // An answer through the guarded form (patch library, update check, arp frames).
  emitToPage(method, arg) {
    const m = `window.orvaneFromHost.${method}`;
    return this.evaluate(`window.orvaneFromHost && ${m} && ${m}(${JSON.stringify(arg)});`);
  }

  // Every event the page has sent: [{id, payload}].
  events() {
    return this.page.evaluate(() => window.__orvaneEvents.slice());
  }

  // The "setParam" messages sent since the last call with the same cursor ({count: 0} to
  // start), as [id, value].
  async paramsSince(cursor) {
    const events = await this.events();
    const fresh = events.slice(cursor.count).filter((e) => e.id === 'orvane' && e.payload.type === 'setParam');
    cursor.count = events.length;
    return fresh.map((e) => [e.payload.id, e.payload.value]);
  }

  // The parameter writes and the host edit gestures around them sent since the cursor, in
  // order, as "gestureBegin id", "set id" and "gestureEnd id".
  async gesturesSince(cursor) {
    const events = await this.events();
    const fresh = events.slice(cursor.count).filter((e) => e.id === 'orvane'
      && ['gestureBegin', 'gestureEnd', 'setParam'].includes(e.payload.type));
    cursor.count = events.length;
    return fresh.map((e) => `${e.payload.type === 'setParam' ? 'set' : e.payload.type} ${e.payload.id}`);
  }

  // The route messages and parameter writes sent since the cursor, as their payloads.
  async routeWritesSince(cursor) {
    const events = await this.events();
    const fresh = events.slice(cursor.count).filter((e) => e.id === 'orvane'
      && ['setModRoute', 'clearModRoute', 'setParam'].includes(e.payload.type));
    cursor.count = events.length;
    return fresh.map((e) => e.payload);
  }
}
