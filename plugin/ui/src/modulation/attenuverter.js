// The amount panel of one route (the attenuverter): opened by a completed drop, a tap on a
// cable, a click on a patched socket or a choice from a patch menu. It shows the route's
// label and readout in the source's family colour, the slot's real depth knob (the same
// control every rail uses), the destination's inert note when there is one, and "Unpatch".
// It floats beside the destination's modulation slot, else its knob, else its socket, and
// closes on Escape, on a press outside it, and as soon as its route is no longer the one
// it was opened for (a host push, an undo, a pull).

import { $, make, setText } from '../util/dom.js';
import { HINGE_STOP, registerStep } from '../util/hinge.js';
import { defsById, destAnchorEls, jackEls, knobElsById, MOD_SOURCES, slotRoutes, state } from '../registry/page_state.js';
import { modDepthId } from '../data/param_ids.js';
import { MOD_SOURCE_JACKS } from '../data/mod_source_jacks.js';
import { MOD_DEST_JACKS, MOD_DESTINATIONS } from '../data/mod_destinations.js';
import { makeControl } from '../console/make_control.js';
import { floatingRoom, holdFloatingHost, releaseFloatingHost } from '../shell/floating_panel.js';
import { patchAnnotation } from './inert_routes.js';
import { modDepthReadout } from './mod_readout.js';
import { sameRoute, removeModRoute } from './route_mirror.js';
import { socketIndexOfSlot } from './route_binding.js';
import { dstSocketKey } from './jack_keys.js';

export const ATTENUVERTER_HOST_ID = 'patch-attenuverter';
export const UNPATCH_TEXT = 'Unpatch';
const ARROW = ' → ';
const PANEL_WIDTH_PX = 176;
const PANEL_HEIGHT_PX = 150;

// The open panel: {slot, route, host, depthId, knob, previousKnob, readoutEl, noteEl} or null.
let open = null;

export function attenuverterSlot() {
  return open ? open.slot : null;
}

// "LFO 1 → Cutoff" for the route in a slot.
export function routeLabel(route) {
  return `${MOD_SOURCES[route.sourceIdx] ?? ''}${ARROW}${MOD_DESTINATIONS[route.destIdx] ?? ''}`;
}

// Where the panel opens: the destination's modulation slot, else its knob, else the
// socket showing the route, else the controls pane.
function openerFor(slot, route) {
  const modSlot = document.querySelector(`.mod-slot[data-dest="${route.destIdx}"]`);
  const knob = destAnchorEls.get(MOD_DEST_JACKS[route.destIdx]?.anchor);
  const socket = jackEls.get(dstSocketKey(route.destIdx, Math.max(0, socketIndexOfSlot(slot))));
  for (const el of [modSlot, knob, socket]) {
    if (el && el.isConnected && el.getClientRects().length > 0) return el;
  }
  return $('controls-pane');
}

function depthValue(depthId, d) {
  const v = state.values[depthId];
  return typeof v === 'number' && Number.isFinite(v) ? v : d.def;
}

function refreshText() {
  if (!open) return;
  const d = defsById.get(open.depthId);
  setText(open.readoutEl, modDepthReadout(open.route.destIdx, depthValue(open.depthId, d)).text);
  const note = patchAnnotation(open.route.destIdx);
  setText(open.noteEl, note);
  open.noteEl.hidden = note === '';
}

// Closes the panel; the depth parameter's host refresh goes back to the rail's own knob.
export function closeAttenuverter() {
  const panel = open;
  if (!panel) return false;
  open = null;
  releaseFloatingHost(panel.host);
  panel.host.replaceChildren();
  panel.host.hidden = true;
  delete panel.host.dataset.slot;
  if (knobElsById.get(panel.depthId) === panel.knob) {
    if (panel.previousKnob && panel.previousKnob.isConnected) knobElsById.set(panel.depthId, panel.previousKnob);
    else knobElsById.delete(panel.depthId);
  }
  return true;
}

// Opens the panel of `slot`. Nothing happens without the host element, a route in the slot
// or the slot's depth parameter. Returns true when it is open.
export function openAttenuverter(slot) {
  closeAttenuverter();
  const host = $(ATTENUVERTER_HOST_ID);
  const route = Number.isInteger(slot) ? slotRoutes[slot] : null;
  const depthId = route ? modDepthId(slot) : '';
  const d = defsById.get(depthId);
  if (!host || !route || !d) return false;

  const opener = openerFor(slot, route);
  const room = opener ? floatingRoom(opener) : null;
  const label = routeLabel(route);
  const family = MOD_SOURCE_JACKS[route.sourceIdx]?.family;
  const previousKnob = knobElsById.get(depthId);
  const knob = makeControl(d, `${label} depth`);
  const readoutEl = make('span', { className: 'atten-readout' });
  const noteEl = make('p', { className: 'atten-note' });
  const unpatch = make('button', { className: 'atten-unpatch', text: UNPATCH_TEXT, attrs: { type: 'button' } });
  unpatch.addEventListener('click', () => removeModRoute(slot));
  const panel = make('div', {
    className: `atten-panel${family ? ` fam-${family}` : ''}`,
    attrs: { role: 'dialog', 'aria-label': label },
  }, [
    make('div', { className: 'atten-head' }, [make('span', { className: 'atten-label', text: label }), readoutEl]),
    knob,
    noteEl,
    unpatch,
  ]);
  open = { slot, route: { ...route }, host, depthId, knob, previousKnob, readoutEl, noteEl };
  refreshText();
  host.replaceChildren(panel);
  host.dataset.slot = String(slot);
  host.hidden = false;
  if (room) holdFloatingHost(host, opener, PANEL_WIDTH_PX, PANEL_HEIGHT_PX, room);
  return true;
}

// What the open panel shows, read from the page: {slot, label, readout, note, placement,
// knobLabel, rect} or null.
export function attenuverterState() {
  if (!open) return null;
  const r = open.host.getBoundingClientRect();
  return {
    slot: open.slot,
    label: open.host.querySelector('.atten-label')?.textContent ?? '',
    readout: open.readoutEl.textContent,
    note: open.noteEl.hidden ? '' : open.noteEl.textContent,
    placement: open.host.dataset.placement || '',
    knobLabel: open.knob.getAttribute('aria-label') || '',
    rect: { top: r.top, bottom: r.bottom, left: r.left, right: r.right },
  };
}

export function registerAttenuverterSteps() {
  registerStep('patchMenus', 'openAttenuverter', openAttenuverter);
  // The route changed under the panel: it closes rather than act on a stale slot.
  registerStep('patchChanged', 'closeAttenuverter', () => {
    if (open && !sameRoute(slotRoutes[open.slot], open.route)) closeAttenuverter();
  });
  registerStep('noteParamWritten', 'attenuverter', () => refreshText());
  registerStep('escapeKey', 'attenuverter', () => (closeAttenuverter() ? HINGE_STOP : undefined));
  registerStep('pointerDownOutside', 'attenuverter', (ev) => {
    if (open && !(ev && ev.target instanceof Node && open.host.contains(ev.target))) closeAttenuverter();
  });
}
