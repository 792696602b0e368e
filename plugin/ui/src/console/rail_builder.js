// One rail of the console as an element: the panel with its title row (heading, effect
// meter, title-row controls, lamps, source jacks), the displays the rail asks for, the wave
// row of an oscillator or LFO, and the knob grid with its brackets and modulation slots.
//
// The pictures, meters, jacks, response slots and modulation slots are drawn by their own
// features, reached through the dispatch table "consoleParts": a part nobody registered is
// simply left out, so the rail stands with its controls alone until its displays arrive.

import { make } from '../util/dom.js';
import { callStep } from '../util/hinge.js';
import { defsById } from '../registry/page_state.js';
import { lfoId } from '../data/param_ids.js';
import { railShowsMotion } from '../modulation/live_models.js';
import { clusterLabel, noteClusterLegend } from './cluster_labels.js';
import { buildControl, buildLamp, foldingKnob } from './built_controls.js';

// A part of the console drawn by another feature: its element(s), or nothing.
function part(name, ...args) {
  const made = callStep('consoleParts', name, ...args);
  if (!made) return [];
  return (Array.isArray(made) ? made : [made]).filter((el) => el && typeof el === 'object');
}

// The members drawn in an oscillator's or LFO's wave row, in the row's order: the picked
// selector over the picture, then the rest.
function waveRowIds(group) {
  if (group.wave) {
    const n = group.wave;
    const tune = (group.clusters || []).find((c) => c.label === 'Tune');
    return { pick: `osc${n}_wave`, rest: [`osc${n}_core`, ...(tune ? tune.ids : [])] };
  }
  if (group.lfoWave) {
    const id = (s) => lfoId(group.lfoWave, s);
    return { pick: id('shape'), rest: [id('tune_mode'), id('tune_amt'), id('key_track')] };
  }
  return null;
}

// A bracketed cluster holding `els`, its legend the cluster's current label.
function clusterEl(cluster, els) {
  const legend = make('span', { className: 'cluster-legend', text: clusterLabel(cluster) });
  noteClusterLegend(cluster, legend);
  return make('div', { className: 'knob-cluster', attrs: { 'data-cluster': cluster.label } }, [legend, ...els]);
}

// Draws `ids` (the rail's members in order, none of them folded or drawn elsewhere) into
// `host`: a cluster's first member draws the whole cluster, the response slot's first member
// the whole slot, every other id its control; the modulation slots anchored on what was
// just drawn follow it. The ids drawn are added to ctx.drawn.
function drawFlow(group, ids, host, ctx) {
  const clusters = group.clusters || [];
  const pending = new Set(ids);
  for (const id of ids) {
    if (!pending.has(id)) continue;
    const before = ctx.drawn.length;
    let made;
    if (ctx.slot && ctx.slot.ids.has(id)) {
      const slotIds = ids.filter((m) => ctx.slot.ids.has(m));
      for (const m of slotIds) pending.delete(m);
      ctx.drawn.push(...slotIds);
      made = [ctx.slot.el];
      ctx.slot = null;
    } else {
      const cluster = clusters.find((c) => c.ids.includes(id));
      const memberIds = cluster ? cluster.ids.filter((m) => pending.has(m)) : [id];
      for (const m of memberIds) pending.delete(m);
      ctx.drawn.push(...memberIds);
      const els = memberIds.map((m) => buildControl(defsById.get(m)));
      made = cluster ? [clusterEl(cluster, els)] : els;
    }
    host.append(...made, ...part('modSlots', group, ctx.drawn.slice(before), false));
  }
}

// The title row: heading, effect meter, title-row controls, lamps, source jacks, and on a
// modulator's rail the motion bar at the right end (the display loop moves it). Shared with
// the rails drawn by their own builders.
export function titleRow(group, headIds, toggleIds, opts = {}, skip = new Set()) {
  const head = make('div', { className: 'module-head' });
  const titleClass = opts.inline ? 'module-title cluster-legend' : 'module-title';
  head.append(make('span', { className: titleClass, text: group.title }));
  if (group.page === 'fx') head.append(...part('fxMeter', group));
  for (const id of headIds) {
    if (skip.has(id)) continue;
    const el = buildControl(defsById.get(id));
    el.classList.add('ctl--head');
    head.append(el);
  }
  for (const id of toggleIds) head.append(buildLamp(defsById.get(id)));
  head.append(...part('railJacks', group));
  if (!opts.inline && railShowsMotion(group.key)) {
    head.classList.add('module-head--motion');
    head.append(make('span', { className: 'rail-motion', attrs: { 'aria-hidden': 'true' } }));
  }
  return head;
}

// The rail `group` drawn from its resolved members: `ids` in draw order, `toggleIds` as
// lamps, `headIds` on the title row. opts.sub: a sub-block inside a parent panel (classes
// module-sub); opts.inline: a sub-block drawn as a bracket in the parent's control grid.
export function buildModule(group, ids, toggleIds = [], headIds = [], opts = {}) {
  const sub = Boolean(opts.sub || opts.inline);
  const base = sub ? 'module-sub' : 'control-module';
  const el = make('div', { className: `${base} ${base}--${group.key}${opts.inline ? ' module-sub--inline' : ''}` });
  if (group.family) el.dataset.family = group.family;

  const members = new Set(ids);
  const folded = new Set(ids.filter((id) => foldingKnob(id, members) !== null));
  const wave = waveRowIds(group);
  const waveIds = new Set(wave ? [wave.pick, ...wave.rest].filter((id) => members.has(id)) : []);
  const heads = headIds.filter((id) => members.has(id));
  const headSet = new Set(heads);
  el.append(titleRow(group, heads, toggleIds, opts, waveIds));

  // The displays under the title row.
  if (group.curve) el.append(...part('filterCurve', group.curve, group));
  if (group.envelope) el.append(...part('envelopeCurve', group.envelope, group));
  if (group.arpDisplay) el.append(...part('arpDisplay', group));
  if (group.velmViz) el.append(...part('velmViz', group));
  if (group.fxViz && !group.fxVizBelow) el.append(...part('fxViz', group.fxViz, group));

  const ctx = { drawn: [], slot: null };
  if (wave && waveIds.size > 0) {
    const pickCol = make('div', { className: 'wave-row__pick' });
    if (waveIds.has(wave.pick)) pickCol.append(buildControl(defsById.get(wave.pick)));
    pickCol.append(...part(group.wave ? 'waveCurve' : 'lfoCurve', group.wave || group.lfoWave, group));
    const restCol = make('div', { className: 'wave-row__rest' });
    const rest = wave.rest.filter((id) => waveIds.has(id) && !folded.has(id) && !headSet.has(id));
    drawFlow(group, rest, restCol, ctx);
    el.append(make('div', { className: `wave-row${group.lfoWave ? ' wave-row--lfo' : ''}` }, [pickCol, restCol]));
  }

  const left = ids.filter((id) => !headSet.has(id) && !waveIds.has(id) && !folded.has(id));
  // The response slot of a filter rail: one cell for the controls of the slot's models.
  const slot = group.response ? callStep('consoleParts', 'responseSlot', group, left) : null;
  ctx.slot = slot && slot.el && slot.ids instanceof Set ? slot : null;
  const grid = make('div', { className: 'module-knobs' });
  drawFlow(group, left, grid, ctx);
  grid.append(...part('modSlots', group, ctx.drawn, true));
  if (group.fxVizFoot) grid.append(...part('fxVizFoot', group.fxVizFoot, group));
  if (grid.childElementCount > 0) el.append(grid);
  if (group.fxViz && group.fxVizBelow) el.append(...part('fxViz', group.fxViz, group));
  return el;
}
