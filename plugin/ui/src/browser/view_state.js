// The preset browser's records while it is open: whether it is, the live regions kept from
// the build (the painters write into them; null while closed), the save block, every star
// unit on screen, the unit whose colour strip is open, whether the tag rows are unfolded,
// and the list's build state. One object changed in place, so every painter reads the same.

export const browserView = {
  presetOpen: false,
  // {list, tagBar, tagMore, bankBar, favs, current, currentName, currentDot, currentStar,
  // confirm, confirmText, confirmKeep, offer, offerText, storeLine, identity, description,
  // picture, details, detailTags, tagEditor, release, factoryFolder, categoryRail,
  // moveBar, host, panel, search, empty}
  presetEls: null,
  // {warn, save}
  presetSaveFields: null,
  // Every star unit on screen.
  presetStarEls: new Set(),
  // The star unit whose colour strip is open, or null.
  presetPaletteUnit: null,
  presetTagsExpanded: false,
  // The rows the list shows, the run of them built (from `first` to before `built`), their
  // one height, row elements by id, and the list's scroll position and height as last read.
  rows: [],
  first: 0,
  built: 0,
  rowHeight: 0,
  rowEls: new Map(),
  listTop: 0,
  listHeight: 0,
  // The filter the list was last filled for.
  filterKey: '',
};

// Forgets everything a build made (the browser closed or is rebuilt).
export function forgetBuild() {
  browserView.presetEls = null;
  browserView.presetSaveFields = null;
  browserView.presetStarEls.clear();
  browserView.presetPaletteUnit = null;
  browserView.rows = [];
  browserView.first = 0;
  browserView.built = 0;
  browserView.rowEls.clear();
  browserView.listTop = 0;
  browserView.listHeight = 0;
  browserView.filterKey = '';
}
