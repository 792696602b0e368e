// The audio cables on the cable layer, painted after the modulation cables. In CABLES mode:
// first one cable per patched modulation-input socket whose source jack is on the page,
// then every edge of the flow's draw list, from its output socket to its input (a socket,
// a mixer channel mark or a rail's hardwired mark); an edge with an end not on the page is
// dropped. A patched selectable edge can be pulled off or double-clicked away (both write
// the input's normal, 0); a normalled one offers no grab. In MENUS mode only the edges that
// touch the hovered socket are drawn, as ghosts.

import { callStep, registerStep } from '../util/hinge.js';
import { MOD_SOURCES, patchDrag, slotRoutes, state, analysis } from '../registry/page_state.js';
import { MOD_IN_JACKS } from '../data/mod_in_jacks.js';
import { MOD_SOURCE_JACKS } from '../data/mod_source_jacks.js';
import { PATCH_FAMILIES } from '../data/patch_families.js';
import { hardwiredCablesState } from '../shell/machine_prefs.js';
import { cablePath } from './cable_path.js';
import { centreOf, clipCableToPane, svg } from './cable_layer.js';
import { audioCableClass, audioDrawnEdges, audioFlowModel } from './audio_flow.js';
import { jackSelectorIds } from './jack_selectors.js';
import { modInSourceIndex } from './mod_in.js';
import { srcJackKey } from './jack_keys.js';

export const DIM_TEXT = ' — not carrying: the engine has this stage switched out';
export const REFUSED_TEXT = ' — REFUSED by the engine (a loop); running at NORM';
export const PATCHED_TEXT = ' — drag it off, or double-click, to unpatch';
export const NORMAL_TEXT = ' — already at its normal; nothing to unplug';
export const CHAIN_TEXT = ' — the chain order; change it in the chain editor';

function visible(el) {
  return Boolean(el && el.isConnected && el.getClientRects().length > 0);
}

// The surface's elements, from the console's surface step.
function surface() {
  return callStep('audioCables', 'surfaceEls') || { inputs: new Map(), outputs: new Map(), marks: new Map(), channels: new Map() };
}

function inputEnd(els, e) {
  if (e.jack) return els.inputs.get(e.jack);
  if (e.to === 'mix') return els.channels.get(e.port);
  return els.marks.get(e.to);
}

export function audioEdgeTitle(e) {
  let text = e.label;
  if (e.dim) text += DIM_TEXT;
  if (e.refused) text += REFUSED_TEXT;
  if (e.kind === 'selectable') text += e.patched ? PATCHED_TEXT : NORMAL_TEXT;
  else if (e.kind === 'chain') text += CHAIN_TEXT;
  return text;
}

function onPageRail(els) {
  return (rail) => els.outputs.has(rail) || els.marks.has(rail);
}

// The keys a hovered element stands for in the audio flow: an input socket's id, or the
// rail of an output socket (a merged source jack stands for its module's rail).
function ghostMatch(e, ghostKey) {
  if (typeof ghostKey !== 'string') return false;
  if (ghostKey.startsWith('audioin:')) return e.jack === ghostKey.slice(8);
  if (ghostKey.startsWith('audioout:')) return e.from === ghostKey.slice(9);
  const m = /^src:(\d+)$/.exec(ghostKey);
  const row = m ? MOD_SOURCE_JACKS[Number(m[1])] : null;
  return Boolean(row && Number.isInteger(row.audioSrc) && e.from === row.rail);
}

function drawEdge(into, frame, e, a, b, ghost) {
  const p0 = centreOf(frame, a);
  const p1 = centreOf(frame, b);
  const d = cablePath(p0.x, p0.y, p1.x, p1.y);
  const group = svg('g', { class: audioCableClass(e) + (ghost ? ' cable--ghost' : '') });
  if (e.jack) group.dataset.audioJack = e.jack;
  if (!ghost && e.kind === 'selectable') {
    group.append(svg('path', { class: `cable-hit${e.patched ? '' : ' cable-hit--norm'}`, d }));
  }
  group.append(svg('path', { class: 'cable-line', d }));
  const title = svg('title', {});
  title.textContent = audioEdgeTitle(e);
  group.append(title);
  clipCableToPane(group, a, b);
  into.append(group);
}

// One cable per patched modulation-input socket, from its source's jack.
function drawModInCables(into, frame) {
  for (const row of MOD_IN_JACKS) {
    const cell = document.querySelector(`[data-mod-in="${row.id}"]`);
    const src = cell ? modInSourceIndex(row.id, state.values[row.id]) : -1;
    if (src < 0) continue;
    const jack = document.querySelector(`.jack[data-jack="${srcJackKey(src)}"]`);
    const socket = cell.socket || cell;
    if (!visible(jack) || !visible(socket)) continue;
    const p0 = centreOf(frame, jack);
    const p1 = centreOf(frame, socket);
    const family = MOD_SOURCE_JACKS[src]?.family;
    const group = svg('g', { class: ['cable', PATCH_FAMILIES.includes(family) ? `fam-${family}` : '', 'cable--modin'].filter(Boolean).join(' ') });
    group.append(svg('path', { class: 'cable-line', d: cablePath(p0.x, p0.y, p1.x, p1.y) }));
    const title = svg('title', {});
    title.textContent = `${MOD_SOURCES[src] ?? ''} → ${row.name}`;
    group.append(title);
    clipCableToPane(group, jack, socket);
    into.append(group);
  }
}

export function paintAudioCables(into, frame, { showAll, ghostKey }) {
  const els = surface();
  if (showAll) drawModInCables(into, frame);
  if (!showAll && !ghostKey) return;
  const edges = audioDrawnEdges(audioFlowModel({
    values: state.values,
    routes: slotRoutes,
    mask: Number.isInteger(analysis.audioPatchRejected) ? analysis.audioPatchRejected : 0,
    selectorIds: jackSelectorIds(),
    onPage: onPageRail(els),
  }), hardwiredCablesState());
  for (const e of edges) {
    if (!showAll && (patchDrag || !ghostMatch(e, ghostKey))) continue;
    const a = els.outputs.get(e.from);
    const b = inputEnd(els, e);
    if (!visible(a) || !visible(b)) continue;
    drawEdge(into, frame, e, a, b, !showAll);
  }
}

// The input a drawn patched audio cable belongs to, or null.
export function audioCableJackOf(target) {
  const group = target instanceof Element ? target.closest('#patch-layer g[data-audio-jack]') : null;
  if (!group || !group.classList.contains('cable--patched')) return null;
  return group.dataset.audioJack;
}

// The input a drawn hoverable audio cable (a selectable edge) belongs to, or null.
export function audioCableInputOf(target) {
  const group = target instanceof Element ? target.closest('#patch-layer g[data-audio-jack]') : null;
  return group && !group.classList.contains('cable--ghost') ? group.dataset.audioJack : null;
}

export function registerAudioCableSteps() {
  registerStep('audioCables', 'paint', paintAudioCables);
}
