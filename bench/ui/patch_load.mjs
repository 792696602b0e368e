// Loading patches: the format chain and the expansion in Node over 1,000 player patches,
// and one patch load in headless Chromium.
// - Node: 1,000 saved patches (full values maps at the current format, as a save writes
//   them, each a different sound) and 1,000 old ones (the fixture's old patches at formats
//   3 to 11, and format-1 full maps), each read forward and expanded; the median of the
//   rounds for the whole thousand.
// - Chromium, a 1360 x 860 window on the Voice page with cables drawn: presetApply of a full
//   patch with 16 routes, the messages it sends and the time until it returns with the
//   console rebuilt, and until the next frame has been painted.
//
// Run: node bench/ui/patch_load.mjs [rounds]   (after tools/setup-ui.sh)

import { engineParams, readyPayload } from '../../plugin/ui/test/support/fixture.mjs';
import { formatOnePatch, oldPatches } from '../../plugin/ui/test/support/patches.mjs';
import { openPage, startHarness } from '../../plugin/ui/test/support/browser.mjs';
import { adoptRegistry } from '../../plugin/ui/src/registry/adopt_registry.js';
import { presetMigrate } from '../../plugin/ui/src/library/migrations.js';
import { presetExpand } from '../../plugin/ui/src/library/expand.js';

const rounds = Number(process.argv[2]) || 21;

function summary(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return `median ${s[Math.floor(s.length / 2)].toFixed(2)} ms (min ${s[0].toFixed(2)}, max ${s.at(-1).toFixed(2)})`;
}

// A saved patch: every registry value, some moved off their defaults, labels for the
// choices as a labelled save writes them, and a few routes.
function savedPatch(params, n) {
  const values = {};
  params.forEach((p, i) => {
    if (p.choices && p.choices.length >= 2) values[p.id] = p.choices[(i + n) % p.choices.length];
    else values[p.id] = p.min + ((p.max - p.min) * ((i * 7 + n * 13) % 100)) / 100;
  });
  const routes = Array.from({ length: 4 + (n % 12) }, (_, slot) => ({
    slot, source: (slot * 3 + n) % 50, destination: (slot * 11 + n) % 216, depth: ((slot + n) % 30) - 15,
  }));
  return { id: `p${n.toString(36)}`, name: `Saved ${n}`, format: 12, values, routes };
}

function nodeFigures() {
  const params = engineParams();
  adoptRegistry(params);
  const saved = Array.from({ length: 1000 }, (_, n) => JSON.stringify(savedPatch(params, n)));
  const olds = oldPatches();
  const old = Array.from({ length: 1000 }, (_, n) => JSON.stringify(n % 10 === 0
    ? formatOnePatch({ volume: 0.3 + (n % 7) / 10 }, [{ slot: n % 64, source: 8, destination: 17, depth: 1 }])
    : olds[n % olds.length]));
  for (const [name, texts] of [['1,000 saved patches (format 12, full maps)', saved], ['1,000 old patches (formats 1 to 11)', old]]) {
    const entries = texts.map((t) => JSON.parse(t));
    const times = [];
    let kept = 0;
    for (let r = 0; r < rounds; r += 1) {
      const t0 = performance.now();
      kept = 0;
      for (const e of entries) {
        const m = presetMigrate(e);
        if (m && presetExpand(m).report.params > 0) kept += 1;
      }
      times.push(performance.now() - t0);
    }
    console.log(`migrate + expand, ${name}: ${summary(times)}; ${kept} expanded`);
  }
}

async function chromiumFigures() {
  const harness = await startHarness();
  try {
    const { context, page, native } = await openPage(harness, {
      viewport: { width: 1360, height: 860 }, storage: { 'orvane.patchMode': 'cables' },
    });
    await native.offerReady(readyPayload());
    const params = engineParams();
    const times = [];
    const painted = [];
    let sent = 0;
    for (let r = 0; r < rounds; r += 1) {
      const patch = savedPatch(params, r);
      patch.routes = patch.routes.concat(Array.from({ length: 16 - patch.routes.length }, (_, i) => ({
        slot: 20 + i, source: i, destination: i * 2, depth: 1,
      }))).slice(0, 16);
      const before = (await native.events()).length;
      const t = await page.evaluate(async (entry) => {
        const app = await import('./app.js');
        const x = app.presetExpand(app.presetMigrate(entry));
        const t0 = performance.now();
        app.presetApply(x);
        const t1 = performance.now();
        await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
        return { applied: t1 - t0, painted: performance.now() - t0 };
      }, patch);
      sent = (await native.events()).length - before;
      times.push(t.applied);
      painted.push(t.painted);
    }
    console.log(`presetApply of a full patch with 16 routes: ${summary(times)} to the rebuilt console; `
      + `${summary(painted)} to the next painted frame; ${sent} messages sent`);
    await context.close();
  } finally {
    await harness.close();
  }
}

nodeFigures();
await chromiumFigures();
