// No tooltip opens while the player drags, in headless Chromium: for each kind of drag the
// player rests on a control (its tooltip would open), presses, moves (the open one must go),
// drags onto another control that has a tooltip and rests there longer than the web view's
// tooltip delay, while the page rewrites titles under the pointer. The tooltip the web view
// would show is the title of the element it finds under the pointer or of its nearest
// ancestor holding one. After the release, once the pointer has left, every title is back.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { engineFixture, readyPayload } from '../support/fixture.mjs';
import { openPage, startHarness } from '../support/browser.mjs';
import { centre } from '../support/pointer.mjs';

// Longer than the web view's tooltip delay (half a second).
const REST_MS = 1200;
const [FILTER_REPLY] = engineFixture().filterResponses;
const route = (slot, source, destination) => ({ slot, source, destination });
const CURVE = '.control-module--filter > .filter-curve';
const chip = (id) => `.chain-row > .chain-chip[data-chain-id="${id}"]`;

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

// The tooltip the web view would open for a pointer resting at `p`, or null.
function tipAt(page, p) {
  return page.evaluate(({ x, y }) => {
    for (let el = document.elementFromPoint(x, y); el; el = el.parentElement) {
      const text = el.getAttribute('title');
      if (text) return text;
      const svgTitle = el instanceof SVGElement && [...el.children].find((c) => c.localName === 'title');
      if (svgTitle && svgTitle.textContent) return svgTitle.textContent;
    }
    return null;
  }, p);
}

const tooltipState = (page) => page.evaluate(async () => (await import('./app.js')).dragTooltipsState());

// Each drag: what the page starts with, where the press lands (every one but the title row
// has a tooltip of its own), where the drag rests, and what the page redraws meanwhile.
const DRAGS = [
  {
    kind: 'a knob turned onto the filter picture the turn redraws',
    from: '.knob[data-param="cutoff"] .k-dial',
    to: CURVE,
    meanwhile: (native) => native.emitToPage('filterResponse', FILTER_REPLY),
  },
  {
    kind: 'a patched socket\'s amount slid onto the filter picture',
    routes: [route(0, 0, 0)],
    from: '.jack[data-jack="dst:0:0"]',
    to: CURVE,
  },
  {
    kind: 'a cable from LFO 1 onto the resonance knob',
    from: '.jack[data-jack="src:0"]',
    to: '.knob[data-param="reso"] svg',
  },
  {
    kind: 'a chip of the effects chain along the row',
    from: chip('amp_pos'),
    to: chip('tape_pos'),
  },
  {
    kind: 'a rail\'s title row onto another rail',
    untitledFrom: true, // the title row itself has no tooltip
    storage: { 'orvane-custom-layout-enabled': '1' },
    from: '.control-module--mix > .module-head',
    to: '.control-module--ring .knob svg',
  },
];

for (const drag of DRAGS) {
  test(`no tooltip while dragging: ${drag.kind}`, async () => {
    const { context, page, native, errors } = await openPage(harness, {
      viewport: { width: 1360, height: 1100 }, storage: drag.storage,
    });
    assert.equal(await native.offerReady(readyPayload({ routes: drag.routes || [] })), true);
    await page.locator(drag.from).first().scrollIntoViewIfNeeded();
    const from = await centre(page, drag.from);
    const to = await centre(page, drag.to);
    const restingTip = await tipAt(page, to);
    assert.ok(restingTip, 'the target has a tooltip');

    await page.mouse.move(from.x, from.y);
    if (!drag.untitledFrom) assert.ok(await tipAt(page, from), 'resting on the control, its tooltip would open');
    await page.mouse.down();
    await page.mouse.move(from.x, from.y - 2);
    assert.equal(await tipAt(page, { x: from.x, y: from.y - 2 }), null, 'the open tooltip goes when the drag begins');
    await page.mouse.move(to.x, to.y, { steps: 8 });
    await drag.meanwhile?.(native);
    await new Promise((r) => setTimeout(r, REST_MS));
    assert.equal(await tipAt(page, to), null, 'resting on the target while dragging');
    assert.equal((await tooltipState(page)).holding, true);
    await page.mouse.up();

    const away = await centre(page, '.perf-bar-label');
    await page.mouse.move(away.x, away.y);
    assert.deepEqual(await tooltipState(page), { holding: false, holds: [], parked: 0, keeping: false });
    assert.ok(await tipAt(page, to), 'back on the target once the pointer has left it');
    assert.deepEqual(errors, []);
    await context.close();
  });
}
