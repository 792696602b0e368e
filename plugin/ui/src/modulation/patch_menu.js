// The patch menus on the page: right-clicking a source jack offers every destination,
// right-clicking a destination socket every source (or, on a socket holding a route, the
// replace menu). A refused item stays listed, disabled, with its reason as its tooltip.
// Arrow keys move through the items that can be chosen (Home and End jump), Enter or a
// click chooses; the menu closes on Escape, on a press outside it, on a choice and on any
// route change (its verdicts would be stale).
//
// Rows have fixed heights, so the menu is laid out in one pass from the opener's box.

import { $, make } from '../util/dom.js';
import { HINGE_STOP, callStep, registerStep } from '../util/hinge.js';
import { listKeyTarget } from '../util/list_keys.js';
import { floatingRoom, holdFloatingHost, releaseFloatingHost } from '../shell/floating_panel.js';
import { addModRoute, removeModRoute } from './route_mirror.js';
import { destMenuModel, patchMenuChoice, slotMenuModel, sourceMenuModel } from './patch_menu_model.js';
import { cableFocus, slotRoutes } from '../registry/page_state.js';

export const PATCH_MENU_HOST_ID = 'patch-menu';
const ROW_PX = 18;
const TITLE_PX = 22;
const PAD_PX = 3;
const CHAR_PX = 6.5;
const TEXT_PAD_PX = 28;
const MIN_WIDTH_PX = 150;
const MAX_WIDTH_PX = 240;

// The open menu: {model, opener, host} or null.
let patchMenu = null;

// The open menu's contents: {kind, index, title, items, slot?} or null.
export function patchMenuModel() {
  if (!patchMenu) return null;
  const { kind, index, title, items, slot } = patchMenu.model;
  return { kind, index, title, slot, items: items.map((it) => ({ ...it })) };
}

export function closePatchMenu(returnFocus = false) {
  const menu = patchMenu;
  if (!menu) return false;
  patchMenu = null;
  releaseFloatingHost(menu.host);
  menu.host.replaceChildren();
  menu.host.hidden = true;
  if (returnFocus && menu.opener && menu.opener.isConnected) menu.opener.focus({ preventScroll: true });
  return true;
}

function itemElement(it, i) {
  const el = make('button', {
    className: `patch-menu-item${it.family ? ` fam-${it.family}` : ''}${it.enabled ? '' : ' is-disabled'}${it.selected ? ' is-selected' : ''}`,
    text: it.label,
    attrs: { type: 'button', role: 'menuitem', tabindex: '-1', 'data-item': i },
  });
  if (!it.enabled) {
    el.disabled = true;
    el.title = it.reason;
  }
  return el;
}

function enabledItems(host) {
  return [...host.querySelectorAll('.patch-menu-item:not(:disabled)')];
}

function onMenuKey(ev) {
  const items = enabledItems(ev.currentTarget);
  const next = listKeyTarget(ev.key, items.indexOf(document.activeElement), items.length);
  if (next < 0) return;
  ev.preventDefault();
  items[next].focus();
}

function onMenuClick(ev) {
  const el = ev.target instanceof Element ? ev.target.closest('.patch-menu-item') : null;
  if (el && patchMenu) choosePatchMenuItem(Number(el.getAttribute('data-item')));
}

function openMenu(model, near) {
  closePatchMenu();
  callStep('patchMenus', 'closeChoiceMenu');
  const host = $(PATCH_MENU_HOST_ID);
  if (!host || !model || !near) return false;
  const room = floatingRoom(near);
  if (host.scrollTop !== 0) host.scrollTop = 0;
  const longest = Math.max(model.title.length, ...model.items.map((it) => it.label.length));
  const width = Math.min(MAX_WIDTH_PX, Math.max(MIN_WIDTH_PX, longest * CHAR_PX + TEXT_PAD_PX));
  const height = TITLE_PX + model.items.length * ROW_PX + 2 * PAD_PX;
  const panel = make('div', { className: 'patch-menu-list', attrs: { role: 'menu', 'aria-label': model.title } }, [
    make('div', { className: 'patch-menu-title', text: model.title, attrs: { role: 'presentation' } }),
    ...model.items.map(itemElement),
  ]);
  patchMenu = { model, opener: near, host };
  host.style.setProperty('--patch-row-h', `${ROW_PX}px`);
  host.style.setProperty('--patch-title-h', `${TITLE_PX}px`);
  host.replaceChildren(panel);
  host.hidden = false;
  holdFloatingHost(host, near, width, height, room);
  if (!host.patchMenuWired) {
    host.patchMenuWired = true;
    host.addEventListener('keydown', onMenuKey);
    host.addEventListener('click', onMenuClick);
  }
  const first = enabledItems(host)[0];
  if (first) first.focus({ preventScroll: true });
  else host.focus?.({ preventScroll: true });
  return true;
}

// The sources for destination destIdx, opened beside `near`; `socket` names the socket it
// was opened from (-1: none), whose route a replace menu swaps.
export function openSourceMenu(destIdx, near, socket = -1) {
  return openMenu(sourceMenuModel(destIdx, socket), near);
}

// The destinations for source sourceIdx, opened beside `near`.
export function openDestMenu(sourceIdx, near) {
  return openMenu(destMenuModel(sourceIdx), near);
}

// The menu of destination destIdx's modulation slot, opened from its label `near`.
export function openModSlotMenu(destIdx, near) {
  return openMenu(slotMenuModel(destIdx, slotRoutes, cableFocus), near);
}

// Chooses item i of the open menu. Returns the refusal's reason for a disabled item, else
// nothing; the menu closes on any choice that acts.
export function choosePatchMenuItem(i) {
  const menu = patchMenu;
  const choice = menu ? patchMenuChoice(menu.model, i) : null;
  if (!choice) return undefined;
  if (choice.refused !== undefined) return choice.refused;
  closePatchMenu(true);
  if (choice.keep) return undefined;
  if (choice.remove !== undefined) removeModRoute(choice.remove);
  if (choice.add) {
    const slot = addModRoute(choice.add[0], choice.add[1]);
    if (slot >= 0 && choice.open) callStep('patchMenus', 'openAttenuverter', slot);
  }
  return undefined;
}

export function registerPatchMenuSteps() {
  registerStep('patchMenus', 'close', () => closePatchMenu());
  registerStep('patchMenus', 'openSourceMenu', openSourceMenu);
  registerStep('patchMenus', 'openDestMenu', openDestMenu);
  registerStep('patchMenus', 'openModSlotMenu', openModSlotMenu);
  registerStep('patchChanged', 'closePatchMenu', () => closePatchMenu());
  registerStep('escapeKey', 'patchMenu', () => (closePatchMenu(true) ? HINGE_STOP : undefined));
  registerStep('pointerDownOutside', 'cableMenu', (ev) => {
    if (patchMenu && !(ev && ev.target instanceof Node && patchMenu.host.contains(ev.target))) closePatchMenu();
  });
}
