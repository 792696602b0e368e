// The on-screen keyboard in headless Chromium, played as a player does: opening the dock,
// striking keys high and low, dragging across keys, two fingers on two keys, a window
// resize while a key is held, the OCT buttons in a narrow window, the host's held notes
// lighting keys (and only the keys that changed), the running arpeggiator's notes and pill,
// the arpeggiator page opening and closing the dock, and the notes a pointer holds released when the window loses focus or hides.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { readyPayload } from '../support/fixture.mjs';
import { openPage, startHarness } from '../support/browser.mjs';

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

async function pageAt({ storage, ...viewport }) {
  const opened = await openPage(harness, { viewport, storage });
  assert.equal(await opened.native.offerReady(readyPayload()), true);
  return opened;
}

async function notesSince(native, cursor) {
  const events = await native.events();
  const fresh = events.slice(cursor.count).filter((e) => e.id === 'orvane' && /^note(On|Off)$/.test(e.payload.type));
  cursor.count = events.length;
  return fresh.map((e) => (e.payload.type === 'noteOn' ? ['on', e.payload.note, e.payload.vel] : ['off', e.payload.note]));
}

const key = (note) => `#keyboard-keys .key[data-note="${note}"]`;
const dock = (page) => page.evaluate(async () => (await import('./app.js')).keyboardDockModel());
const isLit = (page, note) => page.locator(key(note)).evaluate((el) => el.classList.contains('key--active'));
const afterFrames = (page) => page.evaluate(() => new Promise((done) => {
  requestAnimationFrame(() => requestAnimationFrame(done));
}));

// The notes of the keys whose attributes a "heldNotes" push changed, one entry per mutation.
function mutationsOfHeldNotesPush(page, notes) {
  return page.evaluate((list) => {
    const observer = new MutationObserver(() => {});
    observer.observe(document.getElementById('keyboard-dock'), { subtree: true, childList: true, attributes: true, characterData: true });
    window.orvaneFromHost.heldNotes(list);
    const records = observer.takeRecords();
    observer.disconnect();
    return records.map((r) => Number(r.target.dataset?.note));
  }, notes);
}

test('the whole keyboard at the default window: strikes play by height, a drag plays one note at a time', async () => {
  const { page, native, context, errors } = await pageAt({ width: 1360, height: 860 });
  assert.equal(await page.isVisible('#keyboard-dock'), false);
  const paneHeight = () => page.locator('#controls-pane').evaluate((el) => el.clientHeight);
  const closedHeight = await paneHeight();
  await page.click('#keyboard-toggle');
  assert.equal(closedHeight - (await paneHeight()), 128, 'the open dock takes 128 px from the console');
  const model = await dock(page);
  assert.deepEqual([model.open, model.lo, model.hi, model.keyW, model.label], [true, 21, 108, 25, '88 KEYS · [A0 – C8]']);
  assert.equal(await page.locator(`${key(60)} .key-label`).textContent(), 'C4');
  const cursor = { count: 0 };
  await notesSince(native, cursor);

  const c4 = await page.locator(key(60)).boundingBox();
  const e4 = await page.locator(key(64)).boundingBox();
  await page.mouse.move(c4.x + c4.width / 2, c4.y + c4.height * 0.9);
  await page.mouse.down();
  assert.equal(await page.locator(key(60)).evaluate((el) => el.classList.contains('key--active')), true);
  await page.mouse.move(e4.x + e4.width / 2, e4.y + e4.height * 0.9, { steps: 4 });
  await page.mouse.up();
  const played = await notesSince(native, cursor);
  assert.equal(played[0][0], 'on');
  assert.equal(played[0][1], 60);
  assert.ok(Math.abs(played[0][2] - (0.25 + 0.75 * 0.9)) < 0.02, `velocity ${played[0][2]}`);
  assert.deepEqual(played.slice(1), [['off', 60], ['on', 62, 0.8], ['off', 62], ['on', 64, 0.8], ['off', 64]]);

  // A strike at the top is soft; the OCT buttons do nothing at the full range.
  await page.mouse.click(c4.x + c4.width / 2, c4.y + 2);
  const soft = await notesSince(native, cursor);
  assert.ok(soft[0][2] < 0.3, `velocity ${soft[0][2]}`);
  await page.click('#kbd-oct-up', { force: true });
  assert.equal((await dock(page)).lo, 21);

  // The host's held notes light keys; entries that are not whole notes 0..127 are dropped,
  // and a push relights only the keys whose note changed.
  await native.push('heldNotes', [64, 200, 61.5]);
  const lit = await page.$$eval('#keyboard-keys .key--active', (els) => els.map((el) => Number(el.dataset.note)));
  assert.deepEqual(lit, [64]);
  assert.deepEqual(await mutationsOfHeldNotesPush(page, [64, 67]), [67]);
  assert.deepEqual(await mutationsOfHeldNotesPush(page, [67, 64]), [], 'the same notes change nothing');
  assert.deepEqual(await mutationsOfHeldNotesPush(page, 'nope'), [], 'not an array: ignored');
  assert.deepEqual(await mutationsOfHeldNotesPush(page, []), [64, 67]);

  // Two fingers: each keeps its own note, a slide moves only its own, each lift releases only its own.
  const cdp = await context.newCDPSession(page);
  const at = async (note, id) => {
    const b = await page.locator(key(note)).boundingBox();
    return { x: b.x + b.width / 2, y: b.y + b.height * 0.8, id };
  };
  const touch = (type, touchPoints) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
  const [f1, f2, f1Slid] = [await at(60, 1), await at(67, 2), await at(62, 1)];
  await touch('touchStart', [f1]);
  await touch('touchStart', [f1, f2]);
  await touch('touchMove', [f1Slid, f2]);
  assert.deepEqual([await isLit(page, 60), await isLit(page, 62), await isLit(page, 67)], [false, true, true]);
  await touch('touchEnd', [f2]);
  assert.deepEqual([await isLit(page, 62), await isLit(page, 67)], [true, false], 'the second finger lifted');
  await touch('touchEnd', [f1Slid]);
  assert.deepEqual((await notesSince(native, cursor)).map((n) => n.slice(0, 2)), [
    ['on', 60], ['on', 67], ['off', 60], ['on', 62], ['off', 67], ['off', 62],
  ]);

  // A resize that keeps the range and the key width keeps a held note sounding; one that
  // changes the key width releases it before the keys are rebuilt.
  const { innerW } = await dock(page);
  const held = await page.locator(key(60)).boundingBox();
  await page.mouse.move(held.x + held.width / 2, held.y + held.height / 2);
  await page.mouse.down();
  await page.setViewportSize({ width: 1360 + Math.min(8, 26 * 52 - 1 - innerW), height: 860 });
  await afterFrames(page);
  assert.equal((await dock(page)).keyW, 25);
  assert.deepEqual([(await notesSince(native, cursor)).map((n) => n.slice(0, 2)), await isLit(page, 60)], [[['on', 60]], true]);
  await page.setViewportSize({ width: 1360 + 27 * 52 + 1 - innerW, height: 860 });
  await afterFrames(page);
  assert.equal((await dock(page)).keyW, 27);
  assert.deepEqual([await notesSince(native, cursor), await isLit(page, 60)], [[['off', 60]], false]);
  await page.mouse.up();
  assert.deepEqual(await notesSince(native, cursor), [], 'nothing left to release');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a narrow window shows whole octaves the OCT buttons move; the arpeggiator page opens the dock and leaving closes it', async () => {
  const { page, native, context, errors } = await pageAt({ width: 900, height: 700, storage: { 'orvane-page': 'arp' } });
  let model = await dock(page);
  assert.deepEqual([model.open, model.autoOpened], [true, true], 'opened by starting on the page');
  assert.ok(model.octaves > 0 && model.lo % 12 === 0 && model.hi % 12 === 0, model.label);
  assert.ok(model.lo <= 60 && model.hi >= 60, 'centred on C4');
  const octaves = model.octaves;
  for (let i = 0; i < 8; i += 1) await page.click('#kbd-oct-up', { force: true });
  model = await dock(page);
  assert.deepEqual([model.hi, model.start], [108, 8 - octaves], 'stops at C8');
  for (let i = 0; i < 8; i += 1) await page.click('#kbd-oct-down', { force: true });
  model = await dock(page);
  assert.deepEqual([model.lo, model.start, model.label.startsWith('OCT 1 · [C1')], [24, 1, true], 'stops at C1');

  // A held key is released when the window loses focus or the page is hidden.
  const cursor = { count: 0 };
  await notesSince(native, cursor);
  const box = await page.locator(key(model.lo)).boundingBox();
  const leave = {
    blur: () => window.dispatchEvent(new Event('blur')),
    hidden: () => {
      Object.defineProperty(document, 'hidden', { value: true, configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
      delete document.hidden;
    },
  };
  for (const [how, fn] of Object.entries(leave)) {
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.evaluate(fn);
    assert.deepEqual((await notesSince(native, cursor)).map((n) => n.slice(0, 2)), [['on', model.lo], ['off', model.lo]], how);
    await page.mouse.up();
  }

  // The running arpeggiator: its held notes take "key--held", its sounding step's note
  // "key--active", and the pill shows exactly while it runs.
  const arpFrame = (running, stepNote, held) => {
    const [H, S] = [20, 32];
    const flat = [H, S, running, 1, 8, 8, 0, held.length, 0, 1, 0, 0, 0, 0.8, 0, 0, 0, 0, 0, 0];
    const notes = Array(S).fill(-1);
    notes[0] = stepNote;
    const heldRow = Array(S).fill(-1);
    held.forEach((n, i) => { heldRow[i] = n; });
    return [...flat, ...notes, ...heldRow];
  };
  const lighting = () => page.evaluate(() => ({
    active: [...document.querySelectorAll('#keyboard-keys .key--active')].map((el) => Number(el.dataset.note)),
    held: [...document.querySelectorAll('#keyboard-keys .key--held')].map((el) => Number(el.dataset.note)),
    pill: !document.getElementById('kbd-arp-indicator').hidden,
  }));
  // The arpeggiator's own picture on the page follows the same frames.
  const picture = () => page.evaluate(async () => (await import('./app.js')).arpDisplayState()
    .map((p) => [p.state, p.label, p.width > 0]));
  assert.deepEqual(await picture(), [['idle', 'Arpeggiator idle, 0 notes held', true]]);
  await native.push('arp', arpFrame(1, 67, [60, 64]));
  await afterFrames(page);
  assert.deepEqual(await lighting(), { active: [67], held: [60, 64], pill: true });
  assert.deepEqual(await picture(), [['running', 'Arpeggiator: step 1 of 8, 2 notes held', true]]);
  await native.push('arp', arpFrame(0, 67, [60, 64]));
  await afterFrames(page);
  assert.deepEqual(await lighting(), { active: [], held: [], pill: false });
  assert.deepEqual(await picture(), [['held', 'Arpeggiator idle, 2 notes held', true]]);

  await page.click('.page-tab[data-page="voice"]');
  assert.equal((await dock(page)).open, false, 'closed again on leaving');
  await page.click('.page-tab[data-page="arp"]');
  assert.deepEqual([(await dock(page)).open, await page.isVisible('#keyboard-dock')], [true, true], 'open again on entering');
  assert.equal(await page.evaluate(() => localStorage.getItem('orvane-keyboard-open')), null, 'the page switch stores nothing');
  await page.click('#keyboard-toggle');
  assert.equal(await page.evaluate(() => localStorage.getItem('orvane-keyboard-open')), '0');
  await page.click('.page-tab[data-page="voice"]');
  await page.click('#keyboard-toggle');
  assert.equal(await page.evaluate(() => localStorage.getItem('orvane-keyboard-open')), '1');
  await page.click('.page-tab[data-page="arp"]');
  await page.click('.page-tab[data-page="voice"]');
  assert.equal((await dock(page)).open, true, 'opened by the player: leaving the page keeps it open');
  assert.deepEqual(errors, []);
  await context.close();
});
