// The Settings dialog: every preference of the machine in one place (none of them is part of
// a patch or of the host's state). It is built once, at start-up, into #settings-modal; each
// row's control is wired to its preference's own setter, which keeps the preference, stores
// it and paints every other place that shows it. Opening the dialog sets every control from
// the state in force, so a change made elsewhere (the Display rail, the preset browser's
// switch) shows here.
//
// The header's gear toggles it; "✕", "Done", a press on the backdrop and Escape close it.
// Escape is taken first while the dialog is open, so no cable gesture, menu or panel behind
// it sees the key.

import { postToEngine } from '../bridge/transport.js';
import { setSoundDesigner, soundDesignerState } from '../library/sound_designer.js';
import { $, make, setAttr, setClass } from '../util/dom.js';
import { HINGE_STOP, registerStep } from '../util/hinge.js';
import { customLayoutState, resetCustomLayout, setCustomLayout } from './custom_layout.js';
import {
  AUTHOR_MAX_CHARS, askBeforeOverwriteState, defaultAuthorName, hardwiredCablesState, knobWheelEditsState,
} from './machine_prefs.js';
import {
  SETTINGS_AUTHOR_ID, setAskBeforeOverwrite, setDefaultAuthor, setHardwiredCables, setKnobWheelEdits,
} from './pref_toggles.js';
import { installPresetConfirm, presetConfirmState, setPresetConfirm } from './preset_confirm.js';
import { setSignalFlow, signalFlowState } from './signal_flow.js';
import {
  autoResizeWindowState, setAutoResizeWindow, setUiScale, wireUiScalePicker,
} from './ui_scale.js';
import { BASE_WINDOW_HEIGHT, BASE_WINDOW_WIDTH } from './ui_scale_model.js';
import { setUpdateCheckEnabled, updateCheckEnabled } from './update_check.js';

export const SETTINGS_MODAL_ID = 'settings-modal';
export const SETTINGS_TOGGLE_ID = 'settings-toggle';

// The rows, by section, in order: the control's kind and id, its label and explanatory line,
// and for a button its face; `state` reads what a checkbox shows, `set` is the setter a
// checkbox's change or a text box's keystroke calls, `press` a button's action.
const SECTIONS = [
  {
    title: 'Display & Window Scaling',
    rows: [
      {
        kind: 'select', id: 'settings-ui-scale', label: 'Interface Zoom / Scale',
        note: 'Zoom percentage for synth controls and panels (70% - 200%)',
      },
      {
        kind: 'checkbox', id: 'settings-auto-resize', label: 'Auto-Resize Host Window',
        note: 'Resize the plugin window along with the zoom, so the console keeps its layout',
        state: autoResizeWindowState, set: setAutoResizeWindow,
      },
      {
        kind: 'button', id: 'settings-reset-window', face: 'Reset Window', label: 'Window Size',
        note: 'Reset plugin window back to standard default size (1360 × 860)',
        press: resetWindow,
      },
      {
        kind: 'button', id: 'settings-theme-btn', face: 'Switch Theme', label: 'Color Theme',
        note: 'Switch between the dark and the light console',
        press: () => $('theme-toggle')?.click(),
      },
    ],
  },
  {
    title: 'Module Customization',
    rows: [
      {
        kind: 'checkbox', id: 'settings-drag-modules', label: 'Enable Module Drag & Drop',
        note: "Drag a module by its title row to move it on its page; each page keeps the order you give it",
        state: customLayoutState, set: setCustomLayout,
      },
      {
        kind: 'button', id: 'settings-reset-layout', face: 'Reset Layout', label: 'Module Order',
        note: "Put every page's modules back in their original order",
        press: resetCustomLayout,
      },
    ],
  },
  {
    title: 'Interaction Preferences',
    rows: [
      {
        kind: 'checkbox', id: 'settings-knob-wheel', label: 'Mouse Wheel Edits',
        note: 'Scrolling over a knob turns it instead of scrolling the console',
        state: knobWheelEditsState, set: setKnobWheelEdits,
      },
      {
        kind: 'checkbox', id: 'settings-hardwired', label: 'Show Hardwired Cables',
        note: "Draw the voice's fixed connections as dashed cables in CABLES mode",
        state: hardwiredCablesState, set: setHardwiredCables,
      },
      {
        kind: 'checkbox', id: 'settings-flow', label: 'Signal Flow Highlighting',
        note: 'Light the modules the sound passes through right now and dim the rest; off each time the editor opens',
        state: signalFlowState, set: setSignalFlow,
      },
      {
        kind: 'checkbox', id: 'settings-confirm-overwrite', label: 'Ask Before Overwrite',
        note: 'SAVE asks for a second press before it replaces one of your own patches',
        state: askBeforeOverwriteState, set: setAskBeforeOverwrite,
      },
      {
        kind: 'text', id: SETTINGS_AUTHOR_ID, label: 'Default Author',
        note: 'The author written into the patches you save',
        set: setDefaultAuthor,
      },
      {
        kind: 'checkbox', id: 'settings-confirm-leave', label: 'Warn On Unsaved Changes',
        note: 'Ask before another patch replaces one with unsaved edits',
        state: presetConfirmState, set: setPresetConfirm,
      },
      {
        kind: 'checkbox', id: 'settings-sound-designer', label: 'Sound Designer Mode',
        note: 'Show the controls that file patches into the factory bank and mark banks to ship',
        state: soundDesignerState, set: setSoundDesigner,
      },
      {
        kind: 'checkbox', id: 'settings-update-check', label: 'Check for Updates Automatically',
        note: "Once a day, ask Pelmarion's site whether a newer version of Orvane exists. Only the version number is sent.",
        state: updateCheckEnabled, set: setUpdateCheckEnabled,
      },
    ],
  },
];

export const SETTINGS_ROWS = Object.freeze(SECTIONS.flatMap((s) => s.rows.map((r) => Object.freeze({ ...r }))));

// "Reset Window": back to 100 % and the standard window, whether or not auto-resize is on.
function resetWindow() {
  setUiScale(1, false);
  postToEngine({ type: 'setWindowSize', width: BASE_WINDOW_WIDTH, height: BASE_WINDOW_HEIGHT });
}

function buildControl(row) {
  if (row.kind === 'select') {
    const select = make('select', { id: row.id, className: 'settings-select' });
    wireUiScalePicker(select);
    return select;
  }
  if (row.kind === 'button') {
    const button = make('button', { id: row.id, className: 'btn small', text: row.face, attrs: { type: 'button' } });
    button.addEventListener('click', () => row.press());
    return button;
  }
  if (row.kind === 'text') {
    const box = make('input', {
      id: row.id,
      className: 'settings-text',
      attrs: { type: 'text', maxlength: AUTHOR_MAX_CHARS, placeholder: 'You', spellcheck: 'false', autocomplete: 'off' },
    });
    // Every keystroke is kept, so any way of closing the dialog keeps what was typed.
    box.addEventListener('input', () => row.set(box.value));
    return box;
  }
  const box = make('input', { id: row.id, className: 'settings-check', attrs: { type: 'checkbox' } });
  box.addEventListener('change', () => row.set(box.checked));
  return box;
}

function buildRow(row) {
  const control = buildControl(row);
  const labelId = `${row.id}-label`;
  const label = row.kind === 'button'
    ? make('span', { id: labelId, className: 'settings-label', text: row.label })
    : make('label', { id: labelId, className: 'settings-label', text: row.label, attrs: { for: row.id } });
  if (row.kind === 'button') setAttr(control, 'aria-describedby', labelId);
  return make('div', { className: `settings-row settings-row--${row.kind}` }, [
    make('div', { className: 'settings-words' }, [label, make('p', { className: 'settings-note', text: row.note })]),
    make('div', { className: 'settings-control' }, [control]),
  ]);
}

let overlay = null;
let returnFocus = null;

function buildDialog(host) {
  const close = make('button', {
    id: 'settings-close', className: 'modal-close', text: '✕', attrs: { type: 'button', 'aria-label': 'Close settings' },
  });
  const done = make('button', { id: 'settings-done', className: 'btn btn--accent', text: 'Done', attrs: { type: 'button' } });
  const card = make('div', {
    className: 'modal-card settings-card',
    attrs: { role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': 'settings-title', tabindex: '-1' },
  }, [
    make('div', { className: 'settings-head' }, [
      make('span', { className: 'settings-gear', text: '⚙', attrs: { 'aria-hidden': 'true' } }),
      make('h2', { id: 'settings-title', text: 'Orvane Settings' }),
      close,
    ]),
    make('div', { className: 'settings-body' }, SECTIONS.map((s) => make('section', { className: 'settings-section' }, [
      make('h3', { className: 'settings-section-title', text: s.title }),
      ...s.rows.map(buildRow),
    ]))),
    make('div', { className: 'settings-foot' }, [
      make('span', { className: 'settings-foot-name', text: 'Orvane Synthesizer' }),
      make('span', { className: 'settings-foot-dot', text: '•', attrs: { 'aria-hidden': 'true' } }),
      make('span', { className: 'settings-foot-saved', text: 'Preferences saved automatically' }),
      done,
    ]),
  ]);
  host.classList.add('settings-modal');
  host.replaceChildren(card);
  close.addEventListener('click', () => closeSettingsModal());
  done.addEventListener('click', () => closeSettingsModal());
  // The backdrop closes the dialog only for a press that began and ended on it: a drag out
  // of the author box that ends outside the card is not a press on the backdrop.
  let downOnBackdrop = false;
  host.addEventListener('pointerdown', (ev) => {
    downOnBackdrop = ev.target === host;
  });
  host.addEventListener('click', (ev) => {
    if (ev.target === host && downOnBackdrop) closeSettingsModal();
    downOnBackdrop = false;
  });
  return host;
}

export function settingsModalOpen() {
  return Boolean(overlay && !overlay.hidden);
}

// Every control shows the state in force.
function paintControls() {
  for (const row of SETTINGS_ROWS) {
    const el = $(row.id);
    if (!el) continue;
    if (row.kind === 'checkbox') {
      const on = Boolean(row.state());
      if (el.checked !== on) el.checked = on;
    } else if (row.kind === 'select') {
      wireUiScalePicker(el);
    }
  }
  const author = $(SETTINGS_AUTHOR_ID);
  if (author && author.value !== defaultAuthorName()) author.value = defaultAuthorName();
}

function paintToggle(open) {
  const button = $(SETTINGS_TOGGLE_ID);
  setClass(button, 'active', open);
  setAttr(button, 'aria-pressed', open ? 'true' : 'false');
}

export function openSettingsModal() {
  if (!overlay) return false;
  if (!overlay.hidden) return true;
  returnFocus = document.activeElement instanceof HTMLElement ? document.activeElement : null;
  paintControls();
  overlay.hidden = false;
  paintToggle(true);
  overlay.querySelector('.settings-card')?.focus({ preventScroll: true });
  return true;
}

export function closeSettingsModal() {
  if (!overlay || overlay.hidden) return false;
  overlay.hidden = true;
  paintToggle(false);
  if (returnFocus && returnFocus.isConnected) returnFocus.focus({ preventScroll: true });
  returnFocus = null;
  return true;
}

export function toggleSettingsModal() {
  return settingsModalOpen() ? !closeSettingsModal() : openSettingsModal();
}

// Start-up: the warning switch made the one patch loads ask; the dialog built into its host
// and every control set from its state; the gear wired. A page without the host has no
// dialog (and the gear does nothing).
export function initSettingsModal() {
  installPresetConfirm();
  const host = $(SETTINGS_MODAL_ID);
  if (!host || overlay) return;
  overlay = buildDialog(host);
  overlay.hidden = true;
  paintControls();
  $(SETTINGS_TOGGLE_ID)?.addEventListener('click', () => toggleSettingsModal());
}

export function registerSettingsSteps() {
  registerStep('startUp', 'settingsDialog', initSettingsModal);
  registerStep('escapeKey', 'settingsDialog', (ev) => {
    if (!closeSettingsModal()) return undefined;
    ev?.preventDefault?.();
    return HINGE_STOP;
  });
}
