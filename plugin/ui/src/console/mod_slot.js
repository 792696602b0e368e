// The labelled modulation slot a rail shows for a destination listed with a slot legend:
// one dial under a label that names the source. With a route reaching the destination (the
// focused cable's when it points here, else the lowest slot) the dial is that slot's real
// depth knob; without one it is a dead dial reading "—". The label opens the slot's menu
// of sources. Every route change rebuilds the slots' dials and labels.

import { make, setAttr } from '../util/dom.js';
import { callStep, registerStep } from '../util/hinge.js';
import { cableFocus, defsById, MOD_SOURCES, slotRoutes } from '../registry/page_state.js';
import { modDepthId } from '../data/param_ids.js';
import { MOD_DEST_JACKS, MOD_DESTINATIONS } from '../data/mod_destinations.js';
import { arcPath, ARC_END, ARC_START, CAP_R, KNOB_CENTRE, TRACK_R } from './knob_model.js';
import { abbreviateChoice } from './enum_model.js';
import { makeKnob } from './knob.js';
import { destJackSlot } from '../modulation/route_binding.js';
import { destIdxForAnchor, modSlotsForRail } from '../modulation/jack_info.js';
import { MOD_SLOT_NONE } from '../modulation/patch_menu_model.js';
import { dstJackKey } from '../modulation/jack_keys.js';

export const MOD_SLOT_NO_VALUE = '—';
const SVG_NS = 'http://www.w3.org/2000/svg';

// Destination index -> its built slot element.
export const modSlotEls = new Map();

// The words of a slot: {text, aria, title, slot, source} for destination destIdx.
export function modSlotWords(destIdx, routes = slotRoutes, focus = cableFocus) {
  const name = MOD_DESTINATIONS[destIdx] ?? '';
  const panel = MOD_DEST_JACKS[destIdx]?.panel || name;
  const slot = destJackSlot(destIdx, focus, routes);
  const source = slot >= 0 ? MOD_SOURCES[routes[slot].sourceIdx] ?? '' : '';
  const token = slot >= 0 ? abbreviateChoice(source) : MOD_SLOT_NONE;
  return {
    slot,
    source,
    text: `${token}>${panel}`,
    aria: `${name} source: ${slot >= 0 ? source : MOD_SLOT_NONE}`,
    title: slot >= 0
      ? `${source} → ${name}. Click to choose a different source. The knob below sets how much.`
      : `Nothing is modulating ${name}. Click to choose a source; the knob below then sets how much.`,
    deadTitle: `${name} — nothing is modulating this yet. Click the label to choose a source, or drop a cable on this dial.`,
  };
}

function svgEl(tag, attrs) {
  const el = document.createElementNS(SVG_NS, tag);
  for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, String(v));
  return el;
}

// The dial of a slot no route reaches: track and cap only, out of the tab order. It stands
// for the destination's input, so a cable dropped on it makes the route.
function deadDial(destIdx, label, title) {
  const c = KNOB_CENTRE;
  const dial = svgEl('svg', { class: 'k-dial', viewBox: '0 0 80 80', 'aria-hidden': 'true' });
  dial.append(
    svgEl('path', { class: 'k-track', d: arcPath(c, c, TRACK_R, ARC_START, ARC_END) }),
    svgEl('circle', { class: 'k-cap', cx: c, cy: c, r: CAP_R }),
  );
  return make('div', { className: 'knob knob--unpatched', attrs: { title, 'data-jack': dstJackKey(destIdx) } }, [
    dial, label, make('div', { className: 'k-value', text: MOD_SLOT_NO_VALUE }),
  ]);
}

function labelButton(destIdx, words) {
  const button = make('button', {
    className: 'k-label k-label--menu k-label--slot',
    text: words.text,
    attrs: { type: 'button', 'aria-label': words.aria, title: words.title, 'aria-haspopup': 'menu' },
  });
  for (const type of ['pointerdown', 'mousedown', 'dblclick']) button.addEventListener(type, (ev) => ev.stopPropagation());
  button.addEventListener('click', (ev) => {
    ev.stopPropagation();
    callStep('patchMenus', 'openModSlotMenu', destIdx, button);
  });
  return button;
}

// The slot's dial and label for the current routes.
function slotBody(destIdx) {
  const words = modSlotWords(destIdx);
  const label = labelButton(destIdx, words);
  const d = words.slot >= 0 ? defsById.get(modDepthId(words.slot)) : null;
  if (!d) return deadDial(destIdx, label, words.deadTitle);
  const knob = makeKnob(d, `${MOD_DESTINATIONS[destIdx]} depth`, label);
  knob.classList.add('mod-slot-dial');
  setAttr(knob, 'data-depth', d.id);
  return knob;
}

// The slot of destination destIdx, under `legend`; registered so route changes refresh it.
export function makeModSlot(destIdx, legend) {
  const el = make('div', { className: 'knob-cluster mod-slot', attrs: { 'data-dest': destIdx } }, [
    make('span', { className: 'cluster-legend', text: legend }),
    slotBody(destIdx),
  ]);
  modSlotEls.set(destIdx, el);
  return el;
}

// Every built slot's dial and label again (after any route change).
export function refreshModSlots() {
  for (const [destIdx, el] of modSlotEls) {
    if (!el.isConnected) continue;
    el.replaceChildren(el.firstChild, slotBody(destIdx));
  }
}

// What the slots show: destination index -> {label, value, live, title}.
export function modSlotModel() {
  const out = {};
  for (const [destIdx, el] of modSlotEls) {
    const knob = el.querySelector('.knob');
    out[destIdx] = {
      label: el.querySelector('.k-label--slot')?.textContent ?? '',
      value: el.querySelector('.k-value')?.textContent ?? '',
      live: !knob.classList.contains('knob--unpatched'),
      title: knob.getAttribute('title') || '',
    };
  }
  return out;
}

// The rail's slots anchored on the ids just drawn (placed after them), or with `done` the
// slots whose anchor the rail never drew.
function railSlots(group, ids, done) {
  const built = [];
  const drawn = new Set(ids);
  for (const destIdx of modSlotsForRail(group.key)) {
    if (modSlotEls.has(destIdx)) continue;
    const anchor = MOD_DEST_JACKS[destIdx].anchor;
    if (!done && !(anchor && drawn.has(anchor) && destIdxForAnchor(anchor) >= 0)) continue;
    built.push(makeModSlot(destIdx, MOD_DEST_JACKS[destIdx].slot));
  }
  return built;
}

export function registerModSlotSteps() {
  registerStep('consoleParts', 'modSlots', railSlots);
  registerStep('pageTeardown', 'modSlots', () => modSlotEls.clear());
  registerStep('patchChanged', 'railModSlots', refreshModSlots);
}
