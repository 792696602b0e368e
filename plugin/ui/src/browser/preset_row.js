// One row of the preset list: the routing picture, the name line (name, star unit, author,
// bank label, read-only badge), the star's colour strip, the description clamped to two
// reserved lines (every row one height), the tag line with the route count and where the
// patch came from, and the actions. The row is a button: a click or Enter loads through the
// discard question; Ctrl or Cmd toggles it in the selection and Shift selects a range.
// Every text from a patch is set as text, never as markup.

import {
  make, setAttr, setHidden, setText,
} from '../util/dom.js';
import { isPlainObject } from '../util/plain.js';
import { BANK_FACTORY, BANK_MINE } from '../library/bank_names.js';
import { presetBankOf } from '../library/bank_of.js';
import { soundDesignerState } from '../library/sound_designer.js';
import { presetReleaseState, RELEASE_WORDS } from '../library/release_state.js';
import { presetCategoryOf } from '../library/categories.js';
import { isShippedRow, presetUserRow } from '../library/rows.js';
import { isRouteSlot, routesOf } from '../library/patch_model.js';
import { shownTagsOf } from '../library/shown_tags.js';
import { presetTagColor } from '../library/tag_colors.js';
import { presetFactoryUpdate } from '../library/factory_offer.js';
import { presetLoadGuarded } from '../library/preset_load.js';
import { storeState } from '../library/store_state.js';
import {
  presetClearSelection, presetSelectClick, presetSelectionState,
} from '../library/selection.js';
import {
  READ_ONLY_BADGE, READ_ONLY_TITLE, TWIN_TITLE, basedOnWords, routeCountText, unsyncedTitle,
} from './list_texts.js';
import { presetStarUnit } from './star_unit.js';
import { AUTHOR_NONE, authorWords } from './column_texts.js';
import { routingPictureEl } from './routing_picture.js';
import { deleteButton } from './delete_button.js';

export const ROW_PICTURE_SIZE = Object.freeze({ width: 80, height: 45 });

function text(v) {
  return typeof v === 'string' ? v : '';
}

function bankKind(bank) {
  if (bank === BANK_FACTORY) return 'factory';
  return bank === BANK_MINE ? 'mine' : 'named';
}

// The tag line's words: the category (canonical, or as stored unless it is "Init") and the
// shown tags but the shipped marks, each with its colour.
function tagWords(p) {
  const words = [];
  const category = presetCategoryOf(p) || (p.category !== 'Init' ? text(p.category).trim() : '');
  if (category) words.push({ text: category, color: '' });
  for (const tag of shownTagsOf(p)) {
    const key = tag.toLowerCase();
    if (key !== 'factory' && key !== 'init') words.push({ text: tag, color: presetTagColor(key) });
  }
  return words;
}

function routeCount(p) {
  return routesOf(p).filter((r) => isPlainObject(r) && isRouteSlot(r.slot)).length;
}

function basedOnName(p) {
  const b = p.basedOn;
  return isPlainObject(b) && typeof b.id === 'string' && b.id !== '' && typeof b.name === 'string' && b.name !== ''
    ? b.name : '';
}

function buildTagLine(p) {
  const words = tagWords(p);
  const list = make('span', { className: 'preset-row-taglist' });
  words.forEach((w, i) => {
    if (i > 0) list.append(' · ');
    const word = make('span', { className: w.color ? 'preset-tag-word' : 'preset-row-category', text: w.text });
    if (w.color) word.dataset.tagColor = w.color;
    list.append(word);
  });
  const whole = words.map((w) => w.text).join(' · ');
  if (whole) list.title = whole;
  const routes = make('span', { className: 'preset-row-routes', text: (whole ? ' · ' : '') + routeCountText(routeCount(p)) });
  const based = make('span', { className: 'preset-row-based' });
  return make('div', { className: 'preset-row-tags' }, [list, routes, based]);
}

// The row's provenance: "based on <name>", with the factory update while the offer applies.
// The tag line's tooltip is the whole line, whose end gives way when the line is short.
function paintBasedOn(el, p) {
  const based = el.querySelector('.preset-row-based');
  const name = basedOnName(p);
  if (name === '') {
    setHidden(based, true);
    setText(based, '');
  } else {
    const words = basedOnWords(name, presetFactoryUpdate(p.id));
    setHidden(based, false);
    setText(based, ` · ${words.text}`);
    setAttr(based, 'title', words.title);
    setAttr(based, 'data-updated', words.updated ? '1' : null);
  }
  const line = el.querySelector('.preset-row-tags');
  setAttr(line, 'title', line.textContent.trim());
}

// The row's state from its store facts: read-only, a stub (drawn dimmed), unsynced (drawn in
// the danger colour with "! " before the name, titled with the failure).
export function paintPresetRowState(el, p) {
  setAttr(el, 'data-read-only', p.readOnly === true ? '1' : null);
  setAttr(el, 'data-stub', p.stub === true ? '1' : null);
  const unsynced = p.unsynced === true;
  setAttr(el, 'data-unsynced', unsynced ? '1' : null);
  setText(el.querySelector('.preset-row-bang'), unsynced ? '! ' : '');
  const last = storeState.patchStoreLastWrite;
  const error = last && last.ok === false && last.id === p.id ? text(last.error) : '';
  const title = unsynced ? unsyncedTitle(text(p.name), error) : null;
  setAttr(el, 'title', title);
  // The name gives way on a short line: its tooltip carries it whole (on an unsynced row, in
  // the row's own tooltip).
  setAttr(el.querySelector('.preset-row-name'), 'title', title ?? text(p.name));
  paintBasedOn(el, p);
}

function wireRow(el, id) {
  el.addEventListener('mousedown', (ev) => {
    // A range gesture must not select the page's text.
    if (ev.shiftKey) ev.preventDefault();
  });
  el.addEventListener('click', (ev) => {
    if (ev.ctrlKey || ev.metaKey) presetSelectClick(id, false);
    else if (ev.shiftKey) presetSelectClick(id, true);
    else presetLoadGuarded(id);
  });
  el.addEventListener('keydown', (ev) => {
    if (ev.target !== el) return;
    if (ev.key === ' ' && (ev.ctrlKey || ev.metaKey)) {
      ev.preventDefault();
      presetSelectClick(id, false);
    } else if (ev.key === 'Enter' || ev.key === ' ') {
      ev.preventDefault();
      presetLoadGuarded(id);
    } else if (ev.key === 'Escape' && presetSelectionState().length > 0) {
      ev.stopPropagation();
      presetClearSelection();
    }
  });
}

// The row of patch `p`; `twin` marks a shipped row one of the player's rows shares a name with.
export function presetRowEl(p, { twin = false } = {}) {
  const name = text(p.name);
  const bank = presetBankOf(p);
  const unit = presetStarUnit(p.id, name);
  const nameEl = make('span', { className: 'preset-row-name' }, [
    make('span', { className: 'preset-row-bang' }), make('span', { text: name }),
  ]);
  const author = authorWords(text(p.author).trim(), !isShippedRow(p));
  const bankLabel = make('span', { className: 'preset-bank-label', text: bank, attrs: { 'data-bank': bankKind(bank) } });
  // In Sound Designer Mode the bank is followed by where the row stands for the next release.
  const release = soundDesignerState() ? presetReleaseState(p) : null;
  if (release) {
    bankLabel.textContent = `${bank} · ${RELEASE_WORDS[release.state]}`;
    bankLabel.dataset.release = release.state;
  }
  if (twin && isShippedRow(p)) {
    bankLabel.dataset.twin = '1';
    bankLabel.title = TWIN_TITLE;
  }
  const line = make('div', { className: 'preset-row-line' }, [
    nameEl, unit.el, make('span', {
      className: 'preset-row-author', text: author, attrs: author !== AUTHOR_NONE ? { title: author } : {},
    }), bankLabel,
  ]);
  if (p.readOnly === true) {
    line.append(make('span', { className: 'preset-badge', text: READ_ONLY_BADGE, attrs: { title: READ_ONLY_TITLE } }));
  }
  const teaches = text(p.teaches);
  const desc = make('div', { className: 'preset-row-desc', text: teaches });
  if (teaches) desc.title = teaches;
  const main = make('div', { className: 'preset-row-main' }, [line, unit.strip, desc, buildTagLine(p)]);
  const actions = make('div', { className: 'preset-row-actions' });
  if (!isShippedRow(p) && p.readOnly !== true && presetUserRow(p.id)) actions.append(deleteButton(p.id, name));
  const el = make('div', {
    className: 'preset-row',
    attrs: {
      role: 'button', tabindex: '0', 'data-preset-id': p.id, 'aria-label': `Load ${name}`,
    },
  }, [routingPictureEl(p, 'preset-thumb', ROW_PICTURE_SIZE), main, actions]);
  wireRow(el, p.id);
  paintPresetRowState(el, p);
  return el;
}
