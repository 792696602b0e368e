// The jacks on the console. Every destination knob is a jack: under it a fixed row of
// route sockets (two on the VCA volumes, three elsewhere; beside the dial on the header's
// Transpose), or on the other header knobs three plugs that appear on the knob's ring where
// a route is patched. Each socket or plug shows one route of its destination (the routes in
// slot order fill sockets 0, 1, 2) and is that route's amount control. Every source has an
// output jack on its rail's title row.
//
// Everything is painted from the route mirror, the depths and the patch's values; a repaint
// writes only what changed.

import { make, setAttr, setClass, setHidden, setStyle } from '../util/dom.js';
import { registerStep } from '../util/hinge.js';
import {
  defsById, destAnchorEls, jackEls, replaceSelectedSourceIdx, slotRoutes,
} from '../registry/page_state.js';
import { HEADER_SIDE_TRIPLE_IDS, MASTER_CLAIMS, MASTER_IDS } from '../data/header.js';
import { MOD_DEST_JACKS } from '../data/mod_destinations.js';
import { MOD_MATRIX_IDS } from '../data/param_ids.js';
import { PATCH_FAMILIES } from '../data/patch_families.js';
import { MOD_SOURCE_JACKS } from '../data/mod_source_jacks.js';
import { arcPath, KNOB_CENTRE, MOD_RING_R, PLUG_ANGLES, polar } from '../console/knob_model.js';
import { anchorJackKey, dstJackKey, dstSocketKey, srcJackKey } from './jack_keys.js';
import { destIdxForAnchor, jackInfo, jacksForRail } from './jack_info.js';
import { JACK_ATTEN_DOT_R, JACK_ATTEN_R, jackAttenModel } from './jack_atten.js';
import { destJackTitle, srcJackTitle } from './jack_titles.js';
import { affectsInertNotes, patchAnnotation } from './inert_routes.js';
import { destSocketCount } from './route_binding.js';
import { wireJack } from './jack_handlers.js';

const SVG_NS = 'http://www.w3.org/2000/svg';
const SOCKET_BOX = 40; // the socket's drawing box, in units
const SOCKET_C = SOCKET_BOX / 2;
const DIAL_BOX = 2 * KNOB_CENTRE; // the knob's dial box, in units
const REFUSED_CLASS = 'jack--refused';

// Destination index -> its built inputs: {kind: 'socket' | 'plug', els: [socket 0..]}.
const destInputs = new Map();
// Source index -> its output jack elements.
const sourceOutputs = new Map();

function familyClass(family) {
  return PATCH_FAMILIES.includes(family) ? `fam-${family}` : '';
}

// Swaps the element's "fam-" class to the one `family` calls for.
function setFamily(el, family) {
  const want = familyClass(family);
  const had = el.jackFamily || '';
  if (had === want) return;
  if (had) el.classList.remove(had);
  if (want) el.classList.add(want);
  el.jackFamily = want;
}

// A jack's tooltip. While a refusal flash holds the jack, the new text is parked on the
// element and the flash puts it back when it ends.
function writeJackTitle(el, text) {
  if (el.classList.contains(REFUSED_CLASS)) el.parkedTitle = text;
  else setAttr(el, 'title', text);
}

function svg(tag, attrs) {
  const el = document.createElementNS(SVG_NS, tag);
  for (const [name, value] of Object.entries(attrs)) el.setAttribute(name, String(value));
  return el;
}

function jackButton(key, classes, ariaLabel) {
  const el = make('button', {
    className: ['jack', ...classes].filter(Boolean).join(' '),
    attrs: { type: 'button', 'data-jack': key, 'aria-label': ariaLabel },
  });
  jackEls.set(key, el);
  wireJack(el, key);
  return el;
}

let socketTemplate = null;
let ringTemplate = null;

// Socket n of destination `info`: a 10 px ring. A console builds hundreds: each is a copy
// of one template made once.
function makeSocket(info, n) {
  if (!socketTemplate) {
    socketTemplate = make('button', { className: 'jack jack--dst jack--bare jack--socket', attrs: { type: 'button' } });
  }
  const el = socketTemplate.cloneNode(false);
  const key = dstSocketKey(info.idx, n);
  el.dataset.jack = key;
  el.setAttribute('aria-label', `${info.name} input jack ${n + 1}`);
  jackEls.set(key, el);
  wireJack(el, key);
  el.attenEls = null;
  setFamily(el, info.family);
  return el;
}

// The amount ring behind a socket: an arc of radius 15 and its dot in a 40 x 40 box, made
// the first time a route is bound to the socket (most sockets never carry one).
function attenEls(el) {
  if (!el.attenEls) {
    if (!ringTemplate) {
      ringTemplate = svg('svg', { class: 'jack-atten', viewBox: `0 0 ${SOCKET_BOX} ${SOCKET_BOX}`, 'aria-hidden': 'true' });
      ringTemplate.append(
        svg('path', { class: 'jack-atten-arc', d: '' }),
        svg('circle', { class: 'jack-atten-dot', cx: SOCKET_C, cy: SOCKET_C - JACK_ATTEN_R, r: 0 }),
      );
    }
    const ring = ringTemplate.cloneNode(true);
    el.append(ring);
    el.attenEls = { arc: ring.firstChild, dot: ring.lastChild };
  }
  return el.attenEls;
}

// Plug n over a header knob's dial: hidden until a route is bound to it.
function makePlug(info, n) {
  const key = dstSocketKey(info.idx, n);
  const el = jackButton(key, ['jack--dst', 'jack--bare', 'jack--plug'], `${info.name} input jack ${n + 1}`);
  el.hidden = true;
  return el;
}

function isHeaderKnob(id) {
  return MASTER_IDS.includes(id) || MASTER_CLAIMS.some((prefix) => id.startsWith(prefix));
}

// Makes the control built for registry id `id` its destination's jack, when a destination
// is anchored on it: sockets under it (beside the dial on Transpose), plugs over the dial
// of the other header knobs, nothing more for a destination that takes no plugs or whose
// inputs sit on a rail modulation slot.
export function registerDestAnchor(id, el) {
  const destIdx = destIdxForAnchor(id);
  const info = destIdx < 0 ? null : jackInfo(dstJackKey(destIdx));
  if (!info || !el) return;
  destAnchorEls.set(id, el);
  const row = MOD_DEST_JACKS[destIdx];
  if (row.noPlugs || row.slot) return;
  const count = destSocketCount(destIdx);
  const els = [];
  if (isHeaderKnob(id) && !HEADER_SIDE_TRIPLE_IDS.has(id)) {
    const host = make('div', { className: 'k-plugs' });
    for (let n = 0; n < count; n += 1) els.push(makePlug(info, n));
    host.append(...els);
    const dial = el.querySelector(':scope > .k-dial');
    if (dial) dial.after(host);
    else el.prepend(host);
    destInputs.set(destIdx, { kind: 'plug', els });
  } else {
    if (HEADER_SIDE_TRIPLE_IDS.has(id)) el.classList.add('knob--side-triple');
    let sockets = el.querySelector(':scope > .knob-sockets');
    if (!sockets) {
      sockets = make('div', { className: 'knob-sockets' });
      el.append(sockets);
    }
    for (let n = 0; n < count; n += 1) els.push(makeSocket(info, n));
    sockets.append(...els);
    destInputs.set(destIdx, { kind: 'socket', els });
  }
  const anchorKey = anchorJackKey(id);
  el.dataset.jack = anchorKey;
  jackEls.set(anchorKey, el);
  applyJackAtten(destIdx);
}

// A row of source output jacks (a rail's title row, the performance rail). A jack prints
// its name when the strip asks for labels (opts.labels) or holds more than one jack that
// is not bare; a bare jack is never labelled and never counted.
export function buildJackStrip(keys, className, opts = {}) {
  const infos = keys.map(jackInfo).filter((info) => info && info.kind === 'src');
  const labelled = Boolean(opts.labels) || infos.filter((i) => !i.bare).length > 1;
  const strip = make('div', { className: ['jack-strip', className].filter(Boolean).join(' ') });
  for (const info of infos) {
    const named = labelled && !info.bare;
    const el = jackButton(info.key, [
      'jack--src', named ? '' : 'jack--bare', info.audioSrc !== null ? 'jack--audiorate' : '',
    ], `${info.name} output jack`);
    setFamily(el, info.family);
    if (named) el.append(make('span', { className: 'jack-name', text: info.panel }));
    el.footerJack = Boolean(opts.footer);
    const list = sourceOutputs.get(info.idx) || [];
    list.push(el);
    sourceOutputs.set(info.idx, list);
    strip.append(el);
    paintSourceJack(el, info);
  }
  return strip;
}

function paintSourceJack(el, info) {
  const driving = slotRoutes.some((r) => r && r.sourceIdx === info.idx);
  setClass(el, 'jack--driving', driving);
  writeJackTitle(el, srcJackTitle(info, el.footerJack));
}

function paintSocket(el, model) {
  if (!model && !el.attenEls) return;
  const { arc, dot } = attenEls(el);
  const c = SOCKET_C;
  if (model) {
    const at = polar(c, c, JACK_ATTEN_R, model.angle);
    setAttr(arc, 'd', arcPath(c, c, JACK_ATTEN_R, model.zeroAngle, model.angle));
    setAttr(dot, 'cx', at.x.toFixed(2));
    setAttr(dot, 'cy', at.y.toFixed(2));
    setAttr(dot, 'r', JACK_ATTEN_DOT_R);
  } else {
    // Unpatched: no arc, and a dot of radius 0 resting at twelve o'clock.
    const rest = polar(c, c, JACK_ATTEN_R, 0);
    setAttr(arc, 'd', '');
    setAttr(dot, 'cx', rest.x.toFixed(2));
    setAttr(dot, 'cy', rest.y.toFixed(2));
    setAttr(dot, 'r', 0);
  }
}

// Where plug n sits on its knob's modulation ring, as fractions of the dial box, and the
// outward direction there (the way a cable arrives).
export function plugPlace(n, ringR = MOD_RING_R) {
  const angle = PLUG_ANGLES[n];
  const p = polar(KNOB_CENTRE, KNOB_CENTRE, ringR, angle);
  const rad = (angle * Math.PI) / 180;
  return { u: (p.x / DIAL_BOX).toFixed(4), v: (p.y / DIAL_BOX).toFixed(4), dir: { x: Math.sin(rad), y: -Math.cos(rad) } };
}

function paintPlug(el, n, model) {
  setHidden(el, !model);
  if (!model) return;
  const knob = el.closest('.knob');
  const place = plugPlace(n, knob && Number.isFinite(knob.modRingR) ? knob.modRingR : MOD_RING_R);
  setStyle(el, '--plug-u', place.u);
  setStyle(el, '--plug-v', place.v);
  el.plugDir = place.dir;
}

// Repaints every built input of destIdx from the mirror, the depths and the patch. An input
// remembers what it was painted from (its route, source, depth and the inert note), so a
// repaint that finds the same skips it without touching the document.
export function applyJackAtten(destIdx) {
  const built = destInputs.get(destIdx);
  if (!built) return;
  const note = patchAnnotation(destIdx);
  built.els.forEach((el, n) => {
    const model = jackAttenModel(destIdx, n);
    const painted = model ? `${model.slot}|${model.source}|${model.value}|${note}` : `|${note}`;
    if (el.paintedFrom === painted) return;
    el.paintedFrom = painted;
    const patched = Boolean(model);
    setFamily(el, patched ? MOD_SOURCE_JACKS[model.source]?.family : MOD_DEST_JACKS[destIdx].family);
    setClass(el, 'jack--patched', patched);
    setClass(el, 'jack--negative', patched && model.value < 0);
    setClass(el, 'jack--inert', note !== '');
    if (built.kind === 'plug') paintPlug(el, n, model);
    else paintSocket(el, model);
    const depth = patched ? defsById.get(model.depthId) : null;
    const info = patched ? jackInfo(srcJackKey(model.source)) : null;
    setAttr(el, 'role', patched ? 'slider' : null);
    setAttr(el, 'aria-valuemin', depth ? depth.min : null);
    setAttr(el, 'aria-valuemax', depth ? depth.max : null);
    setAttr(el, 'aria-valuenow', patched ? model.value : null);
    setAttr(el, 'aria-valuetext', patched ? `${info ? info.name : ''} depth ${model.readout.text}` : null);
    writeJackTitle(el, destJackTitle(destIdx, n));
  });
}

function applySourceJacks(sourceIdx) {
  const els = sourceOutputs.get(sourceIdx);
  const info = els && jackInfo(srcJackKey(sourceIdx));
  if (!info) return;
  for (const el of els) paintSourceJack(el, info);
}

// Repaints every destination input and every source jack on the page.
export function applyJackAttens() {
  for (const destIdx of destInputs.keys()) applyJackAtten(destIdx);
  for (const sourceIdx of sourceOutputs.keys()) applySourceJacks(sourceIdx);
}

const SLOT_OF_DEPTH = new Map(MOD_MATRIX_IDS.map((id, slot) => [id, slot]));

// A value written: a route depth repaints its input and its source's tooltip; a value the
// inert notes read repaints every input.
function noteJackValue(id) {
  const slot = SLOT_OF_DEPTH.get(id);
  if (slot !== undefined) {
    const route = slotRoutes[slot];
    if (!route) return;
    applyJackAtten(route.destIdx);
    applySourceJacks(route.sourceIdx);
  } else if (affectsInertNotes(id)) {
    for (const destIdx of destInputs.keys()) applyJackAtten(destIdx);
  }
}

// The source jacks of a rail's title row.
// A rail's source jacks; opts.only keeps the one jack of that key (the performance bar gives
// each source a cell of its own), opts.labels names every jack.
function railJacks(rail, opts = {}) {
  const keys = jacksForRail(rail.key).filter((key) => !opts.only || key === opts.only);
  return keys.length > 0 ? buildJackStrip(keys, opts.className || 'rail-jacks', { labels: opts.labels }) : null;
}

// What the page built, for checks: the number of route sockets, plugs and source jacks.
export function jackCounts() {
  let sockets = 0;
  let plugs = 0;
  for (const built of destInputs.values()) {
    if (built.kind === 'socket') sockets += built.els.length;
    else plugs += built.els.length;
  }
  let sources = 0;
  for (const els of sourceOutputs.values()) sources += els.length;
  return { sockets, plugs, sources };
}

export function registerJackSteps() {
  registerStep('controlBuilt', 'destAnchor', registerDestAnchor);
  registerStep('consoleParts', 'railJacks', railJacks);
  registerStep('pageTeardown', 'jacks', () => {
    jackEls.clear();
    destInputs.clear();
    sourceOutputs.clear();
  });
  registerStep('pageTeardown', 'destAnchors', () => destAnchorEls.clear());
  registerStep('patchChanged', 'jackAttens', applyJackAttens);
  registerStep('noteParamWritten', 'depthRings', noteJackValue);
  registerStep('bootFromHost', 'modSourceSelection', () => replaceSelectedSourceIdx(0));
}
