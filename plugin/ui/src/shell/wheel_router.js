// The document's wheel router. A vertical wheel inside the app shell scrolls what the
// player points at: a panel or list that scrolls on its own, else nothing when the pointer
// is over a floating panel (a menu that fits its box must not scroll the console behind
// it), else the console ("controls-pane"). While wheel edits are on, the wheel over a
// knob's dial is left to the knob. Ctrl or Cmd leaves the wheel to the browser (zoom), and
// so does a wheel whose horizontal part is the larger.

import { $ } from '../util/dom.js';
import { knobWheelEditsState } from './machine_prefs.js';

export const WHEEL_LINE_PX = 16;
export const KNOB_DIAL_SELECTOR = '.k-dial';
export const FLOATING_PANEL_SELECTOR = '#patch-menu, #choice-menu, #patch-attenuverter';

// A wheel delta in pixels: line mode counts 16 px a line, page mode one surface height.
export function wheelPixels(delta, deltaMode, pageHeight) {
  if (!Number.isFinite(delta)) return 0;
  if (deltaMode === 1) return delta * WHEEL_LINE_PX;
  if (deltaMode === 2) return delta * (Number.isFinite(pageHeight) ? pageHeight : 0);
  return delta;
}

// True for an element that scrolls vertically on its own.
function scrollsVertically(el) {
  const overflowY = getComputedStyle(el).overflowY;
  return (overflowY === 'auto' || overflowY === 'scroll') && el.scrollHeight > el.clientHeight + 1;
}

// The element the wheel scrolls for a target inside the shell, or null for none.
export function wheelScrollTarget(target, shell, pane) {
  for (let el = target; el && el !== pane && el !== shell; el = el.parentElement) {
    if (el instanceof HTMLElement && scrollsVertically(el)) return el;
  }
  if (target.closest(FLOATING_PANEL_SELECTOR)) return null;
  return pane;
}

function routeWheel(ev) {
  if (ev.ctrlKey || ev.metaKey) return;
  if (ev.deltaY === 0 || Math.abs(ev.deltaX) > Math.abs(ev.deltaY)) return;
  const shell = $('app');
  const target = ev.target;
  if (!shell || !(target instanceof Element) || !shell.contains(target)) return;
  if (knobWheelEditsState() && target.closest(KNOB_DIAL_SELECTOR)) return;
  ev.preventDefault();
  const surface = wheelScrollTarget(target, shell, $('controls-pane'));
  if (!surface) return;
  // The browser clamps the assignment at both ends.
  surface.scrollTop += wheelPixels(ev.deltaY, ev.deltaMode, surface.clientHeight);
}

let installedRouter = null;

// Installs the router at the document (capturing, not passive), replacing one installed
// earlier.
export function installWheelRouter() {
  if (installedRouter) document.removeEventListener('wheel', installedRouter, { capture: true });
  installedRouter = routeWheel;
  document.addEventListener('wheel', installedRouter, { capture: true, passive: false });
}
