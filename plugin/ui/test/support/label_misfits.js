// The texts that do not fit where they are printed, on the page as built: a function expression
// evaluated in the page (headless Chromium, and WebKitGTK in the real editor's checks), the
// one definition of "overflows or wraps" both browsers are held to.
//
// Called with no argument it walks the console (header, pages, performance bar) and leaves the
// overlays out; `{ root: '#preset-browser' }` or `{ root: '#settings-modal' }` walks one
// overlay instead. Returns {cut, wrapped, overlaps}, lists of descriptions:
// - cut: a text whose box is too small for it: its scroll width beyond its client width, or,
//   where the box clips, its scroll height beyond its client height. A box may shorten its
//   text only where the table SHORTENED below says so, and then so that the player can read
//   it whole.
// - wrapped: a text laid out on more than one line. Every text is meant to be one line
//   except the sentences of the table PROSE.
// - overlaps: two printed texts whose boxes (clipped by what clips them) overlap. Texts inside
//   the console's scrolling pane are compared with each other as laid out (however far the
//   pane is scrolled), the others as on screen.
(function findMisfits({ root = null } = {}) {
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
    // The loaded patch's heading in the preset browser is at most two lines.
    { selector: '.preset-current-name' },
    // The preset browser's tag rows, folded, are one line each; "More tags" unfolds them.
    { selector: '.preset-tag-bar:not([data-expanded="1"]) .preset-tag-row', shownBy: '.preset-tag-more' },
  ];
  // The texts that are sentences (or, for the loaded patch's name, allowed two lines), laid out
  // on as many lines as they need.
  const PROSE = [
    '.settings-note', '.calderine-mode-desc', '.preset-current-name',
    '.preset-row-desc', '.preset-description', '.preset-warn', '.preset-strip-text', '.preset-newer',
    '.preset-empty', '.preset-store-line', '.preset-release', '.preset-bank-note', '.preset-bank-question',
    '.preset-move-note', '.preset-move-report', '.preset-factory-folder-text', '.preset-factory-folder-report',
  ];
  const OVERLAYS = '#patch-layer, #scope-park, #prefs-park, .modal, #preset-browser';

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
  const walker = document.createTreeWalker(scope, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const el = node.parentElement;
    if (!node.textContent.trim() || !el || outside(el) || el.closest('svg')) continue;
    if (!visible(el)) continue;
    const range = document.createRange();
    range.selectNodeContents(node);
    const rects = [...range.getClientRects()].filter((r) => r.width > 0.5 && r.height > 0.5);
    const owner = lineOwner(el);
    if (!linesOf.has(owner)) linesOf.set(owner, []);
    linesOf.get(owner).push(...rects);
    for (const r of rects) {
      let box = { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
      for (let e = el; e && e !== pane && e !== document.body; e = e.parentElement) {
        const ecs = getComputedStyle(e);
        if (ecs.overflowX === 'visible' && ecs.overflowY === 'visible') continue;
        const c = e.getBoundingClientRect();
        box = {
          left: Math.max(box.left, c.left), top: Math.max(box.top, c.top),
          right: Math.min(box.right, c.right), bottom: Math.min(box.bottom, c.bottom),
        };
      }
      if (box.right - box.left > 0.5 && box.bottom - box.top > 0.5) {
        boxes.push({ ...box, el, inPane: pane !== null && pane.contains(el) });
      }
    }
  }

  // A box's texts are on more than one line when one of its rectangles shares less than half
  // its height with every line before it.
  const wrapped = [];
  for (const [owner, rects] of linesOf) {
    if (owner.closest(PROSE.join(', '))) continue;
    const lines = [];
    for (const r of [...rects].sort((a, b) => a.top - b.top)) {
      const onLine = lines.some((l) => Math.min(l.bottom, r.bottom) - Math.max(l.top, r.top) >= Math.min(l.bottom - l.top, r.height) / 2);
      if (!onLine) lines.push({ top: r.top, bottom: r.bottom });
    }
    if (lines.length > 1) wrapped.push(`${describe(owner)}: ${lines.length} lines`);
  }

  boxes.sort((a, b) => a.left - b.left);
  const overlaps = [];
  for (let i = 0; i < boxes.length; i += 1) {
    const a = boxes[i];
    for (let j = i + 1; j < boxes.length && boxes[j].left < a.right - 0.5; j += 1) {
      const b = boxes[j];
      if (a.el === b.el || a.inPane !== b.inPane) continue;
      const w = Math.min(a.right, b.right) - Math.max(a.left, b.left);
      const h = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
      if (w > 0.5 && h > 0.5) overlaps.push(`${describe(a.el)} and ${describe(b.el)}`);
    }
  }
  return { cut, wrapped, overlaps: [...new Set(overlaps)] };
})
