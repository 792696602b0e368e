// window.orvaneFromHost: the page's end of the native-to-page bridge. The native side
// calls one method with one JSON argument, always guarded by "window.orvaneFromHost &&",
// so a push arriving before this object exists does nothing (and the ready payload then
// reports false and is offered again).
//
// The ready payload, parameter values, routes and analysis frames are handled here in the
// shell; every other method hands its argument to the feature registered under the
// method's name in the dispatch table "hostMessages". A method whose feature is not built
// yet ignores its argument.

import { callStep } from '../util/hinge.js';
import { defsById } from '../registry/page_state.js';
import { adoptHostRoutes } from '../modulation/route_mirror.js';
import { adoptAnalysis } from '../displays/analysis_frame.js';
import { bootFromHost } from './boot.js';
import { adoptHostValues } from './host_values.js';

// Methods whose handlers other features register, by method name.
export const DISPATCHED_HOST_METHODS = Object.freeze([
  'updateInfo',
  'folderStatus', 'patchesListed', 'patchRead', 'patchWritten', 'patchDeleted',
  'favoritesWritten', 'patchesMigrated', 'factoryExported', 'folderRevealed',
  'mod', 'arp', 'heldNotes', 'filterResponse', 'fxMeters', 'tuning',
]);

export function makeHostBridge() {
  const bridge = {
    ready: (payload) => bootFromHost(payload),
    paramsChanged: (changed) => adoptHostValues(changed),
    routesChanged: (routes) => adoptHostRoutes(routes),
    // An identity that arrives before the registry has nothing to be compared with; the
    // ready payload carries the same identity.
    patchIdentity: (patch) => {
      if (defsById.size > 0) callStep('hostMessages', 'patchIdentity', patch);
    },
    analysis: (frame) => adoptAnalysis(frame),
  };
  for (const method of DISPATCHED_HOST_METHODS) {
    bridge[method] = (arg) => {
      callStep('hostMessages', method, arg);
    };
  }
  return bridge;
}

// Installs the bridge object, replacing any placeholder made before the page's script ran.
export function installHostBridge() {
  window.orvaneFromHost = makeHostBridge();
}
