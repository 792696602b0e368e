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

import { callStep } from '../util/hinge.js';

export function redrawPresetBrowser() {
  callStep('presetView', 'redraw');
}

export function refreshPresetRowsIfOpen() {
  callStep('presetView', 'refreshRows');
}

export function refreshPresetStarIfOpen(id) {
  callStep('presetView', 'refreshStar', id);
}

export function repaintPresetSelection() {
  callStep('presetView', 'repaintSelection');
}
