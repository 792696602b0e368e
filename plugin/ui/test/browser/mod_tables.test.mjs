// The modulation tables in the served page: after the engine's ready payload the running
// page's consistency report equals the one computed in Node, a destination's tooltip is its
// prose line followed by the ring's travel, and every colour family wears its two theme
// colours.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { engineFixture, engineParams, readyPayload } from '../support/fixture.mjs';
import { openPage, startHarness } from '../support/browser.mjs';
import { adoptRegistry } from '../../src/registry/adopt_registry.js';
import { patchCoverage } from '../../src/modulation/patch_coverage.js';
import { MOD_DEST_INFO } from '../../src/data/mod_dest_info.js';
import { MOD_SOURCE_INFO } from '../../src/data/mod_source_info.js';

// family -> [dark theme, light theme]
const FAMILY_COLOURS = {
  osc: ['#f2a33c', '#b3660a'],
  lfo: ['#5aa9f2', '#1a6fc4'],
  vcf: ['#b98cff', '#6f3fd1'],
  env: ['#e8c35a', '#927206'],
  shaper: ['#f2606b', '#c62f3c'],
  fx: ['#5a80f2', '#2f4ec6'],
  util: ['#57d18b', '#10804a'],
  perf: ['#8fa3ad', '#5b6f79'],
};

function rgb(hex) {
  const n = (i) => parseInt(hex.slice(i, i + 2), 16);
  return `rgb(${n(1)}, ${n(3)}, ${n(5)})`;
}

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

test('the served page reports the same clean jack tables as Node', async () => {
  const fixture = engineFixture();
  const sources = fixture.params.find((p) => p.id === 'sh_input').choices.length - 1;
  const dests = fixture.modDestScale.length;
  adoptRegistry(engineParams());
  const inNode = patchCoverage(sources, dests);

  const { context, page, native, errors } = await openPage(harness);
  assert.equal(await native.offerReady(readyPayload()), true);
  const inPage = await page.evaluate(
    async ([s, d]) => (await import('./app.js')).patchCoverage(s, d),
    [sources, dests],
  );
  assert.deepEqual(inPage, inNode);
  assert.deepEqual([inPage.missingSources, inPage.unknownAnchors, inPage.unknownRails], [[], [], []]);
  assert.equal(inPage.sourceNames, 50);
  assert.deepEqual(errors, []);
  await context.close();
});

// The gloss as the running page exports it; the socket that shows it on hover is played in
// mod_matrix.test.mjs.
test('the served page glosses Cutoff with its prose line and then the ring\'s full travel', async () => {
  const { context, page, native, errors } = await openPage(harness);
  assert.equal(await native.offerReady(readyPayload()), true);
  const seen = await page.evaluate(async () => {
    const app = await import('./app.js');
    const cutoff = app.MOD_DESTINATIONS.indexOf('Cutoff');
    return {
      cutoff,
      gloss: app.modDestGloss(cutoff),
      destLines: app.MOD_DEST_INFO.length,
      sourceLines: app.MOD_SOURCE_INFO.length,
    };
  });
  assert.equal(seen.cutoff, 0);
  assert.equal(seen.gloss, `${MOD_DEST_INFO[0]} Full travel of the ring is +15.00 oct.`);
  assert.deepEqual([seen.destLines, seen.sourceLines], [MOD_DEST_INFO.length, MOD_SOURCE_INFO.length]);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a jack of each family takes that family\'s colour in the dark and the light theme', async () => {
  const { context, page, errors } = await openPage(harness);
  const seen = await page.evaluate(async () => {
    const app = await import('./app.js');
    const out = {};
    for (const theme of ['dark', 'light']) {
      app.applyTheme(theme);
      for (const family of app.PATCH_FAMILIES) {
        const el = document.createElement('span');
        el.className = `jack fam-${family}`;
        document.body.append(el);
        (out[family] ||= []).push(getComputedStyle(el).color);
        el.remove();
      }
    }
    return out;
  });
  const expected = Object.fromEntries(Object.entries(FAMILY_COLOURS).map(([f, pair]) => [f, pair.map(rgb)]));
  assert.deepEqual(seen, expected);
  assert.deepEqual(errors, []);
  await context.close();
});
