// The height a header that gives way to the controls pane rests at, as arithmetic: the view
// that measures the header and applies it is header_room.js.

// Whether a height runs through a span: the span starts above it (by any amount: even a
// sliver of a text is printed) and ends more than half a pixel below it (a span that only
// touches the height is whole).
const cuts = (height) => ([top, bottom]) => top < height && bottom > height + 0.5;

// The largest height from `floor` up to `room` (layout pixels from the top of the header's
// content) that runs through none of `spans` (each a [top, bottom] of a text or a picture in
// the same pixels), so that what the header shows at rest is whole; `floor` when every
// height above it cuts one.
export function restingHeight(spans, room, floor) {
  let height = room;
  while (height > floor) {
    const cut = spans.filter(cuts(height));
    if (cut.length === 0) return height;
    height = Math.min(...cut.map(([top]) => top));
  }
  return floor;
}

// The least height from `least` up (layout pixels from the top of the header's content) that
// runs through none of `spans`: the header's floor, so that resting there it still cuts no text.
export function restingFloor(spans, least) {
  let height = least;
  for (;;) {
    const cut = spans.filter(cuts(height));
    if (cut.length === 0) return height;
    height = Math.max(...cut.map(([, bottom]) => bottom));
  }
}
