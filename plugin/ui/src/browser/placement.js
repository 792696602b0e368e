// Where the browser's floating pieces open, fixed to the window beside what opened them:
// pure geometry over rectangles ({left, top, bottom, width}) and the window's size.

export const TAG_PALETTE_W = 188;
export const TAG_PALETTE_H = 86;
export const BANK_MENU_W = 248;
export const SUGGEST_ROW_H = 22;
export const SUGGEST_MIN_W = 160;
const EDGE = 8;

function clamp(v, lo, hi) {
  return Math.max(lo, Math.min(hi, v));
}

// The tag colour palette: at the pill's left, kept 8 px inside the window; 4 px below the
// pill when its 86 px fit there, else as far above it.
export function tagPalettePlace(pill, winW, winH) {
  const left = clamp(pill.left, EDGE, winW - TAG_PALETTE_W - EDGE);
  const below = pill.bottom + 4;
  const top = below + TAG_PALETTE_H <= winH ? below : pill.top - TAG_PALETTE_H - 4;
  return { left, top };
}

// The bank menu: below its tab, at the tab's left kept 8 px inside the window.
export function bankMenuPlace(tab, winW) {
  return { left: clamp(tab.left, EDGE, winW - BANK_MENU_W - EDGE), top: tab.bottom + 4 };
}

// The tag suggestions under the field (2 px below) when their height (22 px a suggestion
// plus 8) fits with 4 px to spare, else above it; at least 160 px wide.
export function tagSuggestPlace(field, count, winH) {
  const height = count * SUGGEST_ROW_H + 8;
  const fitsBelow = field.bottom + 2 + height + 4 <= winH;
  return {
    left: field.left,
    top: fitsBelow ? field.bottom + 2 : field.top - 2 - height,
    width: Math.max(SUGGEST_MIN_W, field.width),
    above: !fitsBelow,
  };
}
