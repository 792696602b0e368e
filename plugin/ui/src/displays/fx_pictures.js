// The effect pictures, one per kind: each kind's fields step (added to its base model) and
// its drawing, registered on the picture machinery's two dispatch tables (see fx_viz.js).

import { registerStep } from '../util/hinge.js';
import { drawFxAmp, fxAmpFields } from './fx_amp.js';
import { drawFxCab, fxCabFields } from './fx_cab.js';
import { drawFxCabRoom, fxCabRoomFields } from './fx_cabroom.js';
import { drawFxComp, fxCompFields } from './fx_comp.js';
import { drawFxEq, fxEqFields } from './fx_eq.js';
import { drawFxFat, fxFatFields } from './fx_fat.js';
import { drawFbSat, fbSatModel } from './fx_fbsat.js';
import { drawFxModfx, fxModfxFields } from './fx_modfx.js';
import { drawFxPlate, fxPlateFields } from './fx_plate.js';
import { drawFxStomp, fxStompFields } from './fx_stomp.js';
import { drawFxTape, fxTapeFields } from './fx_tape.js';
import { drawFxWah, fxWahFields } from './fx_wah.js';

// Kind -> [its fields, its drawing].
export const FX_PICTURES = Object.freeze({
  amp: [fxAmpFields, drawFxAmp],
  comp: [fxCompFields, drawFxComp],
  tape: [fxTapeFields, drawFxTape],
  stomp: [fxStompFields, drawFxStomp],
  wah: [fxWahFields, drawFxWah],
  plate: [fxPlateFields, drawFxPlate],
  modfx: [fxModfxFields, drawFxModfx],
  cab: [fxCabFields, drawFxCab],
  eq: [fxEqFields, drawFxEq],
  fat: [fxFatFields, drawFxFat],
  fbsat: [fbSatModel, drawFbSat],
  cabroom: [fxCabRoomFields, drawFxCabRoom],
});

export function registerFxPictureSteps() {
  for (const [kind, [fields, draw]] of Object.entries(FX_PICTURES)) {
    registerStep('fxVizFields', kind, fields);
    registerStep('fxVizPictures', kind, draw);
  }
}
