// The tag colour palette, opened by a right-click on any tag pill: the tag in its colour as
// its head, eight round swatches in the tag colours' order (the current one checked, the
// tag's default marked), and a reset to the default colour, disabled without an override.
// Left and Right walk the swatches, wrapping; a pick or the reset closes it.

import { make } from '../util/dom.js';
import {
  TAG_COLORS, TAG_COLOR_LABELS, presetSetTagColor, presetTagColor, presetTagColorsState, presetTagDefaultColor,
} from '../library/tag_colors.js';
import { closeFloating, floatingOpen, showFloating } from './floating.js';
import { tagPalettePlace } from './placement.js';

function labelOf(color) {
  return TAG_COLOR_LABELS[TAG_COLORS.indexOf(color)] ?? color;
}

function onKey(el, ev) {
  if (ev.key !== 'ArrowLeft' && ev.key !== 'ArrowRight') return;
  ev.preventDefault();
  ev.stopPropagation();
  const swatches = [...el.querySelectorAll('.preset-tag-swatch')];
  const at = Math.max(0, swatches.indexOf(document.activeElement));
  swatches[(at + (ev.key === 'ArrowRight' ? 1 : -1) + swatches.length) % swatches.length].focus();
}

export function openTagPalette(tag, pill) {
  const current = presetTagColor(tag);
  const fallback = presetTagDefaultColor(tag);
  const overridden = Object.prototype.hasOwnProperty.call(presetTagColorsState(), tag.toLowerCase());
  const pick = (color) => {
    closeFloating({ refocus: true });
    presetSetTagColor(tag, color);
  };
  const swatches = TAG_COLORS.map((color) => {
    const label = labelOf(color) + (color === fallback ? ' (default)' : '');
    const b = make('button', {
      className: 'preset-tag-swatch',
      attrs: {
        type: 'button', role: 'menuitemradio', 'data-tag-color': color, title: label, 'aria-label': label,
        'aria-checked': color === current ? 'true' : 'false', tabindex: '-1',
      },
    });
    b.addEventListener('click', () => pick(color));
    return b;
  });
  const reset = make('button', {
    className: 'preset-tag-reset', text: `Default colour (${labelOf(fallback)})`, attrs: { type: 'button' },
  });
  reset.disabled = !overridden;
  reset.addEventListener('click', () => pick(''));
  const el = make('div', {
    className: 'preset-tag-palette', attrs: { role: 'menu', 'aria-label': `Colour for the tag ${tag}` },
  }, [
    make('div', { className: 'preset-tag-palette-head', text: tag, attrs: { 'data-tag-color': current } }),
    make('div', { className: 'preset-tag-swatches' }, swatches),
    reset,
  ]);
  el.addEventListener('keydown', (ev) => onKey(el, ev));
  showFloating(el, 'tagPalette', tagPalettePlace(pill.getBoundingClientRect(), window.innerWidth, window.innerHeight), pill);
  swatches[Math.max(0, TAG_COLORS.indexOf(current))].focus();
}

export function tagPaletteOpen() {
  return floatingOpen('tagPalette') !== null;
}
