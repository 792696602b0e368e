// The amount panel and the patch menus in headless Chromium, played as a player does:
// drops open the panel, its knob turns the route's depth, "Unpatch" removes the route, and
// the panel closes on Escape, on a press outside and when its route goes away; it opens
// where it fits and follows the layout. Checked through the messages the stand-in native
// side receives, the undo history and the panel's read-back.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { readyPayload } from '../support/fixture.mjs';
import { openPage, startHarness, waitInPage } from '../support/browser.mjs';
import { centre, dragCable } from '../support/pointer.mjs';

const WIDE = { width: 1360, height: 860 };
const LFO1 = '.jack[data-jack="src:0"]';
const CUTOFF_KNOB = '.knob[data-param="cutoff"]';
const PANEL = '#patch-attenuverter';
const route = (slot, source, destination) => ({ slot, source, destination });

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

async function consolePage(routes = []) {
  const opened = await openPage(harness, { viewport: WIDE });
  assert.equal(await opened.native.offerReady(readyPayload({ routes })), true);
  return opened;
}

const app = (page, fn, ...args) => page.evaluate(async ([name, a]) => (await import('./app.js'))[name](...a), [fn, args]);
const panel = (page) => app(page, 'attenuverterState');
const undoDepth = async (page) => (await app(page, 'undoModel')).undoDepth;

test('a drop opens the amount panel at depth 0; its knob turns the depth, "Unpatch" removes the route', async () => {
  const { context, page, native, errors } = await consolePage();
  const cursor = { count: 0 };
  await native.routeWritesSince(cursor);

  await dragCable(page, LFO1, CUTOFF_KNOB);
  assert.deepEqual(await native.routeWritesSince(cursor), [
    { type: 'setModRoute', slot: 0, source: 0, destination: 0 }, { type: 'setParam', id: 'mod1_depth', value: 0 },
  ]);
  const opened = await panel(page);
  assert.equal(opened.slot, 0);
  assert.equal(opened.label, 'LFO 1 → Cutoff');
  assert.equal(opened.readout, '+0.00 oct');
  assert.equal(opened.knobLabel, 'LFO 1 → Cutoff depth');
  assert.equal(await page.locator(`${PANEL} .atten-unpatch`).textContent(), 'Unpatch');
  const knobBox = await page.locator(CUTOFF_KNOB).boundingBox();
  assert.ok(opened.rect.top >= knobBox.y + knobBox.height || opened.rect.bottom <= knobBox.y, 'beside the knob, not on it');
  const afterDrop = await undoDepth(page);

  // The panel's own knob, dragged upwards, writes the slot's depth and the readout follows.
  const k = await centre(page, `${PANEL} .knob`);
  await page.mouse.move(k.x, k.y);
  await page.mouse.down();
  await page.mouse.move(k.x, k.y - 40, { steps: 5 });
  await page.mouse.up();
  const writes = await native.routeWritesSince(cursor);
  assert.ok(writes.length > 0 && writes.every((m) => m.type === 'setParam' && m.id === 'mod1_depth'), JSON.stringify(writes));
  const depth = writes.at(-1).value;
  assert.ok(depth > 0, `turned up to ${depth}`);
  assert.notEqual((await panel(page)).readout, '+0.00 oct');
  assert.equal(await undoDepth(page), afterDrop + 1, 'the turn is one undo step');

  // A click on the patched socket (a press that does not move) opens the panel again and
  // writes nothing.
  await page.keyboard.press('Escape');
  assert.equal(await panel(page), null);
  await page.click('.jack[data-jack="dst:0:0"]');
  assert.equal((await panel(page))?.slot, 0);
  assert.deepEqual(await native.routeWritesSince(cursor), []);

  await page.click(`${PANEL} .atten-unpatch`);
  assert.deepEqual(await native.routeWritesSince(cursor), [
    { type: 'clearModRoute', slot: 0 }, { type: 'setParam', id: 'mod1_depth', value: 0 },
  ]);
  assert.equal(await panel(page), null);
  assert.equal(await page.locator(PANEL).isHidden(), true);
  assert.equal(await undoDepth(page), afterDrop + 2);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the panel closes on Escape, on a press outside and when its route goes away, sending nothing', async () => {
  const { context, page, native, errors } = await consolePage();
  const cursor = { count: 0 };
  const closers = [
    { name: 'Escape', close: () => page.keyboard.press('Escape') },
    { name: 'a press outside', close: () => page.mouse.click(5, 5) },
    { name: 'the host drops the route', close: () => native.push('routesChanged', []) },
    { name: 'the host moves another source into the slot', close: () => native.push('routesChanged', [route(0, 1, 0)]) },
  ];
  for (const row of closers) {
    await native.push('routesChanged', []);
    await dragCable(page, LFO1, CUTOFF_KNOB);
    assert.equal((await panel(page))?.slot, 0, `${row.name}: open`);
    await native.routeWritesSince(cursor);
    await row.close();
    assert.equal(await panel(page), null, `${row.name}: closed`);
    assert.deepEqual(await native.routeWritesSince(cursor), [], `${row.name}: nothing sent`);
  }
  // A host push that keeps the route leaves it open.
  await native.push('routesChanged', []);
  await dragCable(page, LFO1, CUTOFF_KNOB);
  await native.push('routesChanged', [route(0, 0, 0), route(5, 2, 9)]);
  assert.equal((await panel(page))?.slot, 0);
  assert.deepEqual(errors, []);
  await context.close();
});

test('near the bottom of the controls pane the panel opens above its knob; it follows the scrolling pane', async () => {
  const { context, page, native, errors } = await consolePage();
  // A destination knob below the pane's first screen, so the pane can scroll it to either edge.
  const { id, dest } = await page.evaluate(async () => {
    const app = await import('./app.js');
    const pane = document.getElementById('controls-pane');
    const fold = pane.getBoundingClientRect().bottom + 100;
    const el = [...document.querySelectorAll('.knob[data-jack^="anchor:"]')].find((k) => k.getBoundingClientRect().top > fold);
    return { id: el.dataset.param, dest: app.destIdxForAnchor(el.dataset.param) };
  });
  assert.ok(dest >= 0, id);
  await native.push('routesChanged', [route(0, 0, dest)]);
  const knob = `.knob[data-param="${id}"]`;
  // Scrolls the pane so the knob's top (edge "top") or bottom (edge "bottom") sits 30 px
  // inside the pane, then waits for the panel to take `placement`.
  const scrollTo = async (edge, placement) => {
    await page.evaluate(([sel, side]) => {
      const pane = document.getElementById('controls-pane');
      const p = pane.getBoundingClientRect();
      const k = document.querySelector(sel).getBoundingClientRect();
      pane.scrollTop += side === 'top' ? k.top - (p.top + 30) : k.bottom - (p.bottom - 30);
    }, [knob, edge]);
    await waitInPage(page, async (want) => (await import('./app.js')).attenuverterState()?.placement === want, placement);
    return page.evaluate(async (sel) => ({
      panel: (await import('./app.js')).attenuverterState().rect,
      knob: document.querySelector(sel).getBoundingClientRect().toJSON(),
      pane: document.getElementById('controls-pane').getBoundingClientRect().toJSON(),
    }), knob);
  };
  await page.locator(knob).scrollIntoViewIfNeeded();
  await app(page, 'openAttenuverter', 0);
  const below = await scrollTo('top', 'below');
  assert.ok(below.panel.top >= below.knob.bottom, 'below the knob');
  const above = await scrollTo('bottom', 'above');
  assert.ok(above.panel.bottom <= above.knob.top, 'above the knob');
  for (const seen of [below, above]) {
    assert.ok(seen.panel.top >= seen.pane.top && seen.panel.bottom <= seen.pane.bottom, 'inside the pane');
    assert.ok(seen.panel.left >= seen.pane.left && seen.panel.right <= seen.pane.right, 'inside the pane');
  }
  assert.deepEqual(errors, []);
  await context.close();
});


const menu = (page) => app(page, 'patchMenuModel');

test('right-click menus: destinations of a source chosen with the keys, a socket\'s route swapped, kept or emptied with the mouse', async () => {
  const { context, page, native, errors } = await consolePage([route(4, 1, 0), route(7, 2, 0), route(9, 3, 0)]);
  const cursor = { count: 0 };
  await native.routeWritesSince(cursor);

  // A source jack: every destination, the keys pick the second one that can be taken.
  await page.click(LFO1, { button: 'right' });
  const dests = await menu(page);
  assert.equal(dests.title, 'Send LFO 1…');
  assert.equal(dests.items.length, 216);
  assert.equal(dests.items[0].reason, 'all 3 inputs in use', 'Cutoff is full');
  const inside = await page.evaluate(() => {
    const r = document.getElementById('patch-menu').getBoundingClientRect();
    return r.top >= 0 && r.left >= 0 && r.bottom <= window.innerHeight && r.right <= window.innerWidth;
  });
  assert.ok(inside, 'the menu stays inside the window');
  const second = dests.items.map((it, i) => [it, i]).filter(([it]) => it.enabled)[1][1];
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  assert.deepEqual(await native.routeWritesSince(cursor), [
    { type: 'setModRoute', slot: 0, source: 0, destination: second }, { type: 'setParam', id: 'mod1_depth', value: 0 },
  ]);
  assert.equal(await menu(page), null);
  assert.equal((await panel(page))?.slot, 0, 'the new route\'s amount panel opens');
  await page.keyboard.press('Escape');

  // A socket of the full Cutoff knob holding Env 2 (slot 7): the replace menu.
  const socket = '.jack[data-jack="dst:0:1"]';
  await page.click(socket, { button: 'right' });
  const swap = await menu(page);
  assert.deepEqual([swap.kind, swap.title, swap.items[0].label, swap.slot], ['replace', 'Modulate Cutoff…', 'NONE', 7]);
  const disabled = await page.$$eval('#patch-menu .patch-menu-item.is-disabled', (els) => els.map((e) => [e.textContent, e.title, e.disabled]));
  assert.deepEqual(disabled.filter(([label]) => ['Env 1', 'Env 2', 'LFO 1'].includes(label)), [['Env 1', 'already patched', true]]);

  // Re-picking Env 2 keeps the route and its depth.
  const before = await undoDepth(page);
  await page.click('#patch-menu .patch-menu-item >> text="Env 2"');
  assert.deepEqual(await native.routeWritesSince(cursor), []);
  assert.equal(await menu(page), null);

  // LFO 1 takes its place: two undo steps, no amount panel.
  await page.click(socket, { button: 'right' });
  await page.click('#patch-menu .patch-menu-item >> text="LFO 1"');
  assert.deepEqual(await native.routeWritesSince(cursor), [
    { type: 'clearModRoute', slot: 7 }, { type: 'setParam', id: 'mod8_depth', value: 0 },
    { type: 'setModRoute', slot: 1, source: 0, destination: 0 }, { type: 'setParam', id: 'mod2_depth', value: 0 },
  ]);
  assert.equal(await undoDepth(page), before + 2);
  assert.equal(await panel(page), null);

  // The empty entry frees the socket (its first socket now shows slot 1, the lowest);
  // Escape and a press outside close a menu untouched.
  await page.click('.jack[data-jack="dst:0:0"]', { button: 'right' });
  await page.click('#patch-menu .patch-menu-item >> text="NONE"');
  assert.deepEqual(await native.routeWritesSince(cursor), [{ type: 'clearModRoute', slot: 1 }, { type: 'setParam', id: 'mod2_depth', value: 0 }]);
  for (const close of [() => page.keyboard.press('Escape'), () => page.mouse.click(5, 5)]) {
    await page.click(LFO1, { button: 'right' });
    assert.ok(await menu(page));
    await close();
    assert.equal(await menu(page), null);
    assert.equal(await page.locator('#patch-menu').isHidden(), true);
  }
  assert.deepEqual(await native.routeWritesSince(cursor), []);
  assert.deepEqual(errors, []);
  await context.close();
});

test('with 64 routes every source a socket offers carries the matrix-full reason', async () => {
  const full = Array.from({ length: 64 }, (_, slot) => route(slot, 1 + (slot % 2), 100 + slot));
  const { context, page, native, errors } = await consolePage(full);
  await page.click('.jack[data-jack="dst:0:0"]', { button: 'right' });
  const titles = await page.$$eval('#patch-menu .patch-menu-item', (els) => els.map((e) => [e.disabled, e.title]));
  assert.ok(titles.length > 40);
  assert.ok(titles.every(([off, title]) => off && title === 'matrix full — 64/64 routes in use'), JSON.stringify(titles[0]));
  assert.deepEqual(await native.routeWritesSince({ count: 0 }).then((w) => w.filter((m) => m.type !== 'setParam')), []);
  assert.deepEqual(errors, []);
  await context.close();
});
