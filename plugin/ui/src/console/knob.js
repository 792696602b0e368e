// The rotary knob: every continuous parameter, and every whole-number range without names.
// It draws its value on a 270-degree dial (track, fill, cap, needle), the live modulation
// around it (a collar over the whole travel, an arc from the set value to the modulated one
// and a dot), its label and readout under it, and on a marked parameter a ruler of named
// positions. A vertical drag sweeps the knob's own taper (so a logarithmic range sweeps
// evenly), Shift drags ten times finer, double-click resets, the keys step it when it has
// focus and the wheel steps it while wheel edits are on.
//
// Every write goes through the page's one writer (undo step "param:" + id, clamp, send,
// noteParamWritten), rounded first on an integer-snapped knob; one gesture is one undo
// step, and one edit gesture for the host (a drag from press to release; a notch, a key,
// a double-click or a ruler mark each). Every repaint writes only what changed.

import { make, setAttr, setClass, setStyle, setText } from '../util/dom.js';
import { registerStep } from '../util/hinge.js';
import { isFiniteNumber } from '../util/plain.js';
import { BIPOLAR } from '../data/bipolar.js';
import { PATCH_FAMILIES } from '../data/patch_families.js';
import { UI_DISPLAY_NOTE } from '../data/ui_display_note.js';
import { controlLabel, controlTitle } from '../registry/control_title.js';
import { fmt } from '../registry/fmt.js';
import { hasMarks, markedRuler } from '../registry/marks.js';
import { DISCRETE, knobElsById, state } from '../registry/page_state.js';
import { asGesture, beginGesture, endGesture } from '../registry/param_gesture.js';
import { leavesValue, setParam } from '../registry/param_writer.js';
import { noteUndoPoint, undoQuiet } from '../registry/undo_history.js';
import { knobWheelEditsState } from '../shell/machine_prefs.js';
import {
  ARC_END,
  ARC_START,
  arcPath,
  CAP_R,
  KNOB_CENTRE,
  KNOB_HINT,
  KNOB_MOD_RING_R,
  knobFace,
  knobGestureValue,
  knobT,
  MOD_RING_R,
  modRingFace,
  NEEDLE_R,
  rulerT,
  TRACK_R,
} from './knob_model.js';
import { withModelGate } from './model_gates.js';

const SVG_NS = 'http://www.w3.org/2000/svg';
const C = KNOB_CENTRE;

export const MODULATED_TEXT = ': modulation assigned. The outer band tracks the modulated value.';
export const RULER_TICK_TEXT = ' — click to place the mic here exactly';

function svg(tag, attrs) {
  const el = document.createElementNS(SVG_NS, tag);
  for (const [name, value] of Object.entries(attrs)) el.setAttribute(name, String(value));
  return el;
}

function familyClass(family) {
  return PATCH_FAMILIES.includes(family) ? `fam-${family}` : '';
}

// Swaps one "fam-" class for another; returns the class now carried.
function swapFamilyClass(el, had, want) {
  if (had !== want) {
    if (had) el.classList.remove(had);
    if (want) el.classList.add(want);
  }
  return want;
}

// The tooltip of a knob whose ring is live: the source, what the ring shows, the display
// note and the hint.
function modulatedTitle(d, sourceName) {
  const note = Object.prototype.hasOwnProperty.call(UI_DISPLAY_NOTE, d.id) ? ` ${UI_DISPLAY_NOTE[d.id]}` : '';
  return `${sourceName}${MODULATED_TEXT}${note} · ${KNOB_HINT}`;
}

const DIAL_PARTS = ['collar', 'arc', 'dot', 'track', 'fill', 'cap', 'needle'];
let dialTemplate = null;

// A console builds hundreds of dials: each is a copy of one template drawn once.
function buildDial() {
  if (!dialTemplate) {
    dialTemplate = svg('svg', { class: 'k-dial', viewBox: '0 0 80 80', 'aria-hidden': 'true' });
    dialTemplate.append(
      svg('path', { class: 'modring-assigned', d: '' }),
      svg('path', { class: 'modring', d: '' }),
      svg('circle', { class: 'modring-dot', cx: C, cy: C, r: 0 }),
      svg('path', { class: 'k-track', d: arcPath(C, C, TRACK_R, ARC_START, ARC_END) }),
      svg('path', { class: 'k-fill', d: '' }),
      svg('circle', { class: 'k-cap', cx: C, cy: C, r: CAP_R }),
      svg('line', { class: 'k-needle', x1: C, y1: C, x2: C, y2: C - NEEDLE_R }),
    );
  }
  const dial = dialTemplate.cloneNode(true);
  const parts = Object.fromEntries(DIAL_PARTS.map((name, i) => [name, dial.children[i]]));
  return { dial, parts };
}

// The ruler under a marked knob: a track, one tick per mark (a click places the value on
// the mark exactly) and the marker riding at the value.
function buildRuler(d, set) {
  const ruler = make('div', { className: 'k-ruler', attrs: { 'aria-hidden': 'true' } });
  ruler.append(make('div', { className: 'k-ruler-track' }));
  const ticks = markedRuler(d);
  const tickEls = ticks.map((tick, i) => {
    const edge = i === 0 ? ' k-tick--first' : i === ticks.length - 1 ? ' k-tick--last' : '';
    const button = make('button', {
      className: `k-tick ${i % 2 === 0 ? 'k-tick--short' : 'k-tick--long'}${edge}`,
      attrs: { type: 'button', tabindex: '-1', title: `${tick.name}${RULER_TICK_TEXT}` },
    }, [make('span', { className: 'k-tick-label', text: tick.label })]);
    button.style.setProperty('--t', String(tick.t));
    button.addEventListener('click', () => set(d.min + tick.t * (d.max - d.min)));
    return button;
  });
  const marker = make('span', { className: 'k-ruler-marker' });
  ruler.append(...tickEls, marker);
  return { ruler, ticks: tickEls, marker };
}

// The knob for registry entry d; `ariaLabel` is its accessible name (else the registry
// name). The element is registered in knobElsById, replacing a knob built earlier. A knob
// whose label is a control of its own (a source or mode selector) passes that element as
// `labelControl`: it stands where the label line would, and its owner prints it.
export function makeKnob(d, ariaLabel, labelControl = null) {
  const id = d.id;
  const discrete = DISCRETE.has(id);
  const bipolar = BIPOLAR.has(id);
  const marked = hasMarks(d);

  const el = make('div', {
    className: marked ? 'knob knob--marked' : 'knob',
    attrs: {
      role: 'slider',
      tabindex: '0',
      'aria-label': ariaLabel || d.name,
      'aria-valuemin': d.min,
      'aria-valuemax': d.max,
      'data-param': id,
    },
  });
  const { dial, parts } = buildDial();
  const labelEl = labelControl || make('div', { className: 'k-label' });
  const valueEl = make('div', { className: 'k-value' });
  el.append(dial, labelEl, valueEl);

  let ringSpec = null; // the last spec given to setModRing
  let ringFamily = ''; // the "fam-" class the ring put on the knob
  let transientFamily = ''; // the "fam-" class a transient put on the value line

  const value = () => {
    const v = state.values[id];
    return isFiniteNumber(v) ? v : d.def;
  };
  const ringR = () => (isFiniteNumber(el.modRingR) ? el.modRingR : MOD_RING_R);

  const title = () => {
    const own = ringSpec && ringSpec.live
      ? modulatedTitle(d, String(ringSpec.name ?? ''))
      : controlTitle(d, KNOB_HINT);
    return withModelGate(id, own);
  };

  function paintRing() {
    const face = modRingFace(ringSpec, ringR(), knobT(d, value()));
    setAttr(parts.collar, 'd', face.collar);
    setAttr(parts.arc, 'd', face.arc);
    setAttr(parts.dot, 'cx', face.dot.x.toFixed(2));
    setAttr(parts.dot, 'cy', face.dot.y.toFixed(2));
    setAttr(parts.dot, 'r', face.dot.r);
    setClass(el, 'modulated', face.live);
    ringFamily = swapFamilyClass(el, ringFamily, face.live ? familyClass(ringSpec.family) : '');
    setAttr(el, 'data-mod', face.live ? 'assigned' : null);
    setAttr(el, 'title', title());
  }

  function render() {
    const v = value();
    const face = knobFace(d, v, bipolar);
    setAttr(parts.fill, 'd', arcPath(C, C, TRACK_R, face.fillFrom, face.angle));
    setAttr(parts.needle, 'transform', `rotate(${face.angle.toFixed(2)} ${C} ${C})`);
    el.pointerAngle = face.angle;
    const readout = fmt(d, v);
    setText(valueEl, readout);
    transientFamily = swapFamilyClass(valueEl, transientFamily, '');
    setClass(valueEl, 'k-value--transient', false);
    setAttr(el, 'aria-valuenow', v);
    setAttr(el, 'aria-valuetext', readout);
    if (el.rulerEls) {
      el.rulerT = rulerT(d, v);
      setStyle(el.rulerEls.marker, '--t', String(el.rulerT));
    }
    // Without a live ring the resting dot follows the value.
    if (!(ringSpec && ringSpec.live)) paintRing();
  }

  function refreshLabel() {
    if (!labelControl) {
      const label = controlLabel(d);
      el.labelText = label;
      setText(labelEl, label);
    }
    setAttr(el, 'title', title());
  }

  // The knob's setter: rounded when integer-snapped, then the page's writer.
  function set(v) {
    setParam(d, discrete ? Math.round(v) : v);
    render();
  }
  // One step of the player's (a notch, a key, a double-click, a ruler mark): a gesture of its
  // own, or nothing where it leaves the value as it is (a notch on against an end stop).
  const step = (v) => {
    if (!leavesValue(d, discrete ? Math.round(v) : v)) asGesture(() => set(v));
  };

  function setModRing(spec) {
    const next = spec && typeof spec === 'object' ? spec : null;
    const same = next && ringSpec && Boolean(next.live) === ringSpec.live && next.tBase === ringSpec.tBase
      && next.tMod === ringSpec.tMod && next.family === ringSpec.family && next.name === ringSpec.name;
    if (same || (next === null && ringSpec === null)) return;
    ringSpec = next && { tBase: next.tBase, tMod: next.tMod, live: Boolean(next.live), family: next.family, name: next.name };
    paintRing();
  }

  // While a plug on the ring is turned: the route's amount in the source's colour, until
  // the next render.
  function showTransient(text, family) {
    setText(valueEl, text);
    setClass(valueEl, 'k-value--transient', true);
    transientFamily = swapFamilyClass(valueEl, transientFamily, familyClass(family));
  }

  wireDrag(el, dial, d, discrete, set, value);
  wireWheel(dial, d, discrete, step, value);
  wireKeys(el, d, discrete, step, value);
  el.addEventListener('dblclick', (ev) => {
    if (ev.target instanceof Element && ev.target.closest('.k-ruler')) return;
    step(d.def);
  });

  if (marked) {
    const built = buildRuler(d, step);
    el.append(built.ruler);
    el.rulerEls = built;
  }
  const ringR0 = KNOB_MOD_RING_R[id];
  if (ringR0 !== undefined) el.modRingR = ringR0;
  el.modRingEls = { collar: parts.collar, arc: parts.arc, dot: parts.dot };
  el.refreshLabel = refreshLabel;
  el.repaint = render;
  el.refresh = render;
  el.setModRing = setModRing;
  el.showTransient = showTransient;
  el.set = set;

  refreshLabel();
  render();
  knobElsById.set(id, el);
  return el;
}

// Vertical drag on the dial. The press records the pointer's height and the knob's
// position; each move sets the position moved by the height gained over 150 px (1500 px
// with Shift). Changing Shift mid-drag re-anchors at the current position, so the value
// never jumps. The first move that changes the value opens the gesture's undo step and every
// move after it writes inside that step, so a pause mid-drag does not split the gesture; a
// move that leaves the value as it is (on against an end stop) writes nothing. The host's
// edit gesture runs from the first write to the release (or the lost capture).
function wireDrag(el, dial, d, discrete, set, value) {
  let drag = null;
  const end = () => {
    if (!drag) return;
    drag = null;
    el.classList.remove('dragging');
    endGesture();
  };
  dial.addEventListener('pointerdown', (ev) => {
    if (ev.button !== 0) return;
    ev.preventDefault();
    el.focus({ preventScroll: true });
    drag = { y0: ev.clientY, lastY: ev.clientY, t0: knobT(d, value()), fine: ev.shiftKey, opened: false };
    beginGesture();
    try {
      dial.setPointerCapture(ev.pointerId);
    } catch {
      // A refused capture still drags while the pointer stays over the dial.
    }
    el.classList.add('dragging');
  });
  dial.addEventListener('pointermove', (ev) => {
    if (!drag) return;
    if (ev.shiftKey !== drag.fine) {
      // The old scale up to the previous move, the new one from there.
      const there = { kind: 'drag', t0: drag.t0, dy: drag.y0 - drag.lastY, fine: drag.fine };
      drag.t0 = knobT(d, knobGestureValue(d, value(), discrete, there));
      drag.y0 = drag.lastY;
      drag.fine = ev.shiftKey;
    }
    drag.lastY = ev.clientY;
    const v = knobGestureValue(d, value(), discrete, {
      kind: 'drag', t0: drag.t0, dy: drag.y0 - ev.clientY, fine: drag.fine,
    });
    if (leavesValue(d, discrete ? Math.round(v) : v)) return;
    if (!drag.opened) {
      noteUndoPoint(`param:${d.id}`);
      drag.opened = true;
    }
    undoQuiet(() => set(v));
  });
  dial.addEventListener('pointerup', end);
  dial.addEventListener('pointercancel', end);
  dial.addEventListener('lostpointercapture', end);
}

// One wheel event is one notch, up (a negative delta) raising the value, whatever the
// delta's size or mode. Only while wheel edits are on; otherwise the wheel is the router's.
function wireWheel(dial, d, discrete, set, value) {
  dial.addEventListener('wheel', (ev) => {
    if (!knobWheelEditsState() || ev.ctrlKey || ev.metaKey) return;
    if (ev.deltaY === 0 || Math.abs(ev.deltaX) > Math.abs(ev.deltaY)) return;
    ev.preventDefault();
    set(knobGestureValue(d, value(), discrete, { kind: 'wheel', up: ev.deltaY < 0, fine: ev.shiftKey }));
  }, { passive: false });
}

// Keys only when the knob itself has focus: a socket or plug inside it keeps its own keys.
function wireKeys(el, d, discrete, set, value) {
  el.addEventListener('keydown', (ev) => {
    if (ev.target !== el || ev.ctrlKey || ev.metaKey || ev.altKey) return;
    const v = knobGestureValue(d, value(), discrete, { kind: 'key', key: ev.key, fine: ev.shiftKey });
    if (v === null) return;
    ev.preventDefault();
    set(v);
  });
}

// A value changed from outside the control (the host, a tune mode's amount): the built
// control repaints in place.
export function refreshBuiltControl(id) {
  const el = knobElsById.get(id);
  if (el && typeof el.refresh === 'function') el.refresh();
}

export function registerKnobSteps() {
  registerStep('controlRefresh', 'builtControl', refreshBuiltControl);
}
