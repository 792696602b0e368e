// Adopting the shipped factory bank in Node, as the page does once at start-up: the 52
// entries read forward through the format chain, hashed over their raw text and made
// shipped rows (presetAdoptFactoryBank); beside it the parts alone (the chain, the raw-entry
// hash, and the expansion a load of every entry would run). The median of the rounds, with
// the fastest and the slowest.
//
// Run: node bench/ui/factory_bank.mjs [rounds]   (after tools/setup-ui.sh)

import { engineParams } from '../../plugin/ui/test/support/fixture.mjs';
import { adoptRegistry } from '../../plugin/ui/src/registry/adopt_registry.js';
import { presetMigrate } from '../../plugin/ui/src/library/migrations.js';
import { presetExpand } from '../../plugin/ui/src/library/expand.js';
import { presetEntryHash } from '../../plugin/ui/src/library/patch_hash.js';
import { presetAdoptFactoryBank } from '../../plugin/ui/src/library/factory_adoption.js';
import { FACTORY_BANK } from '../../presets/factory-bank.mjs';

const rounds = Number(process.argv[2]) || 41;

function summary(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return `median ${s[Math.floor(s.length / 2)].toFixed(3)} ms (min ${s[0].toFixed(3)}, max ${s.at(-1).toFixed(3)})`;
}

function time(fn) {
  const times = [];
  for (let i = 0; i < rounds; i += 1) {
    const t0 = performance.now();
    fn();
    times.push(performance.now() - t0);
  }
  return summary(times);
}

adoptRegistry(engineParams());
const entries = FACTORY_BANK.presets;
let sink = 0;
console.log(`${entries.length} entries, ${rounds} rounds`);
console.log(`adoption (chain, hash, shipped rows): ${time(() => {
  sink += presetAdoptFactoryBank(FACTORY_BANK).count;
})}`);
console.log(`format chain alone:                   ${time(() => {
  for (const e of entries) sink += presetMigrate(e).format;
})}`);
console.log(`raw-entry hashes alone:               ${time(() => {
  for (const e of entries) sink += presetEntryHash(e).length;
})}`);
console.log(`chain and expansion of every entry:   ${time(() => {
  for (const e of entries) sink += presetExpand(presetMigrate(e)).report.params;
})}`);
if (sink === 0) console.log('nothing ran');
