// The hook every parameter write ends in, whoever made it (the player's gesture, an applied
// patch, the host's "paramsChanged"): everything derived from the value follows it.

import { runHinge } from '../util/hinge.js';

export function noteParamWritten(id) {
  runHinge('noteParamWritten', id);
}
