// The view a header that gives way to the controls pane rests at, as arithmetic: the view
// that measures the header and applies it is header_room.js.
//
// Heights and spans are layout pixels from the top of the header's content (as scrolled to
// its start). A span is the [top, bottom] of something the header shows whole or not at all:
// a line of a text, a control with its label and value, or the band of a module's frame above
// what the module holds (its border and padding, which go with the module's first row).

// Whether a height runs through a span: the span starts above it (by any amount: even a
// sliver of a text is printed) and ends more than half a pixel below it (a span that only
// touches the height is whole).
const cuts = (height) => ([top, bottom]) => top < height && bottom > height + 0.5;

// The largest height from `floor` up to `room` that runs through none of `spans`, so that
// what the header shows at rest is whole; `floor` when every height above it cuts one.
export function restingHeight(spans, room, floor) {
  let height = room;
  while (height > floor) {
    const cut = spans.filter(cuts(height));
    if (cut.length === 0) return height;
    height = Math.min(...cut.map(([top]) => top));
  }
  return floor;
}

// The least height from `least` up that runs through none of `spans`: the header's floor, so
// that resting there it still cuts nothing.
export function restingFloor(spans, least) {
  let height = least;
  for (;;) {
    const cut = spans.filter(cuts(height));
    if (cut.length === 0) return height;
    height = Math.max(...cut.map(([, bottom]) => bottom));
  }
}

// Which of `spans` a view from `top` to `bottom` (the header scrolled away from its start)
// shows in part: each span's flag, true where the view shows some of it but runs through it
// at either edge (by more than half a pixel, as above). What the header shows in part it
// hides, so that it shows each whole or not at all.
export function shownInPart(spans, top, bottom) {
  return spans.map(([a, b]) => (a < top - 0.5 && b > top) || (a < bottom && b > bottom + 0.5));
}

// Which of `frames` (the header's modules, each {span, holds}: the [top, bottom] of its box
// and the indices in `spans` of what it holds) a view from `top` to `bottom` shows bare: some
// of the module's box, more than half a pixel of it, but none of what it holds whole (a
// sliver of its border under the header's foot or over its top, its texts and controls cut
// or out of sight). `units` names, for each span, what it is hidden with (a knob's label and
// value go with the knob; null: itself alone), so a text in view whose control is cut is not
// shown either. The header hides such a module with its frame, so that a module too shows
// whole what it shows, or nothing.
export function bareFrames(frames, spans, units, top, bottom) {
  const part = shownInPart(spans, top, bottom);
  const cutUnits = new Set(units.filter((unit, i) => part[i] && unit !== null));
  const whole = (i) => !part[i] && spans[i][0] < bottom && spans[i][1] > top && !cutUnits.has(units[i]);
  return frames.map(({ span: [a, b], holds }) => a < bottom - 0.5 && b > top + 0.5 && !holds.some(whole));
}

// Where the header's scrolling comes to rest once the player's scrolling ends at `scroll`:
// on at the next of `tops` (the tops of what it shows whole or not at all, and its start) in
// the way the player was scrolling (`toward`: 1 down the header, -1 up it), so that what
// starts there shows whole from the header's top edge; where the scrolling already stopped
// within half a pixel of one, or nothing says which way, where it stopped. Whole pixels (a
// top rounded down, so that none of it is cut), within 0 to `max`.
export function restingScroll(tops, { scroll, toward, max }) {
  if (toward === 0 || tops.some((top) => Math.abs(top - scroll) <= 0.5)) return scroll;
  const ahead = tops.filter((top) => (toward > 0 ? top > scroll : top < scroll));
  if (ahead.length === 0) return toward > 0 ? max : 0;
  const top = Math.floor(toward > 0 ? Math.min(...ahead) : Math.max(...ahead));
  return Math.max(0, Math.min(max, top));
}
