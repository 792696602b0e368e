// The line at the foot of the list that says where the patches live and what went wrong:
// the folder (or the fallback into this window's own storage, in the warning ink), "Reveal"
// and "Retry", the notes said once, and the files the folder holds that could not be read.
// Repainted in place from the store's facts.

import { make, setHidden } from '../util/dom.js';
import { patchStoreState, presetStoreRequestList, presetStoreReveal } from '../library/patch_store.js';
import {
  RETRY_LABEL, RETRY_TITLE, REVEAL_LABEL, REVEAL_TITLE, storeLineModel,
} from './list_texts.js';
import { browserView } from './view_state.js';

function button(text, title, onPress) {
  const b = make('button', { className: 'btn small', text, attrs: { type: 'button', title } });
  b.addEventListener('click', onPress);
  return b;
}

export function presetRepaintStoreLine() {
  const line = browserView.presetEls?.storeLine;
  if (!line) return;
  const model = storeLineModel(patchStoreState());
  if (model === null) {
    line.replaceChildren();
    setHidden(line, true);
    return;
  }
  const parts = [];
  if (model.main) {
    const main = make('span', {
      className: 'preset-store-main', text: model.main.text, attrs: { 'data-warn': model.main.warn ? '1' : '0' },
    });
    if (model.title) main.title = model.title;
    parts.push(main);
  }
  if (model.reveal) parts.push(button(REVEAL_LABEL, REVEAL_TITLE, () => presetStoreReveal()));
  if (model.retry) parts.push(button(RETRY_LABEL, RETRY_TITLE, () => presetStoreRequestList()));
  for (const note of model.notes) parts.push(make('div', { className: 'preset-store-note', text: note }));
  if (model.refused) {
    const list = make('ul', { className: 'preset-store-refused' },
      model.refused.items.map((item) => make('li', { text: item })));
    parts.push(make('details', { className: 'preset-store-files' }, [
      make('summary', { text: model.refused.summary }), list,
    ]));
  }
  line.replaceChildren(...parts);
  setHidden(line, false);
}
