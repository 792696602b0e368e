// The custom module order (while the custom layout is on): a page's rails are re-appended
// in the order stored for the page, and each rail's title row can be dragged onto another
// rail to move the rail before or after it; the new order is stored and the page rebuilt.

import { clientBox } from '../util/client_px.js';
import { readStored, writeStored } from '../util/storage.js';
import { customOrderFrom, movedOrder, sortByCustomOrder } from './page_model.js';

export const CUSTOM_ORDER_PREFIX = 'orvane-custom-order-';
const DRAG_TYPE = 'application/x-orvane-rail';

// The rail being dragged (its key), from dragstart to dragend.
let dragging = null;

// The container's top-level rails, in order.
function railsOf(container) {
  return [...container.children].filter((el) => el.dataset && el.dataset.rail);
}

function clearMarks(container) {
  for (const el of container.querySelectorAll('.drop-target-above, .drop-target-below')) {
    el.classList.remove('drop-target-above', 'drop-target-below');
  }
}

// Whether a pointer at clientY lies on the lower half of `el`.
function lowerHalf(el, clientY) {
  const r = clientBox(el);
  return clientY > r.top + r.height / 2;
}

// Reorders `container`'s rails by the order stored for `pageKey` and arms their title rows
// for dragging. `rebuild` is called after a drop has stored a new order.
export function applyCustomOrderAndDrag(container, pageKey, rebuild) {
  if (!container) return;
  const rails = railsOf(container);
  const byKey = new Map(rails.map((el) => [el.dataset.rail, el]));
  const stored = customOrderFrom(readStored(CUSTOM_ORDER_PREFIX + pageKey));
  const keys = sortByCustomOrder(rails.map((el) => el.dataset.rail), stored);
  container.append(...keys.map((k) => byKey.get(k)));
  // A rail the player placed stays where the player put it: the packer's rule that moves a
  // rail after another in wide panes no longer applies to it.
  for (const rail of rails) {
    if (stored.has(rail.dataset.rail)) {
      delete rail.dataset.after;
      delete rail.dataset.afterCols;
    }
  }

  for (const rail of rails) {
    const head = rail.querySelector(':scope > .module-head');
    if (!head) continue;
    head.classList.add('is-draggable');
    head.draggable = true;
    head.addEventListener('dragstart', (ev) => {
      dragging = rail.dataset.rail;
      if (ev.dataTransfer) {
        ev.dataTransfer.setData(DRAG_TYPE, dragging);
        ev.dataTransfer.effectAllowed = 'move';
      }
    });
    head.addEventListener('dragend', () => {
      dragging = null;
      clearMarks(container);
    });
    rail.addEventListener('dragover', (ev) => {
      if (dragging === null || dragging === rail.dataset.rail || !byKey.has(dragging)) return;
      ev.preventDefault();
      const below = lowerHalf(rail, ev.clientY);
      rail.classList.toggle('drop-target-below', below);
      rail.classList.toggle('drop-target-above', !below);
    });
    rail.addEventListener('dragleave', (ev) => {
      if (!rail.contains(ev.relatedTarget)) rail.classList.remove('drop-target-above', 'drop-target-below');
    });
    rail.addEventListener('drop', (ev) => {
      if (dragging === null || !byKey.has(dragging)) return;
      ev.preventDefault();
      const next = movedOrder(keys, dragging, rail.dataset.rail, lowerHalf(rail, ev.clientY));
      dragging = null;
      clearMarks(container);
      if (!next) return;
      writeStored(CUSTOM_ORDER_PREFIX + pageKey, JSON.stringify(next));
      rebuild();
    });
  }
}
