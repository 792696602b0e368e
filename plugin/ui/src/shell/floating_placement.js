// Where a floating panel (a choice list, a patch menu, the amount panel) opens beside the
// element that opened it: pure geometry in one unit, so it is tested without a browser.

// Vertical: below the opener unless the desired height does not fit there and there is
// more room above. Returns {placement: "above" | "below", top, maxHeight}.
export function floatingVerticalPlacement(openerTop, openerBottom, visibleTop, visibleBottom, desired, gap) {
  const top0 = Math.max(openerTop, visibleTop);
  const bottom0 = Math.max(openerBottom, top0);
  const below = Math.max(0, visibleBottom - bottom0 - gap);
  const above = Math.max(0, top0 - visibleTop - gap);
  const up = desired > below && above > below;
  const maxHeight = Math.min(desired, up ? above : below);
  const top = up ? Math.max(visibleTop, top0 - gap - maxHeight) : Math.min(bottom0 + gap, visibleBottom - maxHeight);
  return { placement: up ? 'above' : 'below', top, maxHeight };
}

// Horizontal: at the opener's left edge, moved left as far as needed to stay inside the
// visible width less an inset on each side. Returns {left, width, maxWidth}.
export function floatingHorizontalPlacement(openerLeft, visibleLeft, visibleRight, desired, gap) {
  const visible = Math.max(0, visibleRight - visibleLeft);
  const inset = Math.min(gap, visible / 2);
  const maxWidth = visible - 2 * inset;
  const width = Math.min(maxWidth, desired);
  const left = Math.max(visibleLeft + inset, Math.min(openerLeft, visibleRight - inset - width));
  return { left, width, maxWidth };
}
