// The console's scale as every measurement reads it. The console element ("app") is drawn
// at the scale (with CSS zoom, or with a transform below 1: see shell/ui_scale.js), so layout
// inside it happens in unscaled layout pixels while the pointer reports scaled screen
// pixels: a measurement that becomes a drawing or layout coordinate (a cable's end, a
// floating panel's place, a scroll offset) goes through `fromClientPx`.
//
// Element rectangles need one more step, because the two engines the page runs in disagree
// about them under zoom: Chromium reports an element's rectangle in screen pixels, as it
// reports the pointer, while WebKitGTK reports it in the element's own layout pixels (under
// a transform both report screen pixels). `clientBox` measures which one the running engine
// does (once per scale, on the console element itself) and answers in screen pixels either
// way, so a rectangle can be compared with a pointer position or handed on to `fromClientPx`
// like one.
//
// The scale itself is set only by the console-scale feature (shell/ui_scale.js), through
// `replaceUiScale`.

export const CONSOLE_ELEMENT_ID = 'app';

// The factor the console is drawn at; 1 until the scale feature applies the stored one.
export let uiScale = 1;

// Screen pixels per unit of an element rectangle inside the console, for the scale in
// force: the scale itself where the engine zooms rectangles, 1 where it does not. Measured
// on first use after each scale change.
let rectUnit = null;

export function replaceUiScale(scale) {
  uiScale = scale;
  rectUnit = null;
}

// Screen pixels (a pointer position, a distance on screen, the window's size) as layout
// pixels inside the console.
export function fromClientPx(px) {
  return px / uiScale;
}

function measuredRectUnit() {
  if (uiScale === 1) return 1;
  if (rectUnit !== null) return rectUnit;
  const el = typeof document === 'undefined' ? null : document.getElementById(CONSOLE_ELEMENT_ID);
  const layoutWidth = el ? el.offsetWidth : 0;
  const drawnWidth = el ? el.getBoundingClientRect().width : 0;
  // Nothing to measure (no console, or not laid out): this engine's answer is unknown, so
  // assume screen pixels and measure again next time.
  if (!(layoutWidth > 0 && drawnWidth > 0)) return uiScale;
  // The ratio is the scale or 1, give or take the rounding of offsetWidth to whole pixels:
  // the nearer of the two is the engine's answer.
  const ratio = drawnWidth / layoutWidth;
  rectUnit = Math.abs(ratio - uiScale) < Math.abs(ratio - 1) ? uiScale : 1;
  return rectUnit;
}

// An element's bounding rectangle in screen pixels, whichever way the engine reports it:
// {left, top, right, bottom, width, height}.
export function clientBox(el) {
  const r = el.getBoundingClientRect();
  const k = uiScale / measuredRectUnit();
  if (k === 1) return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
  return {
    left: r.left * k, top: r.top * k, right: r.right * k, bottom: r.bottom * k, width: r.width * k, height: r.height * k,
  };
}

// An element's bounding rectangle in layout pixels of the console: where an element
// positioned inside the console (a cable's end, a floating panel) must be put to cover it.
export function layoutBox(el) {
  const b = clientBox(el);
  return {
    left: fromClientPx(b.left),
    top: fromClientPx(b.top),
    right: fromClientPx(b.right),
    bottom: fromClientPx(b.bottom),
    width: fromClientPx(b.width),
    height: fromClientPx(b.height),
  };
}
