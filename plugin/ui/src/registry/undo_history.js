// The undo recorder. Every page writer calls noteUndoPoint(sig) before it changes anything,
// so the snapshot a new step takes is the state to come back to. Writes with the same
// signature less than UNDO_SETTLE_MS apart belong to one gesture (one drag, one wheel run,
// one painted stroke) and make one step; a different signature closes the gesture at once.
// Host changes never come through here, so undo never fights the host's timeline.
//
// A step is a whole snapshot {values, routes}, the same pair a saved patch holds; the
// depths of the route slots are ordinary values. It also keeps which patch was loaded at
// that moment (`identity`, from the library's step "undoIdentity"/"capture", null without
// one), so a step across a patch load can name the patch its sound belongs to. Undo and
// redo themselves, which apply a snapshot through the parameter writer, live in undo.js.

import { callStep, runHinge } from '../util/hinge.js';
import { defsById, slotRoutes, state } from './page_state.js';

export const UNDO_LIMIT = 128;
export const UNDO_SETTLE_MS = 700;

const undoStack = []; // snapshots, newest last
const redoStack = [];
let undoPending = null; // {sig, snapshot}: the gesture in progress
let settleTimer = null;
let undoSuspend = 0; // above 0 while writes belong to a step already opened or being restored
let undoHeldSig = null; // the signature of a gesture the player still holds (a button down)
let undoSeq = 0;

// The whole patch as the page holds it: every value, the 64 route slots, and the loaded
// patch's identity.
export function captureState() {
  return {
    values: Object.assign(Object.create(null), state.values),
    routes: slotRoutes.map((r) => (r ? { sourceIdx: r.sourceIdx, destIdx: r.destIdx } : null)),
    identity: callStep('undoIdentity', 'capture') ?? null,
  };
}

// A number no earlier call returned, for signatures that must never merge ("route:" + n,
// "preset:" + n, "chain:" + n).
export function nextUndoSeq() {
  undoSeq += 1;
  return undoSeq;
}

function stopSettleTimer() {
  if (settleTimer !== null) clearTimeout(settleTimer);
  settleTimer = null;
}

function pushTrimmed(stack, snapshot) {
  stack.push(snapshot);
  if (stack.length > UNDO_LIMIT) stack.splice(0, stack.length - UNDO_LIMIT);
}

// Closes the gesture in progress: its snapshot becomes the newest undo step.
export function commitPendingUndo() {
  stopSettleTimer();
  if (!undoPending) return;
  pushTrimmed(undoStack, undoPending.snapshot);
  undoPending = null;
}

export function noteUndoPoint(sig) {
  // The defaults written by the first ready payload are not an edit.
  if (undoSuspend > 0 || defsById.size === 0) return;
  const signature = String(sig);
  if (!undoPending || undoPending.sig !== signature) {
    commitPendingUndo();
    undoPending = { sig: signature, snapshot: captureState() };
    // A new edit forks the timeline now, not when its gesture settles.
    redoStack.length = 0;
    runHinge('undoChanged');
  }
  stopSettleTimer();
  if (undoHeldSig !== signature) settleTimer = setTimeout(commitPendingUndo, UNDO_SETTLE_MS);
}

// Holds the gesture of signature sig open while the player holds it (a painted stroke from
// press to release), however long it pauses between writes: its writes make one step. The
// hold ends with releaseUndoGesture, after which the gesture settles as any other; a write
// of another signature still closes it at once.
export function holdUndoGesture(sig) {
  undoHeldSig = String(sig);
  if (undoPending && undoPending.sig === undoHeldSig) stopSettleTimer();
}

export function releaseUndoGesture() {
  if (undoHeldSig === null) return;
  undoHeldSig = null;
  if (undoPending) {
    stopSettleTimer();
    settleTimer = setTimeout(commitPendingUndo, UNDO_SETTLE_MS);
  }
}

// Runs fn with recording held: its writes belong to the step the caller opened (or to the
// snapshot being restored). Scopes nest; the hold is released even when fn throws.
export function undoQuiet(fn) {
  undoSuspend += 1;
  try {
    return fn();
  } finally {
    undoSuspend -= 1;
  }
}

// Takes the newest step of one history ("undo" or "redo") after closing the gesture in
// progress, and files the present state under the other, so the move can be reversed.
// Returns the snapshot to apply, or null when that history is empty.
export function takeUndoStep(direction) {
  commitPendingUndo();
  const [from, to] = direction === 'redo' ? [redoStack, undoStack] : [undoStack, redoStack];
  if (from.length === 0) return null;
  const snapshot = from.pop();
  pushTrimmed(to, captureState());
  return snapshot;
}

export function undoModel() {
  return {
    undoDepth: undoStack.length + (undoPending ? 1 : 0),
    redoDepth: redoStack.length,
    pendingSig: undoPending ? undoPending.sig : null,
  };
}

// Forgets every step, as a page reload does.
export function clearUndoHistory() {
  stopSettleTimer();
  undoHeldSig = null;
  undoStack.length = 0;
  redoStack.length = 0;
  undoPending = null;
  runHinge('undoChanged');
}
