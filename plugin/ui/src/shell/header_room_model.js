// The height a header that gives way to the controls pane rests at, as arithmetic: the view
// that measures the header and applies it is header_room.js.

// The largest height from `floor` up to `room` (layout pixels from the top of the header's
// content) that runs through none of `spans` (each a [top, bottom] of a text or a picture in
// the same pixels), so that what the header shows at rest is whole; `floor` when every
// height above it cuts one. A span that only touches the height (within half a pixel) is
// not cut by it.
export function restingHeight(spans, room, floor) {
  let height = room;
  while (height > floor) {
    const cut = spans.filter(([top, bottom]) => top < height - 0.5 && bottom > height + 0.5);
    if (cut.length === 0) return height;
    height = Math.min(...cut.map(([top]) => top));
  }
  return floor;
}
