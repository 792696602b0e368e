// The help texts in the served console: one built rail of every page, reached through the
// page tabs as a player does, every control on it hovered in turn; each tooltip shows the
// control's label line and, right under it, its help sentence from the glossary.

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

// One rail per page tab: the first filter, the delay (whose knobs take the words of its
// mode), the arpeggiator with its lamps and the analog character rail.
const RAILS = [['voice', 'filter'], ['fx', 'tape'], ['arp', 'arp'], ['circuit', 'character']];

test('every control of one built rail per page shows its help sentence under its label line', async () => {
  const { context, page, native, errors } = await openPage(harness, { viewport: { width: 1360, height: 860 } });
  assert.equal(await native.offerReady(readyPayload()), true);

  let walked = 0;
  for (const [tab, rail] of RAILS) {
    await page.click(`.page-tab[data-page="${tab}"]`);
    // The rail's own visible controls, not those of a block stacked or placed inline in it
    // (nor the members of a response slot that the current model hides).
    const ids = await page.locator(`.control-module--${rail} [data-param]`).evaluateAll((els) => els
      .filter((el) => el.getClientRects().length > 0 && getComputedStyle(el).visibility === 'visible'
        && !el.closest('.module-sub'))
      .map((el) => el.dataset.param));
    assert.ok(ids.length >= 8, `${rail} on ${tab}: ${ids.length} controls`);
    assert.equal(new Set(ids).size, ids.length, `${rail}: one control per parameter`);
    for (const id of ids) {
      const control = page.locator(`.control-module--${rail} [data-param="${id}"]`);
      await control.hover();
      const lines = ((await control.getAttribute('title')) || '').split('\n');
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
