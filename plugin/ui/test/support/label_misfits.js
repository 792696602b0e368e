// The texts that do not fit where they are printed, on the page as built: a function expression
// evaluated in the page (headless Chromium, and WebKitGTK in the real editor's checks), the
// one definition of "overflows or wraps" both browsers are held to.
//
// Called with no argument it walks the console (header, pages, performance bar) and leaves the
// overlays out; `{ root: '#preset-browser' }` or `{ root: '#settings-modal' }` walks one
// overlay instead; `{ cutOnly: true }` looks for the cut texts alone (the reach walk's use:
// the wrapped and overlapping ones are left empty, and the overlaps' hit tests, most of the
// walk's time, are not made). Returns {cut, wrapped, overlaps}, lists of descriptions:
// - cut: a text whose box is too small for it: its scroll width beyond its client width, or,
//   where the box clips, its scroll height beyond its client height; or a text that a box
//   around it (one that hides its overflow, rather than scrolling it) shows only in part, by
//   half a pixel or more ("1.0C" for 1.00, its last digit cut by its cell). A box may shorten its
//   text only where the table SHORTENED below says so, and then so that the player can read
//   it whole; a box that hides whole items (a folded row of chips) still shows each item it
//   shows whole ("swe" of a chip "sweep" is cut). A drop-down whose chevron is not drawn, or
//   is drawn where its text runs, is cut as well.
// - wrapped: a text laid out on more than one line. Every text is meant to be one line
//   except the sentences of the table PROSE, and those of them the table AT_MOST limits show
//   no more lines than it allows.
// - overlaps: two printed texts whose boxes (clipped by what clips them) overlap, or touch on
//   one line (less than a pixel apart, so that they read as one word: "0.00st0.00st"). Texts
//   inside the console's scrolling pane are compared with each other as laid out (however far
//   the pane is scrolled), the others as on screen; a text scrolled under a row that stays in
//   sight over its scrolling box (a sticky one, drawn over what passes under it) is hidden
//   there, not printed, once that box is scrolled (at rest, nothing passes under it). A text that something else is drawn over where it shows (a row of
//   buttons over a knob's value) is an overlap too: "covered by" what covers it.
// The header rests where it shows each text whole or not at all: its scrolling box (the
// header gives way to the controls pane and scrolls) cuts a text it shows in part, as a box
// that hides its overflow does.
(function findMisfits({ root = null, cutOnly = false } = {}) {
  // The texts shortened on purpose, each with why, and how the player reads them whole: by
  // default an ellipsis (or a clamp to its lines) with the whole text in its own or an
  // ancestor's tooltip; `shownBy`: a visible control that shows what was cut.
  const SHORTENED = [
    // The VCA stacks print each dial's label in at most 56 px.
    { selector: '#vca-stacks .k-label' },
    // The tuning picker's status line is one line of small capitals.
    { selector: '.file-picker-status' },
    // The header's patch chip is as wide as the row allows, never as the name: a long name
    // moves nothing on the row.
    { selector: '#patch-chip-name' },
    // A preset row is one height: its name line gives way (the author first, then the
    // name), its description is clamped to two lines, and its tag line is one line in which
    // "based on <name>" gives way before the category and tags.
    { selector: '.preset-row-name' }, { selector: '.preset-row-author' }, { selector: '.preset-row-desc' },
    { selector: '.preset-row-taglist' }, { selector: '.preset-row-based' },
    // The loaded patch's heading in the preset browser is at most two lines, and so is the
    // outcome of a save in the save line.
    { selector: '.preset-current-name' },
    { selector: '.preset-warn[data-kind="saved"], .preset-warn[data-kind="updated"]' },
    // The preset browser's tag rows, folded, are one line each, of whole chips; "More tags"
    // unfolds them.
    { selector: '.preset-tag-bar:not([data-expanded="1"]) .preset-tag-row', shownBy: '.preset-tag-more', wholeItems: true },
  ];
  // The texts that are sentences (or, for the loaded patch's name, allowed two lines), laid out
  // on as many lines as they need.
  const PROSE = [
    '.settings-note', '.calderine-mode-desc', '.preset-current-name',
    '.preset-row-desc', '.preset-description', '.preset-warn', '.preset-strip-text', '.preset-newer',
    '.preset-empty', '.preset-store-line', '.preset-release', '.preset-bank-note', '.preset-bank-question',
    '.preset-move-note', '.preset-move-report', '.preset-factory-folder-text', '.preset-factory-folder-report',
  ];
  // The texts shown in a few lines at most: two sentences (the lines beyond them clipped, with
  // an ellipsis: SHORTENED), and the step sequencer's values at two columns wide, whose unit
  // goes under the number.
  const AT_MOST = [
    { selector: '.preset-current-name', lines: 2 },
    { selector: '.preset-warn[data-kind="saved"], .preset-warn[data-kind="updated"]', lines: 2 },
    { selector: '.control-module--seq[data-span="2"] .seq-cell .k-value', lines: 2 },
  ];
  const OVERLAYS = '#patch-layer, #scope-park, #prefs-park, .modal, #preset-browser';
  // Scrolling boxes whose resting view shows whole texts (see the head of this file).
  const RESTS_WHOLE = '#chrome';

  const scope = root ? document.querySelector(root) : document.body;
  if (!scope) return { cut: [`nothing matches ${root}`], wrapped: [], overlaps: [] };
  const outside = (el) => !scope.contains(el) || (!root && el.closest(OVERLAYS) !== null);

  const visible = (el) => {
    for (let e = el; e; e = e.parentElement) {
      if (e.hidden) return false;
      const cs = getComputedStyle(e);
      if (cs.display === 'none' || cs.visibility === 'hidden' || Number(cs.opacity) === 0) return false;
    }
    return el.getClientRects().length > 0;
  };
  const textOf = (el) => el.textContent.replace(/\s+/g, ' ').trim();
  const ownText = (el) => [...el.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim());
  const describe = (el) => {
    const rail = el.closest('[data-rail]');
    const where = rail ? `${rail.dataset.rail} rail` : (el.closest('[id]')?.id || el.tagName);
    return `"${textOf(el).slice(0, 40)}" (${el.tagName.toLowerCase()}.${[...el.classList].join('.')} in ${where})`;
  };
  const titled = (el, text) => {
    for (let e = el; e; e = e.parentElement) if (e.title && e.title.replace(/\s+/g, ' ').includes(text)) return true;
    return false;
  };
  const shortenedOnPurpose = (el) => {
    const entry = SHORTENED.find((e) => el.matches(e.selector));
    if (!entry) return false;
    if (entry.shownBy) return [...document.querySelectorAll(entry.shownBy)].some(visible);
    const cs = getComputedStyle(el);
    const marked = cs.textOverflow === 'ellipsis' || (cs.webkitLineClamp && cs.webkitLineClamp !== 'none');
    return marked && titled(el, textOf(el));
  };
  const inline = (el) => ['inline', 'contents'].includes(getComputedStyle(el).display);
  const clipsX = (cs) => cs.overflowX !== 'visible';
  const clipsY = (cs) => cs.overflowY === 'hidden' || cs.overflowY === 'clip';

  const pane = document.getElementById('controls-pane');
  const cut = [];
  // The items a box hides on purpose are hidden whole: an item partly inside it is cut.
  for (const entry of SHORTENED.filter((e) => e.wholeItems)) {
    for (const box of scope.querySelectorAll(entry.selector)) {
      if (outside(box) || !visible(box)) continue;
      const b = box.getBoundingClientRect();
      for (const item of box.children) {
        if (!visible(item) || !textOf(item)) continue;
        const r = item.getBoundingClientRect();
        const within = r.left >= b.left - 0.5 && r.right <= b.right + 0.5 && r.top >= b.top - 0.5 && r.bottom <= b.bottom + 0.5;
        const apart = r.left >= b.right - 0.5 || r.right <= b.left + 0.5 || r.top >= b.bottom - 0.5 || r.bottom <= b.top + 0.5;
        if (!within && !apart) cut.push(`${describe(item)}: shown in part by its folded row`);
      }
    }
  }
  // A drop-down draws its chevron in the room its padding keeps clear of its text: beside it
  // (the right padding as wide as the chevron and its offset) or under it (the bottom one).
  for (const el of scope.querySelectorAll('.ctl-select')) {
    if (outside(el) || !visible(el)) continue;
    const cs = getComputedStyle(el);
    const chevron = getComputedStyle(el, '::after');
    const drawn = chevron.display !== 'none' && chevron.content !== 'none' && chevron.visibility !== 'hidden';
    const beside = parseFloat(cs.paddingRight) >= parseFloat(chevron.right) + parseFloat(chevron.width);
    const under = parseFloat(cs.paddingBottom) >= parseFloat(chevron.bottom) + parseFloat(chevron.height);
    if (!drawn) cut.push(`${describe(el)}: its chevron is not drawn`);
    else if (!beside && !under) cut.push(`${describe(el)}: its chevron lies over its text`);
  }
  for (const el of scope.querySelectorAll('*')) {
    if (outside(el) || el === pane || el.closest('svg')) continue;
    if (!textOf(el) || !visible(el) || inline(el)) continue;
    const cs = getComputedStyle(el);
    if (!ownText(el) && !clipsX(cs) && !clipsY(cs)) continue;
    // A box that scrolls on purpose (a list, a dialog's body) is not cut by its scrolling.
    const scrollsX = cs.overflowX === 'auto' || cs.overflowX === 'scroll';
    const wide = !scrollsX && el.scrollWidth > el.clientWidth + 1;
    const tall = clipsY(cs) && el.scrollHeight > el.clientHeight + 1;
    if ((wide || tall) && !shortenedOnPurpose(el)) {
      cut.push(`${describe(el)}: ${wide ? `${el.scrollWidth} px in ${el.clientWidth}` : `${el.scrollHeight} px high in ${el.clientHeight}`}`);
    }
  }

  // Every printed line: the client rectangles of each text, grouped by the box whose lines
  // they are (the nearest ancestor that is not inline).
  const lineOwner = (el) => {
    let e = el;
    while (e.parentElement && inline(e)) e = e.parentElement;
    return e;
  };
  const boxes = [];
  const linesOf = new Map();
  const partly = new Set();
  const scrolled = (e) => {
    for (let a = e.parentElement; a; a = a.parentElement) if (a.scrollTop > 0 || a.scrollLeft > 0) return true;
    return false;
  };
  const stickies = [...scope.querySelectorAll('*')]
    .filter((e) => !outside(e) && getComputedStyle(e).position === 'sticky' && visible(e) && scrolled(e))
    .map((e) => ({ e, r: e.getBoundingClientRect() }));
  const underSticky = (el, box) => {
    const x = (box.left + box.right) / 2;
    const y = (box.top + box.bottom) / 2;
    return stickies.some(({ e, r }) => !e.contains(el) && x > r.left && x < r.right && y > r.top && y < r.bottom);
  };
  const walker = document.createTreeWalker(scope, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const el = node.parentElement;
    if (!node.textContent.trim() || !el || outside(el) || el.closest('svg')) continue;
    if (!visible(el)) continue;
    // The printed characters, without the spaces a text may begin or end with (a separator's
    // leading space sets it apart from what it follows; the space is no part of the ink).
    const text = node.textContent;
    const range = document.createRange();
    range.setStart(node, text.length - text.trimStart().length);
    range.setEnd(node, text.trimEnd().length);
    const rects = [...range.getClientRects()].filter((r) => r.width > 0.5 && r.height > 0.5);
    const owner = lineOwner(el);
    if (!linesOf.has(owner)) linesOf.set(owner, []);
    linesOf.get(owner).push(...rects);
    const hides = (overflow) => overflow === 'hidden' || overflow === 'clip';
    for (const r of rects) {
      let box = { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
      // The box that hides part of this text without shortening it on purpose, if any.
      let cutBy = null;
      for (let e = el; e && e !== pane && e !== document.body; e = e.parentElement) {
        const ecs = getComputedStyle(e);
        if (ecs.overflowX === 'visible' && ecs.overflowY === 'visible') continue;
        const c = e.getBoundingClientRect();
        // A box that ends its text with an ellipsis does so at its content's edge, not its
        // padding's (its rectangle's units per layout pixel: the engines differ under zoom).
        const k = e.offsetWidth > 0 ? c.width / e.offsetWidth : 1;
        const inset = ecs.textOverflow === 'ellipsis'
          ? { left: (parseFloat(ecs.paddingLeft) + parseFloat(ecs.borderLeftWidth)) * k,
            right: (parseFloat(ecs.paddingRight) + parseFloat(ecs.borderRightWidth)) * k }
          : { left: 0, right: 0 };
        const whole = e.matches(RESTS_WHOLE);
        const partX = (whole || hides(ecs.overflowX)) && (r.left < c.left + inset.left - 0.5 || r.right > c.right - inset.right + 0.5);
        const partY = (whole || hides(ecs.overflowY)) && (r.top < c.top - 0.5 || r.bottom > c.bottom + 0.5);
        if ((partX || partY) && !cutBy && !shortenedOnPurpose(e)) cutBy = e;
        box = {
          left: Math.max(box.left, c.left), top: Math.max(box.top, c.top),
          right: Math.min(box.right, c.right), bottom: Math.min(box.bottom, c.bottom),
        };
      }
      if (box.right - box.left > 0.5 && box.bottom - box.top > 0.5 && !underSticky(el, box)) {
        boxes.push({ ...box, el, owner, inPane: pane !== null && pane.contains(el) });
        if (cutBy && !shortenedOnPurpose(owner)) partly.add(owner);
      }
    }
  }

  for (const owner of partly) cut.push(`${describe(owner)}: shown in part by a box around it`);
  if (cutOnly) return { cut, wrapped: [], overlaps: [] };

  // A box's texts are on more than one line when one of its rectangles shares less than half
  // its height with every line before it.
  const wrapped = [];
  const linesIn = (rects) => {
    const lines = [];
    for (const r of [...rects].sort((a, b) => a.top - b.top)) {
      const onLine = lines.some((l) => Math.min(l.bottom, r.bottom) - Math.max(l.top, r.top) >= Math.min(l.bottom - l.top, r.height) / 2);
      if (!onLine) lines.push({ top: r.top, bottom: r.bottom });
    }
    return lines.length;
  };
  for (const [owner, rects] of linesOf) {
    const limit = AT_MOST.find((e) => owner.matches(e.selector));
    if (limit) {
      // The lines shown: those inside the box (a clamped box clips the rest).
      const b = owner.getBoundingClientRect();
      const shown = linesIn(rects.filter((r) => r.top >= b.top - 0.5 && r.bottom <= b.bottom + 0.5));
      if (shown > limit.lines) wrapped.push(`${describe(owner)}: ${shown} lines, at most ${limit.lines}`);
      continue;
    }
    if (owner.closest(PROSE.join(', '))) continue;
    const lines = linesIn(rects);
    if (lines > 1) wrapped.push(`${describe(owner)}: ${lines} lines`);
  }

  // What is drawn over each printed text where it shows, looked for at nine points a pixel
  // inside its edges and along its middles: anything that paints (a control, a text, a
  // background or a border) other than the text's own element, what lies inside it or what
  // holds it, and is placed over the flow (itself or a box around it positioned), covers it;
  // an empty box that paints nothing (a row's wrapper) does not, nor does a neighbour in the
  // flow whose line reaches into the text's (a label over its value). (Texts of the scrolling pane are looked for inside the pane's view only, where
  // they can be seen; a point outside the window finds nothing.) A point is asked for in
  // window pixels, which WebKit's rectangles inside the zoomed console are not: the console
  // spans the window's width, so its rectangle gives their units (an overlay outside it is
  // not zoomed).
  const overlaps = [];
  const seen = (color) => !/^(transparent|rgba\(.*,\s*0\))$/.test(color);
  const paints = (el) => {
    if (el.matches('button, input, select, textarea, img, svg, canvas') || el.closest('svg') || ownText(el)) return true;
    const cs = getComputedStyle(el);
    if (seen(cs.backgroundColor) || cs.backgroundImage !== 'none') return true;
    return ['Top', 'Right', 'Bottom', 'Left'].some((side) => parseFloat(cs[`border${side}Width`]) > 0 && seen(cs[`border${side}Color`]));
  };
  const raised = (hit, el) => {
    for (let e = hit; e && !e.contains(el); e = e.parentElement) if (getComputedStyle(e).position !== 'static') return true;
    return false;
  };
  const view = pane ? pane.getBoundingClientRect() : null;
  const console = document.getElementById('app');
  const zoomed = console && console.getBoundingClientRect().width > 0 ? innerWidth / console.getBoundingClientRect().width : 1;
  for (const b of boxes) {
    let { left, right, top, bottom } = b;
    if (b.inPane) {
      left = Math.max(left, view.left);
      right = Math.min(right, view.right);
      top = Math.max(top, view.top);
      bottom = Math.min(bottom, view.bottom);
    }
    if (right - left < 2 || bottom - top < 2) continue;
    const unit = console && console.contains(b.el) ? zoomed : 1;
    const points = [left + 1, (left + right) / 2, right - 1]
      .flatMap((x) => [top + 1, (top + bottom) / 2, bottom - 1].map((y) => [x, y]));
    for (const [x, y] of points) {
      const hit = document.elementFromPoint(x * unit, y * unit);
      if (!hit || hit === b.el || b.el.contains(hit) || hit.contains(b.el) || !paints(hit) || !raised(hit, b.el)) continue;
      // A box that only meets the point where the engine's hit test rounds it (a socket just
      // under a value, under a transform) does not cover it.
      const h = hit.getBoundingClientRect();
      if (!(x > h.left + 0.25 && x < h.right - 0.25 && y > h.top + 0.25 && y < h.bottom - 0.25)) continue;
      overlaps.push(`${describe(b.el)} covered by ${hit.id ? `#${hit.id}` : describe(hit)}`);
      break;
    }
  }

  boxes.sort((a, b) => a.left - b.left);
  for (let i = 0; i < boxes.length; i += 1) {
    const a = boxes[i];
    for (let j = i + 1; j < boxes.length && boxes[j].left < a.right + 1; j += 1) {
      const b = boxes[j];
      if (a.el === b.el || a.inPane !== b.inPane) continue;
      // The runs of one line (a word set in a span of its own) are meant to meet.
      const oneLine = a.owner === b.owner;
      const w = Math.min(a.right, b.right) - Math.max(a.left, b.left);
      const h = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
      // Touching: side by side on one line (sharing most of their height), under a pixel apart.
      const touching = w > -1 && h >= Math.min(a.bottom - a.top, b.bottom - b.top) / 2;
      if ((w > 0.5 && h > 0.5) || (touching && !oneLine)) overlaps.push(`${describe(a.el)} and ${describe(b.el)}`);
    }
  }
  return { cut, wrapped, overlaps: [...new Set(overlaps)] };
})
