// The header's room. At its own height the header shows everything: the title row, the
// performance band (with its row of tools: the two lamps, CABLES, the keyboard and the gear)
// and the side column. Where the controls pane needs the room (a large scale in a window that
// could not grow to match, the keyboard open: the pane keeps half the console, shell.css), the
// header gives way:
// - the band's row of tools moves out of the header into a foot row of its own under it
//   (#chrome-foot), so it stays in sight and lies over nothing;
// - the header scrolls the rest into view, and rests at the largest height its room allows
//   that cuts none of its texts and none of its controls, and never below its title row and
//   tallest control: each text, and each control with its label and value, shows whole or not
//   at all, and the room left over goes to the controls pane. (A row of dials whose names lie
//   under the header's foot, or a drop-down cut through its value, is as cut as a text.)
// - where its edges still run through a control (resting on its floor, or scrolled by the
//   player through the band's lines and the side column's rows, which do not line up), it
//   hides each text and control it would show in part; they show again, whole, as the
//   scrolling brings them in. So wherever it is scrolled to it shows each whole or not at all.
//   A module's frame (the PITCH cluster's stripe, the MASTER strip's border) goes with what
//   the module holds: its band above the module's first row rests and hides with that row, and
//   a module the header would show some of but nothing of it whole (a sliver of its border at
//   the header's foot or top) is hidden whole.
// - once the player's scrolling of it ends, its top edge moves on, the way the player was
//   scrolling, to the top of the next text or control, which so shows whole from the top.
//   (While a button is held on it, a drag of its scroll bar, the scrolling has not ended.) It
//   is not moved to where less would be hidden: the band's lines and the side column's rows
//   can leave no place that cuts nothing, and a header that moved the player's scrolling
//   back there would keep its lower rows out of reach.
// The tools are not kept in sight as a sticky row inside the scrolling header: that row lay
// over the band's values, and WebKit places a sticky box by its scrolling box's height times
// the scale of a console drawn below 100 % (with a transform), which lifted the row over the
// values even where the header had all the room it needed.

import { $, setClass, setHidden, setStyle } from '../util/dom.js';
import { CONSOLE_ELEMENT_ID } from '../util/client_px.js';
import { callStep, runHinge } from '../util/hinge.js';
import { bareFrames, restingFloor, restingHeight, restingScroll, shownInPart } from './header_room_model.js';

const TOOLS_SELECTOR = '.perf-band-group[data-group="toggles"]';
// What the header holds whole as one: a knob with its label and value, a labelled control,
// and any other control on its own.
const CONTROLS = 'button, select, input, [role="slider"], .jack';
const CONTROL_UNITS = '.knob, .ctl';
// The header's modules, each drawn in a frame of its own.
const MODULES = '.control-module, .master-strip';
// The class that hides what the header would show in part (header.css).
const SHOWN_IN_PART = 'header-cut';
// The quiet after the last scroll event that ends the player's scrolling.
const SCROLL_END_MS = 150;

// Measures boxes inside the header in its layout pixels, from the top of its padding box as
// at rest (scrolled to its start): {of(rect) -> [top, bottom]}.
function headerRuler(header) {
  const hr = header.getBoundingClientRect();
  // Rectangles' units per layout pixel (the engines differ under zoom).
  const unit = header.offsetHeight > 0 ? hr.height / header.offsetHeight : 1;
  const at = (y) => (y - hr.top) / unit - header.clientTop + header.scrollTop;
  return (r) => [at(r.top), at(r.bottom)];
}

// What the header shows whole or not at all, each as {el, at, span, text} (the element hidden
// when the header shows it in part, the element it lies in, its [top, bottom] by `measure`,
// whether it is a text):
// every line of its texts, with the element that prints it, and each of its controls with its
// label (its knob or labelled control, else the control itself); the row of tools (gone to the
// foot) left out. (Not the panels or pictures around them: a panel cut off at the header's foot says
// there is more to scroll to, and holding panels whole would leave the band's first line out
// wherever the side column's taller panels straddle its lines.)
function wholeItems(header, tools, measure) {
  const items = [];
  const units = new Set();
  for (const el of header.querySelectorAll(CONTROLS)) {
    if (!tools.contains(el)) units.add(el.closest(CONTROL_UNITS) || el);
  }
  for (const el of units) {
    const r = el.getBoundingClientRect();
    if (r.height > 0.5) items.push({ el, at: el, span: measure(r), text: false });
  }
  const range = document.createRange();
  const walker = document.createTreeWalker(header, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const el = node.parentElement;
    if (!node.textContent.trim() || !el || tools.contains(el)) continue;
    // A control's own texts go with it; a text beside other items is measured, not hidden.
    const holder = el.closest(CONTROL_UNITS) || el.closest(CONTROLS);
    const unit = holder && units.has(holder) ? holder : null;
    const own = !unit && el.querySelector(CONTROLS) === null;
    range.selectNodeContents(node);
    for (const r of range.getClientRects()) {
      if (r.height > 0.5) items.push({ el: unit || (own ? el : null), at: el, span: measure(r), text: true });
    }
  }
  return items;
}

// The header's modules, each as {el, span, holds, band}: the module, its box's [top, bottom]
// by `measure`, the indices of the `items` it holds, and its frame's band from its top to the
// foot of its first row (the first of its items), which the header shows whole or not at all
// as it does a control. A module holding none of the items is left out.
function moduleFrames(header, tools, items, measure) {
  const frames = [];
  for (const el of header.querySelectorAll(MODULES)) {
    if (tools.contains(el)) continue;
    const r = el.getBoundingClientRect();
    if (r.height <= 0.5) continue;
    const holds = [];
    items.forEach((item, i) => {
      if (el.contains(item.at)) holds.push(i);
    });
    if (holds.length === 0) continue;
    const span = measure(r);
    const first = holds.reduce((a, i) => (items[i].span[0] < items[a].span[0] ? i : a));
    frames.push({ el, span, holds, band: [span[0], items[first].span[1]] });
  }
  return frames;
}

// What the controls pane's place depends on in the header's room: the header's and the foot
// row's heights and the floors. (A page build makes the band's groups anew and puts the CABLES
// button and the tools in the new one: until the header is fitted again, the foot holds the
// old group without them, a few pixels shorter, and the cables were drawn over that layout.)
function roomLayout(app, header, foot) {
  const floors = ['--header-floor', '--header-foot'].map((name) => app.style.getPropertyValue(name));
  return [header.getBoundingClientRect().height, foot.getBoundingClientRect().height, ...floors].join(' ');
}

// Lays the header out for the room it has (see the head of this file), and has the layout's
// followers measure again when the header's room ends laid out otherwise than it was found
// (whatever changed it since they last measured). Idempotent: run again with nothing
// changed, it leaves every box as it found it.
// The floors are kept on the console, where the controls pane's own floor reads them too
// (shell.css): --header-floor, the least the header gives way to, and --header-foot, the foot
// row's height with the console's gap above it (0 while the tools are in the band).
export function fitHeader() {
  const app = $(CONSOLE_ELEMENT_ID);
  const header = $('chrome');
  const row = $('topbar');
  const band = $('perf-band');
  const foot = $('chrome-foot');
  if (!app || !header || !row || !band || !foot) return;
  // A header rebuilt since (a page build makes the band's groups anew) leaves an old group
  // in the foot: the band's own is the one in force.
  const tools = band.querySelector(`:scope > ${TOOLS_SELECTOR}`) || foot.querySelector(TOOLS_SELECTOR);
  if (!tools) return;
  const before = roomLayout(app, header, foot);
  // Where the player scrolled the header: the trial below may clamp it.
  const scrolled = header.scrollTop;
  const wasInFoot = tools.parentElement === foot;
  foot.replaceChildren();
  setHidden(foot, true);
  if (wasInFoot) band.append(tools);
  setStyle(header, 'max-height', null);
  const gap = parseFloat(getComputedStyle(header).rowGap) || 0;
  // The header gives way no further than its title row and its tools, nor so far that its
  // tallest control (a knob of the band) cannot be scrolled into view whole.
  let least = row.offsetHeight;
  for (const el of header.querySelectorAll('.knob, .ctl, button')) {
    if (!tools.contains(el)) least = Math.max(least, el.offsetHeight);
  }
  setStyle(app, '--header-floor', `${least + gap + tools.offsetHeight}px`);
  setStyle(app, '--header-foot', null);
  if (header.scrollHeight > header.clientHeight + 1) {
    foot.append(tools);
    setHidden(foot, false);
    const appGap = parseFloat(getComputedStyle(app).rowGap) || 0;
    setStyle(app, '--header-foot', `${foot.offsetHeight + appGap}px`);
    const measure = headerRuler(header);
    const items = wholeItems(header, tools, measure);
    const frames = moduleFrames(header, tools, items, measure);
    const spans = [...items.map((item) => item.span), ...frames.map((frame) => frame.band)];
    // The floor: the title row and the tallest control, raised past any text it would cut
    // (not past a control: the controls pane keeps its half, and a control the floor runs
    // through is hidden there).
    const texts = items.filter((item) => item.text).map((item) => item.span);
    const floor = restingFloor(texts, Math.max(measure(row.getBoundingClientRect())[1], least));
    setStyle(app, '--header-floor', `${Math.round((floor + header.offsetHeight - header.clientHeight) * 1000) / 1000}px`);
    const height = restingHeight(spans, header.clientHeight, floor);
    // Not rounded to whole pixels: a text that ends where the next begins is whole, the next
    // left out. (Thousandths, as the style reads back.)
    const px = Math.round((height + header.offsetHeight - header.clientHeight) * 1000) / 1000;
    setStyle(header, 'max-height', `${px}px`);
    if (header.scrollTop !== scrolled) header.scrollTop = scrolled;
  } else if (wasInFoot) {
    // Back among the band's lines: the band spaces them again.
    callStep('buildSections', 'distributeBand');
  }
  restedScroll = header.scrollTop;
  hideWhatTheHeaderCuts();
  if (roomLayout(app, header, foot) !== before) runHinge('layoutChanged');
}

// The scroll position the header's hidden items were last chosen for; where its last rest
// left its scrolling (for the way the player scrolled it since); the timer that waits for the
// player's scrolling to end; whether a button is held on the header.
let hiddenFor = null;
let restedScroll = 0;
let scrollEnd = null;
let held = false;

// The header and what it shows whole or not at all, as it is laid out now; null before the
// console is built.
function headerNow() {
  const header = $('chrome');
  const band = $('perf-band');
  const foot = $('chrome-foot');
  if (!header || !band || !foot) return null;
  // The band's own row of tools, else the one in the foot (nothing of the header is in the foot).
  const tools = band.querySelector(`:scope > ${TOOLS_SELECTOR}`) || foot;
  const measure = headerRuler(header);
  const items = wholeItems(header, tools, measure);
  return { header, items, frames: moduleFrames(header, tools, items, measure) };
}

// Hides each text and control the header shows in part where it is scrolled to, and each
// module it would show bare, and shows again what it shows whole (or not at all). Run by every
// fit and on every scroll of the header, before the frame that shows it is painted.
function hideWhatTheHeaderCuts() {
  const now = headerNow();
  if (!now) return;
  const { header, items, frames } = now;
  const scroll = header.scrollTop;
  const giving = header.scrollHeight > header.clientHeight + 1;
  const spans = items.map((item) => item.span);
  const bottom = scroll + header.clientHeight;
  const cut = giving ? shownInPart(spans, scroll, bottom) : [];
  const bare = giving ? bareFrames(frames, spans, items.map((item) => item.el), scroll, bottom) : [];
  const hide = new Set(items.filter((item, i) => cut[i] && item.el).map((item) => item.el));
  frames.forEach((frame, i) => {
    if (bare[i]) hide.add(frame.el);
  });
  for (const el of header.querySelectorAll(`.${SHOWN_IN_PART}`)) if (!hide.has(el)) setClass(el, SHOWN_IN_PART, false);
  for (const el of hide) setClass(el, SHOWN_IN_PART, true);
  hiddenFor = scroll;
}

// The header at rest again once the player's scrolling has ended (see the head of this file).
function restAfterScrolling() {
  scrollEnd = null;
  const now = held ? null : headerNow();
  if (!now) return;
  const { header, items, frames } = now;
  const scroll = header.scrollTop;
  const tops = [0, ...items.map((item) => item.span[0]), ...frames.map((frame) => frame.span[0])];
  const max = header.scrollHeight - header.clientHeight;
  const rest = restingScroll(tops, { scroll, toward: Math.sign(scroll - restedScroll), max });
  if (rest !== scroll) header.scrollTop = rest;
  restedScroll = header.scrollTop;
  hideWhatTheHeaderCuts();
}

// Each scroll of the header: what it shows in part hidden at once, and its rest once the
// player's scrolling ends (a scroll the header's own rest made is not the player's).
function followScrolling() {
  hideWhatTheHeaderCuts();
  const header = $('chrome');
  if (!header || header.scrollTop === restedScroll) return;
  clearTimeout(scrollEnd);
  scrollEnd = setTimeout(restAfterScrolling, SCROLL_END_MS);
}

const holdOn = () => {
  held = true;
};
const holdOff = () => {
  if (!held) return;
  held = false;
  followScrolling();
};

// The header's scrolling: {scroll, height} (its scroll position and the height it shows,
// layout pixels), `scrolling` (from the moment the player scrolls it, before the engine's
// scroll event, until it has come to rest) and `hiddenFor`, the scroll position for which it
// last hid what it would show in part (equal to `scroll` once it has done so where it is).
export function headerRoomState() {
  const header = $('chrome');
  const scroll = header ? header.scrollTop : 0;
  return {
    scroll,
    height: header ? header.clientHeight : 0,
    scrolling: held || scrollEnd !== null || scroll !== restedScroll,
    hiddenFor,
  };
}

let watch = null;
let watchedHeader = null;

// Fits the header again whenever the console, the header's rows, the controls pane or the
// performance bar change size (a window or scale change, a page build, the keyboard opening,
// the bar taking another row once its cells are fitted); hides what it shows in part as the
// player scrolls it, and brings it to rest once the scrolling ends.
export function watchHeaderRoom() {
  watchedHeader?.removeEventListener('scroll', followScrolling);
  watchedHeader?.removeEventListener('pointerdown', holdOn);
  watchedHeader = $('chrome');
  watchedHeader?.addEventListener('scroll', followScrolling, { passive: true });
  watchedHeader?.addEventListener('pointerdown', holdOn);
  for (const type of ['pointerup', 'pointercancel', 'blur']) {
    window.removeEventListener(type, holdOff);
    window.addEventListener(type, holdOff);
  }
  if (typeof ResizeObserver !== 'function') return;
  watch?.disconnect();
  watch = new ResizeObserver(() => fitHeader());
  for (const id of ['app', 'topbar', 'perf-band', 'chrome-side']) {
    const el = $(id);
    if (el) watch.observe(el);
  }
  for (const el of document.querySelectorAll('.rig-console, .perf-bar')) watch.observe(el);
}
