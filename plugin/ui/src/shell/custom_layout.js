// The custom module order switch (a machine preference): while on, the rails' title rows can
// be dragged to reorder a page's modules, and each page's order is kept under its own key.
// Changing the switch, or forgetting the orders, rebuilds the console when it exists.

import { PAGES } from '../data/rails.js';
import { defsById } from '../registry/page_state.js';
import { $ } from '../util/dom.js';
import { runHinge } from '../util/hinge.js';
import { readStored, removeStored, writeStored } from '../util/storage.js';
import { CUSTOM_ORDER_PREFIX } from '../console/custom_order.js';

export const CUSTOM_LAYOUT_KEY = 'orvane-custom-layout-enabled';

// Only a stored "1" turns the custom order on.
export function customLayoutState() {
  return readStored(CUSTOM_LAYOUT_KEY) === '1';
}

function rebuild() {
  if (defsById.size > 0) runHinge('buildSections');
}

// Stores the switch, ticks the settings box to match and rebuilds; returns the new state.
export function setCustomLayout(on) {
  writeStored(CUSTOM_LAYOUT_KEY, on ? '1' : '0');
  const state = customLayoutState();
  const box = $('settings-drag-modules');
  if (box) box.checked = state;
  rebuild();
  return state;
}

// Forgets the stored order of every page and rebuilds.
export function resetCustomLayout() {
  for (const p of PAGES) removeStored(CUSTOM_ORDER_PREFIX + p.key);
  rebuild();
}
