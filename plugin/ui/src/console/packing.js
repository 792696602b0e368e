// Column packing as arithmetic: how many 210 px columns a pane holds, how wide a module
// several columns wide is drawn, how the rails of a pane are split into columns (each
// column a contiguous run in reading order, the tallest column as short as possible), and
// how the oscillators are read across rows. Pure: heights in, plans out. The view that
// measures and moves the rails is pack_pane.js.

export const PACK_COL_WIDTH = 210;
export const PACK_COL_GAP = 8;
// Added to each rail's measured height: the space below it in its column.
export const PACK_RAIL_MARGIN = 6;

// The number of columns a pane `width` layout pixels wide holds (at least one).
export function packColumnCount(width) {
  const w = Number.isFinite(width) ? width : 0;
  return Math.max(1, Math.floor((w + PACK_COL_GAP) / (PACK_COL_WIDTH + PACK_COL_GAP)));
}

// The span of a module that wants `wanted` columns in a pane of `cols`: at most half the
// pane, so single rails keep room beside it. When the number of single rails `flowRails`
// is known, the columns that no rail could fill are given to the module (up to all but
// one). Returns {span, singleCols}.
export function packSpanFor(cols, wanted, flowRails) {
  const k = Math.max(1, Math.floor(Number.isFinite(cols) ? cols : 1));
  const want = Number.isFinite(wanted) ? Math.floor(wanted) : 1;
  let span = Math.max(1, Math.min(want, Math.floor(k / 2)));
  if (Number.isFinite(flowRails)) {
    const unfilled = k - span - Math.max(0, Math.floor(flowRails));
    if (unfilled > 0) span = Math.max(span, Math.min(span + unfilled, k - 1));
  }
  return { span, singleCols: Math.max(1, k - span) };
}

// The forced break positions that are usable: whole numbers strictly inside 0..count, once
// each, in order.
function validBreaks(breaks, count) {
  const list = Array.isArray(breaks) ? breaks : [];
  const ok = list.filter((b) => Number.isInteger(b) && b > 0 && b < count);
  return [...new Set(ok)].sort((a, b) => a - b);
}

// The rails `heights` (in reading order) split into `cols` columns, each a contiguous run,
// minimising the tallest column.
// - cornerHeight: a rail pinned at the head of the last column;
// - breaks: rail positions that start a column; used only when there are columns for all
//   of them (cols >= breaks + 1), otherwise all are ignored;
// - tail {height, cols}: the last `cols` columns start under a module `height` tall.
// Returns {assign (column of each rail), cols, columnHeights (head costs included), tallest}.
export function packPlan(heights, cols, cornerHeight = 0, breaks = [], tail = null) {
  const k = Math.max(1, Math.floor(Number.isFinite(cols) ? cols : 1));
  const hs = (Array.isArray(heights) ? heights : []).map((h) => (Number.isFinite(h) && h > 0 ? h : 0));
  const n = hs.length;
  const corner = Number.isFinite(cornerHeight) && cornerHeight > 0 ? cornerHeight : 0;
  const tailH = tail && Number.isFinite(tail.height) && tail.height > 0 ? tail.height : 0;
  const tailCols = tail && Number.isFinite(tail.cols) ? Math.max(0, Math.min(k, Math.floor(tail.cols))) : 0;
  const head = Array.from({ length: k }, (_, c) => (c === k - 1 ? corner : 0) + (c >= k - tailCols ? tailH : 0));
  const forced = validBreaks(breaks, n);
  const breakAt = new Set(k >= forced.length + 1 ? forced : []);

  // The columns of each rail under `cap`, or null when the rails do not fit.
  function fit(cap) {
    if (head.some((h) => h > cap)) return null;
    const assign = new Array(n);
    let c = 0;
    let used = 0;
    let empty = true;
    for (let i = 0; i < n; i += 1) {
      if (!empty && (breakAt.has(i) || used + hs[i] > cap - head[c])) {
        c += 1;
        used = 0;
        empty = true;
      }
      if (c >= k || hs[i] > cap - head[c]) return null;
      used += hs[i];
      empty = false;
      assign[i] = c;
    }
    return assign;
  }

  // Every height a column can end at: contiguous run sums, each with the head costs that
  // can stand above it, and the head costs alone.
  const heads = [0, corner, tailH, corner + tailH];
  const candidates = new Set(head);
  for (let i = 0; i < n; i += 1) {
    let sum = 0;
    for (let j = i; j < n; j += 1) {
      sum += hs[j];
      for (const h of heads) candidates.add(sum + h);
    }
  }
  const sorted = [...candidates].sort((a, b) => a - b);
  let lo = 0;
  let hi = sorted.length - 1;
  let best = null;
  // Without forced breaks the largest candidate always fits in one column; with them the
  // breaks are honoured only when there are columns for them, so it fits as well.
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    const assign = fit(sorted[mid]);
    if (assign) {
      best = assign;
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  const assign = best || new Array(n).fill(0);
  const columnHeights = head.slice();
  assign.forEach((c, i) => {
    columnHeights[c] += hs[i];
  });
  return { assign, cols: k, columnHeights, tallest: Math.max(0, ...columnHeights) };
}

// The rails of a grid run (flow positions `members`, in the run's canonical order) moved
// among the slots they occupy so that they read across rows: the run's slots are read row
// by row (a slot's row is its place among the run's slots of its column, columns left to
// right), and the k-th rail takes the k-th slot. Returns the new flow as a permutation
// (entry i: the old position of the rail that goes to position i), or null when the run has
// fewer than two members, lies in one column, or a rail would land in a slot of another
// height (so no column's height ever changes).
export function gridRowMajor(assign, heights, members) {
  if (!Array.isArray(members) || members.length < 2) return null;
  const byColumn = new Map();
  for (const pos of [...members].sort((a, b) => a - b)) {
    const c = assign[pos];
    if (!byColumn.has(c)) byColumn.set(c, []);
    byColumn.get(c).push(pos);
  }
  if (byColumn.size < 2) return null;
  const columns = [...byColumn.keys()].sort((a, b) => a - b).map((c) => byColumn.get(c));
  const slots = [];
  const rows = Math.max(...columns.map((col) => col.length));
  for (let row = 0; row < rows; row += 1) {
    for (const col of columns) if (row < col.length) slots.push(col[row]);
  }
  const perm = assign.map((_, i) => i);
  for (let k = 0; k < members.length; k += 1) {
    if (heights[members[k]] !== heights[slots[k]]) return null;
    perm[slots[k]] = members[k];
  }
  return perm;
}
