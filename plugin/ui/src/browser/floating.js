// The browser's one floating piece at a time (the tag colour palette or the bank menu): fixed
// to the window beside what opened it, closed by a press anywhere outside it, by Escape
// (the keyboard going back to its opener) and by every rebuild or refill of the panel.

import { browserView } from './view_state.js';

let open = null;

function onOutsidePress(ev) {
  if (open && !open.el.contains(ev.target)) closeFloating();
}

// Shows `el` at {left, top} in the overlay; `opener` gets the keyboard back on Escape.
export function showFloating(el, kind, at, opener) {
  closeFloating();
  el.style.left = `${Math.round(at.left)}px`;
  el.style.top = `${Math.round(at.top)}px`;
  const host = browserView.presetEls ? browserView.presetEls.host : document.body;
  host.append(el);
  open = { el, kind, opener };
  document.addEventListener('pointerdown', onOutsidePress, true);
}

export function floatingOpen(kind) {
  return open !== null && (kind === undefined || open.kind === kind) ? open : null;
}

// Closes the open piece; `refocus` gives the keyboard back to what opened it.
export function closeFloating({ refocus = false } = {}) {
  if (!open) return false;
  const { el, opener } = open;
  open = null;
  document.removeEventListener('pointerdown', onOutsidePress, true);
  el.remove();
  if (refocus && opener && opener.isConnected) opener.focus();
  return true;
}
