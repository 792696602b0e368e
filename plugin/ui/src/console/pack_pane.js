// Packing a pane's rails into columns: the rails are measured once, planned by the packer
// (packing.js) and placed into column elements. Everything is re-derived from the rails' own
// data fields on every pass, so packing the same page twice gives the same columns.
//
// A pane: its direct children are rails (data field `rail`) or the column elements of an
// earlier pass (`pack-col`, the module's `pack-span` and its `pack-tail` row). Rails have
// fixed widths (a module is given its width here), so a rail measures the same wherever it
// stands; it is measured where it is.
//
// Cost: laying out a freshly built console is the expensive part of a rebuild, and moving a
// rail into another column lays it out again. So a pass first places the rails by the
// heights and width the previous pass measured (a rebuild after an undo or a page switch
// nearly always lands in place), then measures once, and moves rails again only when the
// measured plan differs.

import { $, make, setAttr, setStyle } from '../util/dom.js';
import { layoutBox } from '../util/client_px.js';
import { runHinge } from '../util/hinge.js';
import {
  gridRowMajor, packColumnCount, packPlan, packSpanFor, PACK_COL_GAP, PACK_COL_WIDTH, PACK_RAIL_MARGIN,
} from './packing.js';

const WRAPPERS = ['pack-col', 'pack-span', 'pack-tail'];

// The last measured height of each rail (by key, margin included) and width of each pane.
const lastHeight = new Map();
const lastWidth = new Map();

const num = (v) => {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
};

// The pane's rails in their current order, wherever they stand.
function railsOf(pane) {
  const rails = [];
  const walk = (node) => {
    for (const child of node.children) {
      if (WRAPPERS.some((c) => child.classList.contains(c))) walk(child);
      else rails.push(child);
    }
  };
  walk(pane);
  return rails;
}

// Puts `rail` back into `flow` right after the rail keyed `key` (at the front when there is
// none).
function moveAfter(flow, rail, key) {
  flow.splice(flow.indexOf(rail), 1);
  const at = key ? flow.findIndex((r) => r.dataset.rail === key) : -1;
  flow.splice(at + 1, 0, rail);
}

// Grid runs back in their canonical order, each run keeping the positions it holds; returns
// each run's positions.
function gridRuns(flow) {
  const runs = new Map();
  flow.forEach((rail, pos) => {
    const name = rail.dataset.grid;
    if (!name) return;
    if (!runs.has(name)) runs.set(name, []);
    runs.get(name).push(pos);
  });
  for (const positions of runs.values()) {
    const rails = positions.map((p) => flow[p]).sort((a, b) => num(a.dataset.gridIndex) - num(b.dataset.gridIndex));
    positions.forEach((p, i) => {
      flow[p] = rails[i];
    });
  }
  return [...runs.values()];
}

// The rails' roles in the pane: the pinned rail and its target, the corner rail, the module.
function rolesOf(rails) {
  const byKey = new Map(rails.map((r) => [r.dataset.rail, r]));
  const pinned = rails.find((r) => r.dataset.pinBefore && byKey.has(r.dataset.pinBefore)) || null;
  const corner = rails.find((r) => r.dataset.pin === 'corner' && r !== pinned) || null;
  const module = rails.find((r) => num(r.dataset.colSpan) > 1 && r !== pinned && r !== corner) || null;
  return { byKey, pinned, corner, module };
}

// The module's span and width in a pane `width` wide.
function moduleFit(rails, roles, width) {
  const cols = packColumnCount(width);
  const { pinned, corner, module } = roles;
  if (!module || cols === 1) return { cols, span: 0, singleCols: cols, moduleWidth: 0 };
  const flowCount = rails.length - 1 - (pinned ? 1 : 0) - (corner ? 1 : 0);
  const { span, singleCols } = packSpanFor(cols, num(module.dataset.colSpan), flowCount + (corner ? 1 : 0));
  // The module keeps the columns' own rhythm (n x 210 + (n - 1) x 8) however wide the pane
  // spreads its columns, so a module's width never depends on the window.
  return { cols, span, singleCols, moduleWidth: span * PACK_COL_WIDTH + (span - 1) * PACK_COL_GAP };
}

// Gives the module its span: the width, and the span as a data field the style sheet reads
// (the step matrix narrows its label column at two columns). No span: its own one-column
// width.
function setModuleSpan(module, span, width) {
  setStyle(module, 'width', span > 0 ? `${width}px` : null);
  setAttr(module, 'data-span', span > 0 ? String(span) : null);
}

// The pane's layout for `width` and the rails' heights: {columns (rails per column), span,
// moduleWidth, module}. A module's tail columns are the last `span` columns.
function layoutFor(rails, roles, width, heightOf) {
  const { byKey, pinned, corner, module } = roles;
  const fit = moduleFit(rails, roles, width);
  if (fit.cols === 1) {
    const order = rails.filter((r) => r !== pinned);
    if (pinned) order.splice(order.indexOf(byKey.get(pinned.dataset.pinBefore)), 0, pinned);
    return { columns: [order], span: 0, moduleWidth: 0, module: null };
  }
  const { cols, span, singleCols } = fit;
  let flow = rails.filter((r) => r !== pinned && r !== corner && r !== module);
  for (const rail of flow.filter((r) => r.dataset.after)) {
    const target = byKey.get(rail.dataset.after);
    const toTarget = singleCols >= num(rail.dataset.afterCols) && target && flow.includes(target);
    moveAfter(flow, rail, toTarget ? rail.dataset.after : rail.dataset.wroteAfter);
  }
  const runs = gridRuns(flow);

  const target = pinned ? byKey.get(pinned.dataset.pinBefore) : null;
  const heights = flow.map((r) => heightOf(r) + (r === target ? heightOf(pinned) : 0));
  const breaks = flow
    .map((r, pos) => ({ n: num(r.dataset.colStart), pos }))
    .filter(({ n }) => n > 0 && singleCols >= n)
    .map(({ pos }) => pos);
  const cornerH = corner ? heightOf(corner) : 0;
  const plan = module
    ? packPlan(heights, cols, cornerH, breaks, { height: heightOf(module), cols: span })
    : packPlan(heights, cols, cornerH, breaks);
  for (const run of runs) {
    const perm = gridRowMajor(plan.assign, heights, run);
    if (perm) flow = perm.map((p) => flow[p]);
  }

  const columns = Array.from({ length: plan.cols }, () => []);
  flow.forEach((rail, pos) => {
    if (rail === target) columns[plan.assign[pos]].push(pinned);
    columns[plan.assign[pos]].push(rail);
  });
  if (pinned && !flow.includes(target)) columns[0].unshift(pinned);
  if (corner) columns[plan.cols - 1].unshift(corner);
  return { columns, span: module ? span : 0, moduleWidth: fit.moduleWidth, module };
}

// Whether the pane already shows `layout`.
function showing(pane, layout) {
  const kids = [...pane.children];
  const single = layout.columns.length - layout.span;
  const spanEl = layout.module ? kids[single] : null;
  if (kids.length !== single + (layout.module ? 1 : 0)) return false;
  if (spanEl && !(spanEl.classList.contains('pack-span') && spanEl.firstElementChild === layout.module)) return false;
  const colEls = [...kids.slice(0, single), ...(spanEl ? [...(spanEl.children[1]?.children || [])] : [])];
  if (colEls.length !== layout.columns.length) return false;
  return layout.columns.every((rails, c) => {
    const el = colEls[c];
    return el.classList.contains('pack-col') && el.children.length === rails.length
      && rails.every((r, i) => el.children[i] === r);
  });
}

function show(pane, layout) {
  const colEls = layout.columns.map((rails) => make('div', { className: 'pack-col' }, rails));
  if (!layout.module) {
    pane.replaceChildren(...colEls);
    return;
  }
  const single = layout.columns.length - layout.span;
  const tail = make('div', { className: 'pack-tail' }, colEls.slice(single));
  const spanEl = make('div', { className: 'pack-span' }, [layout.module, tail]);
  setStyle(spanEl, 'width', `${layout.moduleWidth}px`);
  pane.replaceChildren(...colEls.slice(0, single), spanEl);
}

// The module's width: the packed span's, or its own one-column width.
function sizeModule(roles, layout) {
  if (roles.module) setModuleSpan(roles.module, layout.module ? layout.span : 0, layout.moduleWidth);
}

// A pass over several panes: everything placed by the last figures, then every pane
// measured (one layout), then whatever moved placed again. Returns pane -> {cols, columns
// (rail keys per column), span}.
function packAll(panes) {
  const work = panes.filter(Boolean).map((pane) => {
    const rails = railsOf(pane);
    return { pane, rails, roles: rolesOf(rails) };
  }).filter((w) => w.rails.length > 0);

  for (const w of work) {
    const key = w.pane.id;
    if (!lastWidth.has(key) || !w.rails.every((r) => lastHeight.has(r.dataset.rail))) continue;
    const guess = layoutFor(w.rails, w.roles, lastWidth.get(key), (r) => lastHeight.get(r.dataset.rail));
    sizeModule(w.roles, guess);
    if (!showing(w.pane, guess)) show(w.pane, guess);
  }

  // The width in layout pixels as laid out, fractions kept: a width rounded up to a whole
  // pixel could count a column more than fits.
  const measure = (w) => {
    w.width = layoutBox(w.pane).width;
    w.heights = new Map(w.rails.map((r) => [r, r.offsetHeight + PACK_RAIL_MARGIN]));
  };
  work.forEach(measure);
  // A module measured at another span's width is measured again at its own.
  const resized = work.filter((w) => {
    if (!w.roles.module) return false;
    const fit = moduleFit(w.rails, w.roles, w.width);
    const want = fit.cols === 1 ? '' : `${fit.moduleWidth}px`;
    if (w.roles.module.style.width === want) return false;
    setModuleSpan(w.roles.module, fit.cols === 1 ? 0 : fit.span, fit.moduleWidth);
    return true;
  });
  resized.forEach(measure);

  return new Map(work.map((w) => {
    lastWidth.set(w.pane.id, w.width);
    for (const [r, h] of w.heights) lastHeight.set(r.dataset.rail, h);
    const layout = layoutFor(w.rails, w.roles, w.width, (r) => w.heights.get(r));
    sizeModule(w.roles, layout);
    if (!showing(w.pane, layout)) show(w.pane, layout);
    return [w.pane, {
      cols: layout.columns.length,
      columns: layout.columns.map((c) => c.map((r) => r.dataset.rail)),
      span: layout.span,
    }];
  }));
}

// Packs one pane into as many columns as its width holds.
export function packPane(pane) {
  return packAll([pane]).get(pane) || { cols: 0, columns: [], span: 0 };
}

// Re-packs the voice pane and the effects pane (each on its own, measured together); the
// pictures that draw at their element's size are then redrawn.
export function packColumns() {
  const voice = $('sections');
  const fx = $('sections-fx');
  const done = packAll([voice, fx]);
  runHinge('columnsPacked');
  return { voice: done.get(voice) || null, fx: done.get(fx) || null };
}
