// The patch library in memory over the factory bank and 5,000 of the player's patches (full
// value maps at the current format, as a save writes them, each a different sound with a few
// routes, spread over 40 banks, every 100th a Factory file linked to a shipped patch), in
// Node:
// - tagging every row from cold (the derived-tag cache empty), then again warm;
// - presetQuery with a search text (one keystroke of the search box), warm;
// - presetBanks over the same library.
// Each figure is the median of the rounds.
//
// Run: node bench/ui/library.mjs [rounds]   (after tools/setup-ui.sh)

import { engineParams } from '../../plugin/ui/test/support/fixture.mjs';
import { registerFeatures } from '../../plugin/ui/src/main.js';
import { adoptRegistry } from '../../plugin/ui/src/registry/adopt_registry.js';
import { presetStore } from '../../plugin/ui/src/library/library_state.js';
import { presetAll } from '../../plugin/ui/src/library/rows.js';
import { autoTagForget, autoTagsFor } from '../../plugin/ui/src/library/auto_tags.js';
import { presetQuery, presetTags } from '../../plugin/ui/src/library/query.js';
import { presetBanks } from '../../plugin/ui/src/library/banks.js';
import { summary } from './timing.mjs';
import { presetAdoptFactoryBank } from '../../plugin/ui/src/library/factory_adoption.js';
import { factoryBankDocument } from '../../plugin/ui/src/library/factory_bank.js';

const rounds = Number(process.argv[2]) || 21;
const ROWS = 5000;
const NAMES = ['Warm', 'Glass', 'Deep', 'Acid', 'Dusty', 'Wide', 'Soft', 'Metal', 'Hall', 'Nebula'];
const KINDS = ['Bass', 'Pad', 'Lead', 'Keys', 'Pluck', 'Drone', 'Bell', 'Stab'];
const FACTORY_IDS = factoryBankDocument().presets.map((e) => e.id.slice('factory:'.length));

function savedPatch(params, n) {
  const values = {};
  params.forEach((p, i) => {
    if (p.choices && p.choices.length >= 2) values[p.id] = (i + n) % 7 === 0 ? p.choices[(i + n) % p.choices.length] : p.def;
    else values[p.id] = (i * 7 + n * 13) % 11 === 0 ? p.min + ((p.max - p.min) * ((i + n) % 100)) / 100 : p.def;
  });
  const routes = Array.from({ length: 2 + (n % 6) }, (_, slot) => ({
    slot, source: (slot * 3 + n) % 50, destination: (slot * 11 + n) % 216, depth: ((slot + n) % 30) - 15,
  }));
  return {
    id: `p${n.toString(36)}`,
    name: `${NAMES[n % NAMES.length]} ${KINDS[(n >> 2) % KINDS.length]} ${n}`,
    author: n % 3 === 0 ? 'Ada' : '',
    tags: n % 5 === 0 ? ['mine', 'live set'] : [],
    category: KINDS[n % KINDS.length],
    teaches: `Patch number ${n}, saved for the bench.`,
    format: 12,
    values,
    routes,
    factory: false,
    bank: n % 4 === 0 ? '' : `Bank ${n % 40}`,
    ...(n % 100 === 0 ? { bank: 'Factory', factoryId: `factory:${FACTORY_IDS[(n / 100) % FACTORY_IDS.length]}` } : {}),
  };
}

function time(fn) {
  const times = [];
  let result;
  for (let r = 0; r < rounds; r += 1) {
    const t0 = performance.now();
    result = fn(r);
    times.push(performance.now() - t0);
  }
  return { times, result };
}

registerFeatures();
const params = engineParams();
adoptRegistry(params);
presetAdoptFactoryBank(factoryBankDocument());
presetStore.push(...Array.from({ length: ROWS }, (_, n) => savedPatch(params, n)));

const cold = time(() => {
  autoTagForget();
  let tags = 0;
  for (const row of presetAll()) tags += autoTagsFor(row).length;
  return tags;
});
console.log(`tagging ${presetAll().length} rows from cold: ${summary(cold.times)}; ${cold.result} derived tags`);
const warm = time(() => presetAll().reduce((n, row) => n + autoTagsFor(row).length, 0));
console.log(`the same, cached: ${summary(warm.times)}`);

const needles = ['w', 'wa', 'war', 'warm', 'warm b', 'mono', 'ada', 'bank 3', 'zzz'];
const query = time((r) => presetQuery({ text: needles[r % needles.length] }).length);
console.log(`presetQuery with a search text over ${presetAll().length} rows: ${summary(query.times)}`);
const tagFilter = time(() => presetQuery({ tags: ['mono'] }).length);
console.log(`presetQuery with a tag filter: ${summary(tagFilter.times)}; ${tagFilter.result} rows`);
const all = time(() => presetQuery().length);
console.log(`presetQuery without a filter: ${summary(all.times)}`);
const banks = time(() => presetBanks().length);
console.log(`presetBanks: ${summary(banks.times)}; ${banks.result} banks`);
const tags = time(() => presetTags().length);
console.log(`presetTags: ${summary(tags.times)}; ${tags.result} tags`);
