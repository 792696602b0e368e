// How the library's model asks the preset browser to repaint, without knowing the view: each
// request is one step of the dispatch table "presetView", which the browser registers. A
// step does nothing while the browser is closed, and nothing at all happens before the
// browser exists, so the model runs the same in Node and in a page without a browser.
//
//   redraw             rebuild the whole open browser (Sound Designer Mode, a registry)
//   refreshRows        refill only the filter-dependent parts (rows, tag rows, category list,
//                      bank tabs, move bar); the search box keeps its caret
//   refreshStar        repaint every star showing one id (argument: the id, or null for all)
//   repaintSelection   mark the chosen rows in place and repaint the move bar
//
// A rebuild or a refill means the rows the list shows may have changed, which the header's
// arrows count whether the browser is open or not: both end in the chip's refresh.

import { callStep } from '../util/hinge.js';
import { refreshPatchChip } from './patch_chip.js';

export function redrawPresetBrowser() {
  callStep('presetView', 'redraw');
  refreshPatchChip();
}

export function refreshPresetRowsIfOpen() {
  callStep('presetView', 'refreshRows');
  refreshPatchChip();
}

export function refreshPresetStarIfOpen(id) {
  callStep('presetView', 'refreshStar', id);
}

export function repaintPresetSelection() {
  callStep('presetView', 'repaintSelection');
}
