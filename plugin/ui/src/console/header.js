// The header's controls, rebuilt with every page: the master strip ("volume"), the title
// row's output controls, the performance band with its PITCH cluster (every "master_"
// parameter) and its keep-together groups, and the band's spacing, which spreads each
// wrapped line of the band edge to edge.

import { $, make, setStyle } from '../util/dom.js';
import { callStep } from '../util/hinge.js';
import {
  BAND_KEEP_TOGETHER, HEADER_SIDE_TRIPLE_IDS, MASTER_CLAIMS, MASTER_OUT_IDS, MASTER_STRIP_IDS, MASTER_TOGGLE_IDS,
} from '../data/header.js';
import { defsById } from '../registry/page_state.js';
import { registryOrder } from '../registry/adopt_registry.js';
import { buildControl, buildLamp, foldingKnob } from './built_controls.js';
import { resolveMaster } from './master_resolve.js';
import { bandLineSpacing, bandLines } from './band_model.js';

export const PITCH_TITLE = 'PITCH';
export const MASTER_TITLE = 'MASTER';
const TOGGLES_GROUP = 'toggles';

// The band's group element for `key`, made (class perf-band-group, data field group) and
// appended on first use.
export function bandGroup(band, key = TOGGLES_GROUP) {
  for (const child of band.children) {
    if (child.classList.contains('perf-band-group') && child.dataset.group === key) return child;
  }
  const group = make('div', { className: 'perf-band-group', attrs: { 'data-group': key } });
  band.append(group);
  return group;
}

// The band's first cell: a rail-shaped cluster headed PITCH for the "master_" controls.
export function buildBandMasterCluster(band) {
  const cell = make('div', {
    className: 'strip-cluster strip-cluster--master control-module',
    attrs: { 'data-family': 'util', 'data-rail': 'master' },
  }, [make('div', { className: 'module-head' }, [make('span', { className: 'module-title', text: PITCH_TITLE })])]);
  const knobs = make('div', { className: 'module-knobs' });
  cell.append(knobs);
  band.append(cell);
  return knobs;
}

const isClaimed = (id) => MASTER_CLAIMS.some((p) => id.startsWith(p));

// Builds the header's controls from the resolved header ids. The CABLES button and the
// header tools own no parameter: they are held on to and put back as the last members of
// the band's "toggles" group.
export function buildMasterRail() {
  const band = $('perf-band');
  const out = $('master-out');
  const strip = $('master-strip');
  if (!band || !out || !strip) return [];
  const kept = [$('patch-mode-toggle'), $('header-tools')].filter(Boolean);
  out.replaceChildren();
  band.replaceChildren();
  const pitch = buildBandMasterCluster(band);
  strip.replaceChildren(make('span', { className: 'module-title master-strip__title', text: MASTER_TITLE }));

  const order = registryOrder();
  const ids = resolveMaster(order, (id) => defsById.has(id));
  const members = new Set(ids);
  for (const id of ids) {
    if (foldingKnob(id, members) !== null) continue;
    const d = defsById.get(id);
    const el = MASTER_TOGGLE_IDS.has(id) ? buildLamp(d) : buildControl(d);
    if (HEADER_SIDE_TRIPLE_IDS.has(id)) el.classList.add('knob--side-triple');
    if (MASTER_STRIP_IDS.includes(id)) strip.append(el);
    else if (MASTER_OUT_IDS.includes(id)) out.append(el);
    else if (isClaimed(id)) pitch.append(el);
    else if (BAND_KEEP_TOGETHER[id]) bandGroup(band, BAND_KEEP_TOGETHER[id]).append(el);
    else band.append(el);
    if (id === 'character_warmth') callStep('consoleParts', 'saturationRing', el);
  }
  bandGroup(band, TOGGLES_GROUP).append(...kept);
  return ids;
}

// Spaces the band's lines: a lone item is centred; a line holding a keep-together group
// spreads its items edge to edge through the groups' gap (the band spreads its loose items
// with space-between). Does nothing where the band is not laid out.
export function distributeBand() {
  const band = $('perf-band');
  if (!band) return;
  const children = [...band.children];
  const groups = children.filter((c) => c.classList.contains('perf-band-group'));
  for (const c of children) {
    setStyle(c, 'margin-left', null);
    setStyle(c, 'margin-right', null);
  }
  for (const g of groups) setStyle(g, 'column-gap', null);

  const rect = band.getBoundingClientRect();
  if (band.offsetWidth === 0 || rect.width === 0) return;
  const scale = rect.width / band.offsetWidth; // drawn pixels per layout pixel
  const cs = getComputedStyle(band);
  const lineWidth = band.clientWidth - parseFloat(cs.paddingLeft) - parseFloat(cs.paddingRight);
  const bandGapPx = parseFloat(cs.columnGap) || 0;
  const items = children
    .filter((c) => c.getClientRects().length > 0)
    .map((el) => {
      const r = el.getBoundingClientRect();
      const group = el.classList.contains('perf-band-group');
      const widths = group
        ? [...el.children].filter((m) => m.getClientRects().length > 0).map((m) => m.getBoundingClientRect().width / scale)
        : [r.width / scale];
      return { el, top: r.top, bottom: r.bottom, group, widths };
    })
    .filter((item) => item.widths.length > 0 && item.bottom > item.top);

  for (const line of bandLines(items)) {
    const spacing = bandLineSpacing(line, lineWidth, bandGapPx);
    if (!spacing) continue;
    if (spacing.centre) {
      setStyle(line[0].el, 'margin-left', 'auto');
      setStyle(line[0].el, 'margin-right', 'auto');
    } else {
      for (const item of line) if (item.group) setStyle(item.el, 'column-gap', `${spacing.gap}px`);
    }
  }
}

let bandObserver = null;

// The band re-spaces whenever its size changes (where resize observation exists).
export function observeBand() {
  const band = $('perf-band');
  if (bandObserver || !band || typeof ResizeObserver === 'undefined') return;
  let lastWidth = -1;
  bandObserver = new ResizeObserver((entries) => {
    const w = entries[entries.length - 1].contentRect.width;
    if (Math.abs(w - lastWidth) < 0.5) return;
    lastWidth = w;
    distributeBand();
  });
  bandObserver.observe(band);
}
