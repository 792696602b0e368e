// A/B compare: two snapshots of the live sound held for the page's lifetime. Flipping to a
// slot applies its snapshot as one undo step (routes first) and names the sound again by
// comparison: a flip bypasses loading, and the name written into the host's state must
// describe what is sounding.

import { presetApply, presetCapture } from './patch_apply.js';
import { identifyLoadedPatch } from './loaded_patch.js';
import { redrawPresetBrowser } from './browser_seam.js';

const abSlots = { A: null, B: null };
let abLive = null;

function isSlot(slot) {
  return slot === 'A' || slot === 'B';
}

function copySnapshot(s) {
  return {
    format: s.format,
    values: Object.assign(Object.create(null), s.values),
    routes: s.routes.map((r) => ({ ...r })),
  };
}

// {live, hasA, hasB}.
export function presetAbState() {
  return { live: abLive, hasA: abSlots.A !== null, hasB: abSlots.B !== null };
}

// Holds the live sound in a slot ("A" or "B") and makes it live; null for another slot.
export function presetAbCapture(slot) {
  if (!isSlot(slot)) return null;
  abSlots[slot] = presetCapture();
  abLive = slot;
  redrawPresetBrowser();
  return presetAbState();
}

// Makes a held slot live: its sound is applied and named. Null when the slot holds nothing.
export function presetAbSelect(slot) {
  if (!isSlot(slot) || abSlots[slot] === null) return null;
  abLive = slot;
  presetApply(abSlots[slot]);
  identifyLoadedPatch();
  redrawPresetBrowser();
  return slot;
}

// Flips to the other slot ("B" when A is live, else "A"): the slot, or null.
export function presetAbToggle() {
  return presetAbSelect(abLive === 'A' ? 'B' : 'A');
}

// Copies a held slot into the other; the state, or null when there is nothing to copy.
export function presetAbCopy(from, to) {
  if (!isSlot(from) || !isSlot(to) || from === to || abSlots[from] === null) return null;
  abSlots[to] = copySnapshot(abSlots[from]);
  redrawPresetBrowser();
  return presetAbState();
}

// Empties both slots (a test's fresh page).
export function presetAbReset() {
  abSlots.A = null;
  abSlots.B = null;
  abLive = null;
}
