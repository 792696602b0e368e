// The loaded patch's labels edited where they stand: the name (always; a copy is saved when
// the patch is not the player's own or the save is a Save As), and on the player's own
// writable patch the author, category, bank, description and tags. One editor at a time
// takes the place of the words it edits; Enter or leaving keeps, Escape takes the change
// back without closing the browser, and every key typed stays in the editor. A kept value
// that is refused leaves the editor open with the error.

import { make, setHidden } from '../util/dom.js';
import { PRESET_CATEGORIES } from '../data/categories.js';
import { loadedPatch } from '../registry/page_state.js';
import { BANK_FACTORY, BANK_MINE } from '../library/bank_names.js';
import { presetBankOf } from '../library/bank_of.js';
import { presetBanks } from '../library/banks.js';
import { presetCategoryOf, presetTagIsCategoryWord } from '../library/categories.js';
import { presetLoadedEntry } from '../library/loaded_patch.js';
import {
  PATCH_AUTHOR_MAX, PATCH_NAME_MAX, PATCH_TAG_MAX, PATCH_TEACHES_MAX, patchNameText,
} from '../library/patch_texts.js';
import { presetRelabel } from '../library/relabel.js';
import { presetSaveLoadedSound } from '../library/save_loaded.js';
import { presetCategorySuggestedId, presetSaveNameTyped } from '../library/save_form.js';
import { presetSay, presetSaveLineState } from '../library/save_line.js';
import { presetEditTarget } from '../library/save_targets.js';
import { presetOwnTagsOf, shownTagsOf } from '../library/shown_tags.js';
import { presetTags } from '../library/query.js';
import { soundDesignerState } from '../library/sound_designer.js';
import { defaultAuthorName, holdDefaultAuthor } from '../shell/machine_prefs.js';
import {
  AUTHOR_PLACEHOLDER, BANK_NEW_VALUE, COPY_FAILED_ERROR, DESCRIPTION_PLACEHOLDER, FACTORY_QUEUED_LABEL, NEW_BANK_LABEL,
  NO_CATEGORY, NO_NAME_ERROR, TAG_PLACEHOLDER, TAG_SUGGEST_LABEL, categoryTagRefusal, commaParts, tagSuggestions,
} from './column_texts.js';
import { NEW_BANK_PLACEHOLDER } from './list_texts.js';
import { tagSuggestPlace } from './placement.js';
import { browserView } from './view_state.js';

const IDENTITY_FIELDS = new Set(['author', 'category', 'bank']);
// A commit's answer that keeps the editor open with nothing more to say (the save line holds
// a warning about the typed name).
const STAY_OPEN = Symbol('stay open');
const WARNING_KINDS = new Set(['overwrite', 'overwrite-other', 'factory', 'readonly']);

// The open editor: {field, section, slot, wrap, input, commit, saveAs}, or null.
let presetInlineEdit = null;
// While a kept value is being written: the write may rebuild the panel, which must not
// close the editor under the commit.
let committing = false;

function collapse(text) {
  return String(text).replace(/\s+/g, ' ').trim();
}

function repaintColumn() {
  if (typeof browserView.repaintColumn === 'function') browserView.repaintColumn();
}

// The section a field's editor belongs to, which the column's painters leave alone.
function sectionOf(field) {
  if (field === 'name') return 'heading';
  return IDENTITY_FIELDS.has(field) ? 'identity' : field;
}

export function presetEditSection() {
  return presetInlineEdit ? presetInlineEdit.section : null;
}

function canOpen(field, target, loaded) {
  if (field === 'name') return true;
  if (field === 'tags') return target !== null;
  return target !== null && loaded !== null;
}

// Keys in an editor stay there: Escape takes the change back, Enter keeps it (a text area's
// Enter keeps too; Shift+Enter is a line break).
function guardKeys(input, { enterKeeps = true } = {}) {
  input.addEventListener('keydown', (ev) => {
    ev.stopPropagation();
    if (ev.key === 'Escape') {
      ev.preventDefault();
      presetFinishInlineEdit(false);
    } else if (ev.key === 'Enter' && enterKeeps && !ev.shiftKey) {
      ev.preventDefault();
      presetFinishInlineEdit(true);
    }
  });
}

function leaveKeeps(input, keeps = () => true) {
  input.addEventListener('blur', () => {
    if (!presetInlineEdit || presetInlineEdit.input !== input || committing) return;
    // A press inside the same editor (the bank's new-name field) is not leaving it.
    setTimeout(() => {
      if (!presetInlineEdit || presetInlineEdit.input !== input || presetInlineEdit.wrap.contains(document.activeElement)) return;
      presetFinishInlineEdit(keeps());
    }, 0);
  });
}

function relabelResult(result) {
  return result.ok ? '' : result.error;
}

function nameEditor(target, loaded, opts) {
  const input = make('input', {
    id: 'preset-name',
    attrs: {
      type: 'text', maxlength: String(PATCH_NAME_MAX), 'aria-label': 'Patch name', spellcheck: 'false',
      autocomplete: 'off',
    },
  });
  input.value = typeof opts.text === 'string' ? opts.text : (target ?? loaded)?.name ?? '';
  input.addEventListener('input', () => presetSaveNameTyped(input.value));
  guardKeys(input);
  leaveKeeps(input, () => !(presetInlineEdit && presetInlineEdit.saveAs));
  const commit = () => {
    const text = patchNameText(input.value);
    if (text === '') return NO_NAME_ERROR;
    const live = presetEditTarget();
    if (presetInlineEdit.saveAs || !live) {
      // Enter saves the copy as the save button does: a name that cannot be used is
      // answered in the save line and the editor stays open on the offered name.
      if (presetSaveLoadedSound()) return '';
      return WARNING_KINDS.has(presetSaveLineState()?.kind) ? STAY_OPEN : COPY_FAILED_ERROR;
    }
    if (text === live.name) return '';
    return relabelResult(presetRelabel(live.id, { name: text }));
  };
  return { input, commit, wrap: make('span', { className: 'preset-edit preset-edit-name' }, [input]) };
}

function authorEditor(target) {
  const input = make('input', {
    id: 'preset-author',
    attrs: {
      type: 'text', maxlength: String(PATCH_AUTHOR_MAX), 'aria-label': 'Author', spellcheck: 'false',
      placeholder: defaultAuthorName() || AUTHOR_PLACEHOLDER,
    },
  });
  input.value = typeof target.author === 'string' ? target.author : '';
  guardKeys(input);
  leaveKeeps(input);
  const commit = () => {
    const author = collapse(input.value);
    if (author === collapse(target.author ?? '')) return '';
    if (author !== '') holdDefaultAuthor(author, true);
    return relabelResult(presetRelabel(target.id, { author }));
  };
  return { input, commit, wrap: make('span', { className: 'preset-edit' }, [input]) };
}

function categoryEditor(target) {
  const input = make('select', { id: 'preset-category', attrs: { 'aria-label': 'Category' } });
  input.append(make('option', { text: NO_CATEGORY, attrs: { value: '' } }));
  for (const c of PRESET_CATEGORIES) input.append(make('option', { text: c, attrs: { value: c } }));
  const before = presetCategoryOf(target);
  input.value = before;
  guardKeys(input);
  leaveKeeps(input);
  input.addEventListener('change', () => presetFinishInlineEdit(true));
  const commit = () => {
    if (input.value === before && presetCategorySuggestedId() !== target.id) return '';
    return relabelResult(presetRelabel(target.id, { category: input.value }));
  };
  return { input, commit, wrap: make('span', { className: 'preset-edit' }, [input]) };
}

function bankEditor(target) {
  const before = presetBankOf(target);
  const input = make('select', { id: 'preset-bank', attrs: { 'aria-label': 'Bank' } });
  const names = [BANK_MINE, ...presetBanks().map((b) => b.name).filter((n) => n !== BANK_FACTORY && n !== BANK_MINE)];
  for (const n of names) input.append(make('option', { text: n, attrs: { value: n } }));
  if (soundDesignerState() || before === BANK_FACTORY) {
    input.append(make('option', { text: FACTORY_QUEUED_LABEL, attrs: { value: BANK_FACTORY } }));
  }
  input.append(make('option', { text: NEW_BANK_LABEL, attrs: { value: BANK_NEW_VALUE } }));
  input.value = before;
  const fresh = make('input', {
    id: 'preset-bank-new',
    attrs: {
      type: 'text', maxlength: '40', placeholder: NEW_BANK_PLACEHOLDER, 'aria-label': NEW_BANK_PLACEHOLDER,
      spellcheck: 'false',
    },
  });
  fresh.hidden = true;
  guardKeys(input);
  guardKeys(fresh);
  input.addEventListener('change', () => {
    if (input.value === BANK_NEW_VALUE) {
      setHidden(fresh, false);
      fresh.focus();
    } else presetFinishInlineEdit(true);
  });
  const wrap = make('span', { className: 'preset-edit' }, [input, fresh]);
  const leave = () => setTimeout(() => {
    if (!presetInlineEdit || presetInlineEdit.wrap !== wrap || committing || wrap.contains(document.activeElement)) return;
    presetFinishInlineEdit(input.value !== BANK_NEW_VALUE || document.activeElement !== input);
  }, 0);
  input.addEventListener('blur', leave);
  fresh.addEventListener('blur', leave);
  const commit = () => {
    if (input.value === BANK_NEW_VALUE) {
      const name = fresh.value.trim();
      if (name === '') return '';
      return relabelResult(presetRelabel(target.id, { bank: name }));
    }
    if (input.value === before) return '';
    return relabelResult(presetRelabel(target.id, { bank: input.value }));
  };
  return { input, commit, wrap };
}

function descriptionEditor(target) {
  const input = make('textarea', {
    id: 'preset-description',
    attrs: {
      rows: '3', maxlength: String(PATCH_TEACHES_MAX), 'aria-label': 'Description', placeholder: DESCRIPTION_PLACEHOLDER,
    },
  });
  input.value = typeof target.teaches === 'string' ? target.teaches : '';
  guardKeys(input);
  leaveKeeps(input);
  const commit = () => {
    if (collapse(input.value) === collapse(target.teaches ?? '')) return '';
    return relabelResult(presetRelabel(target.id, { teaches: input.value }));
  };
  return { input, commit, wrap: make('span', { className: 'preset-edit preset-edit-description' }, [input]) };
}

// The tag editor: a combo box whose Enter adds (the highlighted suggestion, else the text),
// a comma adds every complete part, Backspace in the empty box removes the last own tag.
function tagEditor(target) {
  const input = make('input', {
    id: 'preset-tag-add',
    attrs: {
      type: 'text', maxlength: String(PATCH_TAG_MAX), placeholder: TAG_PLACEHOLDER, role: 'combobox',
      'aria-autocomplete': 'list', 'aria-controls': 'preset-tag-suggest', 'aria-expanded': 'false',
      autocomplete: 'off', spellcheck: 'false', autocapitalize: 'off', 'aria-label': TAG_PLACEHOLDER,
    },
  });
  const list = make('div', { id: 'preset-tag-suggest', attrs: { role: 'listbox', 'aria-label': TAG_SUGGEST_LABEL } });
  list.hidden = true;
  let highlighted = -1;
  const row = () => presetLoadedEntry() ?? target;
  const add = (text) => {
    const tag = collapse(text).toLowerCase().slice(0, PATCH_TAG_MAX);
    if (tag === '') return '';
    if (presetTagIsCategoryWord(tag)) return categoryTagRefusal(tag);
    const p = row();
    if (shownTagsOf(p).some((t) => t.toLowerCase() === tag)) return '';
    return relabelResult(presetRelabel(p.id, { tags: [...presetOwnTagsOf(p), tag] }));
  };
  const say = (error) => {
    if (error) presetSay(error, 'error');
    return error;
  };
  const suggest = () => {
    const p = row();
    const shown = new Set(shownTagsOf(p).map((t) => t.toLowerCase()));
    const items = tagSuggestions(collapse(input.value).toLowerCase(), presetTags(), shown, presetTagIsCategoryWord);
    highlighted = Math.min(highlighted, items.length - 1);
    list.replaceChildren(...items.map((t, i) => {
      const o = make('div', {
        className: 'preset-tag-option', text: t,
        attrs: { role: 'option', id: `preset-tag-option-${i}`, 'aria-selected': i === highlighted ? 'true' : 'false' },
      });
      o.addEventListener('pointerdown', (ev) => {
        ev.preventDefault();
        if (!say(add(t))) {
          input.value = '';
          suggest();
        }
      });
      return o;
    }));
    setHidden(list, items.length === 0);
    input.setAttribute('aria-expanded', items.length > 0 ? 'true' : 'false');
    if (items.length > 0) {
      const at = tagSuggestPlace(input.getBoundingClientRect(), items.length, window.innerHeight);
      list.style.left = `${Math.round(at.left)}px`;
      list.style.top = `${Math.round(at.top)}px`;
      list.style.minWidth = `${Math.round(at.width)}px`;
    }
    return items;
  };
  input.addEventListener('input', () => {
    if (input.value.includes(',')) {
      const { done, rest } = commaParts(input.value);
      for (const part of done) {
        if (say(add(part))) {
          input.value = [part, ...done.slice(done.indexOf(part) + 1), rest].join(',');
          return;
        }
      }
      input.value = rest;
    }
    highlighted = -1;
    suggest();
  });
  input.addEventListener('keydown', (ev) => {
    ev.stopPropagation();
    const items = [...list.children];
    if (ev.key === 'Escape') {
      ev.preventDefault();
      presetFinishInlineEdit(false);
    } else if (ev.key === 'ArrowDown' || ev.key === 'ArrowUp') {
      ev.preventDefault();
      if (items.length === 0) return;
      if (ev.key === 'ArrowDown') highlighted = (highlighted + 1) % items.length;
      else highlighted = highlighted < 0 ? items.length - 1 : (highlighted - 1 + items.length) % items.length;
      suggest();
    } else if (ev.key === 'Enter') {
      ev.preventDefault();
      const text = highlighted >= 0 && items[highlighted] ? items[highlighted].textContent : input.value;
      if (collapse(text) === '') {
        presetFinishInlineEdit(false);
        return;
      }
      if (!say(add(text))) {
        input.value = '';
        highlighted = -1;
        suggest();
        input.focus();
      }
    } else if (ev.key === 'Backspace' && input.value === '') {
      const p = row();
      const own = presetOwnTagsOf(p);
      if (own.length > 0) {
        ev.preventDefault();
        say(relabelResult(presetRelabel(p.id, { tags: own.slice(0, -1) })));
        input.focus();
      }
    }
  });
  leaveKeeps(input);
  const commit = () => add(input.value);
  const wrap = make('span', { className: 'preset-edit preset-edit-tags' }, [input, list]);
  return {
    input, commit, wrap, afterOpen: suggest,
  };
}

const EDITORS = {
  name: nameEditor,
  author: authorEditor,
  category: categoryEditor,
  bank: bankEditor,
  description: descriptionEditor,
  tags: tagEditor,
};

// Where a field's editor goes: the element showing its words (hidden while it is open).
function slotOf(field) {
  const els = browserView.presetEls;
  if (field === 'name') return els.currentName;
  if (field === 'description') return els.description;
  if (field === 'tags') return els.tagEditor;
  return els.identity.querySelector(`[data-field="${field}"]`);
}

function teardown() {
  const e = presetInlineEdit;
  presetInlineEdit = null;
  if (!e) return;
  e.wrap.remove();
  if (e.slot && e.field !== 'tags') setHidden(e.slot, false);
  if (e.field === 'tags') setHidden(e.slot, true);
}

// Opens the editor of `field` ({saveAs, select, text}); true when one is open for it.
export function presetOpenInlineEdit(field, opts = {}) {
  if (!browserView.presetEls || !Object.prototype.hasOwnProperty.call(EDITORS, field)) return false;
  const o = opts !== null && typeof opts === 'object' ? opts : {};
  if (loadedPatch.loadedPatchName === null) presetLoadedEntry();
  const target = presetEditTarget();
  const loaded = presetLoadedEntry();
  if (!canOpen(field, target, loaded)) return false;
  if (presetInlineEdit && !presetInlineEdit.wrap.isConnected) teardown();
  if (presetInlineEdit && presetInlineEdit.field === field) {
    if (o.saveAs) presetInlineEdit.saveAs = true;
    if (typeof o.text === 'string') presetInlineEdit.input.value = o.text;
    presetInlineEdit.input.focus();
    if (o.select && typeof presetInlineEdit.input.select === 'function') presetInlineEdit.input.select();
    return true;
  }
  if (presetInlineEdit && !presetFinishInlineEdit(true)) return false;
  const slot = slotOf(field);
  if (!slot) return false;
  const made = EDITORS[field](target, loaded, o);
  made.wrap.addEventListener('click', (ev) => ev.stopPropagation());
  presetInlineEdit = {
    field, section: sectionOf(field), slot, saveAs: o.saveAs === true, ...made,
  };
  if (field === 'tags') {
    slot.replaceChildren(made.wrap);
    setHidden(slot, false);
  } else {
    setHidden(slot, true);
    slot.after(made.wrap);
  }
  made.input.focus();
  if (o.select || field === 'name') {
    if (typeof made.input.select === 'function') made.input.select();
  }
  if (made.afterOpen) made.afterOpen();
  return true;
}

// Finishes the open editor: keeping runs its commit, and a refusal leaves it open with the
// error (false); otherwise it closes and the column repaints.
export function presetFinishInlineEdit(keep) {
  if (!presetInlineEdit || committing) return true;
  if (keep) {
    const open = presetInlineEdit;
    committing = true;
    let error = '';
    try {
      error = open.commit();
    } finally {
      committing = false;
    }
    if (error === STAY_OPEN) {
      if (presetInlineEdit === open) open.input.focus();
      return false;
    }
    if (error) {
      presetSay(error, 'error');
      if (presetInlineEdit === open && open.wrap.isConnected) open.input.focus();
      return false;
    }
    if (presetInlineEdit !== open) return true;
  }
  teardown();
  repaintColumn();
  return true;
}

// Drops the open editor without keeping and without repainting (the panel is rebuilt).
export function dropInlineEdit() {
  if (committing) {
    presetInlineEdit = null;
    return;
  }
  presetInlineEdit = null;
}

// {field, text, saveAs} of the open editor, or null.
export function presetInlineEditState() {
  if (!presetInlineEdit) return null;
  return { field: presetInlineEdit.field, text: presetInlineEdit.input.value, saveAs: presetInlineEdit.saveAs };
}

export function presetInlineEditEl() {
  return presetInlineEdit ? presetInlineEdit.input : null;
}

// {editable, id, open}: whether the loaded patch's labels can be edited here.
export function presetEditableState() {
  const target = presetEditTarget();
  return { editable: target !== null, id: target ? target.id : null, open: presetInlineEdit ? presetInlineEdit.field : null };
}
