// The star unit, on every row and beside the loaded patch's name: the star button, the
// colour arrow (on a favourite only) and the colour strip, drawn inline under the name line
// (a floating menu would be clipped by the scrolling list). Every handler stops its event,
// so starring never loads the row the unit sits in. Only one strip is open at a time.

import { setAttr, setHidden, setText, make } from '../util/dom.js';
import { PRESET_FAV_COLORS, PRESET_FAV_LABELS } from '../library/stars.js';
import {
  presetFavoriteState, presetSetFavoriteColor, presetToggleFavorite,
} from '../library/favorites.js';
import {
  STAR_ARROW_TITLE, STAR_STRIP_LABEL, starSwatchName, starWords,
} from './list_texts.js';
import { browserView } from './view_state.js';

function colorLabel(color) {
  const i = PRESET_FAV_COLORS.indexOf(color);
  return i > 0 ? PRESET_FAV_LABELS[i] : '';
}

function stateOf(unit) {
  return unit.id ? presetFavoriteState(unit.id) : null;
}

// Paints the unit from the star map: glyph, colour, pressed state, titles, the arrow; a
// strip whose patch is no longer a favourite closes.
export function paintStarUnit(unit) {
  const state = stateOf(unit);
  const favorite = state !== null && state.favorite;
  const words = starWords(state ? unit.name : '', favorite, favorite ? colorLabel(state.color) : '');
  setText(unit.star, words.glyph);
  setAttr(unit.star, 'data-fav-color', favorite ? state.color : '');
  setAttr(unit.star, 'aria-pressed', favorite ? 'true' : 'false');
  setAttr(unit.star, 'title', words.title);
  setAttr(unit.star, 'aria-label', words.label);
  if (unit.star.disabled !== (state === null)) unit.star.disabled = state === null;
  setHidden(unit.arrow, !favorite);
  const open = browserView.presetPaletteUnit === unit;
  setAttr(unit.arrow, 'aria-expanded', open ? 'true' : 'false');
  if (open && !favorite) closeStarStrip();
}

function swatchButtons(unit) {
  const state = stateOf(unit);
  return PRESET_FAV_COLORS.map((color, i) => {
    const b = make('button', {
      className: 'preset-star-swatch',
      text: color === '' ? '✖' : '★',
      attrs: {
        type: 'button',
        role: 'menuitemradio',
        'data-color': color,
        title: PRESET_FAV_LABELS[i],
        'aria-label': starSwatchName(PRESET_FAV_LABELS[i], color),
        'aria-checked': state && state.favorite && state.color === color ? 'true' : 'false',
        tabindex: '-1',
      },
    });
    b.addEventListener('click', (ev) => {
      ev.stopPropagation();
      pickColor(unit, color);
    });
    return b;
  });
}

function pickColor(unit, color) {
  const id = unit.id;
  closeStarStrip({ refocus: true });
  if (id) presetSetFavoriteColor(id, color);
}

// Opens the unit's colour strip with the keyboard on the swatch the patch wears.
export function openStarStrip(unit) {
  if (!unit.id || stateOf(unit) === null) return;
  if (browserView.presetPaletteUnit && browserView.presetPaletteUnit !== unit) closeStarStrip();
  const swatches = swatchButtons(unit);
  unit.strip.replaceChildren(...swatches);
  setHidden(unit.strip, false);
  browserView.presetPaletteUnit = unit;
  setAttr(unit.arrow, 'aria-expanded', 'true');
  const state = stateOf(unit);
  const at = state && state.favorite ? Math.max(0, PRESET_FAV_COLORS.indexOf(state.color)) : 0;
  swatches[at].focus();
}

// Closes the open strip; `refocus` gives the keyboard back to its star.
export function closeStarStrip({ refocus = false } = {}) {
  const unit = browserView.presetPaletteUnit;
  if (!unit) return;
  browserView.presetPaletteUnit = null;
  setHidden(unit.strip, true);
  unit.strip.replaceChildren();
  setAttr(unit.arrow, 'aria-expanded', 'false');
  if (refocus && unit.star.isConnected) unit.star.focus();
}

function toggleStrip(unit) {
  if (browserView.presetPaletteUnit === unit) closeStarStrip({ refocus: true });
  else openStarStrip(unit);
}

// Left and Right walk the swatches, wrapping; Escape closes; Enter and Space press a swatch
// (the button's own click) without reaching the row; Up and Down are swallowed.
function onStripKey(unit, ev) {
  if (ev.key === 'Enter' || ev.key === ' ') {
    ev.stopPropagation();
    return;
  }
  if (!['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Escape'].includes(ev.key)) return;
  ev.preventDefault();
  ev.stopPropagation();
  if (ev.key === 'Escape') {
    closeStarStrip({ refocus: true });
  } else if (ev.key === 'ArrowLeft' || ev.key === 'ArrowRight') {
    const swatches = [...unit.strip.children];
    const at = Math.max(0, swatches.indexOf(document.activeElement));
    swatches[(at + (ev.key === 'ArrowRight' ? 1 : -1) + swatches.length) % swatches.length].focus();
  }
}

function wire(unit) {
  const stop = (ev) => ev.stopPropagation();
  unit.el.addEventListener('click', stop);
  unit.strip.addEventListener('click', stop);
  unit.star.addEventListener('click', () => {
    if (unit.id) presetToggleFavorite(unit.id);
  });
  unit.star.addEventListener('contextmenu', (ev) => {
    ev.preventDefault();
    ev.stopPropagation();
    openStarStrip(unit);
  });
  unit.star.addEventListener('keydown', (ev) => {
    if ((ev.key === 'Enter' && ev.altKey) || ev.key === 'ArrowDown') {
      ev.preventDefault();
      ev.stopPropagation();
      openStarStrip(unit);
    } else if (ev.key === 'Enter' || ev.key === ' ') {
      ev.stopPropagation();
    }
  });
  unit.arrow.addEventListener('click', () => toggleStrip(unit));
  unit.arrow.addEventListener('keydown', (ev) => {
    if (ev.key === 'Escape' && browserView.presetPaletteUnit === unit) {
      ev.stopPropagation();
      closeStarStrip({ refocus: true });
    } else if (ev.key === 'Enter' || ev.key === ' ') {
      ev.stopPropagation();
    }
  });
  unit.strip.addEventListener('keydown', (ev) => onStripKey(unit, ev));
  unit.el.addEventListener('contextmenu', stop);
}

// A star unit for the patch `id` named `name` ("" names none: the star is disabled). The
// unit's `strip` is for the caller to place under its name line.
export function presetStarUnit(id, name) {
  const star = make('button', { className: 'preset-star', attrs: { type: 'button' } });
  const arrow = make('button', {
    className: 'preset-star-arrow',
    text: '▾',
    attrs: {
      type: 'button', title: STAR_ARROW_TITLE, 'aria-haspopup': 'menu', 'aria-expanded': 'false',
    },
  });
  const strip = make('div', {
    className: 'preset-star-strip', attrs: { role: 'menu', 'aria-label': STAR_STRIP_LABEL },
  });
  strip.hidden = true;
  const el = make('span', { className: 'preset-star-unit' }, [star, arrow]);
  const unit = {
    id: id || '', name: name || '', el, star, arrow, strip,
  };
  wire(unit);
  browserView.presetStarEls.add(unit);
  paintStarUnit(unit);
  return unit;
}

// Points a unit at another patch (the loaded patch's heading follows the loaded row).
export function retargetStarUnit(unit, id, name) {
  const nextId = id || '';
  const nextName = name || '';
  if (unit.id !== nextId && browserView.presetPaletteUnit === unit) closeStarStrip();
  unit.id = nextId;
  unit.name = nextName;
  paintStarUnit(unit);
}

// Repaints every star showing `id` (null: all).
export function refreshPresetStar(id) {
  for (const unit of browserView.presetStarEls) {
    if (id === null || id === undefined || unit.id === id) paintStarUnit(unit);
  }
}

// {open, id, colors} of the star's colour strip.
export function presetPaletteState() {
  const unit = browserView.presetPaletteUnit;
  return { open: unit !== null, id: unit ? unit.id : null, colors: PRESET_FAV_COLORS.slice() };
}
