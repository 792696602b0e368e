// The notice mount: banners (the update notice) sit in the flow between the header and the
// console. A banner entering or leaving moves every socket below it, so the layout hinge
// runs (the cables are redrawn, the floating panels follow).

import { $ } from '../util/dom.js';
import { runHinge } from '../util/hinge.js';

export function noticeMount() {
  return $('notice-mount') || document.body;
}

export function noticeLayoutChanged() {
  runHinge('layoutChanged');
}
