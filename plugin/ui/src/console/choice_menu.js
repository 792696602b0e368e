// The in-page choice list every enumerated control opens (the browser's own select is
// never used): one at a time, in the "choice-menu" host, beside the element that opened
// it. Rows are option buttons with the full names; a source list is ordered and headed
// as jackMenuOrder says. Arrow keys move round the options (wrapping), Home and End jump,
// headings are skipped; a click chooses and returns focus to the opener. Escape and a
// press outside close it through the page's hinges.
//
// Rows have fixed heights, so the list's height and the current row's place are known
// without measuring it: opening reads the opener's box once and lays the list out in one
// pass.

import { $, make, setAttr } from '../util/dom.js';
import { HINGE_STOP, callStep, registerStep } from '../util/hinge.js';
import { floatingRoom, holdFloatingHost, releaseFloatingHost } from '../shell/floating_panel.js';
import { jackMenuOrder } from './enum_model.js';
import { listKeyTarget } from '../util/list_keys.js';

export const CHOICE_MENU_HOST_ID = 'choice-menu';
export const CHOICE_MENU_LISTBOX_ID = 'choice-menu-listbox';

const ROW_PX = 18;
const HEAD_PX = 16;
const PAD_PX = 3;
const CHAR_PX = 7;
const TEXT_PAD_PX = 26;
const MAX_WIDTH_PX = 260;

// The open list: {opener, labels, index, choose, refresh, ariaLabel} or null.
let enumChoiceMenu = null;

export function enumChoiceMenuState() {
  return enumChoiceMenu ? { opener: enumChoiceMenu.opener, ariaLabel: enumChoiceMenu.ariaLabel } : null;
}

// True while the open list is the one `opener` opened.
export function choiceMenuOpenFrom(opener) {
  return Boolean(enumChoiceMenu && opener && enumChoiceMenu.opener === opener);
}

// Closes the open list; `returnFocus` puts the focus back on its opener.
export function closeEnumChoiceMenu(returnFocus = false) {
  const menu = enumChoiceMenu;
  if (!menu) return;
  enumChoiceMenu = null;
  const host = $(CHOICE_MENU_HOST_ID);
  if (host) {
    releaseFloatingHost(host);
    host.replaceChildren();
    host.hidden = true;
  }
  setAttr(menu.opener, 'aria-expanded', 'false');
  if (typeof menu.refresh === 'function') menu.refresh();
  if (returnFocus && menu.opener.isConnected) menu.opener.focus({ preventScroll: true });
}

// The rows in display order: the source-list order with its headings, else every label in
// registry order.
function displayRows(labels) {
  return jackMenuOrder(labels) || labels.map((_, index) => ({ index }));
}

function rowElement(row, labels, current) {
  if (row.head !== undefined) {
    return make('div', { className: 'choice-menu-head', text: row.head, attrs: { role: 'presentation' } });
  }
  const selected = row.index === current;
  const fam = row.family ? ` fam-${row.family}` : '';
  return make('button', {
    className: `choice-menu-item${fam}${selected ? ' is-selected' : ''}`,
    text: labels[row.index],
    attrs: {
      type: 'button',
      role: 'option',
      tabindex: '-1',
      'aria-selected': String(selected),
      'data-index': row.index,
    },
  });
}

function options(host) {
  return [...host.querySelectorAll('.choice-menu-item')];
}

function onListKey(ev) {
  const host = ev.currentTarget;
  const items = options(host);
  const next = listKeyTarget(ev.key, items.indexOf(document.activeElement), items.length);
  if (next < 0) return;
  ev.preventDefault();
  items[next].focus();
}

function onListClick(ev) {
  const item = ev.target instanceof Element ? ev.target.closest('.choice-menu-item') : null;
  const menu = enumChoiceMenu;
  if (!item || !menu) return;
  const index = Number(item.getAttribute('data-index'));
  closeEnumChoiceMenu(true);
  menu.choose(index);
}

// Opens the list of `labels` (full names) from `opener` with `index` current; `choose(i)`
// writes a chosen index, `refresh()` repaints the opener's control. Opening the list that
// is already open closes it. Returns true when a list is now open.
export function openEnumChoiceMenu(opener, labels, index, choose, refresh, ariaLabel) {
  if (enumChoiceMenu && enumChoiceMenu.opener === opener) {
    closeEnumChoiceMenu(true);
    return false;
  }
  closeEnumChoiceMenu(false);
  callStep('patchMenus', 'close');
  const host = $(CHOICE_MENU_HOST_ID);
  if (!host || !opener || !Array.isArray(labels) || labels.length === 0) return false;

  // Read before anything is written, so the document is laid out once.
  const room = floatingRoom(opener);
  const box = room.box;

  enumChoiceMenu = { opener, labels, index, choose, refresh, ariaLabel };
  setAttr(opener, 'aria-expanded', 'true');
  if (typeof refresh === 'function') refresh();

  const rows = displayRows(labels);
  const panel = make('div', {
    id: CHOICE_MENU_LISTBOX_ID,
    className: 'choice-menu-list',
    attrs: { role: 'listbox', 'aria-label': ariaLabel || '' },
  });
  let height = 2 * PAD_PX;
  let currentTop = -1;
  let longest = 0;
  const els = rows.map((row) => {
    if (row.head === undefined && row.index === index) currentTop = height;
    height += row.head === undefined ? ROW_PX : HEAD_PX;
    if (row.head === undefined) longest = Math.max(longest, String(labels[row.index]).length);
    return rowElement(row, labels, index);
  });
  panel.append(...els);

  const desiredWidth = Math.min(MAX_WIDTH_PX, Math.max(box.width, longest * CHAR_PX + TEXT_PAD_PX));
  host.style.setProperty('--choice-row-h', `${ROW_PX}px`);
  host.style.setProperty('--choice-head-h', `${HEAD_PX}px`);
  host.style.setProperty('--choice-pad', `${PAD_PX}px`);
  const v = holdFloatingHost(host, opener, desiredWidth, height, room);
  host.replaceChildren(panel);
  host.hidden = false;
  if (!host.choiceMenuWired) {
    host.choiceMenuWired = true;
    host.addEventListener('keydown', onListKey);
    host.addEventListener('click', onListClick);
  }

  // The panel stays at the top while the current row shows there, else scrolls just far
  // enough to show it.
  const rowBottom = currentTop + ROW_PX + PAD_PX;
  host.scrollTop = currentTop >= 0 && rowBottom > v.maxHeight ? rowBottom - v.maxHeight : 0;
  const current = panel.querySelector('.choice-menu-item.is-selected') || panel.querySelector('.choice-menu-item');
  if (current) current.focus({ preventScroll: true });
  return true;
}

function insideOpenMenu(target) {
  if (!(target instanceof Node) || !enumChoiceMenu) return false;
  const host = $(CHOICE_MENU_HOST_ID);
  return (host && host.contains(target)) || enumChoiceMenu.opener.contains(target);
}

// Escape closes the list and returns to its opener; a press outside the list and its
// opener closes it where the press lands (a press on the opener is its own toggle).
export function registerChoiceMenuSteps() {
  registerStep('patchMenus', 'closeChoiceMenu', () => closeEnumChoiceMenu(false));
  registerStep('escapeKey', 'choiceMenu', () => {
    if (!enumChoiceMenu) return undefined;
    closeEnumChoiceMenu(true);
    return HINGE_STOP;
  });
  registerStep('pointerDownOutside', 'choiceMenu', (ev) => {
    if (enumChoiceMenu && !insideOpenMenu(ev && ev.target)) closeEnumChoiceMenu(false);
  });
}
