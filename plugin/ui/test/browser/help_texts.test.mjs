// The help texts in the served page: one rail of every page, its members built by the page's
// own control factory and lamp switch from the engine's registry, hovered one by one as a
// player does; each control's tooltip shows its label line and, right under it, its help
// sentence from the glossary.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { engineParams, readyPayload } from '../support/fixture.mjs';
import { openPage, startHarness } from '../support/browser.mjs';
import { UI_GLOSS_TABLE } from '../../src/data/ui_gloss.js';
import { UI_LABEL_TABLE } from '../../src/data/ui_labels.js';

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

const NAMES = new Map(engineParams().map((p) => [p.id, p.name]));

// One rail per page: the first filter, the delay (whose knobs take the words of its mode),
// the arpeggiator with its lamps and the analog character rail.
const RAILS = { voice: 'filter', fx: 'tape', arp: 'arp', circuit: 'character' };

test('every control of one rail per page shows its help sentence under its label line', async () => {
  const { context, page, native, errors } = await openPage(harness);
  assert.equal(await native.offerReady(readyPayload()), true);

  const built = await page.evaluate(async (rails) => {
    const app = await import('./app.js');
    const host = document.getElementById('sections');
    const order = app.registryOrder();
    const out = {};
    for (const [pageKey, railKey] of Object.entries(rails)) {
      const rail = app.GROUPS.find((g) => g.key === railKey);
      const members = app.resolveRail(rail, order, (id) => app.defsById.has(id));
      const box = document.createElement('section');
      box.dataset.rail = railKey;
      host.append(box);
      for (const id of members.ids) box.append(app.makeControl(app.defsById.get(id)));
      for (const id of members.toggles) box.append(app.makeParamToggle(app.defsById.get(id)));
      out[pageKey] = { rail: railKey, page: rail.page, ids: [...members.ids, ...members.toggles] };
    }
    return out;
  }, RAILS);

  let walked = 0;
  for (const [pageKey, { rail, page: railPage, ids }] of Object.entries(built)) {
    assert.equal(railPage, pageKey, `${rail} sits on the ${pageKey} page`);
    assert.ok(ids.length >= 4, `${rail} has controls`);
    for (const id of ids) {
      const control = page.locator(`section[data-rail="${rail}"] [data-param="${id}"]`).first();
      await control.hover();
      const title = await control.getAttribute('title');
      const lines = (title || '').split('\n');
      const name = NAMES.get(id);
      const label = UI_LABEL_TABLE[id] || name;
      assert.equal(lines[0], label === name ? name : `${label} — ${name}`, `${id}: label line`);
      const want = UI_GLOSS_TABLE[id];
      // The delay note's sentence ends with the division's time at the current tempo.
      if (id === 'tape_note') assert.ok(lines[1].startsWith(`${want} -- `), `${id}: "${lines[1]}"`);
      else assert.equal(lines[1], want, `${id}: help sentence`);
      walked += 1;
    }
  }
  assert.ok(walked >= 50, `${walked} controls walked`);
  assert.deepEqual(errors, []);
  await context.close();
});
