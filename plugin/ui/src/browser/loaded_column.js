// The right column of the browser: the loaded patch and nothing else. The heading (name,
// star unit, edited dot), the identity line, the two strips that ask about it (the discard
// question and the factory-update offer), its whole description, the picture of its cables
// and the summary of what it is built from (both of the LIVE state), its tags, and pinned at
// the foot the save line and the save button. On the player's own writable patch every
// label opens its editor where it stands.

import {
  make, replaceChildrenChanged, setAttr, setHidden, setText,
} from '../util/dom.js';
import { defsById } from '../registry/page_state.js';
import { BANK_FACTORY, BANK_MINE } from '../library/bank_names.js';
import { presetBankOf } from '../library/bank_of.js';
import { presetCategoryOf } from '../library/categories.js';
import { isShippedRow } from '../library/rows.js';
import { soundDesignerState } from '../library/sound_designer.js';
import { presetReleaseState, RELEASE_WORDS } from '../library/release_state.js';
import { presetReleaseBox } from '../library/release_box.js';
import { patchChipState, presetLoadedEntry } from '../library/loaded_patch.js';
import { presetCapture, presetFileShape } from '../library/patch_apply.js';
import { presetDetails } from '../library/patch_details.js';
import { presetConfirmAnswer, presetDiscardQuestion, presetOfferAnswer } from '../library/preset_load.js';
import { presetOfferState } from '../library/factory_offer.js';
import { presetSaveButtonWords, presetSaveLoadedSound } from '../library/save_loaded.js';
import { presetSay, presetSaveLineState } from '../library/save_line.js';
import { presetEditTarget } from '../library/save_targets.js';
import { presetOwnTagsOf, shownTagsOf } from '../library/shown_tags.js';
import { presetFilterState } from '../library/query.js';
import { presetRelabel } from '../library/relabel.js';
import {
  ADD_TAG_LABEL, ADD_TAG_TITLE, DESCRIPTION_EMPTY, IDENTITY_NOT_SAVED, IDENTITY_WAITING, NO_CATEGORY, authorWords,
  columnTagTitle, editableTitle, headingWords, removeTagWords,
} from './column_texts.js';
import { tagPill } from './filters.js';
import {
  presetEditSection, presetFinishInlineEdit, presetInlineEditState, presetOpenInlineEdit,
} from './inline_edit.js';
import { repaintLoadedMark } from './list.js';
import { repaintRoutingPicture, routingPictureEl } from './routing_picture.js';
import { presetStarUnit, retargetStarUnit } from './star_unit.js';
import { browserView } from './view_state.js';
import { queueFactoryButton } from './queue_factory.js';

function bankKind(bank) {
  if (bank === BANK_FACTORY) return 'factory';
  return bank === BANK_MINE ? 'mine' : 'named';
}

function button(className, text, onPress, attrs = {}) {
  const b = make('button', { className, text, attrs: { type: 'button', ...attrs } });
  b.addEventListener('click', onPress);
  return b;
}

// Marks `el` as the editable label of `field`: a click, Enter or Space opens its editor.
function editable(el, field, label) {
  el.classList.add('preset-editable');
  setAttr(el, 'role', 'button');
  setAttr(el, 'tabindex', '0');
  setAttr(el, 'aria-label', label);
  setAttr(el, 'title', editableTitle(label));
  el.addEventListener('click', () => presetOpenInlineEdit(field));
  el.addEventListener('keydown', (ev) => {
    if (ev.target !== el || (ev.key !== 'Enter' && ev.key !== ' ')) return;
    ev.preventDefault();
    ev.stopPropagation();
    presetOpenInlineEdit(field);
  });
  return el;
}

function strip(className, role) {
  const text = make('span', { className: 'preset-strip-text' });
  const el = make('div', { className: `preset-strip ${className}`, attrs: { role } }, [text]);
  el.hidden = true;
  return { el, text };
}

// Builds the column into the live regions; returns {column, pinned}.
export function buildLoadedColumn() {
  const els = browserView.presetEls;
  const name = make('span', { className: 'preset-current-name', attrs: { tabindex: '0' } });
  name.addEventListener('click', () => presetOpenInlineEdit('name'));
  name.addEventListener('keydown', (ev) => {
    if (ev.target !== name || ev.key !== 'Enter') return;
    ev.preventDefault();
    ev.stopPropagation();
    presetOpenInlineEdit('name');
  });
  const dot = make('span', { className: 'preset-current-dot', attrs: { 'aria-hidden': 'true' } });
  const row = presetLoadedEntry();
  const unit = presetStarUnit(row ? row.id : '', row ? row.name : '');
  const current = make('div', {
    className: 'preset-current', attrs: { role: 'heading', 'aria-level': '3' },
  }, [name, unit.el, dot]);
  const confirm = strip('preset-confirm', 'alertdialog');
  const offer = strip('preset-offer', 'status');
  Object.assign(els, {
    current,
    currentName: name,
    currentDot: dot,
    currentStar: unit,
    confirm: confirm.el,
    confirmText: confirm.text,
    confirmKeep: null,
    offer: offer.el,
    offerText: offer.text,
    identity: make('div', { className: 'preset-identity' }),
    description: make('div', { className: 'preset-description' }),
    picture: make('div', { className: 'preset-picture' }),
    details: make('dl', { className: 'preset-details' }),
    detailTags: make('div', { className: 'preset-detail-tags' }),
    tagEditor: make('div', { className: 'preset-tag-editor' }),
    release: make('div', { className: 'preset-release' }),
  });
  els.tagEditor.hidden = true;
  els.release.hidden = true;
  const column = make('section', { className: 'preset-right', attrs: { 'aria-label': 'Loaded patch' } }, [
    current, unit.strip, els.identity, confirm.el, offer.el, els.description, els.picture, els.details,
    els.detailTags, els.tagEditor, els.release,
  ]);
  const warn = make('div', { id: 'preset-warn', className: 'preset-warn', attrs: { role: 'status' } });
  warn.hidden = true;
  const save = button('btn primary preset-save', '', () => presetSaveLoadedSound(), { id: 'preset-save' });
  // A press on the button is no leaving of an open name editor: the save reads the typed
  // name itself (as a rename kept first, or as the name of a copy).
  save.addEventListener('mousedown', (ev) => {
    if (presetInlineEditState()) ev.preventDefault();
  });
  browserView.presetSaveFields = { warn, save };
  const pinned = make('div', { className: 'preset-pinned' }, [warn, save]);
  browserView.repaintColumn = refreshPresetCurrent;
  browserView.repaintColumnTags = paintTags;
  return { column, pinned };
}

// The heading, the loaded row's mark in the list, the save button and the rest.
export function refreshPresetCurrent() {
  const els = browserView.presetEls;
  if (!els || !els.current) return;
  const chip = patchChipState();
  const words = headingWords(chip);
  const row = presetLoadedEntry();
  if (presetEditSection() !== 'heading') setText(els.currentName, words.name);
  setHidden(els.currentDot, !words.edited);
  setAttr(els.current, 'data-edited', words.edited ? '1' : '0');
  setAttr(els.current, 'title', words.title);
  setAttr(els.current, 'aria-label', words.label);
  const target = presetEditTarget();
  setAttr(els.currentName, 'data-editable', target ? '1' : null);
  setAttr(els.currentName, 'aria-label', target ? 'Patch name' : null);
  retargetStarUnit(els.currentStar, row ? row.id : '', row ? row.name : '');
  repaintLoadedMark();
  paintSaveButton();
  paintPresetDetail();
}

export function paintSaveButton() {
  const save = browserView.presetSaveFields?.save;
  if (!save) return;
  const words = presetSaveButtonWords();
  setText(save, words.label);
  setAttr(save, 'title', words.title);
}

// The save line: outcomes in the accent colour, errors in the danger colour, warnings in the
// warning ink; empty hides it. Its tooltip carries the sentence whole (an outcome keeps to two
// lines, cut with an ellipsis).
export function paintSaveLine() {
  const warn = browserView.presetSaveFields?.warn;
  if (!warn) return;
  const line = presetSaveLineState();
  setText(warn, line ? line.text : '');
  setAttr(warn, 'data-kind', line ? line.kind : null);
  setAttr(warn, 'title', line ? line.text : null);
  setHidden(warn, !line);
}

function paintIdentity(row, target) {
  const { identity } = browserView.presetEls;
  if (presetEditSection() === 'identity') return;
  if (!row) {
    replaceChildrenChanged(identity, [make('span', {
      className: 'preset-identity-none', text: defsById.size === 0 ? IDENTITY_WAITING : IDENTITY_NOT_SAVED,
    })]);
    return;
  }
  const bank = presetBankOf(row);
  const bankChip = make('span', {
    className: 'preset-bank-label', text: bank, attrs: { 'data-bank': bankKind(bank), 'data-field': 'bank' },
  });
  const author = make('span', {
    className: 'preset-identity-author', text: authorWords((row.author ?? '').trim(), !isShippedRow(row)), attrs: { 'data-field': 'author' },
  });
  const category = make('span', {
    className: 'preset-identity-category', text: presetCategoryOf(row) || NO_CATEGORY, attrs: { 'data-field': 'category' },
  });
  const release = soundDesignerState() ? presetReleaseState(row) : null;
  if (release) {
    bankChip.textContent = `${bank} · ${RELEASE_WORDS[release.state]}`;
    bankChip.dataset.release = release.state;
  }
  if (target) {
    editable(bankChip, 'bank', 'Bank');
    editable(author, 'author', 'Author');
    editable(category, 'category', 'Category');
  }
  const queue = soundDesignerState() && target && bank !== BANK_FACTORY ? [' ', queueFactoryButton(row.id)] : [];
  replaceChildrenChanged(identity, [bankChip, ...queue, ' ', author, ' · ', category], row.id);
}

function paintDescription(row, target) {
  const { description } = browserView.presetEls;
  if (presetEditSection() === 'description') return;
  const text = row && typeof row.teaches === 'string' ? row.teaches.trim() : '';
  const fresh = make('div', { className: 'preset-description' });
  if (text !== '') fresh.textContent = text;
  else if (target) {
    fresh.textContent = DESCRIPTION_EMPTY;
    fresh.dataset.empty = '1';
  }
  fresh.hidden = text === '' && !target;
  if (target) editable(fresh, 'description', 'Description');
  // Unchanged words keep the element, so a press on it survives the repaint.
  if (fresh.outerHTML === description.outerHTML) return;
  description.replaceWith(fresh);
  browserView.presetEls.description = fresh;
}

// The picture and the summary of what is sounding.
function paintLive() {
  const { picture, details } = browserView.presetEls;
  if (defsById.size === 0) {
    picture.replaceChildren();
    details.replaceChildren();
    return;
  }
  const live = presetCapture();
  const svg = picture.firstElementChild;
  if (svg) repaintRoutingPicture(svg, live);
  else picture.append(routingPictureEl(live, 'preset-picture-svg'));
  const rows = presetDetails({ ...presetFileShape(live), name: patchChipState().name ?? '' });
  const items = [];
  for (const r of rows) {
    items.push(make('dt', { text: r.label }), make('dd', { text: r.value, attrs: { 'data-key': r.key } }));
  }
  details.replaceChildren(...items);
}

// Repaints the picture and the summary on the next frame (a burst of knob writes paints once).
let livePending = false;
export function queueLiveRepaint() {
  if (!browserView.presetEls || livePending) return;
  livePending = true;
  requestAnimationFrame(() => {
    livePending = false;
    if (browserView.presetEls && browserView.presetEls.picture) paintLive();
  });
}

// The tag chips: the loaded row's shown tags (without "factory" on a shipped row); on the
// player's own patch its own tags carry a remove button, and "+ tag" opens the tag editor.
function paintTags() {
  const els = browserView.presetEls;
  if (!els || !els.detailTags) return;
  const row = presetLoadedEntry();
  const target = presetEditTarget();
  if (!row) {
    els.detailTags.replaceChildren();
    return;
  }
  const chosen = new Set(presetFilterState().tags);
  const own = new Set(target ? presetOwnTagsOf(row).map((t) => t.toLowerCase()) : []);
  const items = [];
  for (const tag of shownTagsOf(row)) {
    const key = tag.toLowerCase();
    if (key === 'factory' && isShippedRow(row)) continue;
    const pill = tagPill(key, { active: chosen.has(key), title: columnTagTitle(key) });
    if (!own.has(key)) {
      items.push(pill);
      continue;
    }
    const words = removeTagWords(key);
    const remove = button('preset-tag-remove', '×', () => {
      // The row as it is now: a repaint that changed nothing keeps this button.
      const live = presetLoadedEntry();
      if (!live) return;
      const result = presetRelabel(live.id, { tags: presetOwnTagsOf(live).filter((t) => t.toLowerCase() !== key) });
      if (!result.ok) presetSay(result.error, 'error');
    }, { title: words.title, 'aria-label': words.label });
    items.push(make('span', { className: 'preset-tag-own', attrs: { 'data-tag-color': pill.dataset.tagColor } }, [pill, remove]));
  }
  if (target) {
    items.push(button('preset-tag-add-btn', ADD_TAG_LABEL, () => presetOpenInlineEdit('tags'), { title: ADD_TAG_TITLE }));
  }
  replaceChildrenChanged(els.detailTags, items, row.id);
}

// The identity line, the description, the picture, the summary and the tags.
export function paintPresetDetail() {
  const els = browserView.presetEls;
  if (!els || !els.identity) return;
  const row = presetLoadedEntry();
  const target = presetEditTarget();
  paintIdentity(row, target);
  paintDescription(row, target);
  paintLive();
  paintTags();
  paintRelease(row);
}

// The release box, in Sound Designer Mode only.
function paintRelease(row) {
  const box = browserView.presetEls.release;
  const model = soundDesignerState() ? presetReleaseBox(row) : null;
  if (model === null) {
    box.replaceChildren();
    setAttr(box, 'data-state', null);
    setHidden(box, true);
    return;
  }
  box.dataset.state = model.state;
  box.replaceChildren(...model.lines.map((l) => make('div', {
    className: 'preset-release-line', text: l.text, attrs: { 'data-kind': l.kind },
  })));
  setHidden(box, false);
}

// The discard question and the factory-update offer under the heading.
export function paintStrips() {
  const els = browserView.presetEls;
  if (!els || !els.confirm) return;
  const q = presetDiscardQuestion();
  if (q) {
    const keep = button('btn small primary', q.keepLabel, () => presetConfirmAnswer(false));
    const discard = button('btn small', q.discardLabel, () => presetConfirmAnswer(true));
    setText(els.confirmText, q.text);
    els.confirm.replaceChildren(els.confirmText, discard, keep);
    els.confirmKeep = keep;
    const wasHidden = els.confirm.hidden;
    setHidden(els.confirm, false);
    if (wasHidden) keep.focus();
  } else {
    setHidden(els.confirm, true);
    els.confirmKeep = null;
  }
  const offer = presetOfferState();
  if (offer) {
    const keep = button('btn small primary', offer.keepLabel, () => presetOfferAnswer('keep'));
    const take = button('btn small', offer.factoryLabel, () => presetOfferAnswer('factory'));
    setText(els.offerText, offer.text);
    els.offer.replaceChildren(els.offerText, take, keep);
    setHidden(els.offer, false);
  } else setHidden(els.offer, true);
}

// {name, identity, description, details, tags, release}: the column's texts.
export function presetDetailState() {
  const els = browserView.presetEls;
  if (!els || !els.current) return null;
  return {
    name: els.currentName.textContent,
    identity: els.identity.textContent,
    description: els.description.hidden ? '' : els.description.textContent,
    details: [...els.details.querySelectorAll('dt')].map((dt) => ({ label: dt.textContent, value: dt.nextElementSibling?.textContent ?? '' })),
    tags: [...els.detailTags.querySelectorAll('.preset-tag')].map((b) => b.textContent),
    release: els.release.hidden ? '' : els.release.textContent,
  };
}

export { presetFinishInlineEdit, presetInlineEditState };
