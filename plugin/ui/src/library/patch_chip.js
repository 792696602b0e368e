// The one repaint of everything that shows the loaded patch: the browser's loaded-patch
// line, the header's cluster, the patch chip, and last the identity sent to the host. Every
// change of the loaded patch, its edited state or the list's filter ends here.

import { runHinge } from '../util/hinge.js';

export function refreshPatchChip() {
  runHinge('refreshPatchChip');
}
