// The words of the header's patch cluster: the two arrows, the patch chip, SAVE and SAVE AS,
// from plain facts about the loaded patch. SAVE's text changes to the confirm word while it
// asks; its `data-confirm` always holds that word, from which the style sheet reserves the
// wider word's width, so nothing on the row moves when the question appears.

export const HEADER_SAVE_CONFIRM_WORD = 'OVERWRITE?';
export const HEADER_SAVE_DEFAULT_WORD = 'SAVE';
export const CHIP_WAITING = '…';

function quoted(text) {
  return `"${text}"`;
}

// The resting word taken from the markup: its text, unless empty or the confirm word.
export function headerSaveRestingWordFrom(text) {
  const word = typeof text === 'string' ? text.trim() : '';
  return word === '' || word === HEADER_SAVE_CONFIRM_WORD ? HEADER_SAVE_DEFAULT_WORD : word;
}

function arrow(side, n, favoritesOnly, disabled) {
  const word = favoritesOnly ? 'favourite' : 'patch';
  return { disabled, title: `${side} ${word} — ${n} in the list`, label: `${side} ${word}` };
}

function saveAsWords(f) {
  const q = quoted(f.name);
  if (!f.identified) return "Save as… — waiting for the engine's registry";
  if (f.saveAs === 'writable') return `Save a copy of ${q} under a new name — the original is left alone`;
  if (f.saveAs === 'shipped') return `Save as… — name your own copy of the shipped patch ${q}`;
  return 'Save as… — name this patch and put it in your library';
}

function saveWords(f) {
  const q = quoted(f.name);
  if (f.asking) return `Press SAVE again to overwrite ${q} — Escape cancels`;
  if (f.save === 'writable') return `Save over ${q}`;
  if (f.save === 'factory') return `Save ${q} to the Factory patch folder for the next release`;
  if (f.save === 'shipped') return `Save as… — ${q} is a shipped patch`;
  return 'Save as… — this patch is not in your library';
}

function chipWords(f) {
  if (f.asking) {
    return {
      title: `${quoted(f.name)} will be OVERWRITTEN by the patch you have.\nPress SAVE again to confirm; Escape cancels.`,
      label: `Patch ${f.name}. Saving will overwrite it — press SAVE again to confirm, or Escape to cancel.`,
    };
  }
  if (!f.identified) return { title: "Waiting for the engine's registry.", label: 'Patch: waiting for the engine' };
  const count = f.registryCount > 0 ? `\n${f.registryCount} parameters` : '';
  return {
    title: `${f.name}${f.edited ? ' — edited since it was loaded' : ''}\nClick to open the preset browser.${count}`,
    label: `Patch ${f.name}, ${f.edited ? 'edited' : 'unedited'}. Open the preset browser.`,
  };
}

// `f`: {identified, name, edited, registryCount, shown (rows the list shows), favoritesOnly,
// save ("writable", "factory", "shipped" or "none": what SAVE would write over), saveAs
// ("writable", "shipped" or "none"), asking, restingWord}.
export function patchClusterModel(f) {
  const name = f.identified ? f.name : CHIP_WAITING;
  const words = { ...f, name };
  const noArrows = !f.identified || f.shown === 0;
  const saveTitle = saveWords(words);
  const saveAsTitle = saveAsWords(words);
  const chip = chipWords(words);
  return {
    prev: arrow('Previous', f.shown, f.favoritesOnly, noArrows),
    next: arrow('Next', f.shown, f.favoritesOnly, noArrows),
    save: {
      text: f.asking ? HEADER_SAVE_CONFIRM_WORD : f.restingWord,
      confirm: HEADER_SAVE_CONFIRM_WORD,
      asking: f.asking,
      title: saveTitle,
      label: saveTitle,
    },
    saveAs: { title: saveAsTitle, label: saveAsTitle },
    chip: {
      name,
      dot: f.identified && f.edited,
      edited: f.identified && f.edited ? '1' : '0',
      overwrite: f.asking ? '1' : '0',
      title: chip.title,
      label: chip.label,
    },
  };
}
