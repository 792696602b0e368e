// Where the sound goes right now, derived from the parameters and the routes each time it is
// asked (nothing here describes the voice's topology in words): each stage of FLOW_BASE gets
// a verdict with the reason for it, and the lit stages in signal order are the path the
// overlay lights and spells out. Pure: the live tables come in as arguments.
//
// The inputs ({val, routes, sourceJacks, sourceNames, groups}):
//   val(id): the parameter's value, or NaN when the registry lacks the id;
//   routes: the route mirror, one entry per slot, null or {sourceIdx, destIdx};
//   sourceJacks: MOD_SOURCE_JACKS (which rail carries each source's jack);
//   sourceNames: the sources' names by index;
//   groups: the rail table (key, title, page).

import {
  FLOW_BASE, FLOW_MASTER_ALWAYS, FLOW_MASTER_TEXT, FLOW_SHAPE2_AFTER, FLOW_SHAPE2_MIX, FLOW_SHAPE2_POS,
  FLOW_SHAPE2_RAIL,
} from '../data/flow_stages.js';
import { modDepthId } from '../data/param_ids.js';

const missingWhy = (id) => `${id} is not in this build`;

function verdict(on, why, missing = []) {
  return { on, why, missing };
}

function above(stage, val, threshold, inclusive) {
  const v = val(stage.id);
  if (Number.isNaN(v)) return verdict(false, missingWhy(stage.id), [stage.id]);
  return verdict(inclusive ? v >= threshold : v > threshold, `${stage.id} = ${v}`);
}

function routeRule(stage, val) {
  const r = Math.round(val(stage.id));
  const level = val(stage.level);
  const missing = [stage.id, stage.level].filter((id) => Number.isNaN(val(id)));
  if (missing.length > 0) return verdict(false, missing.map(missingWhy).join('; '), missing);
  // Choice 0 is OFF for every jack selector.
  return verdict(r !== 0 && level > 0, `${stage.id} = ${r}, ${stage.level} = ${level}`);
}

function filter2Rule(stage, val) {
  const v = val(stage.id);
  if (Number.isNaN(v)) return verdict(false, missingWhy(stage.id), [stage.id]);
  const r = Math.round(v);
  // 0 is SINGLE (slot 1 alone); SERIES, PARALLEL and SPLIT all put slot 2 in play.
  return verdict(r !== 0, `${stage.id} = ${r}`);
}

// Depths are bipolar: any value other than 0 modulates.
const nonZero = (v) => Number.isFinite(v) && v !== 0;

function modulatesRule(stage, inputs) {
  const { val, routes, sourceJacks, sourceNames } = inputs;
  for (const id of stage.normalled || []) {
    const v = val(id);
    if (nonZero(v)) return verdict(true, `${id} = ${v}`);
  }
  for (let src = 0; src < sourceJacks.length; src += 1) {
    if (!sourceJacks[src] || sourceJacks[src].rail !== stage.rail) continue;
    for (let slot = 0; slot < routes.length; slot += 1) {
      const route = routes[slot];
      if (!route || route.sourceIdx !== src) continue;
      const depthId = modDepthId(slot);
      const depth = val(depthId);
      if (nonZero(depth)) {
        const name = sourceNames[src] || `source ${src}`;
        return verdict(true, `${name} routed, ${depthId} = ${depth}`);
      }
    }
  }
  return verdict(false, `nothing routed from ${stage.rail} at non-zero depth`);
}

// One stage's verdict: {on, why, missing (the parameter ids the registry lacks)}.
export function flowStageState(stage, inputs) {
  const { val } = inputs;
  switch (stage.rule) {
    case 'always': return verdict(true, 'always in the path');
    case 'above': return above(stage, val, 0, false);
    case 'toggle': return above(stage, val, 0.5, true);
    case 'route': return routeRule(stage, val);
    case 'filter2': return filter2Rule(stage, val);
    case 'modulates': return modulatesRule(stage, inputs);
    default: return verdict(false, `unknown rule ${stage.rule}`);
  }
}

// The stages in order: FLOW_BASE, with the second shaper after the rail its position names
// when the registry has its mix (position 0 without a position parameter, the first place
// for a position outside the list; at the end when that rail is not a stage).
export function flowStages(val) {
  const stages = FLOW_BASE.slice();
  if (Number.isNaN(val(FLOW_SHAPE2_MIX))) return stages;
  const pos = val(FLOW_SHAPE2_POS);
  const index = Number.isNaN(pos) ? 0 : Math.round(pos);
  const anchor = FLOW_SHAPE2_AFTER[index] ?? FLOW_SHAPE2_AFTER[0];
  const shape2 = Object.freeze({ rail: FLOW_SHAPE2_RAIL, rule: 'above', id: FLOW_SHAPE2_MIX });
  const at = stages.findIndex((s) => s.rail === anchor);
  if (at < 0) stages.push(shape2);
  else stages.splice(at + 1, 0, shape2);
  return stages;
}

// The whole picture: {stages: [{rail, title, page, on, why, missing, known}], path (the lit
// rails in order), order (every stage's rail in order), unknownRails (stages the rail table
// lacks), missingParams (every parameter a verdict found missing), dimmed (every rail of the
// table that is not lit)}.
export function flowModelFrom(inputs) {
  const byKey = new Map(inputs.groups.map((g) => [g.key, g]));
  const stages = flowStages(inputs.val).map((stage) => {
    const group = byKey.get(stage.rail);
    const v = flowStageState(stage, inputs);
    return {
      rail: stage.rail,
      title: group ? group.title : stage.rail,
      page: group ? group.page : null,
      on: v.on,
      why: v.why,
      missing: v.missing.length > 0,
      known: Boolean(group),
      missingIds: v.missing,
    };
  });
  const lit = new Set(stages.filter((s) => s.on).map((s) => s.rail));
  return {
    stages: stages.map(({ missingIds, ...s }) => s),
    path: stages.filter((s) => s.on).map((s) => s.rail),
    order: stages.map((s) => s.rail),
    unknownRails: stages.filter((s) => !s.known).map((s) => s.rail),
    missingParams: [...new Set(stages.flatMap((s) => s.missingIds))],
    dimmed: inputs.groups.map((g) => g.key).filter((key) => !lit.has(key)),
  };
}

// The caption's words: the titles of the lit stages in order, then the output.
export function flowCaption(model) {
  const titles = model.stages.filter((s) => s.on).map((s) => s.title);
  return FLOW_MASTER_ALWAYS ? [...titles, FLOW_MASTER_TEXT] : titles;
}
