// The patch list and what follows the filter: the rows (built as they near the visible part
// of the list, since every row has one height), the empty list's sentence with "Clear
// filters", the loaded and just-saved marks, the chosen rows and the move bar. Refilling
// never touches the header, so the search box keeps its caret; stars and row states are
// repainted in place, so the list keeps its scroll position.

import { make, setAttr, setHidden, setText } from '../util/dom.js';
import { loadedPatch } from '../registry/page_state.js';
import { presetBanks, presetBankReport, presetMovePatches } from '../library/banks.js';
import { BANK_FACTORY, BANK_MINE } from '../library/bank_names.js';
import { isShippedRow, presetRowById } from '../library/rows.js';
import { presetUserMatch } from '../library/name_match.js';
import { presetFilterState, presetQuery, presetSetFilter } from '../library/query.js';
import { presetSavedState } from '../library/save_form.js';
import { presetClearSelection, presetSelectionState } from '../library/selection.js';
import { soundDesignerState } from '../library/sound_designer.js';
import {
  CLEAR_FILTERS_LABEL, CLEAR_LABEL, MOVE_LABEL, MOVE_TO_LABEL, NEW_BANK_PLACEHOLDER, centredScrollTop, emptyListText,
  filterIsSet, selectedCountText,
} from './list_texts.js';
import { NEW_BANK_LABEL, BANK_NEW_VALUE, FACTORY_QUEUED_LABEL } from './column_texts.js';
import { paintPresetRowState, presetRowEl } from './preset_row.js';
import { closeStarStrip } from './star_unit.js';
import { browserView } from './view_state.js';
import { closeFloating } from './floating.js';
import { paintPresetBankBar, paintPresetCategoryRail, paintTagRows } from './filters.js';
import { paintPresetFactoryFolder } from './factory_folder_line.js';

// Rows built at once (enough to measure the one row height), and the reach ahead of the
// visible part to which rows are built as the list scrolls.
const FIRST_ROWS = 8;
const AHEAD_PX = 900;

// The loaded row's id among `rows`: by the loaded id when one is loaded, else the first row
// carrying the loaded name, so a shipped and a saved patch sharing a name never both light up.
function loadedRowId(rows) {
  if (loadedPatch.loadedPatchId !== '') return loadedPatch.loadedPatchId;
  const name = loadedPatch.loadedPatchName;
  if (name === null) return '';
  const row = rows.find((r) => r.name === name);
  return row ? row.id : '';
}

function markRow(el, id, loadedId, savedId, chosen) {
  const loaded = id === loadedId;
  setAttr(el, 'data-loaded', loaded ? '1' : null);
  setAttr(el, 'aria-current', loaded ? 'true' : null);
  setAttr(el, 'data-just-saved', id === savedId ? '1' : null);
  setAttr(el, 'data-selected', chosen.has(id) ? '1' : null);
}

function rowEl(p, marks) {
  const twin = isShippedRow(p) && presetUserMatch(p.name) !== null;
  const el = presetRowEl(p, { twin });
  markRow(el, p.id, marks.loadedId, marks.savedId, marks.chosen);
  browserView.rowEls.set(p.id, el);
  return el;
}

// Forgets the built rows (and their star units), keeping the loaded patch's unit.
function dropBuiltRows() {
  const v = browserView;
  for (const unit of [...v.presetStarEls]) if (unit !== v.presetEls.currentStar) v.presetStarEls.delete(unit);
  v.rowEls.clear();
  v.presetEls.rowsBox.replaceChildren();
  v.first = 0;
  v.built = 0;
}

// Builds the rows from `start` to before `end`: the built run grows at either end; a run
// that would not touch the one built is built instead of it, so a jump far down the list
// builds only the rows around where it lands.
function buildRange(start, end) {
  const v = browserView;
  const from = Math.max(0, Math.min(start, v.rows.length));
  const to = Math.max(from, Math.min(end, v.rows.length));
  if (to === from) return;
  if (v.built === v.first || to < v.first || from > v.built) {
    dropBuiltRows();
    v.first = from;
    v.built = from;
  }
  const marks = {
    loadedId: loadedRowId(v.rows), savedId: presetSavedState()?.id ?? '', chosen: new Set(presetSelectionState()),
  };
  if (from < v.first) {
    const frag = document.createDocumentFragment();
    for (let i = from; i < v.first; i += 1) frag.append(rowEl(v.rows[i], marks));
    v.presetEls.rowsBox.prepend(frag);
    v.first = from;
  }
  if (to > v.built) {
    const frag = document.createDocumentFragment();
    for (let i = v.built; i < to; i += 1) frag.append(rowEl(v.rows[i], marks));
    v.presetEls.rowsBox.append(frag);
    v.built = to;
  }
  paintSpacers();
}

// The space the rows not built take above and below the built ones, so the scroll bar
// tells the list's length and every row sits where it would.
function paintSpacers() {
  const v = browserView;
  const first = v.presetEls.rowsBox.firstElementChild;
  if (first && v.rowHeight === 0) v.rowHeight = first.getBoundingClientRect().height;
  const px = (n) => (n > 0 && v.rowHeight > 0 ? `${Math.round(n * v.rowHeight)}px` : '0px');
  v.presetEls.topSpacer.style.height = px(v.first);
  v.presetEls.spacer.style.height = px(v.rows.length - v.built);
}

// Builds the rows that come near the visible part of the list. The list's scroll position
// and height are read on its scroll events and at the first fill; a refill reuses them, so
// refilling the list forces no layout of its own.
export function buildVisibleRows(ev) {
  const v = browserView;
  if (!v.presetEls || v.rows.length === 0) return;
  const { list } = v.presetEls;
  if (ev || v.listHeight === 0) {
    v.listTop = list.scrollTop;
    v.listHeight = list.clientHeight;
  }
  if (v.rowHeight === 0) buildRange(0, FIRST_ROWS);
  const height = v.rowHeight || 1;
  buildRange(Math.floor((v.listTop - AHEAD_PX) / height), Math.ceil((v.listTop + v.listHeight + AHEAD_PX) / height));
}

function clearFilters() {
  const search = browserView.presetEls?.search;
  if (search) search.value = '';
  presetSetFilter({
    text: '', tags: [], categories: [], favoritesOnly: false, bank: '',
  });
}

function fillList() {
  const v = browserView;
  const f = presetFilterState();
  v.rows = presetQuery();
  dropBuiltRows();
  // Another filter starts the list at its top; a refill under the same filter (a relabel, a
  // listing) keeps the place, as far as the new length lets the list scroll.
  const key = JSON.stringify(f);
  if (key !== v.filterKey) {
    v.filterKey = key;
    v.presetEls.list.scrollTop = 0;
    v.listTop = 0;
  } else {
    v.listTop = Math.min(v.listTop, Math.max(0, v.rows.length * v.rowHeight - v.listHeight));
  }
  const empty = v.presetEls.empty;
  if (v.rows.length === 0) {
    const parts = [make('span', { text: emptyListText(f) })];
    if (filterIsSet(f)) {
      const clear = make('button', { className: 'btn small', text: CLEAR_FILTERS_LABEL, attrs: { type: 'button' } });
      clear.addEventListener('click', clearFilters);
      parts.push(clear);
    }
    empty.replaceChildren(...parts);
    setHidden(empty, false);
  } else {
    empty.replaceChildren();
    setHidden(empty, true);
  }
  buildVisibleRows();
  const { list } = v.presetEls;
  requestAnimationFrame(() => {
    if (browserView.presetEls?.list === list) buildVisibleRows(true);
  });
}

// Refills the filter-dependent parts: the star strip closes, the tag rows, the category
// list, the bank tabs, the move bar and the factory folder line are repainted, the list is
// refilled, and the row the last save wrote comes on screen.
export function refreshPresetRows() {
  if (!browserView.presetEls) return;
  closeStarStrip();
  closeFloating();
  paintTagRows();
  paintPresetCategoryRail();
  paintPresetBankBar();
  paintPresetMoveBar();
  paintPresetFactoryFolder();
  fillList();
  const saved = presetSavedState();
  if (saved) scrollRowIntoView(saved.id);
  callColumnTags();
}

function callColumnTags() {
  if (typeof browserView.repaintColumnTags === 'function') browserView.repaintColumnTags();
}

// Centres the row of `id` in the list, building the rows up to it first; false when the
// list does not show it.
export function scrollRowIntoView(id) {
  const v = browserView;
  if (!v.presetEls || !id) return false;
  const at = v.rows.findIndex((r) => r.id === id);
  if (at < 0) return false;
  const reach = Math.ceil((v.listHeight || 600) / (v.rowHeight || 1));
  buildRange(at - reach, at + reach + 1);
  const el = v.rowEls.get(id);
  const { list } = v.presetEls;
  const row = el.getBoundingClientRect();
  const box = list.getBoundingClientRect();
  list.scrollTop = centredScrollTop(list.scrollTop, row.top, box.top, box.height, row.height);
  buildVisibleRows(true);
  return true;
}

// Brings the row of `id` on screen unless the list already shows it whole; false when the
// list does not hold it.
export function keepRowInView(id) {
  const v = browserView;
  if (!v.presetEls || !id) return false;
  const el = v.rowEls.get(id);
  if (el) {
    const row = el.getBoundingClientRect();
    const box = v.presetEls.list.getBoundingClientRect();
    if (row.top >= box.top && row.bottom <= box.bottom) return true;
  }
  return scrollRowIntoView(id);
}

// Re-marks the loaded row (and the just-saved one) in place.
export function repaintLoadedMark() {
  const v = browserView;
  if (!v.presetEls) return;
  const loadedId = loadedRowId(v.rows);
  const savedId = presetSavedState()?.id ?? '';
  const chosen = new Set(presetSelectionState());
  for (const [id, el] of v.rowEls) markRow(el, id, loadedId, savedId, chosen);
}

// The chosen rows marked in place, and the move bar.
export function repaintPresetSelection() {
  if (!browserView.presetEls) return;
  repaintLoadedMark();
  paintPresetMoveBar();
}

// One row's state and provenance repainted in place.
export function presetRepaintRowState(id) {
  const v = browserView;
  if (!v.presetEls) return;
  const el = v.rowEls.get(id);
  const p = presetRowById(id);
  if (el && p) paintPresetRowState(el, p);
  repaintLoadedMark();
}

function moveTargets() {
  const named = presetBanks().map((b) => b.name).filter((n) => n !== BANK_FACTORY && n !== BANK_MINE);
  return [BANK_MINE, ...named];
}

// The move bar: the chosen rows' count and where to move them; with nothing chosen, the last
// bank report in its kind's colour; else hidden.
export function paintPresetMoveBar() {
  const bar = browserView.presetEls?.moveBar;
  if (!bar) return;
  const chosen = presetSelectionState();
  if (chosen.length === 0) {
    const report = presetBankReport;
    if (report) {
      bar.replaceChildren(make('span', {
        className: 'preset-move-report', text: report.text, attrs: { 'data-kind': report.kind, role: 'status' },
      }));
    } else bar.replaceChildren();
    setHidden(bar, !report);
    return;
  }
  const keepTyped = bar.querySelector('#preset-move-new');
  const keepSelect = bar.querySelector('#preset-move-bank');
  const select = make('select', { id: 'preset-move-bank', attrs: { 'aria-label': MOVE_TO_LABEL } });
  for (const name of moveTargets()) select.append(make('option', { text: name, attrs: { value: name } }));
  if (soundDesignerState()) select.append(make('option', { text: FACTORY_QUEUED_LABEL, attrs: { value: BANK_FACTORY } }));
  select.append(make('option', { text: NEW_BANK_LABEL, attrs: { value: BANK_NEW_VALUE } }));
  if (keepSelect && [...select.options].some((o) => o.value === keepSelect.value)) select.value = keepSelect.value;
  const field = make('input', {
    id: 'preset-move-new',
    attrs: {
      type: 'text', maxlength: '40', placeholder: NEW_BANK_PLACEHOLDER, 'aria-label': NEW_BANK_PLACEHOLDER,
      spellcheck: 'false',
    },
  });
  if (keepTyped) field.value = keepTyped.value;
  const note = make('span', { className: 'preset-move-note', attrs: { role: 'status' } });
  const showField = () => setHidden(field, select.value !== BANK_NEW_VALUE);
  showField();
  select.addEventListener('change', () => {
    showField();
    if (select.value === BANK_NEW_VALUE) field.focus();
  });
  const move = make('button', { className: 'btn small primary', text: MOVE_LABEL, attrs: { type: 'button' } });
  move.addEventListener('click', () => {
    const bank = select.value === BANK_NEW_VALUE ? field.value : select.value;
    const result = presetMovePatches(presetSelectionState(), bank);
    if (result.error) {
      setText(note, result.error);
      note.dataset.kind = 'error';
    }
  });
  field.addEventListener('keydown', (ev) => {
    ev.stopPropagation();
    if (ev.key === 'Enter') {
      ev.preventDefault();
      move.click();
    }
  });
  const clear = make('button', { className: 'btn small', text: CLEAR_LABEL, attrs: { type: 'button' } });
  clear.addEventListener('click', () => presetClearSelection());
  bar.replaceChildren(
    make('span', { className: 'preset-move-count', text: selectedCountText(chosen.length) }),
    make('label', { text: MOVE_TO_LABEL, attrs: { for: 'preset-move-bank' } }),
    select, field, move, note, clear,
  );
  setHidden(bar, false);
}
