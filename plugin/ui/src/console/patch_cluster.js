// The header's patch cluster, which shows the loaded patch whether or not the preset
// browser is open: the previous arrow, the patch chip (name and edited dot), the next arrow,
// SAVE and SAVE AS. The elements are the page shell's; this wires them once at start-up and
// repaints them from the two steps of the hinge `refreshPatchChip` (the cluster, then the
// chip), through which every change of the loaded patch, its edited state or the list's
// filter reaches the header. A click on the chip opens the browser (or closes it); a
// right-click opens the choice list "Patch", whose one row loads Init through the discard
// question; the arrows step through the list the browser shows.

import { $, setAttr, setClass, setHidden, setText } from '../util/dom.js';
import { callStep, HINGE_STOP, registerStep } from '../util/hinge.js';
import { defsById, loadedPatch } from '../registry/page_state.js';
import { ASK_BEFORE_OVERWRITE_KEY } from '../shell/machine_prefs.js';
import { refreshPatchChip } from '../library/patch_chip.js';
import { presetLoadedEntry } from '../library/loaded_patch.js';
import { presetLoadGuarded, presetStep } from '../library/preset_load.js';
import { presetFilterState, presetQuery } from '../library/query.js';
import { isShippedRow, PRESET_INIT_ID } from '../library/rows.js';
import { presetWritableTarget } from '../library/save_targets.js';
import { openEnumChoiceMenu } from './choice_menu.js';
import {
  disarmHeaderSave, headerJustSaved, headerSaveConfirmState, headerSaveTarget, patchSaveAsFromHeader,
  patchSaveFromHeader,
} from './header_save.js';
import { headerSaveRestingWordFrom, patchClusterModel } from './patch_cluster_model.js';

export const PATCH_CHIP_MENU_LABELS = Object.freeze(['Initialize patch']);
const PATCH_CHIP_MENU_NAME = 'Patch';

// The button's resting text, taken once from the markup on the first paint.
let headerSaveRestingWord = null;

export function patchChipMenuLabels() {
  return PATCH_CHIP_MENU_LABELS.slice();
}

// Runs row `i` of the chip's menu: Initialize loads Init through the discard question.
export function patchChipMenuRun(i) {
  if (i !== 0 || defsById.size === 0) return null;
  return presetLoadGuarded(PRESET_INIT_ID);
}

export function openPatchChipMenu(opener) {
  return openEnumChoiceMenu(opener, PATCH_CHIP_MENU_LABELS, -1, patchChipMenuRun, null, PATCH_CHIP_MENU_NAME);
}

function restingWord() {
  if (headerSaveRestingWord === null) headerSaveRestingWord = headerSaveRestingWordFrom($('patch-save')?.textContent);
  return headerSaveRestingWord;
}

// The facts the cluster's words are made of.
function clusterFacts(asking) {
  const name = loadedPatch.loadedPatchName;
  const loaded = name === null ? null : presetLoadedEntry();
  const target = headerSaveTarget();
  const shipped = loaded !== null && isShippedRow(loaded);
  let save = 'none';
  if (target) save = target.kind;
  else if (shipped) save = 'shipped';
  let saveAs = 'none';
  if (presetWritableTarget()) saveAs = 'writable';
  else if (shipped) saveAs = 'shipped';
  return {
    identified: name !== null,
    name: name ?? '',
    edited: loadedPatch.patchEdited === true,
    registryCount: loadedPatch.registryCount,
    shown: presetQuery().length,
    favoritesOnly: presetFilterState().favoritesOnly,
    save,
    saveAs,
    asking,
    restingWord: restingWord(),
  };
}

// The question is up for the patch SAVE would now write over; up for another one, it is
// taken down (which repaints) and this repaint stops.
function askingNow() {
  const { armed, id } = headerSaveConfirmState();
  if (!armed) return false;
  if (headerSaveTarget()?.row.id === id) return true;
  disarmHeaderSave();
  return null;
}

let model = null;

function paintButton(el, words) {
  setAttr(el, 'title', words.title);
  setAttr(el, 'aria-label', words.label);
}

// The arrows, SAVE AS and SAVE.
function paintCluster() {
  const asking = askingNow();
  if (asking === null) return HINGE_STOP;
  model = patchClusterModel(clusterFacts(asking));
  for (const [id, words] of [['patch-prev', model.prev], ['patch-next', model.next]]) {
    const el = $(id);
    paintButton(el, words);
    if (el) el.disabled = words.disabled;
  }
  paintButton($('patch-save-as'), model.saveAs);
  const save = $('patch-save');
  setText(save, model.save.text);
  setAttr(save, 'data-confirm', model.save.confirm);
  setClass(save, 'patch-save--confirm', model.save.asking);
  setAttr(save, 'aria-pressed', model.save.asking ? 'true' : 'false');
  setAttr(save, 'data-just-saved', headerJustSaved() ? '1' : null);
  paintButton(save, model.save);
  return undefined;
}

function paintChip() {
  if (!model) return;
  const { chip } = model;
  const el = $('patch-chip');
  setText($('patch-chip-name'), chip.name);
  setHidden($('patch-chip-dot'), !chip.dot);
  setAttr(el, 'data-edited', chip.edited);
  setAttr(el, 'data-overwrite', chip.overwrite);
  setAttr(el, 'title', chip.title);
  setAttr(el, 'aria-label', chip.label);
}

function toggleBrowser() {
  const open = callStep('presetBrowser', 'presetBrowserState')?.open === true;
  callStep('presetBrowser', 'setPresetBrowser', !open);
}

function step(delta) {
  if (defsById.size > 0) presetStep(delta);
}

let wired = false;

// Wires the cluster (once) and paints it, showing "…" until the registry arrives.
export function installPatchCluster() {
  if (!wired) {
    wired = true;
    const chip = $('patch-chip');
    chip?.addEventListener('click', toggleBrowser);
    chip?.addEventListener('contextmenu', (ev) => {
      ev.preventDefault();
      openPatchChipMenu(chip);
    });
    $('patch-prev')?.addEventListener('click', () => step(-1));
    $('patch-next')?.addEventListener('click', () => step(1));
    $('patch-save')?.addEventListener('click', () => patchSaveFromHeader());
    $('patch-save-as')?.addEventListener('click', () => patchSaveAsFromHeader());
  }
  refreshPatchChip();
}

// A press anywhere but on SAVE itself takes the question down (the listener captures, so a
// control that stops the event still cancels); Escape does too, and goes on to the other
// Escape handlers.
function pressedSave(ev) {
  return ev && ev.target instanceof Element && ev.target.closest('#patch-save') !== null;
}

export function registerPatchClusterSteps() {
  registerStep('startUp', 'patchCluster', installPatchCluster);
  registerStep('refreshPatchChip', 'cluster', paintCluster);
  registerStep('refreshPatchChip', 'chip', paintChip);
  registerStep('renderPage', 'headerSaveConfirm', () => {
    disarmHeaderSave();
  });
  registerStep('preferenceChanged', 'headerSaveConfirm', (key) => {
    if (key === ASK_BEFORE_OVERWRITE_KEY) disarmHeaderSave();
  });
  registerStep('escapeKey', 'headerSaveConfirm', () => {
    disarmHeaderSave();
  });
  registerStep('pointerDownOutside', 'headerSaveConfirm', (ev) => {
    if (!pressedSave(ev)) disarmHeaderSave();
  });
}
