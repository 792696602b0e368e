// The reverb slot's console module: a framed panel three columns wide with its own layout
// instead of a grid of 42 knobs. A head row (the mark, the title, the badge, the slot's meter,
// the algorithm selector, the bus, the slot and freeze switches); a mode bar of the ten
// algorithms as pills in three groups with the current algorithm's description under them;
// the tank's core knobs beside the slot's picture, next to a deck of five reverb pictures;
// then three sub-panels of bracketed clusters. Every control is the one the console builds
// anywhere else (registered the same way: destination anchors, model gates, builtCtlById);
// a parameter the registry lacks is left out.

import { make, setAttr, setClass, setText } from '../util/dom.js';
import { callStep, registerStep, runHinge } from '../util/hinge.js';
import { defsById, state } from '../registry/page_state.js';
import { setParam } from '../registry/param_writer.js';
import { VELM_MODE_GROUPS, VELM_MODE_ID, VELM_MODES } from '../data/velm_modes.js';
import {
  CALDERINE_BADGE, CALDERINE_CORE_TITLE, CALDERINE_DECK, CALDERINE_HEAD_LAMPS,
} from '../data/calderine_layout.js';
import { buildControl, buildLamp } from './built_controls.js';
import { calderineLayout, velmModeView } from './calderine_model.js';

// The built page's pills (mode -> button) and description line.
let pills = new Map();
let descEl = null;

// A part drawn by another feature (meter, pictures, jacks, modulation slots), as a list.
function part(name, ...args) {
  const made = callStep('consoleParts', name, ...args);
  if (!made) return [];
  return (Array.isArray(made) ? made : [made]).filter((el) => el && typeof el === 'object');
}

function control(id) {
  return buildControl(defsById.get(id));
}

// The logo mark: a small decaying ripple, drawn rather than written.
function mark() {
  const svg = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
  svg.setAttribute('class', 'calderine-mark');
  svg.setAttribute('viewBox', '0 0 16 16');
  svg.setAttribute('aria-hidden', 'true');
  for (const [r, o] of [[2.2, 1], [4.6, 0.7], [7, 0.4]]) {
    const c = document.createElementNS('http://www.w3.org/2000/svg', 'circle');
    c.setAttribute('cx', '8');
    c.setAttribute('cy', '8');
    c.setAttribute('r', String(r));
    c.setAttribute('opacity', String(o));
    svg.append(c);
  }
  return svg;
}

function headRow(group, ids) {
  const head = make('div', { className: 'module-head calderine-head' });
  head.append(
    mark(),
    make('span', { className: 'module-title', text: group.title }),
    make('span', { className: 'calderine-badge', text: CALDERINE_BADGE }),
    ...part('fxMeter', group),
  );
  // The head's actions sit at its right end, as any rail's title-row controls look.
  head.append(make('span', { className: 'calderine-spacer' }));
  for (const id of ids) {
    const el = CALDERINE_HEAD_LAMPS.includes(id) ? buildLamp(defsById.get(id)) : control(id);
    el.classList.add('ctl--head');
    head.append(el);
  }
  head.append(...part('railJacks', group));
  return head;
}

function choosePill(mode) {
  const d = defsById.get(VELM_MODE_ID);
  if (!d) return;
  setParam(d, mode);
  runHinge('controlRefresh', VELM_MODE_ID);
}

function modeBar() {
  pills = new Map();
  const groups = VELM_MODE_GROUPS.map((grp) => {
    const row = make('div', { className: 'calderine-pill-row' });
    for (const id of grp.modes) {
      const m = VELM_MODES[id];
      const pill = make('button', {
        className: 'calderine-pill',
        text: m.label,
        attrs: { type: 'button', 'data-mode': id, 'aria-pressed': 'false', title: m.description },
      });
      pill.addEventListener('click', () => choosePill(id));
      pills.set(id, pill);
      row.append(pill);
    }
    return make('div', {
      className: 'calderine-group',
      attrs: { role: 'group', 'aria-label': `${grp.label} algorithms`, 'data-group': grp.label },
    }, [make('span', { className: 'calderine-group-label', text: grp.label }), row]);
  });
  descEl = make('p', { className: 'calderine-mode-desc', attrs: { 'aria-live': 'polite' } });
  return make('div', { className: 'calderine-modes' }, [make('div', { className: 'calderine-pills' }, groups), descEl]);
}

// Controls in a row, each followed by the modulation slots anchored on it.
function controlsRow(group, ids, className = 'module-knobs') {
  const row = make('div', { className });
  for (const id of ids) row.append(control(id), ...part('modSlots', group, [id], false));
  return row;
}

function sectionHead(title, tag) {
  const headEl = make('div', { className: 'calderine-card-head' }, [make('span', { className: 'calderine-card-title', text: title })]);
  if (tag) headEl.append(make('span', { className: 'calderine-tag', text: tag }));
  return headEl;
}

function core(group, ids) {
  const body = make('div', { className: 'calderine-core-body' }, [
    ...part('fxViz', group.fxViz, group),
    controlsRow(group, ids, 'module-knobs calderine-core-knobs'),
  ]);
  return make('section', { className: 'calderine-core', attrs: { 'aria-label': CALDERINE_CORE_TITLE } }, [
    sectionHead(CALDERINE_CORE_TITLE), body,
  ]);
}

function deck(group) {
  const cards = CALDERINE_DECK.map((card) => make('div', {
    className: `calderine-card${card.wide ? ' calderine-card--wide' : ''}`,
    attrs: { 'data-kind': card.kind },
  }, [sectionHead(card.title, card.tag), ...part('velmViz', group, card.kind)]));
  return make('section', { className: 'calderine-deck', attrs: { 'aria-label': 'Reverb pictures' } }, cards);
}

function clusterEl(group, cluster) {
  const kids = [make('span', { className: 'cluster-legend', text: cluster.label })];
  if (cluster.picture) {
    kids.push(make('div', { className: 'calderine-card calderine-card--inline', attrs: { 'data-kind': cluster.picture.kind } }, [
      sectionHead(cluster.picture.title, cluster.picture.tag), ...part('velmViz', group, cluster.picture.kind),
    ]));
  }
  for (const row of cluster.rows) kids.push(controlsRow(group, row, 'calderine-row'));
  if (cluster.switches.length > 0) {
    kids.push(make('div', { className: 'calderine-row calderine-switches' }, cluster.switches.map((id) => buildLamp(defsById.get(id)))));
  }
  return make('div', { className: 'knob-cluster calderine-cluster', attrs: { 'data-cluster': cluster.label } }, kids);
}

function panelEl(group, panel) {
  return make('section', { className: 'calderine-panel', attrs: { 'aria-label': panel.title } }, [
    make('div', { className: 'calderine-panel-title', text: panel.title }),
    ...panel.clusters.map((c) => clusterEl(group, c)),
  ]);
}

// The module for the reverb slot's rail; `members` is the rail's resolution {ids, head,
// toggles}.
export function buildCalderineModule(group, members = {}) {
  const ids = [...(members.ids || []), ...(members.toggles || [])].filter((id) => defsById.has(id));
  const layout = calderineLayout(new Set(ids));
  const el = make('div', { className: `control-module control-module--${group.key} control-module--calderine` });
  if (group.family) el.dataset.family = group.family;
  el.append(headRow(group, layout.head), modeBar());
  el.append(make('div', { className: 'calderine-main' }, [core(group, layout.core), deck(group)]));
  el.append(make('div', { className: 'calderine-body' }, layout.panels.map((p) => panelEl(group, p))));
  const tail = make('div', { className: 'module-knobs calderine-rest' });
  for (const id of layout.rest) tail.append(control(id));
  tail.append(...part('modSlots', group, ids, true));
  if (tail.childElementCount > 0) el.append(tail);
  refreshVelmModeUi();
  return el;
}

// Lights the current algorithm's pill and shows its description (none for an unknown mode).
export function refreshVelmModeUi() {
  const view = velmModeView(state.values[VELM_MODE_ID]);
  for (const [mode, pill] of pills) {
    const on = mode === view.mode;
    setClass(pill, 'active', on);
    setAttr(pill, 'aria-pressed', String(on));
  }
  setText(descEl, view.description);
}

// What the mode bar shows: {active (the lit modes), description, groups [{label, modes}]}.
export function velmModeUiState() {
  const active = [...pills].filter(([, pill]) => pill.classList.contains('active')).map(([mode]) => mode);
  const groups = [...document.querySelectorAll('.calderine-group')].map((g) => ({
    label: g.getAttribute('aria-label'),
    modes: [...g.querySelectorAll('.calderine-pill')].map((p) => Number(p.dataset.mode)),
  }));
  return { active, description: descEl ? descEl.textContent : null, groups };
}

export function registerCalderineSteps() {
  registerStep('railBuilders', 'reverbConsole', buildCalderineModule);
  registerStep('noteParamWritten', 'reverbConsole', (id) => {
    if (id === VELM_MODE_ID) refreshVelmModeUi();
  });
  registerStep('pageTeardown', 'reverbConsole', () => {
    pills = new Map();
    descEl = null;
  });
}
