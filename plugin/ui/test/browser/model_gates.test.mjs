// Controls that say when they do nothing, played in headless Chromium as a player plays
// them: filter models chosen with the mouse show their own response control in the filter
// rail's fixed slot and dim the controls only the LADDER reads, without any control on the
// rail moving; the Split lamp and the arpeggiator's steps dim under their selectors; a
// dimmed control still takes the pointer and its value; the host, an undo and a modulation
// ring redrawn every frame all leave the gate line in place; and re-applying the gates
// after a write touches only the controls whose state changed.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { readyPayload, UI_DIR } from '../support/fixture.mjs';
import { openPage, startHarness } from '../support/browser.mjs';
import { centre } from '../support/pointer.mjs';
import { MOD_DEST_JACKS } from '../../src/data/mod_destinations.js';

const WIDE = { width: 1360, height: 860 };
// The Voice page's counts, shared with the real editor's check.
const COUNTS = JSON.parse(readFileSync(path.join(UI_DIR, 'test/fixtures/console_counts.json'), 'utf8'));

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

async function consolePage(payload = readyPayload()) {
  const opened = await openPage(harness, { viewport: WIDE });
  assert.equal(await opened.native.offerReady(payload), true);
  opened.seen = { count: 0 };
  return opened;
}

const cellOf = (rail, id) => `.control-module--${rail} [data-param="${id}"], .module-sub--${rail} [data-param="${id}"]`;

// Opens a drop-down on `rail` with the mouse and clicks the choice named `text`.
async function choose(page, rail, id, text) {
  await page.click(`:is(${cellOf(rail, id)}) .ctl-select`);
  await page.click(`#choice-menu .choice-menu-item >> text="${text}"`);
}

// The slots as painted, the gated controls as painted, and the screen box of every control
// on the two filter rails that is not in a slot.
function painted(page) {
  return page.evaluate(async () => {
    const app = await import('./app.js');
    const shown = (list) => list.filter((m) => m.shown).map((m) => m.label);
    const slots = Object.fromEntries(app.responseSlotModel().map((s) => [s.prefix, {
      model: s.model, showing: s.showing, members: shown(s.members), variants: shown(s.variants),
    }]));
    const boxes = {};
    for (const rail of ['filter', 'filter2']) {
      const el = app.railEls.get(rail);
      for (const ctl of el.querySelectorAll('[data-param], .ctl-response')) {
        if (ctl.parentElement.closest('.ctl-response')) continue;
        const r = ctl.getBoundingClientRect();
        boxes[ctl.dataset.param || `slot:${ctl.dataset.slot}`] = [r.x, r.y, r.width, r.height].map(Math.round);
      }
    }
    return { slots, gates: app.modelGateModel(), boxes };
  });
}

const lastLine = (title) => String(title).split('\n').at(-1);

test('the player switches filter models: the slot shows the model\'s own control in one fixed cell and Thick dims off the LADDER', async () => {
  const { context, page, native, errors, seen } = await consolePage();
  assert.equal(await page.locator('.ctl--inert').count(), COUNTS.inert, 'the default patch\'s dimmed controls, as the real editor counts them');
  const start = await painted(page);
  assert.deepEqual(start.slots, {
    filter_: { model: 0, showing: 'filter_slope', members: ['Slope'], variants: [] },
    filter2_: { model: 0, showing: 'filter2_slope', members: ['Slope'], variants: [] },
  });
  assert.equal(start.gates.filter_thickness.dimmed, false);
  assert.ok(!start.gates.filter_thickness.title.includes('Only active'), 'a live control carries no gate line');

  // A table of choices on both rails and what each shows.
  const rows = [
    ['filter', 'filter_model', 'SVF', 3, { showing: 'filter_morph', members: ['Morph'], variants: [] }],
    ['filter', 'filter_model', 'COMB', 4, { showing: null, members: [], variants: [] }],
    ['filter2', 'filter2_model', 'WASP', 10, { showing: 'filter2_wasp_response', members: ['Wasp Resp'], variants: ['Wasp Var'] }],
    ['filter2', 'filter2_model', '15-MODE', 6, { showing: 'filter2_xpander_mode', members: ['Mode'], variants: ['Drive Chr'] }],
    ['filter2', 'filter2_model', 'LADDER', 0, { showing: 'filter2_slope', members: ['Slope'], variants: [] }],
  ];
  for (const [rail, id, text, model, want] of rows) {
    await choose(page, rail, id, text);
    assert.deepEqual(await native.paramsSince(seen), [[id, model]], `${text} chosen on ${rail}`);
    const now = await painted(page);
    const prefix = `${rail === 'filter' ? 'filter' : 'filter2'}_`;
    assert.deepEqual(now.slots[prefix], { model, ...want }, `${rail} on ${text}`);
    assert.deepEqual(now.boxes, start.boxes, `nothing on the filter rails moved with ${text}`);
    const thick = now.gates[`${prefix}thickness`];
    assert.equal(thick.dimmed, model !== 0, `${prefix}thickness on ${text}`);
    if (want.variants.length > 0) {
      // The build selector sits below the response control, inside the same cell.
      const [member, variant, cell] = await page.evaluate((p) => [
        `.ctl-response[data-slot="${p}"] > .ctl-response__on:not(.ctl-response__variant)`,
        `.ctl-response[data-slot="${p}"] > .ctl-response__variant.ctl-response__on`, `.ctl-response[data-slot="${p}"]`,
      ].map((sel) => document.querySelector(sel).getBoundingClientRect().toJSON()), prefix);
      assert.ok(variant.top >= member.bottom && variant.bottom <= cell.bottom + 0.5, `${text}: variant below`);
    }
  }

  // Filter 1 stays on COMB: Thick is dimmed, its own help first and the gate line last.
  const thick = (await painted(page)).gates.filter_thickness;
  assert.deepEqual([thick.dimmed, thick.live, thick.drawn], [true, false, true]);
  assert.match(thick.title, /^Thick — /);
  assert.equal(lastLine(thick.title), 'Only active when the filter model is LADDER');
  const look = await page.evaluate(() => {
    const el = document.querySelector('.control-module--filter .knob[data-param="filter_thickness"]');
    const s = getComputedStyle(el);
    return { opacity: s.opacity, filter: s.filter, hidden: s.visibility, pointer: s.pointerEvents };
  });
  assert.deepEqual(look, { opacity: '0.34', filter: 'saturate(0.25)', hidden: 'visible', pointer: 'auto' });

  // The dimmed knob still takes the pointer and a drag edits it.
  const knob = '.control-module--filter .knob[data-param="filter_thickness"]';
  const c = await centre(page, `${knob} .k-dial`);
  assert.equal(await page.evaluate(([sel, x, y]) => document.querySelector(sel).contains(document.elementFromPoint(x, y)),
    [knob, c.x, c.y]), true, 'the dimmed knob is under the pointer, nothing covers it');
  await page.mouse.move(c.x, c.y);
  await page.mouse.down();
  await page.mouse.move(c.x, c.y - 30, { steps: 3 });
  await page.mouse.up();
  const writes = await native.paramsSince(seen);
  assert.ok(writes.length > 0 && writes.every(([id, v]) => id === 'filter_thickness' && v > 0), JSON.stringify(writes));

  // The host puts Filter 1 back on the LADDER: the slot and the gate follow.
  await native.push('paramsChanged', { filter_model: 0 });
  let now = await painted(page);
  assert.deepEqual([now.slots.filter_.showing, now.gates.filter_thickness.dimmed], ['filter_slope', false]);
  assert.ok(!now.gates.filter_thickness.title.includes('Only active'));

  // Undo walks back the Thick drag, restoring the patch as it was then: Filter 1 on COMB.
  await page.evaluate(async () => (await import('./app.js')).undo());
  now = await painted(page);
  assert.deepEqual([now.slots.filter_.model, now.slots.filter_.showing, now.gates.filter_thickness.dimmed],
    [4, null, true], 'the undo re-applied the slot and the gate');
  assert.equal(lastLine(now.gates.filter_thickness.title), 'Only active when the filter model is LADDER');
  assert.deepEqual(errors, []);
  await context.close();
});

test('re-applying after a write touches only the controls whose state changed', async () => {
  const { context, page, native, errors } = await consolePage();
  // Mutations recorded on the elements the gates and the slots paint, keyed by parameter id.
  await page.evaluate(async () => {
    const app = await import('./app.js');
    const watched = new Map();
    for (const [id, el] of app.modelGatedEls) watched.set(el, id);
    window.__gateMutations = [];
    window.__gateObserver = new MutationObserver((records) => {
      for (const r of records) {
        if (watched.has(r.target)) window.__gateMutations.push(`${watched.get(r.target)} ${r.attributeName}`);
      }
    });
    window.__gateObserver.observe(document.body, { subtree: true, attributes: true });
  });
  const take = () => page.evaluate(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
    const seen = window.__gateMutations.slice().sort();
    window.__gateMutations.length = 0;
    return seen;
  });

  await page.evaluate(async () => {
    const app = await import('./app.js');
    app.applyModelGates();
    app.applyResponseSlots();
  });
  assert.deepEqual(await take(), [], 'applying the gates again with nothing changed writes nothing');

  await native.push('paramsChanged', { filter_model: 3 });
  assert.deepEqual(await take(), [
    'filter_morph aria-hidden', 'filter_morph class', 'filter_slope aria-hidden', 'filter_slope class',
    'filter_thickness class', 'filter_thickness title',
  ]);
  await native.push('paramsChanged', { filter_model: 4 });
  assert.deepEqual(await take(), ['filter_morph aria-hidden', 'filter_morph class'], 'Thick was already dimmed');
  await native.push('paramsChanged', { filter_model: 7, arp_mode: 11, wah_model: 4 });
  assert.deepEqual(await take(), ['wah_reso class', 'wah_reso title'],
    'only the wah\'s resonance changes: its response was inert under WAH VOX already');
  assert.deepEqual(errors, []);
  await context.close();
});

test('the Split lamp dims while Filter 2\'s input is patched, and the arpeggiator\'s Steps in CHORD mode', async () => {
  const { context, page, native, errors, seen } = await consolePage();
  const gate = async (id) => (await page.evaluate(async () => (await import('./app.js')).modelGateModel()))[id];
  assert.equal((await gate('filter_routing')).dimmed, false);
  // The player patches Filter 2's input from its socket's own choices.
  await page.click('[data-audio-in="filter2_in"]');
  await page.click('#choice-menu .choice-menu-item >> text="MIX"');
  assert.deepEqual(await native.paramsSince(seen), [['filter2_in', 1]]);
  let lamp = await gate('filter_routing');
  assert.deepEqual([lamp.dimmed, lastLine(lamp.title)], [true, 'Only active when the Filter 2 input is unpatched']);
  await page.click('.feature-toggle[data-param="filter_routing"]');
  assert.deepEqual(await native.paramsSince(seen), [['filter_routing', 3]], 'a dimmed lamp still switches');
  await native.push('paramsChanged', { filter2_in: 0 });
  lamp = await gate('filter_routing');
  assert.deepEqual([lamp.dimmed, lamp.title.includes('Only active')], [false, false]);

  await page.click('#page-tabs .page-tab[data-page="arp"]');
  const modes = [['CHORD', 11, true], ['PLAYED REV', 12, false], ['UP', 0, false]];
  for (const [text, value, dimmed] of modes) {
    await choose(page, 'arp', 'arp_mode', text);
    assert.deepEqual(await native.paramsSince(seen), [['arp_mode', value]]);
    const steps = await gate('arp_steps');
    assert.equal(steps.dimmed, dimmed, `Steps in ${text}`);
    assert.equal(steps.title.includes('Only active when the arp mode is any mode but CHORD'), dimmed);
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test('a dimmed knob under modulation keeps its gate line while its ring redraws every frame', async () => {
  const WAH_SENS = MOD_DEST_JACKS.findIndex((j) => j.anchor === 'wah_sens');
  const { context, page, native, errors } = await consolePage(readyPayload({ routes: [{ slot: 0, source: 0, destination: WAH_SENS }] }));
  const frame = await page.evaluate(async () => (await import('./app.js')).modSnapshotLength());
  const sources = await page.evaluate(async () => (await import('./app.js')).MOD_SOURCES.length);
  const dests = MOD_DEST_JACKS.length;
  const ring = () => page.evaluate(async () => {
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const app = await import('./app.js');
    const el = document.querySelector('.knob[data-param="wah_sens"]');
    const ring = app.modRingGeometry().find((r) => r.id === 'wah_sens');
    return { arc: ring ? ring.arc : '', title: el.getAttribute('title'), dimmed: el.classList.contains('ctl--inert') };
  });
  const arcs = new Set();
  for (const amount of [0.1, 0.5, -0.4]) {
    const flat = new Array(frame).fill(0);
    flat[2 + sources + WAH_SENS] = amount;
    flat[2 + sources + dests + WAH_SENS] = 1;
    await native.push('mod', flat);
    const seenRing = await ring();
    arcs.add(seenRing.arc);
    assert.equal(seenRing.dimmed, true, 'wah Sens does nothing while the wah is MANUAL');
    assert.match(seenRing.title, /^LFO 1: modulation assigned\./);
    assert.equal(lastLine(seenRing.title), 'Only active when the wah mode is ENV');
  }
  assert.equal(arcs.size, 3, 'the ring moved with every frame');
  await native.push('paramsChanged', { wah_mode: 1 });
  const live = await ring();
  assert.deepEqual([live.dimmed, live.title.includes('Only active')], [false, false]);
  assert.match(live.title, /^LFO 1: modulation assigned\./);
  assert.deepEqual(errors, []);
  await context.close();
});
