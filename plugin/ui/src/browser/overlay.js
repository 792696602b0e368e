// The preset browser: a full-window overlay over the console, built when it opens and torn
// down when it closes, so it never holds a stale picture. The header (heading, arrows,
// search, A/B, Close) is built once per build and never while the browser is open, so the
// search box keeps its caret; the left two thirds find a patch, the right third is the
// loaded patch. Its own keys: Escape closes (an open strip or menu first), Up and Down step
// the list except in a text field, and a step keeps the row it lands on in view. A press that starts and ends on the scrim closes it.

import {
  $, make, setAttr, setHidden,
} from '../util/dom.js';
import { registerStep } from '../util/hinge.js';
import { presetUserRefused } from '../library/library_state.js';
import { replacePresetBankReport } from '../library/banks.js';
import {
  presetAbCapture, presetAbCopy, presetAbSelect, presetAbState, presetAbToggle,
} from '../library/ab_compare.js';
import { presetConfirmState, setPresetConfirm } from '../shell/preset_confirm.js';
import { refreshPatchChip } from '../library/patch_chip.js';
import { presetForgetStoreNotes } from '../library/patch_store.js';
import { presetStep } from '../library/preset_load.js';
import { storeState } from '../library/store_state.js';
import { presetClearTransientFilter, presetFilterState, presetSetFilter } from '../library/query.js';
import { presetForgetSave, presetSavedState } from '../library/save_form.js';
import { presetSay, presetSaveLineState } from '../library/save_line.js';
import { presetClearSelection } from '../library/selection.js';
import { patchChipState } from '../library/loaded_patch.js';
import {
  CLOSE_LABEL, CONFIRM_SWITCH_LABEL, HEADING_TEXT, MORE_TAGS_LABEL, NEXT_TITLE, PREV_TITLE, SEARCH_PLACEHOLDER,
  newerRefusedText,
} from './list_texts.js';
import { savedOutcome } from './column_texts.js';
import { browserView, forgetBuild } from './view_state.js';
import { closeFloating, floatingOpen } from './floating.js';
import { measureTagRows, presetTagsExpand } from './filters.js';
import {
  buildVisibleRows, keepRowInView, presetRepaintRowState, refreshPresetRows, repaintPresetSelection, scrollRowIntoView,
} from './list.js';
import { closeStarStrip, refreshPresetStar } from './star_unit.js';
import { dropDeleteQuestion } from './delete_button.js';
import { presetRepaintStoreLine } from './store_line.js';
import {
  buildLoadedColumn, paintSaveButton, paintSaveLine, paintStrips, queueLiveRepaint, refreshPresetCurrent,
} from './loaded_column.js';
import {
  dropInlineEdit, presetFinishInlineEdit, presetInlineEditState, presetOpenInlineEdit,
} from './inline_edit.js';

// A step loads the next or previous row of the list, wrapping at either end; the row it
// lands on (loaded, or waiting for its file) is brought on screen, where the list left it
// out of sight.
function step(delta) {
  const loaded = presetStep(delta);
  keepRowInView(loaded ? loaded.row.id : storeState.presetPendingReadLoad);
}

function button(className, text, onPress, attrs = {}) {
  const b = make('button', { className, text, attrs: { type: 'button', ...attrs } });
  b.addEventListener('click', onPress);
  return b;
}

function host() {
  return $('preset-browser');
}

// The A/B group: each slot is disabled until captured and marked active when live.
function abGroup() {
  const s = presetAbState();
  const slot = (name) => {
    const b = button('btn small preset-ab-slot', name, () => presetAbSelect(name), {
      'aria-pressed': s.live === name ? 'true' : 'false',
    });
    b.disabled = !(name === 'A' ? s.hasA : s.hasB);
    return b;
  };
  const copy = button('btn small', 'A → B', () => presetAbCopy('A', 'B'));
  copy.disabled = !s.hasA;
  const compare = button('btn small', 'Compare', () => presetAbToggle());
  compare.disabled = !(s.hasA && s.hasB);
  return make('div', { className: 'preset-ab', attrs: { role: 'group', 'aria-label': 'A/B' } }, [
    make('span', { className: 'preset-ab-label', text: 'A/B' }),
    button('btn small', 'Hold A', () => presetAbCapture('A')), slot('A'),
    button('btn small', 'Hold B', () => presetAbCapture('B')), slot('B'),
    copy, compare,
  ]);
}

function buildHeader() {
  const search = make('input', {
    id: 'preset-search',
    attrs: {
      type: 'search', placeholder: SEARCH_PLACEHOLDER, 'aria-label': SEARCH_PLACEHOLDER, spellcheck: 'false',
      autocomplete: 'off',
    },
  });
  search.value = presetFilterState().text;
  search.addEventListener('input', () => presetSetFilter({ text: search.value }));
  browserView.presetEls.search = search;
  return make('header', { className: 'preset-head' }, [
    make('h2', { className: 'preset-title', text: HEADING_TEXT }),
    button('btn small preset-prev', '‹', () => step(-1), { title: PREV_TITLE, 'aria-label': PREV_TITLE }),
    button('btn small preset-next', '›', () => step(1), { title: NEXT_TITLE, 'aria-label': NEXT_TITLE }),
    search,
    abGroup(),
    button('btn small preset-close', CLOSE_LABEL, () => setPresetBrowser(false)),
  ]);
}

function confirmSwitch() {
  const box = make('input', { id: 'preset-confirm-switch', attrs: { type: 'checkbox' } });
  box.checked = presetConfirmState();
  box.addEventListener('change', () => setPresetConfirm(box.checked));
  return make('label', { className: 'preset-confirm-switch' }, [box, ` ${CONFIRM_SWITCH_LABEL}`]);
}

function buildLeft() {
  const els = browserView.presetEls;
  const tagMore = button('btn small preset-tag-more', MORE_TAGS_LABEL, () => presetTagsExpand(!browserView.presetTagsExpanded));
  const list = make('div', { className: 'preset-list', attrs: { role: 'list', 'aria-label': 'Patches' } });
  const empty = make('div', { className: 'preset-empty', attrs: { role: 'status' } });
  const rowsBox = make('div', { className: 'preset-rows' });
  const topSpacer = make('div', { className: 'preset-rows-spacer', attrs: { 'aria-hidden': 'true' } });
  const spacer = make('div', { className: 'preset-rows-spacer', attrs: { 'aria-hidden': 'true' } });
  list.append(empty, topSpacer, rowsBox, spacer);
  list.addEventListener('scroll', buildVisibleRows, { passive: true });
  Object.assign(els, {
    bankBar: make('div', { className: 'preset-bank-bar', attrs: { role: 'group', 'aria-label': 'Banks' } }),
    tagBar: make('div', { className: 'preset-tag-bar' }),
    tagMore,
    categoryRail: make('div', { className: 'preset-categories', attrs: { role: 'group', 'aria-label': 'Categories' } }),
    list,
    empty,
    rowsBox,
    topSpacer,
    spacer,
    moveBar: make('div', { className: 'preset-move-bar' }),
    factoryFolder: make('div', { className: 'preset-factory-folder' }),
    storeLine: make('div', { className: 'preset-store-line' }),
  });
  els.moveBar.hidden = true;
  els.factoryFolder.hidden = true;
  els.storeLine.hidden = true;
  return make('section', { className: 'preset-left', attrs: { 'aria-label': 'Find a patch' } }, [
    els.bankBar,
    make('div', { className: 'preset-tags' }, [els.tagBar, tagMore]),
    make('div', { className: 'preset-mid' }, [els.categoryRail, list]),
    make('div', { className: 'preset-foot' }, [els.moveBar, els.factoryFolder, els.storeLine, confirmSwitch()]),
  ]);
}

// Rebuilds the open browser (or clears it when closed).
export function renderPresetBrowser() {
  const el = host();
  if (!el) return;
  dropInlineEdit();
  closeStarStrip();
  closeFloating();
  el.replaceChildren();
  forgetBuild();
  if (!browserView.presetOpen) {
    setHidden(el, true);
    return;
  }
  el.classList.add('preset-overlay');
  installScrim(el);
  browserView.presetEls = { host: el };
  const header = buildHeader();
  const left = buildLeft();
  const { column, pinned } = buildLoadedColumn();
  const right = make('div', { className: 'preset-right-wrap' }, [column, pinned]);
  const panel = make('div', {
    className: 'preset-panel', attrs: { role: 'dialog', 'aria-label': HEADING_TEXT },
  }, [header]);
  if (presetUserRefused > 0) {
    panel.append(make('div', { className: 'preset-newer', text: newerRefusedText(presetUserRefused), attrs: { role: 'status' } }));
  }
  panel.append(make('div', { className: 'preset-body' }, [left, right]));
  browserView.presetEls.panel = panel;
  el.append(panel);
  setHidden(el, false);
  const saved = presetSavedState();
  if (saved && presetSaveLineState() === null) {
    const outcome = savedOutcome(saved);
    presetSay(outcome.text, outcome.kind);
  }
  paintStrips();
  presetRepaintStoreLine();
  refreshPresetRows();
  refreshPresetCurrent();
  paintSaveLine();
  measureTagRows();
  if (!(saved && scrollRowIntoView(saved.id))) {
    const { id } = patchChipState();
    const loaded = id || browserView.rows.find((r) => r.name === patchChipState().name)?.id;
    if (loaded) scrollRowIntoView(loaded);
  }
}

// Opens or closes the browser; the new state.
export function setPresetBrowser(open) {
  const next = Boolean(open);
  presetFinishInlineEdit(false);
  presetForgetSave();
  if (!next && browserView.presetOpen) {
    presetClearTransientFilter();
    presetClearSelection();
    replacePresetBankReport(null);
    presetForgetStoreNotes();
    dropDeleteQuestion();
  }
  browserView.presetOpen = next;
  document.body.classList.toggle('preset-open', next);
  setAttr($('preset-open'), 'aria-pressed', next ? 'true' : 'false');
  if (next) installKeys();
  renderPresetBrowser();
  refreshPatchChip();
  return next;
}

// {open, filter, shown}.
export function presetBrowserState() {
  return { open: browserView.presetOpen, filter: presetFilterState(), shown: browserView.presetOpen ? browserView.rows.length : 0 };
}

// A press that starts and ends on the scrim itself (not the panel) closes the browser.
const scrimHosts = new WeakSet();
function installScrim(el) {
  if (scrimHosts.has(el)) return;
  scrimHosts.add(el);
  // A click's target is the nearest element holding both ends of the press, so a press
  // from the scrim into the panel would read as a click on the scrim: both ends are kept.
  let downOnScrim = false;
  let upOnScrim = false;
  el.addEventListener('pointerdown', (ev) => {
    downOnScrim = ev.target === el;
  });
  el.addEventListener('pointerup', (ev) => {
    upOnScrim = ev.target === el;
  });
  el.addEventListener('click', (ev) => {
    const close = downOnScrim && upOnScrim && ev.target === el;
    downOnScrim = false;
    upOnScrim = false;
    if (close) setPresetBrowser(false);
  });
}

function inTextField(target) {
  if (!(target instanceof Element)) return false;
  return target.matches('input, textarea, select, [contenteditable="true"]');
}

function onKey(ev) {
  if (!browserView.presetOpen || ev.defaultPrevented) return;
  if (floatingOpen()) {
    if (ev.key === 'Escape') {
      ev.preventDefault();
      closeFloating({ refocus: true });
    }
    return;
  }
  if (browserView.presetPaletteUnit) {
    if (ev.key === 'Escape') {
      ev.preventDefault();
      closeStarStrip({ refocus: true });
    } else if (ev.key === 'ArrowUp' || ev.key === 'ArrowDown') ev.preventDefault();
    return;
  }
  if (ev.key === 'Escape') {
    ev.preventDefault();
    setPresetBrowser(false);
  } else if ((ev.key === 'ArrowUp' || ev.key === 'ArrowDown') && !inTextField(ev.target) && !ev.altKey) {
    ev.preventDefault();
    step(ev.key === 'ArrowUp' ? -1 : 1);
  }
}

let keysInstalled = false;
function installKeys() {
  if (keysInstalled) return;
  keysInstalled = true;
  document.addEventListener('keydown', onKey);
}

function whenOpen(fn) {
  return (...args) => (browserView.presetOpen && browserView.presetEls ? fn(...args) : undefined);
}

export function registerPresetBrowserSteps() {
  registerStep('presetBrowser', 'setPresetBrowser', setPresetBrowser);
  registerStep('presetBrowser', 'presetBrowserState', presetBrowserState);
  registerStep('presetBrowser', 'openInlineEdit', presetOpenInlineEdit);
  registerStep('presetBrowser', 'finishInlineEdit', presetFinishInlineEdit);
  registerStep('presetBrowser', 'inlineEditState', presetInlineEditState);
  registerStep('presetView', 'redraw', whenOpen(renderPresetBrowser));
  registerStep('presetView', 'refreshRows', whenOpen(refreshPresetRows));
  registerStep('presetView', 'refreshStar', whenOpen((id) => refreshPresetStar(id ?? null)));
  registerStep('presetView', 'repaintSelection', whenOpen(repaintPresetSelection));
  registerStep('presetView', 'repaintRow', whenOpen(presetRepaintRowState));
  registerStep('presetView', 'saveLine', whenOpen(paintSaveLine));
  registerStep('presetView', 'storeLine', whenOpen(presetRepaintStoreLine));
  registerStep('presetView', 'strips', whenOpen(paintStrips));
  registerStep('presetView', 'saveButton', whenOpen(paintSaveButton));
  registerStep('refreshPatchChip', 'browserLine', whenOpen(refreshPresetCurrent));
  registerStep('noteParamWritten', 'presetColumn', whenOpen(queueLiveRepaint));
  registerStep('patchChanged', 'presetColumn', whenOpen(queueLiveRepaint));
}
