// The view a header that gives way rests at: the most its room allows that cuts none of its
// items, never below its title row; and, scrolled by the player, what it hides because it
// would show it in part (a module among them, where it would show only its frame), and where
// it comes to rest once the scrolling ends.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { bareFrames, restingFloor, restingHeight, restingScroll, shownInPart } from '../../src/shell/header_room_model.js';

test('the header rests at the largest height that cuts no item, between its title row and its room', () => {
  // [spans, room, floor, resting height]
  const rows = [
    // Everything above the room's end: the whole room.
    [[[76, 154], [76, 112]], 160, 71, 160],
    // A cluster and the master strip under the title row, the room ending inside both: the
    // header ends where the first of them starts (200 % in a 1598 x 975 window).
    [[[76, 154.4], [76, 112], [117, 283]], 98, 71, 76],
    // Cut back to an item's top, the height cuts a taller item beside it that starts higher.
    [[[90, 130], [80, 100]], 120, 40, 80],
    // The lines above the room's end stay: a second line cut, the first kept whole.
    [[[50, 90], [95, 140]], 120, 40, 95],
    // An item touching the room's end within half a pixel is whole.
    [[[50, 120.4]], 120, 40, 120],
    // An item starting a third of a pixel above the room's end would show a sliver: the
    // header ends at its top (at 150 % the sliver is half a screen pixel).
    [[[179.65, 189.65]], 180, 71, 179.65],
    // Every height above the title row cuts an item: the title row alone.
    [[[60, 150]], 120, 71, 71],
    // Nothing to show.
    [[], 120, 71, 120],
  ];
  for (const [spans, room, floor, expected] of rows) {
    assert.equal(restingHeight(spans, room, floor), expected, JSON.stringify({ spans, room, floor }));
  }
});

test('the header\'s floor is the least height from its title row and tallest control up that cuts no text', () => {
  // [spans, least, floor]
  const rows = [
    // Nothing cut at the least height: the least height.
    [[[76, 112], [117, 150]], 71, 71],
    // A knob's label straddling the least height: its foot.
    [[[50, 64], [60, 80]], 71, 80],
    // Raised to one text's foot, the height cuts a taller text beside it: raised again.
    [[[60, 80], [78, 96]], 71, 96],
    // A text ending within half a pixel of the least height is whole.
    [[[40, 71.4]], 71, 71],
    // Nothing to show.
    [[], 71, 71],
  ];
  for (const [spans, least, expected] of rows) {
    assert.equal(restingFloor(spans, least), expected, JSON.stringify({ spans, least }));
  }
});

test('scrolled from its start, the header hides what it shows in part', () => {
  // The title row's controls, then three rows of knobs with their labels 4 px apart.
  const spans = [[0, 30], [40, 96], [100, 156], [160, 216]];
  // [view top, view bottom, shown in part]
  const rows = [
    // Edges between the rows: nothing.
    [0, 98, [false, false, false, false]],
    // The top edge through the first row, the foot through the third.
    [50, 180, [false, true, false, true]],
    // Both edges through one row taller than the view: shown in part.
    [110, 150, [false, false, true, false]],
    // Within half a pixel of an edge: whole.
    [39.6, 156.4, [false, false, false, false]],
    // Past half a pixel: in part, however little of it shows.
    [40.6, 155.4, [false, true, true, false]],
    // Wholly out of the view: not shown, so not in part.
    [100, 160, [false, false, false, false]],
  ];
  for (const [top, bottom, expected] of rows) {
    assert.deepEqual(shownInPart(spans, top, bottom), expected, JSON.stringify({ top, bottom }));
  }
});

test('a module whose frame the view shows with nothing of what it holds whole is bare, and hidden', () => {
  // A title row; a module (76..160, its 2 px stripe and padding above its title) holding its
  // title and a knob (96..156) whose value line (140..152) goes with it; a second module
  // (200..260) holding one knob.
  const spans = [[0, 30], [81, 93], [96, 156], [140, 152], [204, 256]];
  const units = [null, null, 'knob', 'knob', 'knob 2'];
  const frames = [{ span: [76, 160], holds: [1, 2, 3] }, { span: [200, 260], holds: [4] }];
  // [view top, view bottom, bare]
  const rows = [
    // The foot a few pixels into the first module, above its title: a sliver of its stripe.
    [0, 80, [true, false]],
    // Within half a pixel of its top: nothing of it shows.
    [0, 76.4, [false, false]],
    // Its title whole under the stripe, the knobs cut: not bare.
    [0, 120, [false, false]],
    // The top edge past its knobs, in its padding, over the second module's top: the first
    // shows its bottom edge only, the second a sliver of its top.
    [158, 202, [true, true]],
    // Scrolled into the first module's knob with the title gone: the knob cut and its value
    // line, in sight, hidden with it: nothing of the module whole; the second whole.
    [120, 260, [true, false]],
    // Both whole.
    [70, 270, [false, false]],
  ];
  for (const [top, bottom, expected] of rows) {
    assert.deepEqual(bareFrames(frames, spans, units, top, bottom), expected, JSON.stringify({ top, bottom }));
  }
});

test('once the player\'s scrolling ends, the header\'s top rests on the next top the way it was scrolled', () => {
  // The header's start and the tops of what it holds; 200 px of scrolling at the most.
  const tops = [0, 5.4, 40, 100.6, 160, 230];
  const max = 200;
  // [scroll, toward, resting scroll]
  const rows = [
    // Down into a row: on to the next top, rounded down so that none of it is cut.
    [50, 1, 100],
    // Up into a row: back to that row's top.
    [50, -1, 40],
    // Stopped within half a pixel of a top: where it stopped.
    [40.3, 1, 40.3],
    // Nothing says which way (a refit): where it stopped.
    [50, 0, 50],
    // Down to a top past the end of the scrolling: the end.
    [170, 1, 200],
    // Up above the first top but the start: the start.
    [3, -1, 0],
    // Down into the last row the scrolling reaches: its top.
    [130, 1, 160],
  ];
  for (const [scroll, toward, expected] of rows) {
    assert.equal(restingScroll(tops, { scroll, toward, max }), expected, JSON.stringify({ scroll, toward }));
  }
});
