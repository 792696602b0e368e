// No help tooltip opens while the player drags. The web view opens a tooltip for the element
// under a pointer that rests, from its title (or an SVG element's <title>), and reads it after
// the page has handled the pointer's move. A drag is held from the moment it begins until it
// ends, whatever is dragged:
// - a pointer that moves with a button held (a knob, a slider, a chip of the effects chain,
//   a painted step, a jack's amount): from that first move to the release;
// - a title row dragged to reorder the rails: from its dragstart to its drop or dragend;
// - a cable: from its start to its drop or cancel (a cable also runs from the keys).
// While one is held, every title on the way from the element under the pointer up to the
// document is taken off as the pointer reaches it, or as the page writes it there (a picture
// redrawn by the value being dragged), and kept aside. The element under the pointer is the
// one the web view hit-tests, not the one that captured the pointer. The titles the pointer is
// on when the drag begins go at once, which closes a tooltip already open.
// When the drag ends the titles come back away from the pointer, and on the elements under it
// once it has left them. After a cable drop (beside which the amount panel opens) they stay off
// over the drop target, whatever the page redraws under the pointer, until the pointer has left
// the target's box. A title the page rewrote meanwhile is kept and not overwritten.

import { clientBox } from '../util/client_px.js';

const parked = new Map(); // element -> its title text, or its <title> element for SVG
const holds = new Set(); // what holds the titles: 'pointer', 'row', 'cable'
let installed = false;
let lastTarget = null; // the element under the pointer at its last event
let keepRect = null; // after a drop: the target's box on screen, where titles stay off until the pointer leaves it
let press = null; // the pointer whose button is down: {id, x, y}
let watcher = null; // while held: re-parks the titles the page writes under the pointer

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

// The element the web view finds under the pointer: a captured pointer's events go to the
// element holding the capture, wherever the pointer is.
function underPointer(ev) {
  if (ev.buttons === 0 && holds.size === 0) return ev.target;
  return document.elementFromPoint(ev.clientX, ev.clientY) || ev.target;
}

function hold(reason) {
  installDragTooltips();
  holds.add(reason);
  keepRect = null;
  if (lastTarget) parkFrom(lastTarget);
  if (!watcher && typeof MutationObserver === 'function') {
    watcher = new MutationObserver(() => {
      if (holds.size > 0 && lastTarget) parkFrom(lastTarget);
    });
    watcher.observe(document.documentElement, { subtree: true, childList: true, attributes: true, attributeFilter: ['title'] });
  }
}

function letGo(reason) {
  if (!holds.delete(reason) || holds.size > 0) return;
  watcher?.disconnect();
  watcher = null;
  restoreAwayFrom(lastTarget);
}

function onPointer(ev) {
  lastTarget = underPointer(ev);
  if (press && ev.pointerId === press.id && !holds.has('pointer')) {
    if (ev.buttons !== 0 && (ev.clientX !== press.x || ev.clientY !== press.y)) hold('pointer');
  } else if (holds.has('pointer') && ev.buttons === 0) {
    // The button came up where the page did not hear of it.
    press = null;
    letGo('pointer');
  }
  if (holds.size > 0 || (keepRect && inside(keepRect, ev))) {
    parkFrom(lastTarget);
    return;
  }
  keepRect = null;
  if (parked.size > 0) restoreAwayFrom(lastTarget);
}

function onPress(ev) {
  lastTarget = ev.target;
  press = { id: ev.pointerId, x: ev.clientX, y: ev.clientY };
}

function onRelease(ev) {
  if (!press || ev.pointerId !== press.id) return;
  press = null;
  lastTarget = underPointer(ev);
  letGo('pointer');
}

function onRowDrag(ev) {
  lastTarget = ev.target;
  if (ev.type === 'dragstart') hold('row');
  else if (holds.size > 0) parkFrom(lastTarget);
}

// Both ends of a row's drag: a drop may rebuild the page without the dragged row, whose
// dragend then never reaches the document.
function onRowDrop() {
  letGo('row');
}

// Installed at start-up, so a drag's first move is seen however it began.
export function installDragTooltips() {
  if (installed) return;
  installed = true;
  // Capturing, so a title is gone before any other handler of the move (or the web view,
  // after all of them) reads it.
  document.addEventListener('pointerdown', onPress, true);
  document.addEventListener('pointerover', onPointer, true);
  document.addEventListener('pointermove', onPointer, true);
  document.addEventListener('pointerup', onRelease, true);
  document.addEventListener('pointercancel', onRelease, true);
  for (const type of ['dragstart', 'dragenter', 'dragover']) document.addEventListener(type, onRowDrag, true);
  for (const type of ['drop', 'dragend']) document.addEventListener(type, onRowDrop, true);
  // A pointer that leaves the window (or seems to: the web view reports the end of a
  // press's grab as the pointer leaving and coming back) changes nothing: the titles under
  // it come back when it next moves over something else.
}

// A cable drag began.
export function holdTooltips() {
  hold('cable');
}

// The cable drag ended: titles come back now away from the pointer, and on the elements
// under it once it has left them; over the drop target not before the pointer has left its
// box.
export function releaseTooltips() {
  const target = lastTarget instanceof Element && lastTarget.isConnected ? lastTarget : null;
  const held = target ? target.closest('[data-jack], .knob, .ctl') || target : null;
  // In the pointer's screen pixels (clientBox), so the box is the one the player sees at any
  // console scale.
  const box = held ? clientBox(held) : null;
  letGo('cable');
  keepRect = box;
}

// Read-back: whether titles are held (and by what), and the elements whose title is kept aside.
export function dragTooltipsState() {
  return { holding: holds.size > 0, holds: [...holds].sort(), parked: parked.size, keeping: keepRect !== null };
}
