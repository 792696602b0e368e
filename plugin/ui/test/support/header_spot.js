// Where a player puts the pointer to scroll the header with the wheel: a function expression
// evaluated in the page (headless Chromium, and WebKitGTK in the real editor's walk) that
// returns the client pixels [x, y] of a point inside what the header shows and on none of its
// controls (so the wheel scrolls the header, whatever the wheel edits on a knob's dial do),
// or null when the header shows no such point. Points are tried across its middle, then above
// and below it.
(function headerSpot() {
  const header = document.getElementById('chrome');
  if (!header) return null;
  const r = header.getBoundingClientRect();
  // The window's pixels per unit of the header's rectangle (WebKit reports rectangles under
  // zoom in layout pixels, as the console's width against the window's shows).
  const app = document.getElementById('app');
  const wide = app ? app.getBoundingClientRect().width : 0;
  const k = wide > 0 ? innerWidth / wide : 1;
  const controls = 'button, select, input, textarea, [role="slider"], .jack, .knob, .ctl, .k-dial';
  for (const down of [0.5, 0.3, 0.7, 0.15, 0.85]) {
    for (let across = 0.02; across < 1; across += 0.04) {
      const x = Math.round((r.left + r.width * across) * k);
      const y = Math.round((r.top + r.height * down) * k);
      const hit = document.elementFromPoint(x, y);
      if (hit && header.contains(hit) && !hit.closest(controls)) return [x, y];
    }
  }
  return null;
})
