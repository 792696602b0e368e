// The texts cut by their box and the pairs of printed texts that overlap, on the page as
// built: a function expression evaluated in the page (headless Chromium, and WebKitGTK in
// the real editor's check). `allowed` holds the selectors of the texts the console ellipses
// on purpose; by default the table below.
// Texts inside the scrolling pane are compared with each other as laid out (however far the
// pane is scrolled), the others (header, performance bar) as on screen. A text cut by its
// box has its scroll width beyond its client width; an allowed one must end in an ellipsis
// with its whole text in its own or an ancestor's tooltip. Returns {cut, overlaps}, lists
// of descriptions.
(function findMisfits(allowed = [
  // The VCA stacks print each dial's label in at most 56 px, ellipsed.
  '#vca-stacks .k-label',
  // The tuning picker's status line is one line of small capitals, ellipsed.
  '.file-picker-status',
]) {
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
    for (let e = el; e; e = e.parentElement) if (e.title && e.title.includes(text)) return true;
    return false;
  };
  const isAllowed = (el) => allowed.some((a) => el.matches(a))
    && getComputedStyle(el).textOverflow === 'ellipsis' && titled(el, textOf(el));

  const pane = document.getElementById('controls-pane');
  const cut = [];
  for (const el of document.querySelectorAll('body *')) {
    if (el.closest('#patch-layer, #scope-park, #prefs-park, .modal, #preset-browser')) continue;
    if (!textOf(el) || !visible(el)) continue;
    const cs = getComputedStyle(el);
    if (cs.display === 'inline' || cs.display === 'contents') continue;
    const clips = cs.overflowX !== 'visible';
    if (!ownText(el) && !clips) continue;
    if (el === pane) continue;
    if (el.scrollWidth > el.clientWidth + 1 && !isAllowed(el)) {
      cut.push(`${describe(el)}: ${el.scrollWidth} px in ${el.clientWidth}`);
    }
  }

  // The printed texts' boxes, each clipped by the boxes that clip it below the pane.
  const boxes = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const el = node.parentElement;
    if (!node.textContent.trim() || !el || el.closest('#patch-layer, #scope-park, #prefs-park, .modal, #preset-browser, svg')) continue;
    if (!visible(el)) continue;
    const range = document.createRange();
    range.selectNodeContents(node);
    for (const r of range.getClientRects()) {
      let box = { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
      for (let e = el; e && e !== pane && e !== document.body; e = e.parentElement) {
        if (getComputedStyle(e).overflowX === 'visible' && getComputedStyle(e).overflowY === 'visible') continue;
        const c = e.getBoundingClientRect();
        box = {
          left: Math.max(box.left, c.left), top: Math.max(box.top, c.top),
          right: Math.min(box.right, c.right), bottom: Math.min(box.bottom, c.bottom),
        };
      }
      if (box.right - box.left > 0.5 && box.bottom - box.top > 0.5) {
        boxes.push({ ...box, el, inPane: pane.contains(el) });
      }
    }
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
  return { cut, overlaps: [...new Set(overlaps)] };
})
