// The page in headless Chromium with the stand-in native side: the shell before the host
// answers, the ready handshake, registry adoption and the pushes that follow it.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { engineParams, readyPayload } from '../support/fixture.mjs';
import { openPage, startHarness } from '../support/browser.mjs';
import { adoptRegistry } from '../../src/registry/adopt_registry.js';
import { fmt } from '../../src/registry/fmt.js';
import { defsById } from '../../src/registry/page_state.js';
import { knobValueAt } from '../../src/registry/value_scale.js';

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

const BRIDGE_METHODS = [
  'analysis', 'arp', 'factoryExported', 'favoritesWritten', 'filterResponse', 'folderRevealed', 'folderStatus', 'fxMeters',
  'heldNotes', 'mod', 'paramsChanged', 'patchDeleted', 'patchIdentity', 'patchRead', 'patchWritten',
  'patchesListed', 'patchesMigrated', 'ready', 'routesChanged', 'tuning', 'updateInfo',
];

test('the shell loads from the four served files and waits for the host', async () => {
  const before = harness.server.requests.length;
  const { context, page, native, errors } = await openPage(harness);
  assert.equal(await page.title(), 'Orvane');
  assert.equal(await page.textContent('#patch-chip-name'), '…');
  assert.equal(await page.textContent('#voice-count'), '0 voices');
  assert.equal(await page.getAttribute('html', 'data-theme'), 'dark');
  const shell = await page.evaluate(async () => {
    const app = await import('./app.js');
    return {
      methods: Object.keys(window.orvaneFromHost).sort(),
      registry: app.defsById.size,
      bank: app.factoryBankDocument().schema,
      globals: Object.getOwnPropertyNames(window).filter((k) => k !== '__globalsBeforePage' && !window.__globalsBeforePage.includes(k)),
    };
  });
  assert.deepEqual(shell, { methods: BRIDGE_METHODS, registry: 0, bank: 'orvane.factory-bank', globals: ['orvaneFromHost'] });
  assert.deepEqual(harness.server.requests.slice(before).sort(), [
    ['/', 200], ['/app.js', 200], ['/presets/factory-bank.mjs', 200], ['/style.css', 200],
  ]);
  assert.deepEqual(await native.events(), []);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a ready offered before the script ran is refused; once the page is up it is confirmed', async () => {
  let release;
  const hold = new Promise((resolve) => {
    release = resolve;
  });
  const { context, page, native, errors } = await openPage(harness, { hold });
  assert.equal(await native.offerReady(readyPayload()), false);
  assert.equal(await native.push('paramsChanged', { cutoff: 300 }), undefined); // a guarded no-op
  release();
  await page.waitForFunction(() => Boolean(window.orvaneFromHost));
  assert.equal(await native.offerReady(readyPayload()), true);
  // The payload names the instrument panel's view, tells the host the defaults are Init,
  // asks for the meter shape and the patch folder's listing and, with nothing stored, starts
  // the day's update check, then tells the host the page's theme; the built console's filter
  // curves ask for their first measurements a moment later.
  await page.waitForFunction(() => window.__orvaneEvents.length >= 8, null, { timeout: 10000 });
  assert.deepEqual(await native.events(), [
    { id: 'orvane', payload: { type: 'analysisView', view: 'scope', windowMs: 20 } },
    {
      id: 'orvane',
      payload: {
        type: 'notePatch', id: 'factory:init', name: 'Init', edited: false,
      },
    },
    { id: 'orvane', payload: { type: 'fxShape' } },
    { id: 'orvane', payload: { type: 'listPatches' } },
    { id: 'orvane', payload: { type: 'checkForUpdate' } },
    { id: 'orvane', payload: { type: 'theme', theme: 'dark' } },
    { id: 'orvane', payload: { type: 'filterResponse', slot: 1 } },
    { id: 'orvane', payload: { type: 'filterResponse', slot: 2 } },
  ]);
  assert.equal(await page.evaluate(async () => (await import('./app.js')).defsById.size), 897);
  assert.deepEqual(errors, []);
  await context.close();
});

// Readouts of every parameter at its minimum, maximum, default and one point between.
function readoutSamples() {
  const rows = [];
  for (const d of defsById.values()) {
    for (const v of [d.min, d.max, d.def, knobValueAt(d, 0.37)]) rows.push([d.id, v]);
  }
  return rows;
}

test('the adopted registry and its readouts are the same in the page as in Node', async () => {
  adoptRegistry(engineParams());
  const rows = readoutSamples();
  const inNode = rows.map(([id, v]) => fmt(defsById.get(id), v));

  const { context, page, native, errors } = await openPage(harness);
  assert.equal(await native.offerReady(readyPayload()), true);
  const inPage = await page.evaluate(async (samples) => {
    const app = await import('./app.js');
    return samples.map(([id, v]) => app.fmt(app.defsById.get(id), v));
  }, rows);
  assert.equal(inPage.length, inNode.length);
  assert.deepEqual(inPage, inNode);
  assert.deepEqual(errors, []);
  await context.close();
});

test('pushes after the ready payload: values, routes, analysis; a reload starts over', async () => {
  const { context, page, native, errors } = await openPage(harness);
  const routes = [{ slot: 2, source: 4, destination: 9 }, { slot: 64, source: 1, destination: 1 }];
  assert.equal(await native.offerReady(readyPayload({ routes })), true);
  await native.push('paramsChanged', { cutoff: 440, nosuch: 3, poly: 'x' });
  await native.push('analysis', { scope: [0.1, 0.2], lastNote: 69, voices: 3 });
  const afterPushes = await page.evaluate(async () => {
    const app = await import('./app.js');
    return {
      cutoff: app.state.values.cutoff,
      poly: app.state.values.poly,
      nosuch: 'nosuch' in app.state.values,
      routes: app.slotRoutes.map((r, slot) => (r ? [slot, r.sourceIdx, r.destIdx] : null)).filter(Boolean),
      scope: app.analysis.scope.map((ch) => ch.length),
      fundamental: app.analysis.lastFundamentalHz,
      host: app.hostInfo,
    };
  });
  assert.deepEqual(afterPushes, {
    cutoff: 440,
    poly: 8,
    nosuch: false,
    routes: [[2, 4, 9]],
    scope: [2],
    fundamental: 440,
    host: { version: '0.5.0', format: 'VST3 plug-in' },
  });
  await native.push('routesChanged', [{ slot: 63, source: 0, destination: 215 }, { slot: -1, source: 0, destination: 0 }]);
  assert.deepEqual(
    await page.evaluate(async () => (await import('./app.js')).slotRoutes.map((r, s) => (r ? s : -1)).filter((s) => s >= 0)),
    [63],
  );

  // A reload inside an open editor: the page starts empty and is rebuilt by a fresh ready.
  await page.reload();
  await page.waitForFunction(() => Boolean(window.orvaneFromHost));
  assert.equal(await page.evaluate(async () => (await import('./app.js')).defsById.size), 0);
  assert.equal(await native.offerReady(readyPayload({ params: engineParams().slice(0, 5), host: null })), true);
  assert.deepEqual(
    await page.evaluate(async () => {
      const app = await import('./app.js');
      return [app.defsById.size, app.hostInfo.version];
    }),
    [5, ''],
  );
  assert.deepEqual(errors, []);
  await context.close();
});
