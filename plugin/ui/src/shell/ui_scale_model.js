// The console scale as arithmetic: the accepted range, the pickers' stops, how a value
// (typed, chosen or stored) becomes a scale, and the window size that goes with a scale.
// The view that applies it is ui_scale.js.

export const UI_SCALE_MIN = 0.7;
export const UI_SCALE_MAX = 2.0;
export const UI_SCALE_DEFAULT = 1;
// What the pickers offer, in percent; any value inside the range is accepted.
export const UI_SCALE_STOPS = Object.freeze([70, 80, 90, 100, 110, 125, 150, 175, 200]);

// The window the console was laid out for at 100 %.
export const BASE_WINDOW_WIDTH = 1360;
export const BASE_WINDOW_HEIGHT = 860;

// The smallest window the editor allows (the native side holds the window to it; a host or a
// window manager may still force a smaller one).
export const MIN_WINDOW_WIDTH = 900;
export const MIN_WINDOW_HEIGHT = 640;

// A number, or a text holding exactly one (a stored preference, a picker's value); anything
// else is not a number. An empty text is not 0.
function asNumber(value) {
  if (typeof value === 'number') return value;
  if (typeof value !== 'string' || value.trim() === '') return NaN;
  return Number(value);
}

// A value that is not a finite number, or is 0 or below, gives 1; anything else is limited
// to 0.7 .. 2.0.
export function clampUiScale(value) {
  const v = asNumber(value);
  if (!Number.isFinite(v) || v <= 0) return UI_SCALE_DEFAULT;
  return Math.min(UI_SCALE_MAX, Math.max(UI_SCALE_MIN, v));
}

// The window that keeps the console's layout at this scale: the 100 % window times the
// scale, in whole pixels. (The native side limits it to what a window may be.)
export function uiScaleWindowSize(scale) {
  return { width: Math.round(BASE_WINDOW_WIDTH * scale), height: Math.round(BASE_WINDOW_HEIGHT * scale) };
}

// The percent a picker shows for a scale.
export function uiScalePercent(scale) {
  return Math.round(scale * 100);
}

// The pickers' options for the scale in force: the stops, and the scale itself in its place
// among them when it is none of them (a stored 1.33 shows as "133%" rather than as nothing).
export function uiScaleOptions(scale) {
  const percents = UI_SCALE_STOPS.slice();
  const current = uiScalePercent(scale);
  if (!percents.includes(current)) {
    percents.push(current);
    percents.sort((a, b) => a - b);
  }
  return percents.map((p) => ({ value: String(p), text: `${p}%` }));
}

// How much the console shrinks to stay whole in a window of `width` x `height` pixels: 1 in
// any window the editor allows, and below its minimum the factor that lays the console out as
// in the minimum window and draws it into the smaller one (so nothing is cut off at the
// right or the bottom). A window not laid out yet (no size) fits as 1.
export function consoleFit(width, height) {
  if (!(width > 0 && height > 0)) return 1;
  return Math.min(1, width / MIN_WINDOW_WIDTH, height / MIN_WINDOW_HEIGHT);
}

// The console's layout rules that depend on its width, each the class the console element
// carries while its layout width is at most `maxWidth` layout pixels. The width is the one the
// console really has at the scale drawn (the window's width divided by it), not the window's:
// at 200 % a 1592 px window lays the console out 796 px wide, and its header must take the
// narrow arrangement there as it does in a 796 px window at 100 %.
export const CONSOLE_WIDTH_RULES = Object.freeze([
  // The header's title row takes the full width; the performance band and the side column
  // share the line under it. Beside the side column (from the default window's width up) the
  // title row keeps one line with the patch chip wide enough for every shipped name.
  Object.freeze({ className: 'app--narrow', maxWidth: 1359 }),
  // The title row's gaps tighten.
  Object.freeze({ className: 'app--tight', maxWidth: 1270 }),
  // The effects chain strip drops its hint, so every chip stays in view.
  Object.freeze({ className: 'app--chain-narrow', maxWidth: 1100 }),
  // The console's padding and gaps tighten.
  Object.freeze({ className: 'app--small', maxWidth: 960 }),
]);

// The console's layout width in a window `windowWidth` screen pixels wide, drawn at `drawn`;
// the window's own width when either is not a positive number.
export function consoleLayoutWidth(windowWidth, drawn) {
  if (!(windowWidth > 0)) return windowWidth;
  return drawn > 0 ? windowWidth / drawn : windowWidth;
}

// For each of CONSOLE_WIDTH_RULES, whether the console carries its class at `layoutWidth`:
// [{className, on}], in the table's order. A console not laid out yet (no width) carries none.
export function consoleWidthClasses(layoutWidth) {
  return CONSOLE_WIDTH_RULES.map(({ className, maxWidth }) => ({
    className, on: layoutWidth > 0 && layoutWidth <= maxWidth,
  }));
}
