// The height a header that gives way rests at: the most its room allows that cuts none of its
// items, never below its title row.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { restingFloor, restingHeight } from '../../src/shell/header_room_model.js';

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
