// The audio patch surface: what the console shows of the voice's audio path, installed on
// the rails before every cable redraw and idempotent (a second run leaves the same
// document). The six selectable inputs become sockets at the right end of their rails'
// title rows (their drop-downs parked); a click opens the input's choices, a dropped output
// patches it. Every module output gets a socket in a footer at the rail's bottom right: a
// source jack that is also the module's output is moved there (one element), the VCAs,
// the effect slots and FX Out get plain sockets. Inputs no parameter selects show a
// hollow dashed mark where their cable lands; the mixer's channels show theirs in the
// fader cells. The VCA footers also carry their bus selectors, labelled "BUS".

import { make, setAttr, setClass } from '../util/dom.js';
import { callStep, registerStep } from '../util/hinge.js';
import {
  analysis, builtCtlById, chainDragging, DISCRETE_LABELS, defsById, jackEls, knobElsById, patchLoading, railEls, state,
} from '../registry/page_state.js';
import { setParam } from '../registry/param_writer.js';
import { normLabelFor, normSrcFor } from '../registry/audio_norm.js';
import { AUDIO_IN_BY_ID, AUDIO_IN_JACKS } from '../data/audio_in_jacks.js';
import { CHAIN_SLOTS } from '../data/chain_slots.js';
import { MOD_SOURCE_JACKS } from '../data/mod_source_jacks.js';
import { audioDropVerdict, audioPatchAllowed } from '../modulation/audio_patch.js';
import { patchedSource, railName, shape2Place } from '../modulation/audio_flow.js';
import { jackSelectorIds } from '../modulation/jack_selectors.js';
import { MOD_IN_IDS } from '../modulation/mod_in.js';
import { openEnumChoiceMenu } from './choice_menu.js';

export const AUDIO_IN_HINT = 'Drop an output here, or click to choose';
export const AUDIO_REFUSED_LINE = 'REFUSED: the engine could not wire this source here (a loop); it is running at NORM';
export const SHAPE2_PRE_NOTE = 'Shape 2 is in the PRE position; this input is not in the path';
const REFUSED_CLASS = 'jack--refused';
const FLASH_MS = 700;

// Rails whose input no parameter selects, and what feeds them.
export const AUDIO_FIXED_IN = Object.freeze(Object.assign(Object.create(null), {
  mix: 'the noise generator and the external input',
  ring: 'the mixer output',
  fxout: 'the last effect in the chain',
  ...Object.fromEntries(CHAIN_SLOTS.map((s) => [s.rail, 'the effect before it in the chain'])),
}));
// Mixer ports landing on a fader: channels 0..3 the oscillators' levels, 5 the feedback.
export const MIX_CHANNEL_ANCHORS = Object.freeze({ 0: 'osc1_level', 1: 'osc2_level', 2: 'osc3_level', 3: 'osc4_level', 5: 'feedback' });
const MIX_EXT_CHANNEL = 6;

// The outputs that are not a source jack: {rail, name, kind}.
const PLAIN_OUTPUTS = Object.freeze([
  { rail: 'outa', name: 'VCA 1', kind: 'terminal' },
  { rail: 'outb', name: 'VCA 2', kind: 'terminal' },
  ...CHAIN_SLOTS.map((s) => ({ rail: s.rail, name: s.name, kind: 'fixed' })),
  { rail: 'fxout', name: 'FX Out', kind: 'terminal' },
]);
const BUS_SELECTORS = Object.freeze({ outa: 'outa_fx_bus', outb: 'outb_fx_bus' });
const SELECTABLE_IDS = AUDIO_IN_JACKS.filter((row) => !row.fm).map((row) => row.id);
const FM_IDS = AUDIO_IN_JACKS.filter((row) => row.fm).map((row) => row.id);

// What the last run put on the page, undone by the next.
let added = []; // elements the surface created
let moved = []; // {el, parent, next, restore} of elements it moved
const inputEls = new Map(); // audio input id -> its socket (or FM drop-down)
const outputEls = new Map(); // rail -> its output socket or merged jack
const markEls = new Map(); // rail -> its hardwired input mark
const channelEls = new Map(); // mixer port -> its channel mark
let swallowClickOn = null;

function moveInto(el, parent, before = null, restore = null) {
  moved.push({ el, parent: el.parentNode, next: el.nextSibling, restore });
  parent.insertBefore(el, before);
}

function undoSurface() {
  for (let i = moved.length - 1; i >= 0; i -= 1) {
    const m = moved[i];
    if (m.parent && m.parent.isConnected) m.parent.insertBefore(m.el, m.next && m.next.parentNode === m.parent ? m.next : null);
    else m.el.remove();
    if (m.restore) m.restore();
  }
  for (const el of added) el.remove();
  for (const id of FM_IDS) {
    const ctl = builtCtlById.get(id);
    if (ctl) {
      delete ctl.dataset.audioIn;
      ctl.classList.remove(REFUSED_CLASS);
    }
  }
  moved = [];
  added = [];
  inputEls.clear();
  outputEls.clear();
  markEls.clear();
  channelEls.clear();
}


function add(el) {
  added.push(el);
  return el;
}

function refusedBit(id) {
  const j = AUDIO_IN_JACKS.findIndex((row) => row.id === id);
  const mask = Number.isInteger(analysis.audioPatchRejected) ? analysis.audioPatchRejected : 0;
  return j >= 0 && Boolean(mask & (1 << j));
}

function sourceName(src) {
  const names = DISCRETE_LABELS.shape1_in;
  return names && typeof names[src] === 'string' ? names[src] : '?';
}

// The tooltip of an input socket.
export function audioInTitle(id, values = state.values) {
  const row = AUDIO_IN_BY_ID[id];
  const patched = patchedSource(values, id);
  const src = patched ? sourceName(patched) : `${sourceName(normSrcFor(id, values) || 0)} (normalled)`;
  let text = `${row.name} input: ${src}\n${AUDIO_IN_HINT}`;
  if (refusedBit(id)) text += `\n${AUDIO_REFUSED_LINE}`;
  if (id === 'shape2_in' && shape2Place(values) === 'pre') text += `\n${SHAPE2_PRE_NOTE}`;
  return text;
}

// The labels of an input's choices as its drop-down prints them (entry 0: its normal).
function inputLabels(id) {
  const labels = (DISCRETE_LABELS[id] || []).slice();
  if (labels.length > 0) labels[0] = normLabelFor(id) || labels[0];
  return labels;
}

function paintInput(id) {
  const el = inputEls.get(id);
  if (!el || !el.classList.contains('jack--audio-in')) return;
  setClass(el, 'jack--patched', patchedSource(state.values, id) > 0);
  if (!el.flashing) setClass(el, REFUSED_CLASS, refusedBit(id));
  setClass(el, 'jack--inert', id === 'shape2_in' && shape2Place(state.values) === 'pre');
  setAttr(el, 'title', audioInTitle(id));
  setAttr(el, 'aria-label', `${AUDIO_IN_BY_ID[id].name} input`);
}

function openInputMenu(id, socket) {
  const labels = inputLabels(id);
  const v = Math.round(state.values[id] || 0);
  openEnumChoiceMenu(socket, labels, v >= 0 && v < labels.length ? v : 0, (i) => setAudioInParam(id, i), () => paintInput(id),
    `${AUDIO_IN_BY_ID[id].name} input`);
}

function inputSocket(id) {
  const socket = add(make('button', {
    className: 'jack jack--bare jack--audio-in',
    attrs: { type: 'button', 'data-audio-in': id, 'aria-haspopup': 'listbox' },
  }));
  socket.addEventListener('click', () => {
    if (swallowClickOn === socket) {
      swallowClickOn = null;
      return;
    }
    openInputMenu(id, socket);
  });
  socket.addEventListener('contextmenu', (ev) => {
    ev.preventDefault();
    openInputMenu(id, socket);
  });
  return socket;
}

function headOf(rail) {
  const el = railEls.get(rail);
  return el ? el.querySelector(':scope > .module-head, :scope > .chain-head') : null;
}

function footerFor(rail) {
  const el = railEls.get(rail);
  if (!el) return null;
  const footer = add(make('div', { className: 'audio-footer' }));
  const sub = el.querySelector(':scope > .module-sub');
  if (sub) el.insertBefore(footer, sub);
  else el.append(footer);
  return footer;
}

function installInputs() {
  for (const id of SELECTABLE_IDS) {
    const ctl = builtCtlById.get(id);
    const head = ctl && ctl.closest('.module-head');
    if (!head) continue;
    moved.push({ el: ctl, parent: ctl.parentNode, next: ctl.nextSibling, restore: null, parked: true });
    ctl.remove();
    const socket = inputSocket(id);
    head.append(add(make('div', { className: 'jack-strip audio-in-strip' }, [socket])));
    inputEls.set(id, socket);
    paintInput(id);
  }
  for (const id of FM_IDS) {
    const ctl = builtCtlById.get(id);
    if (!ctl || !ctl.isConnected) continue;
    ctl.dataset.audioIn = id;
    setClass(ctl, REFUSED_CLASS, refusedBit(id));
    inputEls.set(id, ctl);
  }
}

function installMarks() {
  for (const [rail, reason] of Object.entries(AUDIO_FIXED_IN)) {
    const head = headOf(rail);
    if (!head) continue;
    const mark = add(make('span', {
      className: 'audio-mark', attrs: { title: `${railName(rail)} input — wired to ${reason}`, 'aria-hidden': 'true' },
    }));
    head.append(mark);
    markEls.set(rail, mark);
  }
  for (const [port, id] of Object.entries(MIX_CHANNEL_ANCHORS)) {
    const knob = knobElsById.get(id);
    if (!knob || !knob.isConnected) continue;
    const mark = add(make('span', {
      className: 'audio-mark audio-mark--channel',
      attrs: { title: `Mixer channel ${Number(port) + 1} input — wired to the module feeding this channel`, 'aria-hidden': 'true' },
    }));
    knob.prepend(mark);
    channelEls.set(Number(port), mark);
  }
  if (markEls.has('mix')) channelEls.set(MIX_EXT_CHANNEL, markEls.get('mix'));
}

function installFooters() {
  const footers = new Map();
  const footer = (rail) => {
    if (!footers.has(rail)) footers.set(rail, footerFor(rail));
    return footers.get(rail);
  };
  MOD_SOURCE_JACKS.forEach((row, i) => {
    if (!Number.isInteger(row.audioSrc)) return;
    const jack = jackEls.get(`src:${i}`);
    if (!jack || !jack.isConnected || !railEls.has(row.rail)) return;
    const host = footer(row.rail);
    if (!host) return;
    const wasFooter = jack.footerJack;
    moveInto(jack, host, null, () => {
      jack.footerJack = wasFooter;
    });
    jack.footerJack = true;
    outputEls.set(row.rail, jack);
  });
  for (const out of PLAIN_OUTPUTS) {
    if (!railEls.has(out.rail)) continue;
    const host = footer(out.rail);
    const what = out.kind === 'terminal' ? ' out — the signal leaves here' : ' out — to the next effect in the chain';
    const socket = make('span', {
      className: 'jack jack--bare jack--out',
      attrs: { 'data-audio-out': out.rail, title: `${out.name}${what}`, 'aria-label': `${out.name}${what}`, role: 'img' },
    });
    host.append(socket);
    outputEls.set(out.rail, socket);
  }
  for (const [rail, id] of Object.entries(BUS_SELECTORS)) {
    const ctl = builtCtlById.get(id);
    const host = footers.get(rail);
    if (!ctl || !host) continue;
    const label = ctl.querySelector('.ctl-label');
    const text = label ? label.textContent : '';
    moveInto(ctl, host, host.firstChild, () => {
      if (label) label.textContent = text;
    });
    if (label) label.textContent = 'BUS';
  }
}

// Whether what the last run put on the page is all still there.
function stillInstalled() {
  if (added.length === 0) return false;
  return added.every((el) => el.isConnected) && moved.every((m) => m.parked || m.el.isConnected);
}

// Puts the surface on the current page. When the last run's surface still stands, it is
// only repainted (compared writes: an unchanged patch touches nothing); otherwise what the
// last run put there is taken back and the surface is built again.
export function installAudioPatchSurface() {
  if (typeof document === 'undefined') return;
  if (stillInstalled()) {
    for (const id of SELECTABLE_IDS) paintInput(id);
    for (const id of FM_IDS) {
      const ctl = inputEls.get(id);
      if (ctl && !ctl.flashing) setClass(ctl, REFUSED_CLASS, refusedBit(id));
    }
    return;
  }
  undoSurface();
  installInputs();
  installMarks();
  installFooters();
  callStep('patchChanged', 'jackAttens');
}

// Takes the surface off the page (the next install builds it again).
export function removeAudioPatchSurface() {
  undoSurface();
}

// The elements the audio cables end on.
export function audioSurfaceEls() {
  return { inputs: inputEls, outputs: outputEls, marks: markEls, channels: channelEls };
}

function flashInput(id) {
  const el = inputEls.get(id);
  if (!el) return;
  el.flashing = (el.flashing || 0) + 1;
  el.classList.add(REFUSED_CLASS);
  setTimeout(() => {
    el.flashing -= 1;
    if (el.flashing > 0) return;
    el.classList.toggle(REFUSED_CLASS, refusedBit(id));
  }, FLASH_MS);
}

// The parameter write of an audio patch gesture: a source the page does not allow flashes
// the input red for 700 ms and writes nothing (the layer is redrawn); otherwise the write.
// Returns the value written, or null.
export function setAudioInParam(id, value) {
  const d = defsById.get(id);
  if (!d || !AUDIO_IN_BY_ID[id]) return null;
  if (!audioPatchAllowed(id, value)) {
    flashInput(id);
    callStep('patchChanged', 'renderCables');
    return null;
  }
  const written = setParam(d, value);
  paintInput(id);
  return written;
}

// The audio input under a screen point (the cable layer looked through), or null.
function audioInputAt(clientX, clientY) {
  for (const el of document.elementsFromPoint(clientX, clientY)) {
    if (el.closest('#patch-layer')) continue;
    const host = el.closest('[data-audio-in]');
    return host ? host.dataset.audioIn : null;
  }
  return null;
}

// A cable released off every jack: on an audio input, when it carries an audio output.
// Returns null when that does not apply, true when patched, else the refusal's reason.
function dropOnAudioInput(drag, clientX, clientY) {
  if (!drag || drag.audioSrc === null || drag.audioSrc === undefined) return null;
  const id = audioInputAt(clientX, clientY);
  if (!id) return null;
  const verdict = audioDropVerdict(id, drag.audioSrc);
  if (!verdict.ok) return verdict.reason;
  if (setAudioInParam(id, drag.audioSrc) === null) return verdict.reason;
  const socket = inputEls.get(id);
  if (socket) {
    swallowClickOn = socket;
    document.addEventListener('pointerdown', () => {
      swallowClickOn = null;
    }, { capture: true, once: true });
  }
  return true;
}

// The parameters whose writes change the drawn flow.
const FLOW_REDRAW = new Set([
  'filter_routing', 'filter_balance', 'ring_mix', 'shape2_pos', 'shape2_mix', 'outb_level', 'outb_in', 'ext_route',
  'feedback', 'noise_level', 'fx_on', 'outa_fx_bus', 'outb_fx_bus',
  ...CHAIN_SLOTS.flatMap((s) => [s.id, s.on, `${s.rail}_fx_bus`]),
  ...AUDIO_IN_JACKS.map((row) => row.id),
]);

export function flowRedraws(id) {
  return FLOW_REDRAW.has(id) || MOD_IN_IDS.has(id) || jackSelectorIds().includes(id);
}

let lastMask = 0;

export function registerAudioSurfaceSteps() {
  registerStep('buildSections', 'audioSurface', installAudioPatchSurface);
  registerStep('audioCables', 'installSurface', installAudioPatchSurface);
  registerStep('audioCables', 'surfaceEls', audioSurfaceEls);
  registerStep('patchDrops', 'audioIn', dropOnAudioInput);
  registerStep('patchDrops', 'audioWrite', setAudioInParam);
  // A page build empties the panes, so what the surface put there goes with them.
  registerStep('pageTeardown', 'audioInputs', () => inputEls.clear());
  registerStep('pageTeardown', 'mergedJacks', () => {
    moved = [];
    outputEls.clear();
  });
  registerStep('pageTeardown', 'cableMarks', () => {
    added = [];
    markEls.clear();
    channelEls.clear();
  });
  registerStep('noteParamWritten', 'flowCables', (id) => {
    // A chain chip held: its release redraws once, after all its writes; a patch load
    // redraws once with the console it rebuilds.
    if (flowRedraws(id) && !chainDragging && !patchLoading) callStep('patchChanged', 'renderCables');
  });
  registerStep('analysisArrived', 'audioPatchRefusals', () => {
    const mask = Number.isInteger(analysis.audioPatchRejected) ? analysis.audioPatchRejected : 0;
    if (mask === lastMask) return;
    lastMask = mask;
    callStep('patchChanged', 'renderCables');
  });
}

