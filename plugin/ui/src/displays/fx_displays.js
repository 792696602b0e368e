// The effect displays as one feature: the meter frame's decoder, the rail meters, the
// saturation ring and the effect pictures' machinery, registered on the hinges they share.
//
// After each accepted meter frame the hinge "fxMeterFrame" runs, in this order: the rail
// meters paint, the reverb notes its levels (the reverb console's step), the effect pictures
// note their levels and queue what changed, the feedback return is noted, the saturation ring
// repaints. The pictures themselves are drawn from the display loop's frame.

import { registerStep } from '../util/hinge.js';
import { FX_VIZ_KIND_BY_PARAM } from '../data/fx_viz_params.js';
import { adoptFxMeters } from './fx_meter_frame.js';
import { applyFxMeters, buildFxMeter, forgetFxMeters } from './fx_rail_meters.js';
import { noteFbVizMeters, noteFxVizMeters } from './fx_viz_model.js';
import {
  drawFxVizPending, forgetFxViz, fxVizBuilt, makeFxViz, noteFxVizDirty, queueFxViz,
} from './fx_viz.js';
import {
  WARMTH_ID, drawWarmthArc, forgetWarmthArc, installWarmthArc,
} from './warmth_arc.js';

export function registerFxDisplaySteps() {
  registerStep('hostMessages', 'fxMeters', adoptFxMeters);
  registerStep('consoleParts', 'fxMeter', (group) => (group ? buildFxMeter(group.key) : null));
  registerStep('consoleParts', 'saturationRing', (knob) => installWarmthArc(knob));
  registerStep('consoleParts', 'fxViz', (kind) => makeFxViz(kind));
  registerStep('consoleParts', 'fxVizFoot', (kind) => makeFxViz(kind));

  registerStep('fxMeterFrame', 'railMeters', applyFxMeters);
  registerStep('fxMeterFrame', 'pictureLevels', (frame) => noteFxVizMeters(frame, queueFxViz, fxVizBuilt));
  registerStep('fxMeterFrame', 'feedbackReturn', (frame) => noteFbVizMeters(frame, queueFxViz, fxVizBuilt));
  registerStep('fxMeterFrame', 'saturationRing', () => drawWarmthArc());

  registerStep('displayFrame', 'effectPictures', drawFxVizPending);
  // Packing moved the rails: every picture is drawn again at its new size.
  registerStep('columnsPacked', 'effectPictures', () => noteFxVizDirty());
  registerStep('noteParamWritten', 'effectDisplays', (id) => {
    for (const kind of FX_VIZ_KIND_BY_PARAM.get(id) || []) noteFxVizDirty(kind);
    if (id === WARMTH_ID) drawWarmthArc();
  });
  registerStep('pageTeardown', 'fxDisplays', () => {
    forgetFxMeters();
    forgetFxViz();
    forgetWarmthArc();
  });
}
