// What a player can reach on the console as built: a function expression evaluated in the page
// (headless Chromium, and WebKitGTK in the real editor's walk), the one definition of
// "reachable", "covered" and "whole" both browsers are held to.
//
// Called with the factor the console is drawn at ({ scale }, app.uiScaleState().drawn) and the
// texts another walk found cut ({ cut }, label_misfits.js), it walks the console (header,
// pages, keyboard, performance bar; the overlays left out) and returns lists of descriptions:
// - unreachable: a control that no scrolling brings wholly into sight: neither in view nor
//   brought into view by scrolling the boxes that hold it (a box that scrolls moves its
//   content within its scroll range; one that only clips, and the window, move nothing; a
//   control larger than the view is within reach when scrolling shows each part of it).
// - covered: a control, or a printed text, under another element where it is shown: the
//   element the pointer finds at its middle is neither it, inside it, nor around it. Every
//   control and text is tried where the scrolling box that holds it shows it whole (the box
//   is scrolled there and back), clear of the rows that box keeps in sight over it (sticky
//   ones) where it can be.
// - cut: the texts `cut` names; a text that no scrolling brings wholly into sight (past the
//   window's edge, or under the edge of a box that clips it); a cell of the performance bar
//   whose name, meter and value do not stand on one line, or whose meter stands a column of
//   the bar away from its name; and what the header, scrolled as it is, shows in part: a
//   text, or a control with its label and value (a knob, a labelled control, any other
//   control on its own), of which the header's scrolling box shows some but not all (a row
//   of dials whose names lie under the header's foot, a drop-down cut through its value), and
//   a module's frame the header shows a sliver of while it shows nothing of the module whole.
//   `{ headerOnly: true }` walks that last part alone, wherever the player scrolled the header.
// - keys: the on-screen keyboard open with white keys shorter than a finger's press (38
//   layout pixels, the dock's own floor).
// - holes: a packed pane (the Voice page's rails, the effects) leaving the room of a column
//   (210 layout pixels) empty between two of its columns.
// Rectangles are compared in screen pixels whichever way the engine reports them under zoom.
(function reachWalk({ scale = 1, cut: cutBefore = [], headerOnly = false } = {}) {
  const OVERLAYS = '#patch-layer, #scope-park, #prefs-park, .modal, #preset-browser, #patch-menu, #choice-menu, #patch-attenuverter';
  const CONTROLS = 'button, select, input, textarea, [role="slider"], [role="gridcell"], .jack, .key, canvas.map-editor';
  const KEY_MIN_HEIGHT = 38;
  const COLUMN_WIDTH = 210;
  const app = document.getElementById('app');
  if (!app) return { unreachable: ['no console'], covered: [], cut: [], keys: [], holes: [] };

  // Screen pixels per unit of a rectangle inside the console (WebKit reports rectangles under
  // zoom in layout pixels, Chromium and any transform in screen pixels), and per layout pixel.
  const appRect = app.getBoundingClientRect();
  const unit = appRect.width > 0 ? (app.offsetWidth * scale) / appRect.width : 1;
  // What a box may miss of a control at an edge: two layout pixels (the engines round a
  // box's scroll width and its client width to whole ones, each apart).
  const slack = 2 * Math.max(1, scale);
  const toScreen = (r) => ({ left: r.left * unit, top: r.top * unit, right: r.right * unit, bottom: r.bottom * unit });
  const boxOf = (el) => toScreen(el.getBoundingClientRect());

  const styles = new Map();
  const style = (el) => {
    if (!styles.has(el)) styles.set(el, getComputedStyle(el));
    return styles.get(el);
  };
  const visible = (el) => {
    for (let e = el; e; e = e.parentElement) {
      if (e.hidden) return false;
      const cs = style(e);
      if (cs.display === 'none' || cs.visibility === 'hidden' || Number(cs.opacity) === 0) return false;
    }
    return el.getClientRects().length > 0;
  };
  const inWalk = (el) => app.contains(el) && el.closest(OVERLAYS) === null;
  const textOf = (el) => el.textContent.replace(/\s+/g, ' ').trim();
  const describe = (el) => {
    const rail = el.closest('[data-rail]');
    const where = rail ? `${rail.dataset.rail} rail` : (el.closest('[id]')?.id || el.tagName);
    const name = el.getAttribute('aria-label') || el.dataset.param || el.dataset.jack || el.dataset.source || textOf(el);
    return `${el.tagName.toLowerCase()}.${[...el.classList].join('.')} "${String(name).slice(0, 40)}" in ${where}`;
  };

  const scrollsAxis = (cs, axis) => ['auto', 'scroll'].includes(axis === 'x' ? cs.overflowX : cs.overflowY);
  const clipsAxis = (cs, axis) => (axis === 'x' ? cs.overflowX : cs.overflowY) !== 'visible';
  const range = (el, axis) => (axis === 'x' ? el.scrollWidth - el.clientWidth : el.scrollHeight - el.clientHeight);
  const pos = (el, axis) => (axis === 'x' ? el.scrollLeft : el.scrollTop);
  const START = { x: 'left', y: 'top' };
  const END = { x: 'right', y: 'bottom' };

  // The rows kept in sight over a scrolling box (its sticky descendants, stuck to an edge).
  const stickies = [...app.querySelectorAll('*')].filter((e) => style(e).position === 'sticky' && visible(e));
  // What a box shows of its content: its inner area in screen pixels (view), and that area
  // less the bands its stuck rows and columns cover where they lie across `b` (inner, for an
  // element outside them).
  const viewOf = (box, el, b) => {
    const outer = boxOf(box);
    const k = box.offsetWidth > 0 ? (outer.right - outer.left) / box.offsetWidth : 1;
    const view = {
      left: outer.left + box.clientLeft * k, top: outer.top + box.clientTop * k,
      right: outer.left + (box.clientLeft + box.clientWidth) * k, bottom: outer.top + (box.clientTop + box.clientHeight) * k,
    };
    const inner = { ...view };
    for (const s of stickies) {
      if (s.contains(el) || !box.contains(s)) continue;
      let holder = s.parentElement;
      while (holder && holder !== box && !(scrollsAxis(style(holder), 'y') || scrollsAxis(style(holder), 'x'))) holder = holder.parentElement;
      if (holder !== box) continue;
      const r = boxOf(s);
      const cs = style(s);
      const across = { x: r.left < b.right - 0.5 && r.right > b.left + 0.5, y: r.top < b.bottom - 0.5 && r.bottom > b.top + 0.5 };
      if (across.x && cs.bottom !== 'auto' && r.bottom >= view.bottom - 1) inner.bottom = Math.min(inner.bottom, r.top);
      if (across.x && cs.top !== 'auto' && r.top <= view.top + 1) inner.top = Math.max(inner.top, r.bottom);
      if (across.y && cs.right !== 'auto' && r.right >= view.right - 1) inner.right = Math.min(inner.right, r.left);
      if (across.y && cs.left !== 'auto' && r.left <= view.left + 1) inner.left = Math.max(inner.left, r.right);
    }
    return { view, inner, k };
  };

  // Whether `el`'s box can be brought wholly into sight by scrolling the boxes that hold it:
  // {ok, moves: [{box, axis, by}] (the scrolling, in each box's own units), why}.
  const reach = (el, start) => {
    const b = { ...start };
    const moves = [];
    for (let a = el.parentElement; a && a !== document.body; a = a.parentElement) {
      const cs = style(a);
      if (!clipsAxis(cs, 'x') && !clipsAxis(cs, 'y')) continue;
      const { view, inner, k } = viewOf(a, el, b);
      for (const axis of ['x', 'y']) {
        if (!clipsAxis(cs, axis)) continue;
        const s = START[axis];
        const e = END[axis];
        if (scrollsAxis(cs, axis) && range(a, axis) > 0) {
          // The content moves by `by` screen pixels toward the start (negative: toward the end).
          const lo = -(range(a, axis) - pos(a, axis)) * k;
          const hi = pos(a, axis) * k;
          // A control larger than the view is within reach when the scrolling brings each of its
          // ends into view: from then on it counts as the part the view shows.
          if (b[e] - b[s] > view[e] - view[s] + slack) {
            const first = view[s] - b[s];
            const last = view[e] - b[e];
            if (first < lo - slack || first > hi + slack || last < lo - slack || last > hi + slack) {
              return { ok: false, moves, why: `${Math.round(b[e] - b[s])} px, larger than the ${Math.round(view[e] - view[s])} px ${a.id || a.className} shows, and not scrolled across` };
            }
            // Tried for cover with its start at the view's start.
            if (first !== 0) moves.push({ box: a, axis, by: -first / k, from: -first / k, to: -first / k });
            b[s] = view[s];
            b[e] = view[e];
            continue;
          }
          // Shown clear of the stuck rows where the scrolling can, else anywhere in the view (a
          // stuck row leaves the end of its own box: there the try for cover decides).
          const shift = (v) => {
            let by = 0;
            if (b[s] < v[s]) by = v[s] - b[s];
            else if (b[e] > v[e]) by = v[e] - b[e];
            by = Math.max(lo, Math.min(hi, by));
            return { v, by, fits: b[s] + by >= v[s] - slack && b[e] + by <= v[e] + slack };
          };
          const clear = shift(inner);
          const { v, by } = clear.fits ? clear : shift(view);
          b[s] += by;
          b[e] += by;
          // How much further the content may move either way with `el` still whole in view:
          // the scrolling (in the box's units) that shows it whole runs from..to.
          const down = Math.max(0, Math.min(v[e] - b[e], hi - by));
          const up = Math.max(0, Math.min(b[s] - v[s], by - lo));
          if (by !== 0) moves.push({ box: a, axis, by: -by / k, from: (-by - down) / k, to: (-by + up) / k });
        }
        if (b[s] < view[s] - slack || b[e] > view[e] + slack) {
          return { ok: false, moves, why: `${Math.round(b[e] - b[s])} px, ${axis === 'y' ? 'rows' : 'columns'} ${Math.round(b[s])}..${Math.round(b[e])} of ${a.id || a.className} showing ${Math.round(view[s])}..${Math.round(view[e])}` };
        }
      }
    }
    const w = { left: 0, top: 0, right: innerWidth, bottom: innerHeight };
    for (const axis of ['x', 'y']) {
      if (b[START[axis]] < w[START[axis]] - slack || b[END[axis]] > w[END[axis]] + slack) {
        return { ok: false, moves, why: `${axis === 'y' ? 'rows' : 'columns'} ${Math.round(b[START[axis]])}..${Math.round(b[END[axis]])} of a window of ${w[END[axis]]}` };
      }
    }
    return { ok: true, moves };
  };

  // The header where it is scrolled to: each text and each control with its label shown whole
  // or not at all by its scrolling box (a pixel of slack on a side, for the engines' rounding).
  const headerCut = [];
  const header = document.getElementById('chrome');
  if (header && visible(header)) {
    const outer = boxOf(header);
    const k = header.offsetHeight > 0 ? (outer.bottom - outer.top) / header.offsetHeight : 1;
    const top = outer.top + header.clientTop * k;
    const bottom = top + header.clientHeight * k;
    const edge = Math.max(1, scale);
    const rows = (r) => `rows ${Math.round(r.top - top)}..${Math.round(r.bottom - top)} of the ${Math.round(bottom - top)} px it shows`;
    const partly = (r) => r.bottom > top + edge && r.top < bottom - edge && (r.top < top - edge || r.bottom > bottom + edge);
    const units = new Set();
    for (const el of header.querySelectorAll(CONTROLS)) if (visible(el)) units.add(el.closest('.knob, .ctl') || el);
    const shownInPart = [];
    for (const unit of units) {
      const r = boxOf(unit);
      if (!partly(r)) continue;
      shownInPart.push(unit);
      const label = unit.querySelector('.k-label, .ctl-label');
      const lr = label && visible(label) ? boxOf(label) : null;
      const labelled = !lr ? '' : lr.bottom <= top + edge || lr.top >= bottom - edge ? ', its label hidden' : partly(lr) ? ', its label cut' : '';
      headerCut.push(`${describe(unit)}: shown in part by the header${labelled}, ${rows(r)}`);
    }
    // The texts (the text-fit walk's `cut` has them already in a whole walk).
    const walker = document.createTreeWalker(header, NodeFilter.SHOW_TEXT);
    for (let node = headerOnly ? walker.nextNode() : null; node; node = walker.nextNode()) {
      const el = node.parentElement;
      if (!node.textContent.trim() || !el || el.closest('svg') || !visible(el) || shownInPart.some((u) => u.contains(el))) continue;
      const span = document.createRange();
      span.selectNodeContents(node);
      const r = [...span.getClientRects()].map(toScreen).find(partly);
      if (r) headerCut.push(`"${textOf(el).slice(0, 40)}" (${describe(el)}): shown in part by the header, ${rows(r)}`);
    }
    // A module's frame (the PITCH cluster's stripe, the MASTER strip's border) goes with what
    // it holds: where the header shows some of what the frame paints (its top or bottom
    // border, its sides, its background), more than a pixel of it, but none of the module's
    // texts and controls whole, the sliver of frame is as cut as a text.
    const whole = (r) => r.bottom > r.top && r.top >= top - edge && r.bottom <= bottom + edge;
    const shows = (a, b) => Math.min(b, bottom) - Math.max(a, top) > edge;
    const framePainted = (module, r) => {
      const cs = style(module);
      const border = (side) => cs[`border${side}Style`] !== 'none' && cs[`border${side}Style`] !== 'hidden'
        ? parseFloat(cs[`border${side}Width`]) * k : 0;
      const fill = cs.backgroundImage !== 'none' || !/^(transparent|rgba\(.*, 0\))$/.test(cs.backgroundColor);
      return (border('Top') > 0 && shows(r.top, r.top + border('Top')))
        || (border('Bottom') > 0 && shows(r.bottom - border('Bottom'), r.bottom))
        || ((fill || border('Left') > 0 || border('Right') > 0) && shows(r.top, r.bottom));
    };
    for (const module of header.querySelectorAll('.control-module, .master-strip')) {
      if (!visible(module)) continue;
      const r = boxOf(module);
      if (!framePainted(module, r)) continue;
      let held = [...units].some((unit) => module.contains(unit) && whole(boxOf(unit)));
      const texts = document.createTreeWalker(module, NodeFilter.SHOW_TEXT);
      for (let node = texts.nextNode(); node && !held; node = texts.nextNode()) {
        if (!node.textContent.trim() || !visible(node.parentElement)) continue;
        const span = document.createRange();
        span.selectNodeContents(node);
        held = [...span.getClientRects()].map(toScreen).some(whole);
      }
      if (!held) {
        const title = module.querySelector('.module-title');
        const shown = { top: Math.max(r.top, top), bottom: Math.min(r.bottom, bottom) };
        headerCut.push(`the frame of module "${title ? textOf(title) : ''}" (${describe(module)}): shown by the header with nothing of what it holds, ${rows(shown)}`);
      }
    }
  }
  if (headerOnly) return { unreachable: [], covered: [], cut: headerCut, keys: [], holes: [] };

  const unreachable = [];
  const cut = [...cutBefore, ...headerCut];
  const keys = [];
  // The places to try for cover: {el, point (screen pixels, where nothing is scrolled),
  // moves, allowed (an element the point may find)}.
  const tries = [];

  const controls = [...app.querySelectorAll(CONTROLS)].filter((el) => inWalk(el) && visible(el));
  for (const el of controls) {
    const box = boxOf(el);
    if (box.right - box.left < 0.5 || box.bottom - box.top < 0.5) continue;
    const r = reach(el, box);
    if (!r.ok) {
      unreachable.push(`${describe(el)}: ${r.why}`);
      continue;
    }
    if (style(el).pointerEvents === 'none') continue;
    // A white key is pressed below the black keys (they cover 62 % of its height).
    const down = el.matches('.key--white') ? 0.81 : 0.5;
    tries.push({ el, x: (box.right - box.left) / 2, y: (box.bottom - box.top) * down, moves: r.moves, what: 'control' });
  }

  // Every printed text: each of its lines, as far as the boxes that clip without scrolling
  // show it (a text shortened with an ellipsis is tried where it is drawn).
  const walker = document.createTreeWalker(app, NodeFilter.SHOW_TEXT);
  const textsCut = new Set();
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const el = node.parentElement;
    if (!node.textContent.trim() || !el || !inWalk(el) || el.closest('svg') || !visible(el)) continue;
    const text = node.textContent;
    const span = document.createRange();
    span.setStart(node, text.length - text.trimStart().length);
    span.setEnd(node, text.trimEnd().length);
    for (const raw of span.getClientRects()) {
      if (raw.width < 0.5 || raw.height < 0.5) continue;
      const line = toScreen(raw);
      for (let a = el; a && a !== document.body; a = a.parentElement) {
        const cs = style(a);
        const c = boxOf(a);
        if (['hidden', 'clip'].includes(cs.overflowX)) { line.left = Math.max(line.left, c.left); line.right = Math.min(line.right, c.right); }
        if (['hidden', 'clip'].includes(cs.overflowY)) { line.top = Math.max(line.top, c.top); line.bottom = Math.min(line.bottom, c.bottom); }
      }
      if (line.right - line.left < 0.5 || line.bottom - line.top < 0.5) continue;
      const r = reach(el, line);
      if (!r.ok) {
        if (!textsCut.has(el)) cut.push(`"${textOf(el).slice(0, 40)}" (${describe(el)}): out of sight, ${r.why}`);
        textsCut.add(el);
        continue;
      }
      const at = boxOf(el);
      tries.push({ el, x: (line.left + line.right) / 2 - at.left, y: (line.top + line.bottom) / 2 - at.top, moves: r.moves, what: 'text' });
    }
  }

  // The performance bar's cells: name, meter and value on one line, the meter within a column
  // of the name.
  const bar = document.getElementById('perf-jacks');
  if (bar && visible(bar)) {
    const tracks = style(bar).gridTemplateColumns.split(' ').map(parseFloat).filter(Number.isFinite);
    const column = tracks.length > 0 ? Math.min(...tracks) : Infinity;
    for (const cell of bar.querySelectorAll('.perf-cell')) {
      const [name, meter, value] = [cell.firstElementChild, cell.querySelector('.perf-meter'), cell.querySelector('.perf-value')];
      if (!name || !meter || !value) continue;
      const rows = [name, meter, value].map((p) => boxOf(p)).map((r) => (r.top + r.bottom) / 2);
      const nameBox = boxOf(name);
      const line = rows.every((y) => y >= nameBox.top - 1 && y <= nameBox.bottom + 1);
      const apart = meter.offsetLeft - name.offsetLeft >= column;
      if (!line || apart) cut.push(`performance cell "${textOf(name)}": ${!line ? 'its name, meter and value on more than one line' : 'its meter a column from its name'}`);
    }
  }

  // The packed panes: no room for a column left empty between two columns.
  const holes = [];
  for (const pane of app.querySelectorAll('#sections, #sections-fx')) {
    if (!visible(pane)) continue;
    const cols = [...pane.children].filter(visible).map(boxOf).sort((a, b) => a.left - b.left);
    for (let i = 1; i < cols.length; i += 1) {
      const gap = (cols[i].left - cols[i - 1].right) / scale;
      if (gap >= COLUMN_WIDTH) holes.push(`${pane.id}: ${Math.round(gap)} layout px empty between columns ${i} and ${i + 1} of ${cols.length}`);
    }
  }

  // The keyboard, open: keys a finger can press.
  const dock = document.getElementById('keyboard-dock');
  if (dock && visible(dock)) {
    const white = dock.querySelector('.key--white');
    const height = white ? white.offsetHeight : 0;
    if (height < KEY_MIN_HEIGHT) keys.push(`white keys ${height} px tall, at least ${KEY_MIN_HEIGHT}`);
  }

  // Cover: each try where its scrolling box shows it whole (scrolled there, tried, scrolled
  // back), clear of the rows stuck over that box where it can be. The tries one
  // box's scrolling brings into view share the fewest places that show each of them whole.
  // Each try is made at its place as measured there (its middle, or its line's, from its
  // box), and a place is a whole number of screen pixels: at a fraction, the engine's pointer
  // and its rectangles may round the scrolling apart.
  const factor = (box) => (box.offsetWidth > 0 ? (boxOf(box).right - boxOf(box).left) / box.offsetWidth : 1);
  const wholePixels = (m) => {
    const k = factor(m.box);
    for (let p = Math.floor(m.to); p >= Math.ceil(m.from); p -= 1) {
      if (Math.abs(p * k - Math.round(p * k)) < 0.01) return p;
    }
    return Math.round(m.to);
  };
  const places = [];
  const byBox = new Map();
  for (const t of tries) {
    if (t.moves.length !== 1) {
      places.push({ moves: t.moves, tries: [t] });
      continue;
    }
    const { box, axis } = t.moves[0];
    if (!byBox.has(box)) byBox.set(box, { x: [], y: [] });
    byBox.get(box)[axis].push(t);
  }
  for (const axes of byBox.values()) {
    for (const list of [axes.x, axes.y]) {
      list.sort((a, b) => a.moves[0].to - b.moves[0].to);
      let place = null;
      for (const t of list) {
        const m = t.moves[0];
        if (place === null || m.from > place.moves[0].by) {
          place = { moves: [{ ...m, by: wholePixels(m) }], tries: [] };
          places.push(place);
        }
        place.tries.push(t);
      }
    }
  }
  const covered = [];
  const seen = new Set();
  const hitAllowed = (t, hit) => hit === t.el || t.el.contains(hit) || hit.contains(t.el);
  for (const { moves, tries: group } of places) {
    const was = moves.map((m) => [m.box, m.box.scrollLeft, m.box.scrollTop]);
    for (const m of moves) {
      if (m.axis === 'x') m.box.scrollLeft += m.by; else m.box.scrollTop += m.by;
    }
    for (const t of group) {
      const at = boxOf(t.el);
      const hit = document.elementFromPoint(at.left + t.x, at.top + t.y);
      if (!hit || hitAllowed(t, hit)) continue;
      const line = `${t.what === 'text' ? `"${textOf(t.el).slice(0, 40)}" (${describe(t.el)})` : describe(t.el)} under ${describe(hit)}`;
      if (!seen.has(line)) covered.push(line);
      seen.add(line);
    }
    for (const [box, left, top] of was.reverse()) {
      box.scrollLeft = left;
      box.scrollTop = top;
    }
  }
  return { unreachable, covered, cut, keys, holes };
})
