// The reverb pictures as one feature, registered on the hinges they share with the rest of the
// page: the picture hosts the console asks for ("consoleParts" velmViz), the reverb's levels
// noted from each accepted meter frame (after the rail meters), the queue drained at the start
// of every display frame, the motion picture queued by the display loop, a redraw after
// packing, the pictures a written parameter is drawn from, and the hosts forgotten with the
// page.

import { registerStep } from '../util/hinge.js';
import { VELM_VIZ_KIND_BY_PARAM } from '../data/velm_viz_params.js';
import { noteVelmMeters } from './velm_levels.js';
import {
  drawVelmVizPending, forgetVelmViz, makeVelmViz, noteVelmVizDirty, queueVelmViz,
} from './velm_viz.js';

// The pictures a rail asks for: `kind`, or its table entry's velmViz (a kind or a list).
function railPictures(rail, kind) {
  const named = kind !== undefined ? kind : rail && rail.velmViz;
  const kinds = Array.isArray(named) ? named : [named];
  return kinds.map((k) => makeVelmViz(k)).filter(Boolean);
}

export function registerVelmDisplaySteps() {
  registerStep('consoleParts', 'velmViz', railPictures);
  registerStep('fxMeterFrame', 'reverbLevels', (frame) => noteVelmMeters(frame, queueVelmViz));
  registerStep('displayFrame', 'reverbPictures', drawVelmVizPending);
  registerStep('reverbPictures', 'queue', queueVelmViz);
  registerStep('columnsPacked', 'reverbPictures', () => noteVelmVizDirty());
  registerStep('noteParamWritten', 'reverbPictures', (id) => {
    const kind = VELM_VIZ_KIND_BY_PARAM.get(id);
    if (kind) noteVelmVizDirty(kind);
  });
  registerStep('pageTeardown', 'reverbPictures', forgetVelmViz);
}
