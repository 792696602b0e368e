// The browser's filter controls, refilled whenever the filter or the library changes: the
// favourites chip, the tag rows (Character, Playing, Engine) with the "More tags" toggle,
// the category list beside the patches and the bank tabs. Each press becomes one filter
// change in the library model, which refills the rows; the search box is never touched here.

import { make, setAttr, setHidden, setText } from '../util/dom.js';
import { PRESET_CATEGORIES } from '../data/categories.js';
import { PRESET_TAG_ROWS } from '../data/tag_rows.js';
import { BANK_FACTORY, BANK_MINE } from '../library/bank_names.js';
import { presetBanks } from '../library/banks.js';
import { presetCategoryOf } from '../library/categories.js';
import { isInitRow } from '../library/rows.js';
import { soundDesignerState } from '../library/sound_designer.js';
import {
  presetFilterState, presetQuery, presetSetFilter, presetTags, presetToggleCategoryFilter, presetToggleTagFilter,
} from '../library/query.js';
import { presetTagColor, presetTagRow } from '../library/tag_colors.js';
import {
  ALL_BANKS_LABEL, ALL_CATEGORIES_LABEL, FAVORITES_OFF_LABEL, FAVORITES_ON_LABEL, FEWER_TAGS_LABEL, MORE_TAGS_LABEL,
  NAMED_BANK_TAB_TITLE, NO_CATEGORY_LABEL, tagPillTitle,
} from './list_texts.js';
import { browserView } from './view_state.js';
import { openBankMenu } from './bank_menu.js';
import { openTagPalette } from './tag_palette.js';

// The folded tag bar's height: two lines of pills.
const FOLDED_BAR_PX = 35;

function button(className, text, attrs = {}) {
  return make('button', { className, text, attrs: { type: 'button', ...attrs } });
}

// A tag pill in its colour; a press toggles the tag filter, a right-click (or the context
// menu key) opens the tag's colour palette.
export function tagPill(tag, { active, title, className = 'preset-tag' }) {
  const pill = button(className, tag, {
    'data-tag': tag, 'data-tag-color': presetTagColor(tag), 'aria-pressed': active ? 'true' : 'false', title,
  });
  pill.addEventListener('click', () => presetToggleTagFilter(tag));
  pill.addEventListener('contextmenu', (ev) => {
    ev.preventDefault();
    openTagPalette(tag, pill);
  });
  return pill;
}

function paintFavoritesChip(f) {
  const chip = button('preset-favs', f.favoritesOnly ? FAVORITES_ON_LABEL : FAVORITES_OFF_LABEL, {
    'aria-pressed': f.favoritesOnly ? 'true' : 'false',
  });
  chip.addEventListener('click', () => presetSetFilter({ favoritesOnly: !presetFilterState().favoritesOnly }));
  browserView.presetEls.favs = chip;
  return chip;
}

// The tag rows: each lists the library's tags of its row, the chosen ones first; the
// Character row always shows (it starts with the favourites chip), the others only with a
// tag; the Engine row, folded, shows only its chosen tags.
export function paintTagRows() {
  const { tagBar, tagMore } = browserView.presetEls;
  const f = presetFilterState();
  const chosen = new Set(f.tags);
  const byRow = new Map(PRESET_TAG_ROWS.map((r) => [r.key, []]));
  for (const tag of presetTags()) {
    const row = presetTagRow(tag);
    if (row !== '') byRow.get(row).push(tag);
  }
  // A chosen tag no row lists any more (its last patch lost it) stays, so it can be unchosen.
  for (const tag of f.tags) {
    if (![...byRow.values()].some((list) => list.includes(tag))) byRow.get('character').push(tag);
  }
  const expanded = browserView.presetTagsExpanded;
  const rows = [];
  let engineTags = 0;
  for (const { key, label } of PRESET_TAG_ROWS) {
    let tags = byRow.get(key);
    if (key === 'engine') {
      engineTags = tags.length;
      if (!expanded) tags = tags.filter((t) => chosen.has(t));
    }
    tags = [...tags.filter((t) => chosen.has(t)), ...tags.filter((t) => !chosen.has(t))];
    if (key !== 'character' && tags.length === 0) continue;
    const pills = tags.map((t) => tagPill(t, { active: chosen.has(t), title: tagPillTitle(t, chosen.has(t)) }));
    const lead = key === 'character' ? [paintFavoritesChip(f)] : [];
    rows.push(make('div', {
      className: 'preset-tag-row', attrs: { role: 'group', 'aria-label': `${label} tags`, 'data-row': key },
    }, [make('span', { className: 'preset-tag-row-label', text: label }), ...lead, ...pills]));
  }
  tagBar.replaceChildren(...rows);
  setAttr(tagBar, 'data-expanded', expanded ? '1' : '0');
  setText(tagMore, expanded ? FEWER_TAGS_LABEL : MORE_TAGS_LABEL);
  setAttr(tagMore, 'aria-expanded', expanded ? 'true' : 'false');
  setAttr(tagBar, 'data-engine', engineTags > 0 ? '1' : '0');
  setHidden(tagMore, !(expanded || engineTags > 0) && tagMore.hidden);
  // Whether a folded line is clipped is read after the frame's own layout.
  requestAnimationFrame(() => {
    if (browserView.presetEls && browserView.presetEls.tagBar === tagBar) measureTagRows();
  });
}

// The toggle shows when unfolded, when a folded line is actually clipped, or when there is
// any Engine tag (folded away). Measuring needs the attached panel.
export function measureTagRows() {
  const { tagBar, tagMore } = browserView.presetEls;
  const hasEngine = tagBar.dataset.engine === '1';
  const clipped = [...tagBar.children].some((row) => row.scrollHeight > row.clientHeight + 1)
    || tagBar.scrollHeight > FOLDED_BAR_PX + 1;
  setHidden(tagMore, !(browserView.presetTagsExpanded || hasEngine || clipped));
}

export function presetTagsExpand(on) {
  browserView.presetTagsExpanded = Boolean(on);
  if (browserView.presetEls) paintTagRows();
  return browserView.presetTagsExpanded;
}

// The category list: counts over the rows the other filters leave, Init excluded.
export function paintPresetCategoryRail() {
  const rail = browserView.presetEls.categoryRail;
  const f = presetFilterState();
  const counts = new Map();
  let total = 0;
  let none = 0;
  for (const p of presetQuery({ categories: [] })) {
    if (isInitRow(p)) continue;
    total += 1;
    const c = presetCategoryOf(p);
    if (c === '') none += 1;
    else counts.set(c, (counts.get(c) ?? 0) + 1);
  }
  const chosen = new Set(f.categories);
  const item = (label, count, active, onPress, key) => {
    const b = button('preset-category', '', {
      'aria-pressed': active ? 'true' : 'false', 'data-category': key,
    });
    b.append(make('span', { className: 'preset-category-name', text: label }),
      make('span', { className: 'preset-count', text: String(count) }));
    b.disabled = count === 0 && !active && key !== '*';
    b.addEventListener('click', onPress);
    return b;
  };
  const items = [item(ALL_CATEGORIES_LABEL, total, chosen.size === 0, () => presetSetFilter({ categories: [] }), '*')];
  for (const c of PRESET_CATEGORIES) {
    items.push(item(c, counts.get(c) ?? 0, chosen.has(c), () => presetToggleCategoryFilter(c), c));
  }
  if (none > 0 || chosen.has('')) {
    items.push(item(NO_CATEGORY_LABEL, none, chosen.has(''), () => presetToggleCategoryFilter(''), ''));
  }
  rail.replaceChildren(...items);
}

function bankKind(name) {
  if (name === BANK_FACTORY) return 'factory';
  return name === BANK_MINE ? 'mine' : 'named';
}

// The bank tabs: "All banks" with every row the library lists, then each bank with a patch
// (in Sound Designer Mode also a shipping bank without one, a named one marked "(ships)").
export function paintPresetBankBar() {
  const bar = browserView.presetEls.bankBar;
  const f = presetFilterState();
  const banks = presetBanks();
  const all = banks.reduce((n, b) => n + b.count, 0);
  const tab = (label, count, bank) => {
    const b = button('preset-bank-tab', '', { 'aria-pressed': f.bank === bank ? 'true' : 'false' });
    b.append(make('span', { text: label }), make('span', { className: 'preset-count', text: String(count) }));
    b.addEventListener('click', () => presetSetFilter({ bank }));
    return b;
  };
  const tabs = [tab(ALL_BANKS_LABEL, all, '')];
  const designer = soundDesignerState();
  for (const bank of banks) {
    const shipsNamed = designer && bank.ships && bank.name !== BANK_FACTORY;
    if (bank.count === 0 && !(designer && bank.ships)) continue;
    const t = tab(shipsNamed ? `${bank.name} (ships)` : bank.name, bank.count, bank.name);
    t.dataset.bank = bankKind(bank.name);
    t.dataset.bankName = bank.name;
    if (t.dataset.bank === 'named') {
      t.title = NAMED_BANK_TAB_TITLE;
      t.addEventListener('contextmenu', (ev) => {
        ev.preventDefault();
        openBankMenu(bank.name, t);
      });
    } else {
      t.addEventListener('contextmenu', (ev) => ev.preventDefault());
    }
    tabs.push(t);
  }
  bar.replaceChildren(...tabs);
}
