// Writes the factory bank's auditions for the offline host: each entry carried to the
// current format and expanded by the editor page's own code (the same migration chain and
// expansion a patch load runs), as one snapshot file per entry, and a list of the auditions.
//
//   node tools/factory_audition/bank_snapshots.mjs OUTDIR [REGISTRY.json]
//
// OUTDIR/<slug>.json: {id, name, category, format: 12, values, routes, report}, the form
//   orvane_host --snapshot reads (every registry id by value, the routes by index).
// OUTDIR/auditions.txt: one line per entry, in bank order:
//   <slug> <notes, comma-separated> <velocity> <hold seconds> <tail seconds>
// The registry is the page's ready-payload parameter list; by default the engine fixture the
// page's tests read (plugin/ui/test/fixtures/engine.json, regenerated from the engine).
//
// An entry the chain refuses, or whose expansion reports a warning, an unknown id or label, a
// value of the wrong type or a dropped route, is named on the standard error stream and the
// exit status is 1; the snapshots of the others are still written.

import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { FACTORY_BANK } from '../../presets/factory-bank.mjs';
import { adoptRegistry } from '../../plugin/ui/src/registry/adopt_registry.js';
import { presetMigrate } from '../../plugin/ui/src/library/migrations.js';
import { presetExpand } from '../../plugin/ui/src/library/expand.js';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

// What an expansion report says went wrong, as short texts (none for a clean load).
export function reportFaults(report) {
  const faults = [];
  if (report.migrationWarnings.length > 0) faults.push(`warnings: ${report.migrationWarnings.join('; ')}`);
  if (report.unknownIds.length > 0) faults.push(`unknown ids: ${report.unknownIds.join(', ')}`);
  if (report.unknownLabels.length > 0) faults.push(`unknown labels: ${report.unknownLabels.join(', ')}`);
  if (report.badTypes > 0) faults.push(`${report.badTypes} values of a bad type`);
  if (report.droppedRoutes > 0) faults.push(`${report.droppedRoutes} routes dropped`);
  if (report.driveRoutesLeftUnconverted) faults.push(`${report.driveRoutesLeftUnconverted} drive routes unconverted`);
  return faults;
}

// The audition snapshots of every entry: [{slug, entry, snapshot, faults}], in bank order.
// `snapshot` is null when the chain refuses the entry.
export function bankSnapshots(params) {
  adoptRegistry(params);
  return FACTORY_BANK.presets.map((entry) => {
    const slug = String(entry.id).replace(/^factory:/, '');
    const migrated = presetMigrate(entry);
    if (migrated === null) return { slug, entry, snapshot: null, faults: ['refused by the format chain'] };
    const snapshot = presetExpand(migrated);
    return { slug, entry, snapshot, faults: reportFaults(snapshot.report) };
  });
}

function main(argv) {
  const [outDir, registryFile] = argv;
  if (!outDir) {
    process.stderr.write('usage: node tools/factory_audition/bank_snapshots.mjs OUTDIR [REGISTRY.json]\n');
    return 2;
  }
  const registry = JSON.parse(readFileSync(registryFile ?? path.join(REPO, 'plugin/ui/test/fixtures/engine.json'), 'utf8'));
  mkdirSync(outDir, { recursive: true });
  const lines = [];
  let status = 0;
  for (const { slug, entry, snapshot, faults } of bankSnapshots(registry.params)) {
    if (faults.length > 0) {
      process.stderr.write(`${entry.id}: ${faults.join('; ')}\n`);
      status = 1;
    }
    if (snapshot === null) continue;
    const { values, routes, report } = snapshot;
    writeFileSync(path.join(outDir, `${slug}.json`),
      `${JSON.stringify({ id: entry.id, name: entry.name, category: entry.category, format: snapshot.format, values, routes, report })}\n`);
    const a = entry.audition;
    lines.push([slug, a.notes.join(','), a.velocity, a.hold, a.tail].join(' '));
  }
  writeFileSync(path.join(outDir, 'auditions.txt'), `${lines.join('\n')}\n`);
  return status;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  process.exitCode = main(process.argv.slice(2));
}
