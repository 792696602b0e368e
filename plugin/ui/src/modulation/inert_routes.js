// Inert routes: a route stays legal whatever the patch does, but when the current patch
// makes its destination do nothing, its jack is dimmed and its tooltip says why. Clauses,
// in order: the pulse width of a wave that has none, the reverb switched off, and the
// anchor's own condition from INERT_ROUTES. Each clause starts with a capital and they are
// joined with ". " and closed with "."; no clause gives "".

import { MOD_DEST_JACKS } from '../data/mod_destinations.js';
import { INERT_ROUTES } from '../data/inert_routes.js';
import { MODEL_GATE_SELECTORS } from '../data/model_gates.js';
import { state } from '../registry/page_state.js';
import { modelGateWhy } from '../console/model_gates.js';

const PULSE_WIDTH = /^osc([1-4])_pw$/;
const PULSE_WAVE = 3;
const REVERB_PREFIX = 'plate_velm_';

const CASES_BY_ANCHOR = new Map(INERT_ROUTES.flatMap((row) => row.anchors.map((a) => [a, row.cases])));

const num = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : NaN);

// Oscillator n's pulse width moves nothing on the virtual-analog model unless the wave is
// the pulse or its PW Depth is raised.
function pulseWidthClause(anchor, values) {
  const m = PULSE_WIDTH.exec(anchor);
  if (!m) return null;
  const n = m[1];
  const model = num(values[`osc${n}_model`]);
  const wave = num(values[`osc${n}_wave`]);
  const depth = num(values[`osc${n}_pw_depth`]);
  if (Math.round(model) !== 0 || Math.round(wave) === PULSE_WAVE || depth > 0) return null;
  return `PW is inert on this wave until Osc ${n}'s PW Depth is raised`;
}

// The anchor's knob is dimmed by a model gate: the route moves a control that does nothing.
function gateClause(anchor, values) {
  const row = modelGateWhy(anchor, values);
  return row ? `inert here: this needs the ${row.subject} to be ${row.needs}` : null;
}

function reverbClause(anchor, values) {
  if (!anchor.startsWith(REVERB_PREFIX) || num(values.plate_on) > 0.5) return null;
  return 'the reverb is not running: switch the Reverb slot on';
}

function tableClause(anchor, values) {
  for (const [when, clause] of CASES_BY_ANCHOR.get(anchor) || []) {
    if (when(values)) return `inert here: ${clause}`;
  }
  return null;
}

function capitalised(clause) {
  return clause.charAt(0).toUpperCase() + clause.slice(1);
}

// The inert note of destIdx under `values`: "" when the destination is live (or unknown).
export function patchAnnotation(destIdx, values = state.values) {
  const anchor = Number.isInteger(destIdx) ? MOD_DEST_JACKS[destIdx]?.anchor : null;
  if (!anchor) return '';
  const clauses = [
    pulseWidthClause(anchor, values), gateClause(anchor, values), reverbClause(anchor, values), tableClause(anchor, values),
  ]
    .filter(Boolean)
    .map(capitalised);
  return clauses.length > 0 ? `${clauses.join('. ')}.` : '';
}

// The anchors whose note can change when parameter `id` is written: the note reads the
// oscillators' model, wave and PW Depth, the model gates' selectors, the reverb switch and
// the table's parameters.
const NOTE_INPUTS = /^(osc[1-4]_(model|wave|pw_depth)|plate_on|eq_(low|mid|high)_gain|plate_velm_(bass_decay|treble_decay|tone|shimmer|duck|clarity|duck_spectral)|comp_(multiband|ratio|thresh))$/;

export function affectsInertNotes(id) {
  return NOTE_INPUTS.test(id) || MODEL_GATE_SELECTORS.has(id);
}
