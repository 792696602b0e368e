// The cable layer: one drawing over the whole page (the element "patch-layer") that is
// rebuilt from the models on every redraw. In CABLES mode every route hangs as a cable; in
// MENUS mode the layer stays empty except for the ghosts of the jack under the pointer.
// The layer takes no pointer events except on a cable's 12-unit hit band, and it lies
// under every control, so a cable crossing a knob never takes the knob's press.
//
// `renderCables` first lets the audio patch surface install itself, then paints;
// `paintCableLayer` repaints the layer alone (the hover ghosts use it, so hovering never
// touches the console). A cable end is its jack's element when the jack is on the page,
// else the tab of the page the jack's rail lives on; an end with neither drops the cable.

import { clientBox, fromClientPx } from '../util/client_px.js';
import { $, setAttr, setClass } from '../util/dom.js';
import { callStep, registerStep } from '../util/hinge.js';
import {
  cableFocus, destAnchorEls, jackEls, patchDrag, railEls, replaceCableFocus,
} from '../registry/page_state.js';
import { PATCH_FAMILIES } from '../data/patch_families.js';
import { HARDWIRED_CABLES_KEY } from '../shell/machine_prefs.js';
import { cablePath } from './cable_path.js';
import { cableClass, cableModel, ghostCables } from './cable_model.js';
import { destIdxForAnchor, jackInfo, railPage } from './jack_info.js';

const SVG_NS = 'http://www.w3.org/2000/svg';
export const CABLE_HIT_WIDTH = 12;
export const CABLE_DOT_R = 3;

let showAll = false; // every cable drawn (CABLES mode), or only the ghosts (MENUS)
let ghostKey = null; // the jack or knob under the pointer whose cables are ghosted
const drawn = new Map(); // slot -> {group, cable} of the cables drawn with gestures
let band = null; // the rubber band's group while a drag is in progress
// A cable end whose element exists but is not laid out yet (a header knob's plug that the
// same route change reveals after the cables are drawn, a console not laid out when a
// route push arrives) is looked at again once the page has been laid out: one more paint
// in the next frame. That paint asks for no further one.
let painting = false;
let endsPending = false;
let secondLook = 0; // its animation frame, or 0
let inSecondLook = false;

export function cableLayer() {
  return $('patch-layer');
}

export function svg(tag, attrs) {
  const el = document.createElementNS(SVG_NS, tag);
  for (const [name, value] of Object.entries(attrs)) el.setAttribute(name, String(value));
  return el;
}

// The layer draws in the console's layout pixels (it lies inside the scaled console):
// element centres and pointer positions, both in screen pixels, are measured from the
// layer's corner and divided by the console scale.
export function layerFrame(layer) {
  const r = clientBox(layer);
  return { left: r.left, top: r.top };
}

export function toLayer(frame, clientX, clientY) {
  return { x: fromClientPx(clientX - frame.left), y: fromClientPx(clientY - frame.top) };
}

export function centreOf(frame, el) {
  const r = clientBox(el);
  return toLayer(frame, r.left + r.width / 2, r.top + r.height / 2);
}

function visible(el) {
  return Boolean(el && el.isConnected && !el.hidden && el.getClientRects().length > 0);
}

function pageTab(page) {
  return page ? document.querySelector(`#page-tabs [data-page="${page}"]`) : null;
}

// Where a jack key's cable ends: {el, onPage, dir} (dir: a plug's outward direction), or
// null when the key has no element on the page and no other page's tab to run to.
export function anchorFor(key) {
  const info = jackInfo(key);
  if (!info) return null;
  let el = jackEls.get(key);
  if (!el && info.kind === 'dst') el = destAnchorEls.get(info.anchor);
  if (visible(el)) return { el, onPage: true, dir: el.plugDir || null };
  if (painting && el && el.isConnected) endsPending = true;
  if (railEls.has(info.rail)) {
    // The rail is on this page but the input is not drawn as a socket: its knob, if any.
    const knob = info.kind === 'dst' ? destAnchorEls.get(info.anchor) : null;
    return visible(knob) ? { el: knob, onPage: true, dir: null } : null;
  }
  const tab = pageTab(railPage(info.rail));
  return visible(tab) ? { el: tab, onPage: false, dir: null } : null;
}

export function isOnPage(key) {
  const end = anchorFor(key);
  return Boolean(end && end.onPage);
}

// The cables are drawn inside the controls pane: a cable between two of the pane's jacks,
// and one whose end in the pane is scrolled out of view, is clipped to the pane's visible
// box, so it never runs across the performance bar, the keyboard or the header to a module
// out of sight. A cable between a jack in view in the pane and one outside it (a header
// knob, a performance jack, a page tab) runs freely between the two. The visible box is a
// clip path of its own beside the layer, refreshed at every paint.
const PANE_CLIP_ID = 'patch-pane-clip';
let paneClip = null; // {pane, client: the pane's visible box on screen} of the paint in progress

function refreshPaneClip(layer, frame) {
  const pane = $('controls-pane');
  paneClip = null;
  if (!pane || !layer.parentNode) return;
  let rect = document.getElementById(PANE_CLIP_ID)?.firstChild;
  if (!rect) {
    const holder = svg('svg', { class: 'patch-clips', width: 0, height: 0, 'aria-hidden': 'true' });
    const clip = svg('clipPath', { id: PANE_CLIP_ID, clipPathUnits: 'userSpaceOnUse' });
    rect = svg('rect', {});
    clip.append(rect);
    holder.append(clip);
    layer.after(holder);
  }
  // The pane's box in screen pixels (as the layer's frame is), and screen pixels per layout
  // pixel of the pane (its border and client size are layout pixels).
  const r = clientBox(pane);
  const sx = pane.offsetWidth > 0 ? r.width / pane.offsetWidth : 1;
  const sy = pane.offsetHeight > 0 ? r.height / pane.offsetHeight : 1;
  const client = {
    left: r.left + pane.clientLeft * sx,
    top: r.top + pane.clientTop * sy,
    right: r.left + (pane.clientLeft + pane.clientWidth) * sx,
    bottom: r.top + (pane.clientTop + pane.clientHeight) * sy,
  };
  const a = toLayer(frame, client.left, client.top);
  const b = toLayer(frame, client.right, client.bottom);
  setAttr(rect, 'x', a.x.toFixed(1));
  setAttr(rect, 'y', a.y.toFixed(1));
  setAttr(rect, 'width', Math.max(0, b.x - a.x).toFixed(1));
  setAttr(rect, 'height', Math.max(0, b.y - a.y).toFixed(1));
  paneClip = { pane, client };
}

// Clips a drawn cable (its group) to the pane when its ends call for it (see above).
export function clipCableToPane(group, elA, elB) {
  if (!paneClip || !elA || !elB) return;
  const { pane, client } = paneClip;
  const inA = pane.contains(elA);
  const inB = pane.contains(elB);
  if (!inA && !inB) return;
  const outOfView = (el) => {
    const r = clientBox(el);
    const x = r.left + r.width / 2;
    const y = r.top + r.height / 2;
    return x < client.left || x > client.right || y < client.top || y > client.bottom;
  };
  if ((inA && inB) || (inA && outOfView(elA)) || (inB && outOfView(elB))) {
    group.setAttribute('clip-path', `url(#${PANE_CLIP_ID})`);
  }
}

// The cable with both ends resolved, or null: skipped when an end is missing, and when
// neither end is on the page.
function placeCable(frame, cable) {
  const a = anchorFor(cable.from);
  const b = anchorFor(cable.to);
  if (!a || !b || (!a.onPage && !b.onPage)) return null;
  cable.fromOnPage = a.onPage;
  cable.toOnPage = b.onPage;
  const p0 = centreOf(frame, a.el);
  const p1 = centreOf(frame, b.el);
  return { p0, p1, a, b, d: cablePath(p0.x, p0.y, p1.x, p1.y, b.onPage ? b.dir : null) };
}

function dot(p, onPage) {
  return onPage ? svg('circle', { class: 'cable-dot', cx: p.x.toFixed(1), cy: p.y.toFixed(1), r: CABLE_DOT_R }) : null;
}

function drawCable(frame, into, cable, ghost) {
  const placed = placeCable(frame, cable);
  if (!placed) return;
  const focused = !ghost && cableIsFocused(cable);
  const group = svg('g', { class: cableClass(cable, focused) + (ghost ? ' cable--ghost' : '') });
  const title = svg('title', {});
  title.textContent = cable.label;
  if (!ghost) {
    group.dataset.slot = String(cable.slot);
    group.append(svg('path', { class: 'cable-hit', d: placed.d }));
  }
  group.append(svg('path', { class: 'cable-line', d: placed.d }));
  for (const end of [dot(placed.p0, placed.a.onPage), dot(placed.p1, placed.b.onPage)]) {
    if (end) group.append(end);
  }
  group.append(title);
  clipCableToPane(group, placed.a.el, placed.b.el);
  into.append(group);
  if (!ghost) drawn.set(cable.slot, { group, cable });
}

// The destination a hovered key stands for as a whole (a knob's anchor key or a bare
// destination key), else -1.
function hoverDestIdx(key) {
  if (typeof key !== 'string') return -1;
  if (key.startsWith('anchor:')) return destIdxForAnchor(key.slice('anchor:'.length));
  const info = jackInfo(key);
  return info && info.kind === 'dst' && info.socket < 0 ? info.idx : -1;
}

// The rubber band of the drag in progress: the cable curve from the start jack to the
// pointer, in the start end's family colour; dashed red while the target refuses.
function bandClass(drag) {
  const classes = ['cable', 'cable--drag'];
  if (PATCH_FAMILIES.includes(drag.family)) classes.push(`fam-${drag.family}`);
  if (!drag.bandValid) classes.push('cable--invalid');
  if (drag.audioSrc !== null && drag.audioSrc !== undefined) classes.push('cable--audiorate');
  return classes.join(' ');
}

function bandPath(frame, drag) {
  const start = anchorFor(drag.from);
  const origin = start ? centreOf(frame, start.el) : drag.origin;
  if (!origin) return '';
  drag.origin = origin;
  const end = drag.pointer || origin;
  return cablePath(origin.x, origin.y, end.x, end.y);
}

function drawBand(frame, layer) {
  band = null;
  const drag = patchDrag;
  if (!drag) return;
  const d = bandPath(frame, drag);
  if (!d) return;
  band = svg('g', { class: bandClass(drag) });
  band.append(svg('path', { class: 'cable-line', d }));
  layer.append(band);
}

// The band follows the drag: its end moved to the pointer, its classes to the verdict.
export function updateBand() {
  const layer = cableLayer();
  if (!layer || !band || !patchDrag) return;
  setAttr(band, 'class', bandClass(patchDrag));
  setAttr(band.firstChild, 'd', bandPath(layerFrame(layer), patchDrag));
}

// Moves the drag's pointer end to a point on the screen.
export function setBandPointer(drag, clientX, clientY) {
  const layer = cableLayer();
  if (!layer || !drag) return;
  drag.pointer = toLayer(layerFrame(layer), clientX, clientY);
}

// Repaints the layer over the current console: modulation cables (all of them, or the
// ghosts of the hovered jack while no drag is in progress), the audio cables, the drag's
// band, then the focus classes.
export function paintCableLayer() {
  const layer = cableLayer();
  drawn.clear();
  band = null;
  if (!layer) return;
  const frame = layerFrame(layer);
  refreshPaneClip(layer, frame);
  const model = cableModel({ onPage: () => true });
  const fragment = document.createDocumentFragment();
  painting = true;
  endsPending = false;
  try {
    if (showAll) {
      for (const cable of model) drawCable(frame, fragment, cable, false);
    } else if (!patchDrag && ghostKey) {
      for (const cable of ghostCables(model, ghostKey, hoverDestIdx(ghostKey))) drawCable(frame, fragment, cable, true);
    }
  } finally {
    painting = false;
  }
  callStep('audioCables', 'paint', fragment, frame, { showAll, ghostKey: patchDrag ? null : ghostKey });
  layer.replaceChildren(fragment);
  drawBand(frame, layer);
  restyleCables();
  if (endsPending && !inSecondLook && !secondLook) {
    secondLook = requestAnimationFrame(() => {
      secondLook = 0;
      inSecondLook = true;
      try {
        paintCableLayer();
      } finally {
        inSecondLook = false;
      }
    });
  }
}

// Installs the audio patch surface, then paints the layer.
export function renderCables() {
  callStep('audioCables', 'installSurface');
  paintCableLayer();
}

// Every drawn cable and every source jack painted at working weight (CABLES mode sets it).
export function setShowAllCables(on) {
  showAll = Boolean(on);
  paintCableLayer();
}

export function showAllCablesState() {
  return showAll;
}

// The jack or knob under the pointer (null: none). In MENUS mode its cables are ghosted,
// repainting the layer only; during a drag it is recorded and takes effect afterwards.
export function setGhostHover(key) {
  const next = key || null;
  if (next === ghostKey) return;
  ghostKey = next;
  if (!showAll && !patchDrag) paintCableLayer();
}

function cableIsFocused(cable) {
  const f = cableFocus;
  if (!f) return false;
  if (Number.isInteger(f.slot)) return f.slot === cable.slot;
  return typeof f.jack === 'string' && (f.jack === cable.from || f.jack === cable.to);
}

// The layer's classes and every drawn cable restyled from the focus.
function restyleCables() {
  const layer = cableLayer();
  if (!layer) return;
  const classes = ['patch-layer'];
  if (cableFocus) classes.push('patch-layer--focus');
  if (showAll) classes.push('patch-layer--all');
  setAttr(layer, 'class', classes.join(' '));
  for (const { group, cable } of drawn.values()) {
    setAttr(group, 'class', cableClass(cable, cableIsFocused(cable)));
  }
  // Every leg of the focused audio input lights together.
  const audio = cableFocus && typeof cableFocus.audio === 'string' ? cableFocus.audio : null;
  for (const group of layer.querySelectorAll(':scope > g.cable--audio[data-audio-jack]')) {
    setClass(group, 'cable--focus', group.dataset.audioJack === audio);
  }
}

// The cables restyled from the focus, then the jacks repainted (the focused cable decides
// which route a bare jack shows) and the model gates re-evaluated.
export function applyCableFocus() {
  restyleCables();
  callStep('patchChanged', 'jackAttens');
  callStep('patchChanged', 'modelGates');
}

function setFocus(focus) {
  const same = JSON.stringify(focus) === JSON.stringify(cableFocus);
  if (same) return;
  replaceCableFocus(focus);
  applyCableFocus();
}

export function setCableFocus(slot) {
  setFocus(Number.isInteger(slot) ? { slot } : null);
}

export function setJackFocus(key) {
  setFocus(typeof key === 'string' && key ? { jack: key } : null);
}

export function setAudioCableFocus(jack) {
  setFocus(typeof jack === 'string' && jack ? { audio: jack } : null);
}

// The slot of the drawn cable an element belongs to, or -1.
export function cableSlotOf(target) {
  const group = target instanceof Element ? target.closest('#patch-layer g[data-slot]') : null;
  const slot = group ? Number(group.dataset.slot) : -1;
  return drawn.has(slot) ? slot : -1;
}

// What the layer shows, read back from the drawing: the modulation cables drawn by slot
// with their ends and classes, the ghosts, and the band.
export function cableLayerState() {
  const layer = cableLayer();
  const groups = layer ? [...layer.querySelectorAll(':scope > g.cable')] : [];
  const read = (g) => ({
    slot: g.dataset.slot === undefined ? null : Number(g.dataset.slot),
    classes: g.getAttribute('class'),
    d: g.querySelector('.cable-line')?.getAttribute('d') ?? '',
    title: g.querySelector('title')?.textContent ?? '',
  });
  return {
    showAll,
    layerClass: layer ? layer.getAttribute('class') : null,
    cables: groups.filter((g) => g.dataset.slot !== undefined).map(read),
    ghosts: groups.filter((g) => g.classList.contains('cable--ghost') && !g.classList.contains('cable--audio')).map(read),
    audio: groups.filter((g) => g.classList.contains('cable--audio') || g.classList.contains('cable--modin')).map((g) => ({
      ...read(g), jack: g.dataset.audioJack ?? null,
    })),
    band: band ? read(band) : null,
  };
}

export function registerCableLayerSteps() {
  registerStep('buildSections', 'renderCables', renderCables);
  registerStep('patchChanged', 'renderCables', renderCables);
  registerStep('layoutChanged', 'renderCables', renderCables);
  // Of the machine preferences only the hardwired switch changes what the layer draws.
  registerStep('preferenceChanged', 'renderCables', (key) => {
    if (key === HARDWIRED_CABLES_KEY) renderCables();
  });
  registerStep('pageTeardown', 'ghostHover', () => {
    ghostKey = null;
    replaceCableFocus(null);
  });
}
