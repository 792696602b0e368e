// The console's pages: `buildSections` builds the current page from the registry and the
// rail table through the hinge "buildSections" (tear the old page down, the header, every
// rail of the page with the effects rails in their own pane, the leftovers' rail, the tabs,
// the VCA stacks, the special modules' furniture, the custom order, packing, the cables, the
// band's spacing); the page tabs switch pages, and the FX tab scrolls to the effects pane of
// the Voice page instead.

import { layoutBox } from '../util/client_px.js';
import { $, make, setAttr, setClass, setHidden } from '../util/dom.js';
import { callStep, hasStep, HINGE_STOP, registerStep, runHinge } from '../util/hinge.js';
import { readStored, writeStored } from '../util/storage.js';
import { DEFAULT_PAGE, GROUPS, PAGES } from '../data/rails.js';
import { registryOrder } from '../registry/adopt_registry.js';
import { builtCtlById, defsById, railEls } from '../registry/page_state.js';
import { customLayoutState } from '../shell/custom_layout.js';
import { registerBuiltControlSteps } from './built_controls.js';
import { applyCustomOrderAndDrag } from './custom_order.js';
import { buildMasterRail, distributeBand, observeBand } from './header.js';
import { packColumns } from './pack_pane.js';
import { FX_PAGE, PAGE_KEY, leftoverIds, pageFor, railDrawnOn, railPlace } from './page_model.js';
import { buildModule } from './rail_builder.js';
import { resolveRail } from './rail_resolve.js';
import { registerVcaSteps } from './vca_stacks.js';

export const NO_REGISTRY_TEXT = 'No parameters reported by the engine.';
export const OTHER_RAIL = Object.freeze({ key: 'other', title: 'Other', page: 'circuit', ids: [] });
export const LEFTOVER_BADGE_TEXT = ' parameter(s) no rail claims — see the "Other" panel';
export const PRESETS_TAB_TEXT = 'Presets';

// The page built, and the highlighted tab (FX while the page stays Voice).
let activePage = DEFAULT_PAGE;
let activeTab = DEFAULT_PAGE;
// The FX tab shows the effects divider at the controls pane's top. A re-pack (after a change
// of the console scale or of the window) moves the divider, so while the FX tab is lit and
// the player has not scrolled the pane since pressing it, every re-pack scrolls to it again.
let holdingFxView = false;
// Page key -> its tab; an off-page cable end attaches to its page's tab.
export const pageTabEls = new Map();
// What one build shares between its steps.
let build = { order: [], claimed: new Set(), headerIds: [], leftovers: [] };

export function pageState() {
  return { activePage, activeTab };
}

// The rail keys built on the current page, in build order.
export function consoleModules() {
  return [...railEls.keys()];
}

// Builds the current page. Returns true when the console was built, false when the
// registry is empty.
export function buildSections() {
  return runHinge('buildSections');
}

// 1. The panes emptied; the effects divider only on the Voice page. Without the console's
// containers (no document, or a document without the shell) nothing is built.
function clearPanes() {
  if (typeof document === 'undefined' || !$('sections')) return HINGE_STOP;
  for (const id of ['sections', 'sections-wide', 'sections-fx', 'sections-fx-strip', 'vca-stacks']) {
    const el = $(id);
    if (el) el.replaceChildren();
  }
  setHidden($('fx-section-head'), activePage !== DEFAULT_PAGE);
}

// 3. With no registry, the status text instead of a page.
function stopWithoutRegistry() {
  if (defsById.size > 0) return undefined;
  buildMasterRail();
  const host = $('sections');
  if (host) host.append(make('p', { className: 'console-status', text: NO_REGISTRY_TEXT }));
  renderPageTabs(0);
  return HINGE_STOP;
}

function buildHeader() {
  build = { order: registryOrder(), claimed: new Set(), headerIds: buildMasterRail(), leftovers: [] };
}

// The data fields the packer and the custom order read.
function stampRail(el, group, gridIndex) {
  const ds = el.dataset;
  ds.rail = group.key;
  if (group.colSpan) ds.colSpan = String(group.colSpan);
  if (group.corner) ds.pin = 'corner';
  if (group.pinBefore) ds.pinBefore = group.pinBefore;
  if (group.columnStart) ds.colStart = String(group.columnStart);
  if (group.after) {
    ds.after = group.after[0];
    ds.afterCols = String(group.after[1]);
  }
  if (group.grid) {
    ds.grid = group.grid;
    ds.gridIndex = String(gridIndex);
  }
}

// A sub-block inside its parent: right after the control it follows when that control is in
// the parent, else at the parent's end.
function placeSubBlock(el, group, parent) {
  const ctl = group.inlineAfter ? builtCtlById.get(group.inlineAfter) : null;
  if (ctl && parent.contains(ctl)) ctl.after(el);
  else parent.append(el);
}

// 5 and 6. Every rail of the page, built and placed.
function buildRails() {
  const { order } = build;
  const has = (id) => defsById.has(id);
  const hosts = {
    main: $('sections'), wide: $('sections-wide'), fx: $('sections-fx'), fxStrip: $('sections-fx-strip'), stacks: $('vca-stacks'),
  };
  const lastFlow = new Map(); // container -> key of the last flow rail appended
  const gridCount = new Map();
  for (const group of GROUPS) {
    const r = resolveRail(group, order, has);
    for (const id of [...r.ids, ...r.toggles]) build.claimed.add(id);
    const gridIndex = group.grid ? (gridCount.get(group.grid) || 0) : 0;
    if (group.grid) gridCount.set(group.grid, gridIndex + 1);
    if (!railDrawnOn(group, activePage)) continue;
    const custom = Boolean(group.render) && hasStep('railBuilders', group.render);
    if (!custom && r.ids.length === 0 && r.toggles.length === 0) continue;
    const parent = group.stackUnder ? railEls.get(group.stackUnder) : null;
    const opts = parent ? { sub: true, inline: Boolean(group.inline) } : {};
    const el = custom
      ? callStep('railBuilders', group.render, group, r, opts)
      : buildModule(group, r.ids, r.toggles, r.head, opts);
    if (!el) continue;
    stampRail(el, group, gridIndex);
    railEls.set(group.key, el);
    if (parent) {
      placeSubBlock(el, group, parent);
      continue;
    }
    const place = railPlace(group, Boolean(hosts.fxStrip));
    const host = hosts[place] || hosts.main;
    if (!host) continue;
    if (place === 'stacks') el.classList.add('strip-cluster');
    if (group.after) el.dataset.wroteAfter = lastFlow.get(host) || '';
    host.append(el);
    if (!group.corner && !group.pinBefore) lastFlow.set(host, group.key);
  }
}

// 7. Registered parameters no rail claims: drawn in the "Other" rail on the Circuit page.
function buildLeftovers() {
  build.leftovers = leftoverIds(build.order, build.claimed, build.headerIds);
  if (activePage !== OTHER_RAIL.page || build.leftovers.length === 0) return;
  const el = buildModule(OTHER_RAIL, build.leftovers);
  stampRail(el, OTHER_RAIL, 0);
  railEls.set(OTHER_RAIL.key, el);
  const host = $('sections');
  if (host) host.append(el);
}

// 9. The player's own order, on the page's container and the effects pane.
function customOrder() {
  if (!customLayoutState()) return;
  const rebuild = () => buildSections();
  applyCustomOrderAndDrag($('sections'), activePage, rebuild);
  if (activePage === DEFAULT_PAGE) applyCustomOrderAndDrag($('sections-fx'), FX_PAGE, rebuild);
}

function paintTabs() {
  for (const [key, tab] of pageTabEls) {
    const on = key === activeTab;
    setClass(tab, 'active', on);
    setAttr(tab, 'aria-selected', String(on));
  }
}

// Scrolls the controls pane (never the document, so the header stays): to the effects
// divider for FX, to the top for Voice.
function scrollPaneFor(key) {
  const pane = $('controls-pane');
  if (!pane) return;
  if (key === FX_PAGE) {
    const head = $('fx-section-head');
    if (!head) return;
    const margin = parseFloat(getComputedStyle(head).scrollMarginTop) || 0;
    const delta = layoutBox(head).top - layoutBox(pane).top - margin;
    pane.scrollTo({ top: pane.scrollTop + delta, behavior: 'instant' });
  } else if (key === DEFAULT_PAGE) {
    pane.scrollTo({ top: 0, behavior: 'instant' });
  }
}

// A click on a page tab.
export function clickPageTab(key) {
  const target = pageFor(key);
  if (target !== activePage) {
    activePage = target;
    writeStored(PAGE_KEY, target);
    buildSections();
  }
  activeTab = key === FX_PAGE ? FX_PAGE : target;
  paintTabs();
  callStep('renderPage', 'keyboardAuto', activePage);
  scrollPaneFor(activeTab);
  holdingFxView = activeTab === FX_PAGE;
}

// What scrolls the pane by the player's hand: the wheel over it, a press on its scroll bar
// (on the pane itself, not on a rail), the scrolling keys while the focus is inside it.
const SCROLL_KEYS = new Set(['PageUp', 'PageDown', 'Home', 'End', 'ArrowUp', 'ArrowDown', ' ']);
function wireScrollHand(pane) {
  const release = () => {
    holdingFxView = false;
  };
  pane.addEventListener('wheel', release, { capture: true, passive: true });
  pane.addEventListener('pointerdown', (ev) => {
    if (ev.target === pane) release();
  }, true);
  pane.addEventListener('keydown', (ev) => {
    if (SCROLL_KEYS.has(ev.key)) release();
  }, true);
}

function togglePresets() {
  const st = callStep('presetBrowser', 'presetBrowserState');
  callStep('presetBrowser', 'setPresetBrowser', !(st && st.open));
  setAttr($('preset-open'), 'aria-pressed', String(Boolean(callStep('presetBrowser', 'presetBrowserState')?.open)));
}

// The tab row: one tab per page (the Circuit tab with a badge counting the parameters no
// rail claims), then the Presets tab.
export function renderPageTabs(leftoverCount = 0) {
  const row = $('page-tabs');
  if (!row) return;
  pageTabEls.clear();
  const tabs = PAGES.map((p) => {
    const tab = make('button', {
      className: 'btn page-tab',
      text: p.title,
      attrs: { type: 'button', role: 'tab', 'data-page': p.key },
    });
    if (p.key === 'circuit' && leftoverCount > 0) {
      tab.append(make('span', {
        className: 'page-tab-badge',
        text: leftoverCount,
        attrs: { title: `${leftoverCount}${LEFTOVER_BADGE_TEXT}` },
      }));
    }
    tab.addEventListener('click', () => clickPageTab(p.key));
    pageTabEls.set(p.key, tab);
    return tab;
  });
  const presets = make('button', {
    id: 'preset-open',
    className: 'btn page-tab page-tab--preset',
    text: PRESETS_TAB_TEXT,
    attrs: {
      type: 'button',
      'aria-pressed': String(Boolean(callStep('presetBrowser', 'presetBrowserState')?.open)),
    },
  });
  presets.addEventListener('click', togglePresets);
  row.replaceChildren(...tabs, presets);
  setAttr(row, 'role', 'tablist');
  paintTabs();
}

// Shows page `key` ("fx" shows Voice; a key that names no page leaves the page as it is),
// builds it and returns the page shown.
export function renderPage(key) {
  callStep('renderPage', 'headerSaveConfirm');
  const target = key === FX_PAGE ? DEFAULT_PAGE : key;
  if (PAGES.some((p) => p.key === target)) {
    activePage = target;
    activeTab = target;
    holdingFxView = false;
  }
  buildSections();
  callStep('renderPage', 'keyboardAuto', activePage);
  return activePage;
}

// Re-packing follows the window (debounced 150 ms) and the controls pane's width (a change
// of more than a pixel, debounced 100 ms); each is followed by the FX tab's view (while
// held) and a cable redraw. A change of the pane's height alone (the performance bar taking
// another row, a banner) packs nothing but redraws the cables, whose clip is the pane's
// visible box.
let repackWired = false;
function wireRepack() {
  if (repackWired) return;
  repackWired = true;
  const repackAfter = (ms) => {
    let timer = 0;
    return () => {
      clearTimeout(timer);
      timer = setTimeout(() => {
        packColumns();
        if (holdingFxView) scrollPaneFor(FX_PAGE);
        runHinge('layoutChanged');
      }, ms);
    };
  };
  window.addEventListener('resize', repackAfter(150));
  const pane = $('controls-pane');
  if (pane) wireScrollHand(pane);
  if (pane && typeof ResizeObserver !== 'undefined') {
    const soon = repackAfter(100);
    let width = pane.clientWidth;
    let height = pane.clientHeight;
    new ResizeObserver(() => {
      const widthMoved = Math.abs(pane.clientWidth - width) > 1;
      const heightMoved = Math.abs(pane.clientHeight - height) > 1;
      width = pane.clientWidth;
      height = pane.clientHeight;
      if (widthMoved) soon();
      else if (heightMoved) runHinge('layoutChanged');
    }).observe(pane);
  }
}

function packOnce() {
  wireRepack();
  packColumns();
}

export function registerPageSteps() {
  registerBuiltControlSteps();
  registerVcaSteps();
  registerStep('startUp', 'pageTabs', () => {
    activePage = pageFor(readStored(PAGE_KEY));
    activeTab = activePage;
    renderPageTabs(0);
  });
  registerStep('bootFromHost', 'buildSections', buildSections);
  registerStep('buildSections', 'clearPanes', clearPanes);
  registerStep('buildSections', 'clearRegistries', () => runHinge('pageTeardown'));
  registerStep('buildSections', 'emptyRegistry', stopWithoutRegistry);
  registerStep('buildSections', 'masterRail', buildHeader);
  registerStep('buildSections', 'rails', buildRails);
  registerStep('buildSections', 'leftovers', buildLeftovers);
  registerStep('buildSections', 'pageTabs', () => renderPageTabs(build.leftovers.length));
  registerStep('buildSections', 'customOrder', customOrder);
  registerStep('buildSections', 'packColumns', packOnce);
  registerStep('buildSections', 'repack', packColumns);
  registerStep('buildSections', 'distributeBand', () => {
    observeBand();
    distributeBand();
  });
}

