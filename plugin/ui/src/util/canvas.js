// Canvas sizing: the one place a canvas's backing store and its laid-out size are set.
// The backing store is the CSS size times the device pixel ratio, rounded, at least 1 x 1;
// nothing is written when the canvas already has that size, because assigning a canvas's
// width clears its picture even when the number is the same.

import { setStyle } from './dom.js';

// The backing-store size for a CSS size at a pixel ratio (pure).
export function canvasBacking(cssWidth, cssHeight, pixelRatio) {
  const ratio = Number.isFinite(pixelRatio) && pixelRatio > 0 ? pixelRatio : 1;
  const w = Number.isFinite(cssWidth) && cssWidth > 0 ? cssWidth : 0;
  const h = Number.isFinite(cssHeight) && cssHeight > 0 ? cssHeight : 0;
  return {
    width: Math.max(1, Math.round(w * ratio)),
    height: Math.max(1, Math.round(h * ratio)),
    scale: ratio,
  };
}

// Sizes the canvas for cssWidth x cssHeight CSS pixels; returns {width, height, scale,
// changed}, changed being true when the backing store was resized (and so cleared).
export function sizeCanvas(canvas, cssWidth, cssHeight, pixelRatio = globalThis.devicePixelRatio) {
  const size = canvasBacking(cssWidth, cssHeight, pixelRatio);
  let changed = false;
  if (canvas.width !== size.width) {
    canvas.width = size.width;
    changed = true;
  }
  if (canvas.height !== size.height) {
    canvas.height = size.height;
    changed = true;
  }
  setStyle(canvas, 'width', `${cssWidth}px`);
  setStyle(canvas, 'height', `${cssHeight}px`);
  return { ...size, changed };
}

// Sizes a canvas that fills its box: the backing store becomes the laid-out size times the
// device pixel ratio (assigned only when it changed). Returns {width, height, scale}, or
// null while the canvas has no laid-out size (a page not on show), when nothing should be
// drawn.
export function fitCanvasToLayout(canvas, pixelRatio = globalThis.devicePixelRatio) {
  if (!canvas || !canvas.isConnected) return null;
  const cssWidth = canvas.clientWidth;
  const cssHeight = canvas.clientHeight;
  if (!(cssWidth > 0 && cssHeight > 0)) return null;
  const size = canvasBacking(cssWidth, cssHeight, pixelRatio);
  if (canvas.width !== size.width) canvas.width = size.width;
  if (canvas.height !== size.height) canvas.height = size.height;
  return size;
}

// A theme colour as a canvas draws with it: the custom property's value where `el` sits, or
// the fallback when the property is not set (a page without its style sheet).
export function themeColour(el, name, fallback) {
  const v = el ? getComputedStyle(el).getPropertyValue(name).trim() : '';
  return v || fallback;
}

// A palette of theme colours: roles is {role: [custom property, fallback]}; each role gets the
// property's value on the document's root, or its fallback (no document, or no style sheet).
export function themePalette(roles) {
  const root = typeof document !== 'undefined' ? document.documentElement : null;
  const palette = {};
  for (const [role, [name, fallback]] of Object.entries(roles)) palette[role] = themeColour(root, name, fallback);
  return palette;
}
