// The bank menu of a named bank, opened by a right-click on its tab: the bank's name and
// what it holds, in Sound Designer Mode the switch that flags it to ship (and closes the
// menu), then "Rename…" and "Delete bank…". Renaming to the name of another bank joins the two ("Join <name>");
// deleting moves the bank's patches to My patches and deletes no patch. A refusal stays in
// the menu's note.

import { make, setText } from '../util/dom.js';
import { factoryStore, presetStore } from '../library/library_state.js';
import {
  presetBanks, presetDeleteBank, presetRenameBank, presetSetBankShips,
} from '../library/banks.js';
import { presetBankOf, presetBankShips } from '../library/bank_of.js';
import { soundDesignerState } from '../library/sound_designer.js';
import { BANK_NAME_MAX } from '../library/bank_names.js';
import { bankDeleteQuestion, bankJoinNote, bankMenuCountText } from './list_texts.js';
import { closeFloating, floatingOpen, showFloating } from './floating.js';
import { bankMenuPlace } from './placement.js';
import { browserView } from './view_state.js';

let menu = null;

function button(text, onPress, className = 'btn small') {
  const b = make('button', { className, text, attrs: { type: 'button' } });
  b.addEventListener('click', onPress);
  return b;
}

function otherBankNamed(typed, bank) {
  const t = typed.trim();
  return t !== '' && t !== bank && presetBanks().some((b) => b.name === t) ? t : '';
}

export const BANK_SHIPS_LABEL = 'This bank ships with Orvane';

// In Sound Designer Mode, the switch that flags the bank to ship with the next release.
function shipsSwitch(bank) {
  const box = make('input', { className: 'preset-bank-ships', attrs: { type: 'checkbox' } });
  box.checked = presetBankShips(bank);
  box.addEventListener('change', () => {
    presetSetBankShips(bank, box.checked);
    // The flag repaints the bank tabs ("(ships)" comes or goes), so the tab this menu hangs
    // from is gone: the menu closes and the focus moves to the bank's new tab.
    closeFloating();
    focusBankTab(bank);
  });
  return make('label', { className: 'preset-bank-ships-switch' }, [box, ` ${BANK_SHIPS_LABEL}`]);
}

function focusBankTab(bank) {
  const bar = browserView.presetEls?.bankBar;
  const tab = bar && [...bar.querySelectorAll('.preset-bank-tab')].find((t) => t.dataset.bankName === bank);
  if (tab) tab.focus();
}

function firstView() {
  menu.view = 'first';
  menu.body.replaceChildren(
    ...(soundDesignerState() ? [shipsSwitch(menu.bank)] : []),
    button('Rename…', renameView),
    button('Delete bank…', deleteView),
  );
  menu.body.querySelector('button').focus();
}

function renameView() {
  menu.view = 'rename';
  const { bank } = menu;
  const field = make('input', {
    id: 'preset-bank-rename', attrs: { type: 'text', maxlength: String(BANK_NAME_MAX), spellcheck: 'false' },
  });
  field.value = bank;
  const note = make('div', { className: 'preset-bank-note', attrs: { role: 'status' } });
  const go = button('Rename', () => {
    const result = presetRenameBank(bank, field.value);
    if (result.error) {
      setText(note, result.error);
      note.dataset.kind = 'error';
      field.focus();
      return;
    }
    closeFloating();
  }, 'btn small primary');
  const follow = () => {
    const join = otherBankNamed(field.value, bank);
    setText(note, join ? bankJoinNote(join) : '');
    delete note.dataset.kind;
    setText(go, join ? `Join ${join}` : 'Rename');
  };
  field.addEventListener('input', follow);
  field.addEventListener('keydown', (ev) => {
    ev.stopPropagation();
    if (ev.key === 'Enter') {
      ev.preventDefault();
      go.click();
    } else if (ev.key === 'Escape') {
      ev.preventDefault();
      closeFloating({ refocus: true });
    }
  });
  menu.body.replaceChildren(
    make('label', { className: 'preset-bank-label-new', attrs: { for: 'preset-bank-rename' }, text: 'New name' }),
    field, note, make('div', { className: 'preset-bank-actions' }, [go, button('Cancel', firstView)]),
  );
  field.focus();
  field.select();
}

function deleteView() {
  menu.view = 'delete';
  const { bank } = menu;
  const mine = presetStore.filter((p) => presetBankOf(p) === bank).length;
  const go = button('Delete bank', () => {
    presetDeleteBank(bank);
    closeFloating();
  }, 'btn small danger');
  menu.body.replaceChildren(
    make('p', { className: 'preset-bank-question', text: bankDeleteQuestion(bank, mine) }),
    make('div', { className: 'preset-bank-actions' }, [go, button('Cancel', firstView)]),
  );
  go.focus();
}

export function openBankMenu(bank, tab) {
  const mine = presetStore.filter((p) => presetBankOf(p) === bank).length;
  const shipped = factoryStore.filter((p) => presetBankOf(p) === bank).length;
  const body = make('div', { className: 'preset-bank-body' });
  const el = make('div', {
    className: 'preset-bank-menu', attrs: { role: 'dialog', 'aria-label': `Bank ${bank}` },
  }, [
    make('div', { className: 'preset-bank-menu-name', text: bank }),
    make('div', { className: 'preset-bank-menu-count', text: bankMenuCountText(mine, shipped) }),
    body,
  ]);
  menu = {
    bank, view: 'first', el, body,
  };
  showFloating(el, 'bankMenu', bankMenuPlace(tab.getBoundingClientRect(), window.innerWidth), tab);
  firstView();
}

// {bank, view} of the open bank menu, or null.
export function presetBankMenuState() {
  return menu && floatingOpen('bankMenu') && floatingOpen('bankMenu').el === menu.el
    ? { bank: menu.bank, view: menu.view } : null;
}
