// One scenario of the library model, run the same way in Node (over src/main.js) and in the
// served page (over app.js): a small library, then queries, shown tags, banks, tag colours,
// category suggestions and two bank actions with what they handed the store. The function
// uses nothing but its arguments, so its text can be evaluated inside the page.

export const SMALL_LIBRARY = {
  shipped: [
    {
      id: 'factory:tine', name: 'Tine Keys', author: 'Orvane', tags: ['factory'], category: 'Keys', teaches: 'Velocity opens the tine.',
      format: 12, values: { vel_cutoff: 3 }, routes: [], factory: true, hash: '01234567',
    },
    {
      id: 'factory:swell', name: 'Slow Swell', author: 'Orvane', tags: ['factory', 'pad'], category: 'pads', teaches: '',
      format: 4, values: { env_a: 2 }, routes: [], factory: true, hash: '89abcdef', bank: 'Expansion',
    },
  ],
  mine: [
    {
      id: 'p1', name: 'Nebula', author: 'Ada', tags: [], category: '', teaches: 'One voice.', format: 12,
      values: { voice_mode: 'MONO', cutoff: 400 }, routes: [], factory: false, bank: '',
    },
    {
      id: 'p2', name: 'Glass Bell Arp', author: '', tags: ['shiny', 'bells'], category: 'bell', teaches: '', format: 12,
      values: { arp_on: 1 }, routes: [{ slot: 0, source: 0, destination: 72, depth: 2 }], factory: false, bank: 'Drums',
    },
    {
      id: '__proto__', name: 'Proto', author: '', tags: ['abc'], category: 'Wobble', teaches: '', format: 12,
      values: { filter_model: 'SALLEN-K' }, routes: [], factory: false, bank: 'Drums', readOnly: true,
    },
    {
      id: 'p4', name: 'Untitled 2', author: '', tags: [], category: '', teaches: '', format: 12,
      values: {}, routes: [], factory: false, bank: 'Bank 10', stub: true,
    },
  ],
  maps: {
    favorites: { p1: 'red', 'factory:tine': '', p9: 'pink' },
    acknowledged: {},
    banks: { Drums: { ships: true }, 'Bank 2': { ships: false }, factory: { ships: true } },
  },
  queries: [
    {}, { text: 'mono' }, { text: 'ada' }, { text: 'keys' }, { text: 'drums' }, { text: 'tremolo' },
    { tag: 'sallenk' }, { tags: ['bright', 'arp'] }, { categories: [''] }, { categories: ['piano', 'Bells'] },
    { favoritesOnly: true }, { bank: 'Expansion' }, { bank: 'my patches' }, { text: 'abc', bank: 'Drums' },
  ],
};

export function libraryScenario(app, lib) {
  const calls = [];
  app.replacePatchStore({
    kind: 'files',
    load() {},
    requestList() {},
    write(entry) { calls.push(['write', entry.id, entry.bank]); },
    remove() {},
    writeFavorites(id) { calls.push(['writeFavorites', id === undefined ? null : id]); },
    read(id) {
      calls.push(['read', id]);
      return true;
    },
    reveal() { return false; },
  });
  app.factoryStore.length = 0;
  app.presetStore.length = 0;
  for (const row of lib.shipped) app.factoryStore.push(JSON.parse(JSON.stringify(row)));
  for (const row of lib.mine) app.presetStore.push(JSON.parse(JSON.stringify(row)));
  app.presetAdoptStoredMaps(lib.maps);
  app.autoTagForget();
  app.presetSetFilter({
    text: '', tags: [], categories: [], favoritesOnly: false, bank: '',
  });
  const ids = (rows) => rows.map((r) => r.id);
  const out = {
    queries: lib.queries.map((f) => ids(app.presetQuery(f))),
    rows: app.presetAll().map((r) => [
      r.id, r.favorite, r.favoriteColor, app.presetBankOf(r), app.presetCategoryOf(r), app.presetTagsShown(r),
      app.presetOwnTagsOf(r),
    ]),
    tags: app.presetTags().map((t) => [t, app.presetTagColor(t), app.presetTagRow(t)]),
    suggest: lib.mine.map((r) => app.presetSuggestCategory(r)),
    banks: app.presetBanks(),
  };
  out.move = app.presetMovePatches(['p1', '__proto__', 'p4', 'factory:tine'], 'Bank 2');
  out.moveReport = app.presetBankReport;
  out.rename = app.presetRenameBank('Drums', 'bank 2');
  out.renameReport = app.presetBankReport;
  out.banksAfter = app.presetBanks();
  out.flags = app.presetBankFlagsState();
  out.calls = calls;
  app.replacePatchStore(null);
  return JSON.parse(JSON.stringify(out));
}
