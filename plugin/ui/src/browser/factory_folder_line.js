// The factory folder line at the foot of the list, in Sound Designer Mode only: how much of
// the shipped bank the patch folder holds, the button that brings the rest in, and once,
// after bringing it in, what that did. Repainted in place with the filter-dependent parts.

import { make, setHidden } from '../util/dom.js';
import { soundDesignerState } from '../library/sound_designer.js';
import { presetFactoryFolderLine } from '../library/factory_folder.js';
import { presetImportFactoryBank, presetTakeFactoryImportReport } from '../library/factory_import.js';
import { browserView } from './view_state.js';

export function paintPresetFactoryFolder() {
  const els = browserView.presetEls;
  const line = els?.factoryFolder;
  if (!line) return;
  if (!soundDesignerState()) {
    line.replaceChildren();
    setHidden(line, true);
    return;
  }
  // The import's report is taken once and shown until the browser is rebuilt.
  const report = presetTakeFactoryImportReport();
  if (report !== null) els.factoryFolderReport = report;
  const model = presetFactoryFolderLine(els.factoryFolderReport ?? null);
  line.dataset.state = model.state;
  const parts = [make('span', { className: 'preset-factory-folder-text', text: model.text })];
  if (model.button !== '') {
    const b = make('button', { className: 'btn small preset-factory-import', text: model.button, attrs: { type: 'button' } });
    b.addEventListener('click', () => presetImportFactoryBank());
    parts.push(b);
  }
  if (model.report !== '') {
    parts.push(make('div', { className: 'preset-factory-folder-report', text: model.report, attrs: { role: 'status' } }));
  }
  line.replaceChildren(...parts);
  setHidden(line, false);
}
