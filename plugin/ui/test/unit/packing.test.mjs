// The column packer's arithmetic: the column count, the span of a module several columns
// wide, the partition of a pane's rails into columns and the oscillators' row reading.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { gridRowMajor, packColumnCount, packPlan, packSpanFor } from '../../src/console/packing.js';

test('column count and module span', () => {
  // [pane width, columns]
  const widths = [[1360, 6], [900, 4], [210, 1], [0, 1], [427, 1], [428, 2], [-50, 1], [NaN, 1]];
  for (const [w, cols] of widths) assert.equal(packColumnCount(w), cols, `width ${w}`);

  // [cols, wanted, single rails, span, single columns]
  const spans = [
    [6, 3, 2, 4, 2], // two rails leave one column empty: the module takes it
    [4, 3, 12, 2, 2], // at most half the pane
    [6, 3, 12, 3, 3],
    [6, 3, undefined, 3, 3], // rail count unknown: nothing added
    [6, 3, 0, 5, 1], // no rails at all: every column but one
    [1, 3, 5, 1, 1],
    [2, 3, 0, 1, 1],
  ];
  for (const [cols, wanted, rails, span, singleCols] of spans) {
    assert.deepEqual(packSpanFor(cols, wanted, rails), { span, singleCols }, `(${cols}, ${wanted}, ${rails})`);
  }
});

test('packPlan keeps reading order, minimises the tallest column, and honours corners, tails and breaks', () => {
  const rows = [
    // [label, heights, cols, corner, breaks, tail, assign, column heights]
    ['even split', [100, 100, 100, 100], 2, 0, [], null, [0, 0, 1, 1], [200, 200]],
    ['a corner heads the last column', [100, 100, 100, 100], 2, 150, [], null, [0, 0, 0, 1], [300, 250]],
    ['the tail columns start under the module', [100, 100, 100], 3, 0, [], { height: 150, cols: 2 },
      [0, 0, 1], [200, 250, 150]],
    ['one tall rail sets the floor', [50, 400, 50, 50], 3, 0, [], null, [0, 1, 2, 2], [50, 400, 100]],
    ['more columns than rails', [80, 60], 4, 0, [], null, [0, 1], [80, 60, 0, 0]],
    ['no rails', [], 3, 0, [], null, [], [0, 0, 0]],
    ['five breaks in 6 columns: all honoured', [10, 10, 10, 10, 10, 10], 6, 0, [1, 2, 3, 4, 5], null,
      [0, 1, 2, 3, 4, 5], [10, 10, 10, 10, 10, 10]],
    ['five breaks in 5 columns: all ignored', [10, 10, 10, 10, 10, 10], 5, 0, [1, 2, 3, 4, 5], null,
      [0, 0, 1, 1, 2, 2], [20, 20, 20, 0, 0]],
    ['a break forces a short column', [100, 100, 100, 100], 2, 0, [1], null, [0, 1, 1, 1], [100, 300]],
    ['invalid breaks are dropped before counting', [10, 10, 10], 2, 0, [0, 3, 1.5, 2, 2, -1], null,
      [0, 0, 1], [20, 10]],
  ];
  for (const [label, heights, cols, corner, breaks, tail, assign, columnHeights] of rows) {
    const plan = packPlan(heights, cols, corner, breaks, tail);
    assert.deepEqual(plan.assign, assign, label);
    assert.deepEqual(plan.columnHeights, columnHeights, label);
    assert.equal(plan.tallest, Math.max(0, ...columnHeights), label);
    assert.equal(plan.cols, cols, label);
  }
});

test('packPlan finds the best contiguous split of the console-sized panes', () => {
  // Against an exhaustive search over every way to cut 9 rails into 4 contiguous columns.
  const heights = [376, 376, 78, 376, 341, 180, 207, 195, 232];
  const best = (hs, k) => {
    if (k === 1) return hs.reduce((a, b) => a + b, 0);
    let m = Infinity;
    for (let cut = 0; cut <= hs.length; cut += 1) {
      const head = hs.slice(0, cut).reduce((a, b) => a + b, 0);
      m = Math.min(m, Math.max(head, best(hs.slice(cut), k - 1)));
    }
    return m;
  };
  for (const k of [2, 3, 4]) assert.equal(packPlan(heights, k).tallest, best(heights, k), `${k} columns`);
});

test('gridRowMajor reads the oscillators across rows and never changes a column height', () => {
  // Osc 1..4 at flow positions 0, 1, 3, 4 with S&H at 2.
  const members = [0, 1, 3, 4];
  // Packed 2 + 2: row one reads Osc 1, Osc 2.
  const twoByTwo = gridRowMajor([0, 0, 0, 1, 1], [376, 376, 78, 376, 341], members);
  assert.deepEqual(twoByTwo, [0, 3, 2, 1, 4]);
  const columns = (perm, assign) => [0, 1].map((c) => perm.filter((_, pos) => assign[pos] === c));
  assert.deepEqual(columns(twoByTwo, [0, 0, 0, 1, 1]), [[0, 3, 2], [1, 4]]);

  const rows = [
    // [label, assign, heights, members]
    ['3 + 1 with unequal heights keeps the packer order', [0, 0, 0, 0, 1], [376, 376, 78, 376, 341], members],
    ['a run in one column', [0, 0, 0, 0, 0], [1, 1, 1, 1, 1], members],
    ['a run of one', [0, 1], [5, 5], [1]],
  ];
  for (const [label, assign, heights, run] of rows) assert.equal(gridRowMajor(assign, heights, run), null, label);

  // 3 + 1 with equal heights: Osc 1, Osc 2 across the first row, then Osc 3 and Osc 4 down
  // the first column.
  assert.deepEqual(gridRowMajor([0, 0, 0, 0, 1], [300, 300, 78, 300, 300], members), [0, 3, 2, 4, 1]);
});
