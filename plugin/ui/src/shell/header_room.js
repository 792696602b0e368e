// The header's room. At its own height the header shows everything: the title row, the
// performance band (with its row of tools: the two lamps, CABLES, the keyboard and the gear)
// and the side column. Where the controls pane needs the room (a large scale in a window that
// could not grow to match, the keyboard open: the pane keeps half the console, shell.css), the
// header gives way:
// - the band's row of tools moves out of the header into a foot row of its own under it
//   (#chrome-foot), so it stays in sight and lies over nothing;
// - the header scrolls the rest into view, and rests at the largest height its room allows
//   that cuts none of its texts (the title row always whole): each text shows whole or not
//   at all, and the room left over goes to the controls pane.
// The tools are not kept in sight as a sticky row inside the scrolling header: that row lay
// over the band's values, and WebKit places a sticky box by its scrolling box's height times
// the scale of a console drawn below 100 % (with a transform), which lifted the row over the
// values even where the header had all the room it needed.

import { $, setHidden, setStyle } from '../util/dom.js';
import { CONSOLE_ELEMENT_ID } from '../util/client_px.js';
import { callStep, runHinge } from '../util/hinge.js';
import { restingFloor, restingHeight } from './header_room_model.js';

const TOOLS_SELECTOR = '.perf-band-group[data-group="toggles"]';

// Measures boxes inside the header in its layout pixels, from the top of its padding box as
// at rest (scrolled to its start): {of(rect) -> [top, bottom]}.
function headerRuler(header) {
  const hr = header.getBoundingClientRect();
  // Rectangles' units per layout pixel (the engines differ under zoom).
  const unit = header.offsetHeight > 0 ? hr.height / header.offsetHeight : 1;
  const at = (y) => (y - hr.top) / unit - header.clientTop + header.scrollTop;
  return (r) => [at(r.top), at(r.bottom)];
}

// The [top, bottom] of every text of the band and of the side column: what the header shows
// at rest shows each of them whole or not at all. (Only texts: a picture or a panel cut off at
// the header's foot says there is more to scroll to, and holding them whole too would leave
// the band's first line out wherever the side column's taller rows straddle its lines.)
function printedSpans(measure) {
  const spans = [];
  const range = document.createRange();
  for (const part of [$('perf-band'), $('chrome-side')]) {
    if (!part) continue;
    const walker = document.createTreeWalker(part, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (!node.textContent.trim()) continue;
      range.selectNodeContents(node);
      for (const r of range.getClientRects()) if (r.height > 0.5) spans.push(measure(r));
    }
  }
  return spans;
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
    const spans = printedSpans(measure);
    // The floor: the title row and the tallest control, raised past any text it would cut.
    const floor = restingFloor(spans, Math.max(measure(row.getBoundingClientRect())[1], least));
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
  if (roomLayout(app, header, foot) !== before) runHinge('layoutChanged');
}

let watch = null;

// Fits the header again whenever the console, the header's rows, the controls pane or the
// performance bar change size (a window or scale change, a page build, the keyboard opening,
// the bar taking another row once its cells are fitted).
export function watchHeaderRoom() {
  if (typeof ResizeObserver !== 'function') return;
  watch?.disconnect();
  watch = new ResizeObserver(() => fitHeader());
  for (const id of ['app', 'topbar', 'perf-band', 'chrome-side']) {
    const el = $(id);
    if (el) watch.observe(el);
  }
  for (const el of document.querySelectorAll('.rig-console, .perf-bar')) watch.observe(el);
}
