// The effects chain editor in headless Chromium, played with the mouse: the row in the
// engine's order, drags that write the whole order in one undo step, clicks that switch a
// slot, a release outside the page, a window losing focus, the master switch dimming every
// chip, and repaints that touch only what changed.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { engineParams, readyPayload, UI_DIR } from '../support/fixture.mjs';
import { nextFrames, openPage, startHarness } from '../support/browser.mjs';
import { centre } from '../support/pointer.mjs';

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

const COUNTS = JSON.parse(readFileSync(path.join(UI_DIR, 'test/fixtures/console_counts.json'), 'utf8'));
const DEFAULT_ROW = ['Wah', 'Stomp', 'Amp', 'Cab', 'Comp', 'EQ', 'Fat', 'Modulation', 'Delay', 'Reverb'];
const POSITIONS = [
  'wah_pos', 'stomp_pos', 'amp_pos', 'cab_pos', 'comp_pos', 'eq_pos', 'fat_pos', 'modfx_pos', 'tape_pos', 'plate_pos', 'ens_pos',
];
const chip = (name) => `.chain-row > .chain-chip[data-chain-id="${name}"]`;

async function chainPage() {
  const opened = await openPage(harness, { viewport: { width: 1360, height: 860 } });
  assert.equal(await opened.native.offerReady(readyPayload()), true);
  await opened.page.locator(chip('amp_pos')).scrollIntoViewIfNeeded();
  // The effect pictures size their canvases in the first frames after the console is
  // built; a gesture watched for stray writes starts after them.
  await nextFrames(opened.page);
  return opened;
}

// The chips as drawn, in the row's order.
function chips(page) {
  return page.evaluate(() => [...document.querySelectorAll('.chain-row > .chain-chip')].map((c) => ({
    id: c.dataset.chainId,
    name: c.textContent.split(' · ')[0],
    text: c.textContent,
    pos: c.dataset.chainPos,
    state: c.dataset.state,
    pair: c.classList.contains('chain-chip--pair'),
    title: c.title,
    label: c.getAttribute('aria-label'),
  })));
}

const names = async (page) => (await chips(page)).map((c) => c.name);
const positions = (page) => page.evaluate(async (ids) => {
  const app = await import('./app.js');
  return ids.map((id) => app.state.values[id]);
}, POSITIONS);
const undoModel = (page) => page.evaluate(async () => (await import('./app.js')).undoModel());
const dragging = (page) => page.evaluate(async () => (await import('./app.js')).chainEditorState().dragging);

// Keeps the next pointer release from the page, as when the button comes up outside it.
const loseNextRelease = (page) => page.evaluate(() => window.addEventListener('pointerup', (e) => e.stopImmediatePropagation(), { capture: true, once: true }));

// Presses on a chip and moves the mouse in steps to the point `to`.
async function pressAndMove(page, name, to, steps = 6) {
  const a = await centre(page, chip(name));
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps });
}

// A point just right of a chip's right edge, on its line.
async function rightOf(page, name) {
  const box = await page.locator(chip(name)).boundingBox();
  return { x: box.x + box.width + 3, y: box.y + box.height / 2 };
}

// Counts the document's mutations while `fn` runs, split by whether each one falls inside
// the element `inside` (a selector).
async function mutationsDuring(page, inside, fn) {
  await page.evaluate((sel) => {
    window.__seen = { inside: 0, outside: [] };
    window.__watch = new MutationObserver((records) => {
      for (const r of records) {
        const el = r.target.nodeType === 1 ? r.target : r.target.parentElement;
        if (el && el.closest(sel)) window.__seen.inside += 1;
        else window.__seen.outside.push(`${r.type} ${el?.className || el?.id || el?.tagName}`);
      }
    });
    window.__watch.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
  }, inside);
  await fn();
  return page.evaluate(() => {
    window.__seen.inside += 0;
    for (const r of window.__watch.takeRecords()) window.__seen.outside.push(`late ${r.type}`);
    window.__watch.disconnect();
    return window.__seen;
  });
}

test('the row follows the engine order: defaults, ties by slot index, host pushes with odd positions; the head line', async () => {
  const { context, page, native, errors } = await chainPage();
  await page.evaluate(async () => {
    window.__anchors = (await import('./app.js')).destAnchorEls.get('fx_out')?.classList.contains('chain-trim') ?? false;
  });
  assert.deepEqual(await names(page), DEFAULT_ROW);
  const drawn = await page.evaluate(async () => (await import('./app.js')).chainEditorState().order);
  assert.deepEqual(drawn, COUNTS.chain, 'the order the real editor compares with');
  const head = await page.evaluate(() => {
    const ed = document.querySelector('#sections-fx-strip > .chain-editor');
    return {
      classes: [...ed.classList],
      family: ed.dataset.family,
      head: [...ed.querySelectorAll('.chain-head > .chain-title, .chain-head > .chain-hint')].map((e) => e.textContent),
      master: document.querySelector('.chain-head > #chain-fx-master')?.textContent,
      trim: ed.querySelector('.chain-head > .chain-trim')?.dataset.param,
      // The trim is FX Out's destination anchor, with no sockets for cables.
      anchor: window.__anchors,
      sockets: ed.querySelectorAll('.chain-trim .knob-sockets, .chain-trim .k-plugs').length,
    };
  });
  assert.deepEqual(head, {
    classes: ['control-module', 'control-module--fxout', 'chain-editor', 'chain-editor--strip'],
    family: 'chain',
    head: ['Chain', 'drag to reorder'],
    master: 'FX',
    trim: 'fx_out',
    anchor: true,
    sockets: 0,
  });
  const first = (await chips(page))[2];
  assert.deepEqual(first, {
    id: 'amp_pos',
    name: 'Amp',
    text: 'Amp · A',
    pos: '2',
    state: 'off',
    pair: false,
    title: 'Amp — off, Bus A · position 3 of 10. Click to switch it on; drag to reorder the chain',
    label: 'Amp — off, Bus A · position 3 of 10',
  });
  const cases = [
    [{ wah_pos: 1, stomp_pos: 1 }, ['Stomp', 'Wah', ...DEFAULT_ROW.slice(2)]],
    // Fractional, out of range and tied across tiers: sorted by value, then by slot index.
    [{ wah_pos: 2.5, plate_pos: -3, modfx_pos: 99, tape_pos: 4 }, ['Reverb', 'Stomp', 'Amp', 'Wah', 'Cab', 'Comp', 'Delay', 'EQ', 'Fat', 'Modulation']],
  ];
  for (const [pushed, row] of cases) {
    await native.push('paramsChanged', Object.fromEntries(POSITIONS.slice(0, 10).map((id, i) => [id, [0, 1, 2, 3, 4, 5, 6, 7, 9, 10][i]])));
    await native.push('paramsChanged', pushed);
    assert.deepEqual(await names(page), row, JSON.stringify(pushed));
    assert.deepEqual((await chips(page)).map((c) => c.pos), row.map((_, i) => String(i)));
  }

  // A registry without the master, the trim and the Cab's position: the controls are left
  // out, the Cab chip stays at its default place, and a reorder writes every other position.
  const lacking = new Set(['fx_on', 'fx_out', 'cab_pos']);
  await native.offerReady(readyPayload({ params: engineParams().filter((p) => !lacking.has(p.id)) }));
  assert.equal(await page.locator('#chain-fx-master, .chain-trim').count(), 0);
  assert.deepEqual(await names(page), DEFAULT_ROW);
  assert.equal((await chips(page))[0].state, 'off', 'an absent master counts as on');
  const cursor = { count: (await native.events()).length };
  // The rebuilt console may have moved the strip out of the pane's view.
  await page.locator(chip('wah_pos')).scrollIntoViewIfNeeded();
  await pressAndMove(page, 'wah_pos', await rightOf(page, 'stomp_pos'));
  await page.mouse.up();
  assert.deepEqual((await native.paramsSince(cursor)).map(([id, v]) => `${id}=${v}`).join(' '),
    'stomp_pos=0 wah_pos=1 amp_pos=2 comp_pos=4 eq_pos=5 fat_pos=6 modfx_pos=7 tape_pos=8 plate_pos=9 ens_pos=10');
  assert.deepEqual(errors, []);
  await context.close();
});

test('dragging Amp past Reverb: the row follows the pointer unmoved by writes, the release writes every position in one undo step, undo restores all eleven', async () => {
  const { context, page, native, errors } = await chainPage();
  const cursor = { count: (await native.events()).length };
  const seen = await mutationsDuring(page, '.chain-row', async () => {
    await pressAndMove(page, 'amp_pos', await rightOf(page, 'plate_pos'), 12);
  });
  assert.equal(seen.inside > 0, true, 'the row moved under the pointer');
  assert.deepEqual(seen.outside, [], 'nothing but the row is touched while a chip is dragged');
  const held = await chips(page);
  assert.deepEqual(held.map((c) => c.name), [...DEFAULT_ROW.filter((n) => n !== 'Amp'), 'Amp']);
  assert.deepEqual(held.map((c) => c.pos), DEFAULT_ROW.map((_, i) => String(i)));
  assert.equal(held[9].pair, true);
  assert.equal(held[9].title, 'Amp — off, Bus A · position 10 of 10 · runs on both channels after a stereo effect. Click to switch it on; drag to reorder the chain');
  assert.deepEqual(held.filter((c) => c.pair).map((c) => c.name), ['Amp']);
  assert.equal(await page.locator(chip('amp_pos')).evaluate((el) => el.classList.contains('chain-chip--drag')), true);
  // Positions pushed by the host while the chip is held do not re-render the row.
  for (const wah of [9, 0]) {
    await native.push('paramsChanged', { wah_pos: wah });
    assert.deepEqual(await names(page), held.map((c) => c.name));
  }
  assert.equal(await dragging(page), true);
  assert.deepEqual(await native.paramsSince(cursor), [], 'nothing is written before the release');

  await page.mouse.up();
  const order = [...DEFAULT_ROW.filter((n) => n !== 'Amp'), 'Amp'];
  const byName = Object.fromEntries(DEFAULT_ROW.map((n, i) => [n, POSITIONS[i]]));
  assert.deepEqual(await native.paramsSince(cursor), [...order.map((n, i) => [byName[n], i]), ['ens_pos', 10]]);
  assert.deepEqual(await names(page), order);
  assert.equal(await dragging(page), false);
  // One undo step: still pending under the chain's signature, or (on a slow machine, read
  // after the settle time) already settled.
  const model = await undoModel(page);
  if (model.pendingSig !== null) assert.match(model.pendingSig, /^chain:\d+$/);
  assert.equal(model.undoDepth, 1);

  await page.click('#undo-btn');
  assert.deepEqual(await positions(page), [0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 8]);
  assert.deepEqual(await names(page), DEFAULT_ROW);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a press moving under 4 px is a click that switches the slot (as Enter does); a release outside the page commits; focus loss ends the gesture once', async () => {
  const { context, page, native, errors } = await chainPage();
  const cursor = { count: (await native.events()).length };
  // A click with 3 px of jitter on the off Cab chip switches Cab on and writes no position.
  const cab = await centre(page, chip('cab_pos'));
  await page.mouse.move(cab.x, cab.y);
  await page.mouse.down();
  await page.mouse.move(cab.x + 3, cab.y - 3);
  await page.mouse.up();
  assert.deepEqual(await native.paramsSince(cursor), [['cab_on', 1]]);
  assert.equal((await chips(page))[3].state, 'on');
  assert.equal((await chips(page))[3].title, 'Cab — on, Bus A · position 4 of 10. Click to switch it off; drag to reorder the chain');

  // Dragged past Cab and released outside the page: the next move (no button held) commits.
  await pressAndMove(page, 'stomp_pos', await rightOf(page, 'cab_pos'));
  await loseNextRelease(page);
  await page.mouse.up();
  assert.equal(await dragging(page), true, 'the page never saw the release');
  await page.mouse.move(cab.x, cab.y + 200);
  const outside = ['Wah', 'Amp', 'Cab', 'Stomp', ...DEFAULT_ROW.slice(4)];
  assert.deepEqual(await names(page), outside);
  assert.deepEqual((await native.paramsSince(cursor)).map(([id, v]) => `${id}=${v}`).join(' '),
    'wah_pos=0 amp_pos=1 cab_pos=2 stomp_pos=3 comp_pos=4 eq_pos=5 fat_pos=6 modfx_pos=7 tape_pos=8 plate_pos=9 ens_pos=10');
  assert.equal(await dragging(page), false);

  // Focus lost mid-drag commits the order reached, once: the release after it writes nothing.
  const depth = (await undoModel(page)).undoDepth;
  await pressAndMove(page, 'wah_pos', await rightOf(page, 'eq_pos'));
  await page.evaluate(() => window.dispatchEvent(new Event('blur')));
  await page.evaluate(() => window.dispatchEvent(new Event('blur')));
  await page.mouse.up();
  const blurred = await native.paramsSince(cursor);
  assert.equal(blurred.length, 11);
  assert.deepEqual(blurred.find(([id]) => id === 'wah_pos'), ['wah_pos', 5]);
  assert.equal((await undoModel(page)).undoDepth, depth + 1);
  // Focus lost before the chip moved: no click, no order.
  await pressAndMove(page, 'eq_pos', await centre(page, chip('eq_pos')), 1);
  await page.evaluate(() => window.dispatchEvent(new Event('blur')));
  await page.mouse.up();
  assert.deepEqual(await native.paramsSince(cursor), []);
  assert.equal(await dragging(page), false);
  // A press with another button does nothing at all; Enter on a focused chip switches it.
  await page.locator(chip('fat_pos')).click({ button: 'right' });
  await page.keyboard.press('Escape');
  assert.deepEqual(await native.paramsSince(cursor), []);
  await page.locator(chip('fat_pos')).focus();
  await page.keyboard.press('Enter');
  assert.deepEqual(await native.paramsSince(cursor), [['fat_on', 1]]);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the master switch dims every chip and words its button; a bus or switch write repaints its chip in place', async () => {
  const { context, page, native, errors } = await chainPage();
  const cursor = { count: (await native.events()).length };
  const master = () => page.evaluate(() => {
    const b = document.getElementById('chain-fx-master');
    return { title: b.title, label: b.getAttribute('aria-label'), pressed: b.getAttribute('aria-pressed'), active: b.classList.contains('active') };
  });
  const onText = 'FX on — each effect below runs as its own switch says. Click to bypass the whole chain';
  const offText = 'FX off — the whole chain is bypassed and every chip below is dim, whatever its own switch says. Click to bring the effects back';
  assert.deepEqual(await master(), { title: onText, label: onText, pressed: 'true', active: true });
  await native.push('paramsChanged', { amp_on: 1 });
  await page.click('#chain-fx-master');
  assert.deepEqual(await native.paramsSince(cursor), [['fx_on', 0]]);
  assert.deepEqual(await master(), { title: offText, label: offText, pressed: 'false', active: false });
  const dim = await chips(page);
  assert.deepEqual(dim.map((c) => c.state), Array(10).fill('master-off'));
  assert.equal(dim[2].title, 'Amp — off — the FX master switch is off, Bus A · position 3 of 10. Click to switch it off; drag to reorder the chain');
  assert.equal(dim[3].label, 'Cab — off — the FX master switch is off, Bus A · position 4 of 10');
  await page.click('#chain-fx-master');
  assert.deepEqual(await native.paramsSince(cursor), [['fx_on', 1]]);
  assert.equal((await chips(page))[2].state, 'on');

  // The Amp bus set to B: the Amp chip's words change in place, nothing else in the row.
  await page.evaluate(() => {
    for (const c of document.querySelectorAll('.chain-row > .chain-chip')) c.__kept = true;
  });
  const seen = await mutationsDuring(page, '.chain-chip[data-chain-id="amp_pos"]', async () => {
    await native.push('paramsChanged', { amp_fx_bus: 1 });
  });
  assert.equal((await chips(page))[2].text, 'Amp · B');
  assert.equal(seen.inside, 3, 'text, tooltip and accessible name');
  assert.equal(seen.outside.filter((m) => m.includes('chain')).length, 0, `${seen.outside}`);
  assert.equal(await page.evaluate(() => [...document.querySelectorAll('.chain-row > .chain-chip')].every((c) => c.__kept)), true);
  assert.deepEqual(errors, []);
  await context.close();
});
