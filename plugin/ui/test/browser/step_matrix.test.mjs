// The step sequencer's grid in headless Chromium: its fixed shape whatever the registry
// holds, cells that play like any knob, the beat shading, and the narrow two-column form.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { engineParams, readyPayload } from '../support/fixture.mjs';
import { openPage, startHarness } from '../support/browser.mjs';

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

const ROWS = ['Action', 'Transpose', 'Velocity', 'Gate', 'Ratchet', 'Chance', 'Mod CV'];
const ROW_KEYS = ['action', 'semi', 'vel', 'gate', 'ratchet', 'prob', 'mod'];

async function seqPage(viewport, payload = readyPayload()) {
  const opened = await openPage(harness, { viewport, storage: { 'orvane-page': 'arp' } });
  assert.equal(await opened.native.offerReady(payload), true);
  return opened;
}

// The grid as drawn: heads, row labels, each cell's step, row and parameter, and where the
// columns and rows stand.
function grid(page) {
  return page.evaluate(() => {
    const m = document.querySelector('.control-module--seq [role="grid"]');
    const left = (el) => Math.round(el.getBoundingClientRect().left);
    const top = (el) => Math.round(el.getBoundingClientRect().top);
    const cells = [...m.querySelectorAll('[role="gridcell"]')];
    return {
      name: m.getAttribute('aria-label'),
      heads: [...m.querySelectorAll('[role="columnheader"]')].map((h) => h.textContent),
      headLefts: [...m.querySelectorAll('.seq-head')].map(left),
      labels: [...m.querySelectorAll('[role="rowheader"]')].map((h) => h.textContent),
      rowCells: [...m.querySelectorAll('[role="row"]')].slice(1).map((r) => r.querySelectorAll('[role="rowheader"], [role="gridcell"]').length),
      cells: cells.map((c) => ({
        step: Number(c.dataset.step),
        row: c.dataset.row,
        params: [...c.querySelectorAll('[data-param]')].map((el) => el.dataset.param),
        left: left(c),
        top: top(c),
      })),
      length: document.querySelector('.control-module--seq > .module-knobs [data-param]')?.dataset.param ?? null,
      mode: document.querySelector('.control-module--seq > .module-head .ctl--head')?.dataset.param ?? null,
    };
  });
}

test('the grid is a corner, 16 heads and 7 rows of 17 cells whatever the registry holds; a missing step leaves its cell empty and an odd value draws at its end', async () => {
  // A registry without step 4's gate and the length, and step 3's velocity far above its range.
  const params = engineParams().filter((p) => p.id !== 'arp_step_gate_3' && p.id !== 'arp_seq_length');
  params.find((p) => p.id === 'arp_step_vel_2').value = 5;
  for (const payload of [readyPayload(), readyPayload({ params })]) {
    const { context, page, errors } = await seqPage({ width: 1360, height: 860 }, payload);
    const g = await grid(page);
    const trimmed = payload.params.length < engineParams().length;
    assert.equal(g.name, 'Step sequencer matrix');
    assert.deepEqual(g.heads, ['Step', ...Array.from({ length: 16 }, (_, i) => String(i + 1))]);
    assert.deepEqual(g.labels, ROWS);
    assert.deepEqual(g.rowCells, Array(7).fill(17));
    assert.equal(g.cells.length, 7 * 16);
    for (const c of g.cells) {
      const id = `arp_step_${c.row}_${c.step}`;
      const want = trimmed && id === 'arp_step_gate_3' ? [] : [id];
      assert.deepEqual(c.params, want, `cell ${c.row} ${c.step}`);
      // Every cell stands in its head's column and its row's line.
      assert.equal(c.left, g.headLefts[c.step], `${id} column`);
      assert.equal(c.top, g.cells.find((o) => o.row === c.row && o.step === 0).top, `${id} row`);
    }
    assert.deepEqual(g.cells.filter((c) => c.step === 0).map((c) => c.row), ROW_KEYS);
    assert.equal(g.mode, 'arp_seq_mode');
    assert.equal(g.length, trimmed ? null : 'arp_seq_length');
    if (trimmed) {
      // Velocity 5 of 0..1 draws where 1 does.
      const needles = await page.evaluate(() => ['arp_step_vel_2', 'arp_step_vel_0'].map((id) => document
        .querySelector(`.seq-cell [data-param="${id}"] .k-needle`).getAttribute('transform')));
      assert.equal(needles[0], needles[1]);
    }
    assert.deepEqual(errors, []);
    await context.close();
  }
});

test('turning the cell in row Chance, column 5 writes arp_step_prob_4; steps 1, 5, 9 and 13 are shaded as beats', async () => {
  const { context, page, native, errors } = await seqPage({ width: 1360, height: 860 });
  const seen = { count: 0 };
  await native.paramsSince(seen);
  const cell = page.getByRole('grid', { name: 'Step sequencer matrix' })
    .locator('[role="gridcell"][data-row="prob"][data-step="4"] .k-dial');
  const box = await cell.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2 + 30, { steps: 3 });
  await page.mouse.up();
  const sent = await native.paramsSince(seen);
  assert.equal(sent.length, 3);
  assert.ok(sent.every(([id]) => id === 'arp_step_prob_4'), JSON.stringify(sent));
  assert.ok(sent.at(-1)[1] < 1, 'dragged down from its default of 1');

  const shading = await page.evaluate(() => {
    const m = document.querySelector('.seq-matrix');
    const shaded = (el) => el.classList.contains('seq-beat') && getComputedStyle(el).backgroundColor;
    const plain = getComputedStyle(m.querySelector('.seq-cell[data-step="1"]')).backgroundColor;
    const steps = (sel) => [...m.querySelectorAll(sel)].filter((el) => shaded(el) && shaded(el) !== plain)
      .map((el) => Number(el.dataset.step));
    return { heads: steps('.seq-head'), cells: [...new Set(steps('.seq-cell'))], perStep: steps('.seq-cell').length };
  });
  assert.deepEqual(shading, { heads: [0, 4, 8, 12], cells: [0, 4, 8, 12], perStep: 4 * 7 });
  assert.deepEqual(errors, []);
  await context.close();
});

test('in a console 900 px wide the module spans two of four columns, its label column is 44 px and all 16 steps show', async () => {
  const { context, page, errors } = await seqPage({ width: 920, height: 860 });
  const narrow = await page.evaluate(async () => {
    const app = await import('./app.js');
    const pane = document.getElementById('sections');
    const module = document.querySelector('.control-module--seq');
    const r = module.getBoundingClientRect();
    const heads = [...module.querySelectorAll('.seq-head')].map((h) => h.getBoundingClientRect());
    const last = module.querySelector('.seq-cell[data-row="mod"][data-step="15"] [data-param]').getBoundingClientRect();
    return {
      cols: app.packColumnCount(pane.clientWidth),
      span: module.dataset.span,
      width: r.width,
      label: module.querySelector('.seq-label').getBoundingClientRect().width,
      shown: heads.filter((h) => h.width >= 16 && h.left >= r.left && h.right <= r.right).length,
      lastInside: last.width > 0 && last.right <= r.right && last.bottom <= r.bottom,
      knob: module.querySelector('.seq-cell .k-dial').getBoundingClientRect().width,
    };
  });
  assert.deepEqual(narrow, { cols: 4, span: '2', width: 428, label: 44, shown: 16, lastInside: true, knob: 18 });
  assert.deepEqual(errors, []);
  await context.close();
});
