// setParam: the page's one parameter writer. A write opens (or continues) the undo step of
// its parameter, stores the plain value clamped to the registry range, sends it as
// {"type": "setParam", "id", "value"} (inside a player's gesture, after the gesture's begin
// of that parameter: param_gesture.js) and ends in noteParamWritten. The native side snaps
// the value to the parameter's legal values and converts it; the page never sends a
// normalised value.

import { isFiniteNumber } from '../util/plain.js';
import { runHinge } from '../util/hinge.js';
import { postToEngine } from '../bridge/transport.js';
import { defsById, state } from './page_state.js';
import { noteGestureWrite } from './param_gesture.js';
import { noteParamWritten } from './param_written.js';
import { noteUndoPoint } from './undo_history.js';
import { tuneAmountFor, tuneAmountIdFor, tuneRateHz, tuneTempo } from './tune_amounts.js';

function clampTo(d, v) {
  return Math.min(d.max, Math.max(d.min, v));
}

// Stores and sends one value already clamped.
function writeValue(id, v) {
  state.values[id] = v;
  noteGestureWrite(id);
  postToEngine({ type: 'setParam', id, value: v });
}

// A tune-mode change keeps the audible rate: the amount is re-expressed under the new law
// and written first, so the engine never plays the old amount under the new law. The same
// mode chosen again leaves the amount alone (a stopped sync rate stays stopped).
function keepTuneRate(modeId, newMode) {
  const amount = defsById.get(tuneAmountIdFor(modeId));
  const oldMode = Math.round(state.values[modeId]);
  const a = state.values[amount?.id];
  if (!amount || !Number.isFinite(oldMode) || !isFiniteNumber(a) || oldMode === newMode) return null;
  const tempo = tuneTempo(state.values);
  const next = tuneAmountFor(newMode, tuneRateHz(oldMode, a, tempo), tempo);
  if (!Number.isFinite(next)) return null;
  writeValue(amount.id, clampTo(amount, next));
  noteParamWritten(amount.id);
  return amount.id;
}

// Whether the player's gesture writing the plain value v to d would leave the value the page
// holds as it is: the same number once clamped (a knob driven on against its end stop, a
// step onto the value it has), or one a rounding away from it (a value taken to a taper and
// back). A control skips such a write, so the host hears of no edit and no gesture that
// changed nothing, and the undo history gains no step that undoes nothing. (setParam itself
// writes whatever it is given: a patch load or an undo sends every value it sets.) A
// billionth of the range is far below the finest step any control makes.
export function leavesValue(d, v) {
  const held = state.values[d.id];
  if (!isFiniteNumber(v) || !isFiniteNumber(held)) return false;
  return Math.abs(clampTo(d, v) - held) <= (d.max - d.min) * 1e-9;
}

// d: the registry entry; v: the plain value. Returns the value the parameter now holds. A
// value that is not a finite number writes nothing, sends nothing and opens no step.
export function setParam(d, v) {
  const id = d.id;
  if (!isFiniteNumber(v)) return state.values[id];
  noteUndoPoint(`param:${id}`);
  const nv = clampTo(d, v);
  const amountId = tuneAmountIdFor(id) === null ? null : keepTuneRate(id, Math.round(nv));
  writeValue(id, nv);
  // The amount's readout law follows the mode just stored.
  if (amountId !== null) runHinge('controlRefresh', amountId);
  noteParamWritten(id);
  return nv;
}
