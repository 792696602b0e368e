// bootFromHost: the page's handling of the ready payload {params, routes, host, patch}.
// The payload may arrive several times per editor opening (a retry, a page reload); each
// arrival rebuilds everything it touches. The work is the hinge "bootFromHost", whose steps
// run in this order: what the host said about itself, the registry, the routes, the
// console, the analysis view, the patch identity, the page's own requests to the native
// side, the automatic update check, so that the console exists before a banner can appear,
// and last the console is shown.

import { isPlainObject } from '../util/plain.js';
import { hingeTimings, keepHingeTimings, registerStep, runHinge } from '../util/hinge.js';
import { replaceHostInfo } from '../registry/page_state.js';
import { adoptRegistry } from '../registry/adopt_registry.js';
import { adoptRouteList } from '../modulation/route_mirror.js';
import { postToEngine } from './transport.js';

// The console element waits hidden, from the document's first paint, for its first build
// (index.html marks it): the first thing the player sees over the page's background is the
// console as it stays, not the empty shell it is built into. A host that has not answered
// HOST_ANSWER_WAIT_MS after the page could hear it gets the shell, with the status of a host
// that has not answered. (Counted from then, not from the first paint: on a slow first start
// the script alone may take seconds, and the shell must not flash by on the way.)
export const AWAITING_HOST_ATTRIBUTE = 'data-awaiting-host';
export const HOST_ANSWER_WAIT_MS = 4000;

let shellTimer = null;

function showConsole() {
  clearTimeout(shellTimer);
  shellTimer = null;
  document.getElementById('app')?.removeAttribute(AWAITING_HOST_ATTRIBUTE);
}

function awaitHostAnswer() {
  if (document.getElementById('app')?.hasAttribute(AWAITING_HOST_ATTRIBUTE)) {
    shellTimer = setTimeout(showConsole, HOST_ANSWER_WAIT_MS);
  }
}

function text(x) {
  return x === undefined || x === null ? '' : String(x);
}

// hostInfo from the payload's "host": version and format as text, "" when missing.
export function hostInfoFrom(host) {
  return { version: text(host.version), format: text(host.format) };
}

// A payload that is not an object counts as an empty one: the page then builds an empty
// console rather than failing.
export function bootFromHost(payload) {
  runHinge('bootFromHost', isPlainObject(payload) ? payload : {});
  noteBootFrames();
}

// The start-up's timeline in the page's clock (performance.now(), from the page's time
// origin): the script started, the last boot's steps and the last console build's, and the
// second frame after that boot (by then the built console has been painted once).
let scriptStarted = null;
let bootPainted = null;

export function noteScriptStart() {
  scriptStarted = performance.now();
  keepHingeTimings('bootFromHost');
  keepHingeTimings('buildSections');
}

function noteBootFrames() {
  if (typeof requestAnimationFrame !== 'function') return;
  bootPainted = null;
  requestAnimationFrame(() => requestAnimationFrame((t) => {
    bootPainted = t;
  }));
}

export function bootTimeline() {
  return {
    timeOrigin: performance.timeOrigin,
    scriptStarted,
    boot: hingeTimings('bootFromHost'),
    build: hingeTimings('buildSections'),
    bootPainted,
  };
}

export function registerBootSteps() {
  registerStep('bootFromHost', 'hostInfo', (payload) => {
    if (isPlainObject(payload.host)) replaceHostInfo(hostInfoFrom(payload.host));
  });
  registerStep('bootFromHost', 'adoptRegistry', (payload) => adoptRegistry(payload.params || []));
  registerStep('bootFromHost', 'routes', (payload) => adoptRouteList(payload.routes));
  // Asks for the effect meters' shape again, so the next meter push carries it to a page
  // that can receive it.
  registerStep('bootFromHost', 'fxShape', () => postToEngine({ type: 'fxShape' }));
  registerStep('bootFromHost', 'showConsole', showConsole);
  registerStep('startUp', 'awaitHostAnswer', awaitHostAnswer);
}
