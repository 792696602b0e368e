// The routing picture of a patch as a vector picture: one path per route in the console's
// cable curve, in the source family's colour (class fam-<family>), over the 96 x 54 view box
// of routingThumbnail. Rows draw it 80 x 45 px; the loaded patch's column at its width.

import { routingThumbnail } from '../library/routing_thumbnail.js';

const SVG_NS = 'http://www.w3.org/2000/svg';

function cablePaths(picture) {
  return picture.cables.map((c) => {
    const path = document.createElementNS(SVG_NS, 'path');
    path.setAttribute('d', c.d);
    path.setAttribute('class', `fam-${c.family}`);
    return path;
  });
}

// A new picture of `snapshot` (a patch or a captured state). `size` {width, height} sets
// the drawn size; without it the style sheet sizes the picture.
export function routingPictureEl(snapshot, className, size = null) {
  const picture = routingThumbnail(snapshot);
  const svg = document.createElementNS(SVG_NS, 'svg');
  svg.setAttribute('class', className);
  svg.setAttribute('viewBox', `0 0 ${picture.width} ${picture.height}`);
  svg.setAttribute('aria-hidden', 'true');
  if (size) {
    svg.setAttribute('width', String(size.width));
    svg.setAttribute('height', String(size.height));
  }
  svg.append(...cablePaths(picture));
  svg.dataset.cables = String(picture.cables.length);
  return svg;
}

// Redraws an existing picture from `snapshot`, touching nothing when its cables are the same.
export function repaintRoutingPicture(svg, snapshot) {
  if (!svg) return;
  const picture = routingThumbnail(snapshot);
  const key = picture.cables.map((c) => `${c.family} ${c.d}`).join('|');
  if (svg.dataset.key === key) return;
  svg.dataset.key = key;
  svg.dataset.cables = String(picture.cables.length);
  svg.replaceChildren(...cablePaths(picture));
}
