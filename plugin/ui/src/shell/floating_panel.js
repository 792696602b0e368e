// Puts a floating host (the choice list, a patch menu, the amount panel) beside the element
// that opened it, inside the visible area: the window, narrowed to the controls pane when
// the opener lies inside it, so a panel never hides behind the performance dock. The
// geometry is floating_placement.js's; this reads the boxes and writes the host's place.
// The hosts lie inside the scaled console, so every box is read in its layout pixels.

import { fromClientPx, layoutBox } from '../util/client_px.js';
import { $ } from '../util/dom.js';
import { registerStep } from '../util/hinge.js';
import { floatingHorizontalPlacement, floatingVerticalPlacement } from './floating_placement.js';

export const FLOATING_GAP_PX = 6;
export const FLOATING_MIN_HEIGHT_PX = 48;

// The visible area for a panel opened from `opener`.
export function visibleAreaFor(opener) {
  const area = { top: 0, bottom: fromClientPx(window.innerHeight), left: 0, right: fromClientPx(window.innerWidth) };
  const pane = $('controls-pane');
  if (pane && opener && pane.contains(opener)) {
    const r = layoutBox(pane);
    area.top = Math.max(area.top, r.top);
    area.bottom = Math.min(area.bottom, r.bottom);
    area.left = Math.max(area.left, r.left);
    area.right = Math.min(area.right, r.right);
  }
  return area;
}

// Places `host` next to `box` (the opener's box, read before anything was written) in
// `area`, wanting desiredWidth x desiredHeight; the host scrolls beyond its maximum height.
// Returns the vertical placement.
export function placeFloatingHost(host, box, area, desiredWidth, desiredHeight) {
  const v = floatingVerticalPlacement(
    box.top, box.bottom, area.top, area.bottom, Math.max(desiredHeight, FLOATING_MIN_HEIGHT_PX), FLOATING_GAP_PX,
  );
  const h = floatingHorizontalPlacement(box.left, area.left, area.right, desiredWidth, FLOATING_GAP_PX);
  host.style.top = `${v.top}px`;
  host.style.left = `${h.left}px`;
  host.style.width = `${h.width}px`;
  host.style.maxHeight = `${v.maxHeight}px`;
  host.style.maxWidth = `${h.maxWidth}px`;
  host.dataset.placement = v.placement;
  return v;
}

// The open hosts: host -> {opener, width, height}, re-placed when the layout moves.
const openHosts = new Map();

// Where a panel opened from `opener` may go: {box, area}. Read before the panel writes
// anything, so opening costs one layout pass.
export function floatingRoom(opener) {
  return { box: layoutBox(opener), area: visibleAreaFor(opener) };
}

// Places `host` beside `opener` in `room` (floatingRoom, read earlier) and keeps it there
// through resizes and scrolls until `releaseFloatingHost`. Returns the vertical placement.
export function holdFloatingHost(host, opener, desiredWidth, desiredHeight, room = floatingRoom(opener)) {
  openHosts.set(host, { opener, width: desiredWidth, height: desiredHeight });
  return placeFloatingHost(host, room.box, room.area, desiredWidth, desiredHeight);
}

export function releaseFloatingHost(host) {
  openHosts.delete(host);
}

// Every open host beside its opener again (one read of each opener's box, then writes).
export function replaceFloatingHosts() {
  const boxes = [];
  for (const [host, held] of openHosts) {
    if (host.hidden || !held.opener.isConnected) openHosts.delete(host);
    else boxes.push([host, held, layoutBox(held.opener), visibleAreaFor(held.opener)]);
  }
  for (const [host, held, box, area] of boxes) placeFloatingHost(host, box, area, held.width, held.height);
}

export function registerFloatingPanelSteps() {
  registerStep('layoutChanged', 'floatingPanels', replaceFloatingHosts);
}
