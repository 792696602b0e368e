// The enumerated controls: the common cell, the segmented switch (up to three choices), the
// drop-down (more), and the lamp switch for flags. Each writes only through setParam and
// repaints from state.values, so a repaint after a host change never echoes back.

import { AUDIO_IN_BY_ID } from '../data/audio_in_jacks.js';
import { make, setAttr, setClass, setStyle, setText } from '../util/dom.js';
import { registerStep } from '../util/hinge.js';
import { NORM_LABEL_DEPS } from '../registry/audio_norm.js';
import { controlLabel, controlTitle } from '../registry/control_title.js';
import { DISCRETE_LABELS, knobElsById, state } from '../registry/page_state.js';
import { setParam } from '../registry/param_writer.js';
import { choiceMenuOpenFrom, closeEnumChoiceMenu, openEnumChoiceMenu } from './choice_menu.js';
import { choiceIndex, lampLit, segmentTexts, selectTexts, toggleValues } from './enum_model.js';
import { withModelGate } from './model_gates.js';

// Gives a built control its repaint members (refresh: the value; refreshLabel: the printed
// label and tooltip), paints it once and registers it for the host's refresh.
function installControl(id, el, refresh, refreshLabel) {
  el.refresh = refresh;
  el.repaint = refresh;
  el.refreshLabel = refreshLabel;
  refreshLabel();
  refresh();
  knobElsById.set(id, el);
  return el;
}

// The cell every enumerated control sits in (class `ctl`): its label line, its tooltip and
// the body `buildBody` makes from {el, labels, indexOf, choose, ariaLabel}. `indexOf()` is
// the current value's list position; `choose(i)` writes i, held to the range, and repaints.
// The body returns {refresh, title}: its repaint and, when it has one, its own tooltip.
// `widthLabels` (default `labels`) are the texts whose longest sets `--ctl-chars`.
export function enumControl(d, labels, ariaLabel, buildBody, widthLabels = labels) {
  const id = d.id;
  const el = make('div', { className: 'ctl', attrs: { 'data-param': id } });
  const labelEl = make('div', { className: 'ctl-label' });
  el.append(labelEl);
  const indexOf = () => choiceIndex(state.values[id], labels.length, d.def);
  const name = ariaLabel || d.name;
  let body = null;

  const title = () => withModelGate(id, body && body.title ? body.title() : controlTitle(d));
  function refresh() {
    if (body) body.refresh();
    setAttr(el, 'title', title());
  }
  function refreshLabel() {
    const label = controlLabel(d);
    el.labelText = label;
    setText(labelEl, label);
    setAttr(el, 'title', title());
  }
  function choose(i) {
    const v = Math.min(d.max, Math.max(d.min, Math.round(i)));
    setParam(d, v);
    refresh();
  }

  body = buildBody({ el, labels, indexOf, choose, ariaLabel: name });
  setStyle(el, '--ctl-chars', String(Math.max(1, ...widthLabels.map((s) => String(s).length))));
  return installControl(id, el, refresh, refreshLabel);
}

// The drop-down: a button that prints the current choice's token (the full name while its
// own list is open) and opens the list of full names on a click or Arrow Down / Up. An
// audio input's entry 0 names its normalled source, and its tooltip always names what is
// plugged in; the cell carries `data-audio-in` (and `data-audio-fm` on an oscillator's FM
// input) and opens its list on right-click too.
export function makeSelect(d, labels, ariaLabel) {
  const audio = AUDIO_IN_BY_ID[d.id];
  const initial = selectTexts(d.id, labels, state.values);
  return enumControl(d, labels, ariaLabel, ({ el, indexOf, choose, ariaLabel: name }) => {
    const button = make('button', {
      className: 'ctl-select',
      attrs: { type: 'button', role: 'combobox', 'aria-haspopup': 'listbox', 'aria-expanded': 'false', 'aria-label': name },
    });
    el.append(button);
    el.classList.add('ctl--select');
    if (audio) {
      el.dataset.audioIn = d.id;
      if (audio.fm) el.dataset.audioFm = '1';
    }
    let openedFrom = button;
    let texts = initial;

    function refresh() {
      texts = selectTexts(d.id, labels, state.values);
      const i = indexOf();
      const open = choiceMenuOpenFrom(openedFrom);
      setText(button, open || !texts.abbreviates ? texts.full[i] : texts.token[i]);
      setAttr(button, 'data-value', i);
      setAttr(el, 'data-value', i);
    }
    const title = () => controlTitle(d, texts.abbreviates || audio ? texts.full[indexOf()] : undefined);
    const openFrom = (anchor) => {
      openedFrom = anchor;
      texts = selectTexts(d.id, labels, state.values);
      return openEnumChoiceMenu(anchor, texts.full, indexOf(), choose, el.refresh, name);
    };

    button.addEventListener('click', () => openFrom(button));
    button.addEventListener('keydown', (ev) => {
      if (ev.key !== 'ArrowDown' && ev.key !== 'ArrowUp') return;
      ev.preventDefault();
      if (!choiceMenuOpenFrom(button)) openFrom(button);
    });
    if (audio) {
      el.addEventListener('contextmenu', (ev) => {
        ev.preventDefault();
        if (!choiceMenuOpenFrom(button)) openFrom(button);
      });
    }
    el.openMenuFrom = openFrom;
    el.closeMenu = () => {
      if (choiceMenuOpenFrom(openedFrom)) closeEnumChoiceMenu(false);
    };
    return { refresh, title };
  }, selectTexts(d.id, labels, state.values).token);
}

// The segmented switch: a radio group with one button per choice; the current one is lit
// and is the only one in the tab order. Arrow Right / Down choose the next choice, Left /
// Up the previous (no wrap), keeping the focus on the chosen button.
export function makeSegmented(d, labels, ariaLabel) {
  return enumControl(d, labels, ariaLabel, ({ el, indexOf, choose, ariaLabel: name }) => {
    const group = make('div', { className: 'seg', attrs: { role: 'radiogroup', 'aria-label': name } });
    const buttons = labels.map((label, i) => make('button', {
      className: 'seg-btn',
      attrs: { type: 'button', role: 'radio', 'aria-label': label, title: label, 'data-index': i },
    }));
    group.append(...buttons);
    el.append(group);

    function refresh() {
      const texts = segmentTexts(d.id, labels, state.values);
      const current = indexOf();
      buttons.forEach((b, i) => {
        setText(b, texts[i]);
        setClass(b, 'active', i === current);
        setAttr(b, 'aria-checked', String(i === current));
        setAttr(b, 'tabindex', i === current ? '0' : '-1');
      });
      setAttr(el, 'data-value', current);
    }
    buttons.forEach((b, i) => b.addEventListener('click', () => choose(i)));
    group.addEventListener('keydown', (ev) => {
      let step = 0;
      if (ev.key === 'ArrowRight' || ev.key === 'ArrowDown') step = 1;
      else if (ev.key === 'ArrowLeft' || ev.key === 'ArrowUp') step = -1;
      else return;
      ev.preventDefault();
      const next = Math.min(labels.length - 1, Math.max(0, indexOf() + step));
      if (next !== indexOf()) choose(next);
      buttons[next].focus();
    });
    return { refresh };
  }, segmentTexts(d.id, labels, state.values));
}

// The lamp switch for a flag: lit when the rounded value is the flag's on value; a click
// writes the off value when lit and the on value otherwise.
export function makeParamToggle(d) {
  const id = d.id;
  const el = make('button', {
    className: 'feature-toggle',
    attrs: { type: 'button', 'data-param': id, 'aria-pressed': 'false' },
  });
  const labelEl = make('span', { className: 'lamp-label' });
  el.append(make('span', { className: 'lamp', attrs: { 'aria-hidden': 'true' } }), labelEl);

  function refresh() {
    const lit = lampLit(id, state.values[id]);
    setClass(el, 'active', lit);
    setAttr(el, 'aria-pressed', String(lit));
  }
  function refreshLabel() {
    const label = controlLabel(d);
    el.labelText = label;
    setText(labelEl, label);
    setAttr(el, 'title', withModelGate(id, controlTitle(d)));
  }
  el.addEventListener('click', () => {
    const values = toggleValues(id);
    setParam(d, lampLit(id, state.values[id]) ? values.off : values.on);
    refresh();
  });
  return installControl(id, el, refresh, refreshLabel);
}

function refreshBuilt(id) {
  const el = knobElsById.get(id);
  if (el && typeof el.refresh === 'function') el.refresh();
}

// Writes that change another control's words: the audio inputs whose normal follows the
// written parameter, and the stomp box's variant names, which follow its circuit.
export function registerEnumControlSteps() {
  registerStep('noteParamWritten', 'audioJackNorm', (id) => {
    const deps = NORM_LABEL_DEPS[id];
    if (deps) for (const dep of deps) refreshBuilt(dep);
  });
  registerStep('noteParamWritten', 'stompVariant', (id) => {
    if (id === 'stomp_circuit' && DISCRETE_LABELS.stomp_variant) refreshBuilt('stomp_variant');
  });
}
