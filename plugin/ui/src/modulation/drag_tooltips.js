// No help tooltip covers what a cable drag aims at. The web view opens a tooltip for the
// element under a pointer that rests, from its title (or an SVG element's <title>), and
// reads it after the page has handled the pointer's move: so while a cable is dragged,
// every title on the way from the element under the pointer up to the document is taken
// off as the pointer reaches it, and kept aside. When the drag ends the titles come back,
// except over the drop target (beside which the amount panel opens): there they stay off,
// whatever the page redraws under the pointer, until the pointer has left the target's box.
// A title the page rewrote meanwhile is kept and not overwritten.

import { clientBox } from '../util/client_px.js';

const parked = new Map(); // element -> its title text, or its <title> element for SVG
let holding = false;
let installed = false;
let lastTarget = null; // the element under the pointer at its last move
let keepRect = null; // after a drop: the target's box on screen, where titles stay off until the pointer leaves it

function svgTitleOf(el) {
  if (!(el instanceof SVGElement)) return null;
  for (const child of el.children) if (child.localName === 'title') return child;
  return null;
}

// Takes off every title from `target` up to the document.
function parkFrom(target) {
  for (let el = target instanceof Element ? target : null; el; el = el.parentElement) {
    const text = el.getAttribute('title');
    if (text !== null) {
      parked.set(el, text);
      el.removeAttribute('title');
    }
    const node = svgTitleOf(el);
    if (node) {
      parked.set(el, node);
      node.remove();
    }
  }
}

function restore(el, kept) {
  if (typeof kept === 'string') {
    if (!el.hasAttribute('title')) el.setAttribute('title', kept);
  } else if (el.isConnected && !svgTitleOf(el)) {
    el.append(kept);
  }
}

// Gives the titles back to the elements the pointer is not on (`target`: the element under
// it, or null for none).
function restoreAwayFrom(target) {
  for (const [el, kept] of [...parked]) {
    if (target instanceof Node && el.contains(target)) continue;
    parked.delete(el);
    restore(el, kept);
  }
}

function inside(r, ev) {
  return ev.clientX >= r.left && ev.clientX <= r.right && ev.clientY >= r.top && ev.clientY <= r.bottom;
}

function onPointer(ev) {
  lastTarget = ev.target;
  if (holding || (keepRect && inside(keepRect, ev))) {
    parkFrom(ev.target);
    return;
  }
  keepRect = null;
  if (parked.size > 0) restoreAwayFrom(ev.target);
}

function install() {
  if (installed) return;
  installed = true;
  // Capturing, so a title is gone before any other handler of the move (or the web view,
  // after all of them) reads it.
  document.addEventListener('pointerover', onPointer, true);
  document.addEventListener('pointermove', onPointer, true);
  // A pointer that leaves the window (or seems to: the web view reports the end of a
  // press's grab as the pointer leaving and coming back) changes nothing: the titles under
  // it come back when it next moves over something else.
}

// A cable drag began.
export function holdTooltips() {
  install();
  holding = true;
  if (lastTarget) parkFrom(lastTarget);
}

// The drag ended: titles come back now away from the pointer, and on the elements under it
// once it has left them.
export function releaseTooltips() {
  holding = false;
  const target = lastTarget instanceof Element && lastTarget.isConnected ? lastTarget : null;
  const held = target ? target.closest('[data-jack], .knob, .ctl') || target : null;
  // In the pointer's screen pixels (clientBox), so the box is the one the player sees at any
  // console scale.
  keepRect = held ? clientBox(held) : null;
  restoreAwayFrom(lastTarget);
}

// Read-back: whether titles are held, and the elements whose title is kept aside.
export function dragTooltipsState() {
  return { holding, parked: parked.size, keeping: keepRect !== null };
}
