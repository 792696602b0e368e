// The performance band's spacing as arithmetic: its visible items split into the lines the
// style sheet wrapped them into, and on each line either a centred lone item or one even gap
// between all neighbours. The view (header.js) measures and applies it.

// Items {top, bottom, ...} (any order) as lines in top order: an item starts a new line
// when its top is at or below the current line's bottom less half a pixel.
export function bandLines(items) {
  const sorted = [...items].sort((a, b) => a.top - b.top);
  const lines = [];
  let line = null;
  for (const item of sorted) {
    if (!line || item.top >= line.bottom - 0.5) {
      line = { items: [], bottom: item.bottom };
      lines.push(line);
    }
    line.items.push(item);
    line.bottom = Math.max(line.bottom, item.bottom);
  }
  return lines.map((l) => l.items);
}

// What one line gets. `line`: its items, each {group: bool, widths: [the widths of its
// members, or its own width]}; `lineWidth`: the band's content width; `bandGap`: the band's
// own column gap. Returns {centre: true} for a lone item that is not a group; {gap} for a
// line holding a group with at least two items (every loose item and every group member
// counts as one), the gap that spreads them edge to edge (never below the band's gap, a
// quarter pixel short so rounding cannot wrap the line); else null (the style sheet's
// spacing stands).
export function bandLineSpacing(line, lineWidth, bandGap) {
  if (line.length === 1 && !line[0].group) return { centre: true };
  if (!line.some((item) => item.group)) return null;
  const widths = line.flatMap((item) => item.widths);
  if (widths.length < 2) return null;
  const used = widths.reduce((a, b) => a + b, 0);
  return { gap: Math.max(bandGap, (lineWidth - used) / (widths.length - 1) - 0.25) };
}
