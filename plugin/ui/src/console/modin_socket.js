// The modulation-input socket: a module input that is a jack selector (a CV amp's signal,
// the S&H input and clock, a lag's input, the ring carrier ...) drawn as a socket in its
// cell instead of a drop-down. Its ring fills in the patched source's family colour; a
// click, right-click or Arrow Down / Up opens the choice list; a source jack dropped on it
// patches that source in.

import { MOD_SOURCE_JACKS } from '../data/mod_source_jacks.js';
import { PATCH_FAMILIES } from '../data/patch_families.js';
import { make, setAttr, setClass } from '../util/dom.js';
import { controlTitle } from '../registry/control_title.js';
import { defsById, knobElsById, state } from '../registry/page_state.js';
import { setParam } from '../registry/param_writer.js';
import { registerStep } from '../util/hinge.js';
import { MOD_IN_BY_ID, modInSourceIndex, modInValueFor } from '../modulation/mod_in.js';
import { choiceMenuOpenFrom, openEnumChoiceMenu } from './choice_menu.js';
import { enumControl } from './enum_controls.js';

export const MOD_IN_HINT = 'Drop a source jack here, or click / right-click to choose';

// The socket whose next click is swallowed: the click that follows a drop on it. Any
// pointer press anywhere disarms it.
let swallowClickOn = null;
let disarmInstalled = false;

function armSwallow(socket) {
  swallowClickOn = socket;
  if (disarmInstalled) return;
  disarmInstalled = true;
  document.addEventListener('pointerdown', () => {
    swallowClickOn = null;
  }, true);
}

export function makeModInSocket(d, labels, ariaLabel) {
  const row = MOD_IN_BY_ID[d.id];
  const el = enumControl(d, labels, ariaLabel, ({ el: cell, indexOf, choose, ariaLabel: name }) => {
    const socket = make('button', {
      className: 'jack jack--bare modin-jack',
      attrs: { type: 'button', role: 'combobox', 'aria-haspopup': 'listbox', 'aria-expanded': 'false' },
    });
    cell.append(socket);
    cell.classList.add('ctl--modin');
    cell.dataset.modIn = d.id;
    let family = '';

    function refresh() {
      const i = indexOf();
      const src = modInSourceIndex(d.id, state.values[d.id]);
      const fam = src >= 0 ? MOD_SOURCE_JACKS[src]?.family : null;
      const want = fam && PATCH_FAMILIES.includes(fam) ? `fam-${fam}` : '';
      if (want !== family) {
        if (family) socket.classList.remove(family);
        if (want) socket.classList.add(want);
        family = want;
      }
      setClass(socket, 'jack--patched', src >= 0);
      setAttr(socket, 'aria-label', `${name}: ${labels[i]}`);
      setAttr(cell, 'data-value', i);
    }
    const title = () => controlTitle(d, `${row ? row.name : d.name}: ${labels[indexOf()]}\n${MOD_IN_HINT}`);
    const open = () => {
      if (!choiceMenuOpenFrom(socket)) openEnumChoiceMenu(socket, labels, indexOf(), choose, cell.refresh, name);
    };

    socket.addEventListener('click', () => {
      if (swallowClickOn === socket) {
        swallowClickOn = null;
        return;
      }
      openEnumChoiceMenu(socket, labels, indexOf(), choose, cell.refresh, name);
    });
    socket.addEventListener('contextmenu', (ev) => {
      ev.preventDefault();
      open();
    });
    socket.addEventListener('keydown', (ev) => {
      if (ev.key !== 'ArrowDown' && ev.key !== 'ArrowUp') return;
      ev.preventDefault();
      open();
    });
    cell.socket = socket;
    return { refresh, title };
  }, ['•']);
  return el;
}

// A source dropped on socket `id`: writes the value that patches source `srcIdx` in (held
// to the range) and repaints the cell; the click that follows the drop is swallowed once.
// Returns the value written, or null when `id` is not a socket or `srcIdx` no source.
export function setModInParam(id, srcIdx) {
  const d = defsById.get(id);
  const v = modInValueFor(id, srcIdx);
  if (!d || v === null) return null;
  const written = setParam(d, v);
  const cell = knobElsById.get(id);
  if (cell && typeof cell.refresh === 'function') {
    cell.refresh();
    if (cell.socket) armSwallow(cell.socket);
  }
  return written;
}

// A cable released on a modulation-input socket patches its source in.
export function registerModInSteps() {
  registerStep('patchDrops', 'modIn', setModInParam);
}
