// The console scale against the window in headless Chromium, as a player meets it: a scale
// change keeps the FX tab's effects in view until the player scrolls away; the performance
// bar gives back the span a cell no longer needs when the window widens, and a cell spanning
// two columns keeps its meter and value by its name; a window below the editor's minimum
// shows the whole console, shrunk, and the gear still opens Settings; a window smaller than a
// large scale asks for keeps half its height for the controls pane, keyboard open or not.
// (What only WebKitGTK does differently, the real-window tests check.)

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { readyPayload } from '../support/fixture.mjs';
import { nextFrames, openPage, startHarness, waitInPage } from '../support/browser.mjs';

const WIDE = { width: 1360, height: 860 };

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

async function consolePage({ viewport = WIDE, storage } = {}) {
  const opened = await openPage(harness, { viewport, storage });
  assert.equal(await opened.native.offerReady(readyPayload()), true);
  return opened;
}

// Chooses a scale in the Settings dialog, the window following as the native side makes it.
async function chooseScale(page, percent, viewport) {
  await page.click('#settings-toggle');
  await page.selectOption('#settings-ui-scale', String(percent));
  await page.click('#settings-done');
  await page.setViewportSize(viewport);
}

// How far the effects divider lies below the controls pane's top, in layout pixels, and the
// tab lit.
function fxView(page) {
  return page.evaluate(async () => {
    const a = await import('./app.js');
    const pane = document.getElementById('controls-pane');
    const head = document.getElementById('fx-section-head');
    const margin = parseFloat(getComputedStyle(head).scrollMarginTop) || 0;
    return {
      off: Math.round(a.layoutBox(head).top - a.layoutBox(pane).top - margin),
      lit: document.querySelector('.page-tab.active')?.dataset.page ?? null,
    };
  });
}

test('a scale change keeps the FX tab\'s effects at the pane\'s top, until the player scrolls away', async () => {
  const { context, page, errors } = await consolePage();
  await page.click('.page-tab[data-page="fx"]');
  assert.deepEqual(await fxView(page), { off: 0, lit: 'fx' });

  for (const [percent, viewport] of [[200, { width: 2400, height: 1600 }], [70, { width: 952, height: 640 }], [100, WIDE]]) {
    await chooseScale(page, percent, viewport);
    const view = await waitInPage(page, async () => {
      const a = await import('./app.js');
      const pane = document.getElementById('controls-pane');
      const head = document.getElementById('fx-section-head');
      const off = a.layoutBox(head).top - a.layoutBox(pane).top - (parseFloat(getComputedStyle(head).scrollMarginTop) || 0);
      return Math.abs(off) <= 1 ? { off: Math.round(off) } : null;
    }, null, { timeout: 10_000 }).catch(() => null);
    assert.ok(view, `at ${percent} %: ${JSON.stringify(await fxView(page))}`);
    assert.equal((await fxView(page)).lit, 'fx', `${percent} %`);
  }

  // The wheel over the pane hands the scroll back to the player: the next scale change
  // leaves the pane where the player left it.
  const pane = await page.locator('#controls-pane').boundingBox();
  await page.mouse.move(pane.x + pane.width / 2, pane.y + pane.height / 2);
  await page.mouse.wheel(0, -400);
  await waitInPage(page, () => document.getElementById('controls-pane').scrollTop > 0 && true);
  const left = await fxView(page);
  assert.ok(left.off > 100, JSON.stringify(left));
  await chooseScale(page, 125, { width: 1700, height: 1075 });
  await nextFrames(page);
  await new Promise((resolve) => { setTimeout(resolve, 400); });
  assert.ok((await fxView(page)).off > 100, 'the pane was pulled back to the effects after the player scrolled');
  assert.deepEqual(errors, []);
  await context.close();
});

// The performance bar's rows, and each cell's span, once its fitting has settled.
function perfBar(page) {
  return page.evaluate(() => ({
    rows: new Set([...document.querySelectorAll('.perf-cell')].map((el) => Math.round(el.getBoundingClientRect().top))).size,
    spans: [...document.querySelectorAll('.perf-cell')].map((el) => el.style.getPropertyValue('grid-column')),
  }));
}

async function settledPerfBar(page) {
  let last = null;
  for (let i = 0; i < 40; i += 1) {
    await nextFrames(page);
    const now = JSON.stringify(await perfBar(page));
    if (now === last) return JSON.parse(now);
    last = now;
  }
  return JSON.parse(last);
}

test('the performance bar gives back a span its cell no longer needs when the window widens', async () => {
  const { context, page, errors } = await consolePage();
  // Narrow windows make the bar's columns narrow enough for more cells to span two; widened
  // again, the bar is as a fresh build at that width lays it out.
  let bites = 0;
  for (const [narrow, wide] of [[1000, 1360], [1180, 1600], [900, 1250]]) {
    await page.setViewportSize({ width: narrow, height: 860 });
    const spanning = (await settledPerfBar(page)).spans.filter(Boolean).length;
    await page.setViewportSize({ width: wide, height: 860 });
    const kept = await settledPerfBar(page);
    await page.evaluate(async () => (await import('./app.js')).renderPage('voice'));
    const fresh = await settledPerfBar(page);
    assert.deepEqual(kept, fresh, `${narrow} px, then ${wide} px`);
    if (spanning > fresh.spans.filter(Boolean).length) bites += 1;
  }
  assert.ok(bites > 0, 'no narrow window made a cell span that the wide one frees');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a cell spanning two columns of the performance bar keeps its meter and value by its name, and leaves no hole', async () => {
  // 100 % in a 1000 px window: the bar's five columns are too narrow for ENV FOLLOWER, which
  // needs two of them.
  const { context, page, errors } = await consolePage({ viewport: { width: 1000, height: 860 } });
  await settledPerfBar(page);
  const bar = await page.evaluate(() => {
    const host = document.getElementById('perf-jacks');
    const tracks = getComputedStyle(host).gridTemplateColumns.split(' ').map(parseFloat);
    const cells = [...document.querySelectorAll('.perf-cell')];
    return {
      columns: tracks.length,
      column: Math.min(...tracks),
      cells: cells.length,
      rows: new Set(cells.map((c) => c.offsetTop)).size,
      wide: cells.filter((c) => c.style.getPropertyValue('grid-column') !== '').map((c) => ({
        name: c.firstElementChild.textContent,
        // From the name's start to its meter's, and from the meter's end to the value's.
        meterAt: c.querySelector('.perf-meter').offsetLeft - c.firstElementChild.offsetLeft,
        valueGap: c.querySelector('.perf-value').offsetLeft
          - (c.querySelector('.perf-meter').offsetLeft + c.querySelector('.perf-meter').offsetWidth),
      })),
    };
  });
  assert.deepEqual(bar.wide.map((c) => c.name), ['Env Follower'], JSON.stringify(bar));
  for (const c of bar.wide) {
    assert.ok(c.meterAt < bar.column, `${c.name}'s meter stands ${c.meterAt} px from its name's start, a column is ${bar.column}`);
    assert.ok(c.valueGap < 10, `${c.name}'s value stands ${c.valueGap} px from its meter`);
  }
  assert.ok(bar.rows <= Math.ceil((bar.cells + 1) / bar.columns), `${bar.rows} rows for ${bar.cells} cells in ${bar.columns} columns`);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a window smaller than a large scale asks for keeps half its height for the controls pane, the keyboard open or not', async () => {
  // 150 % and 200 % on a 1600 x 1000 screen: the window the screen leaves the editor.
  const viewport = { width: 1592, height: 966 };
  const { context, page, errors } = await consolePage({ viewport });
  for (const scale of [1.5, 2]) {
    for (const tab of ['voice', 'arp']) {
      const at = `${scale * 100} %, ${tab}`;
      await page.evaluate(async ([s, k]) => {
        const a = await import('./app.js');
        a.setUiScale(s, false);
        a.clickPageTab(k);
      }, [scale, tab]);
      await settledPerfBar(page);
      const seen = await page.evaluate(async () => {
        const a = await import('./app.js');
        const box = (sel) => {
          const el = document.querySelector(sel);
          if (!el || el.getClientRects().length === 0) return null;
          const r = a.clientBox(el);
          return { top: r.top, bottom: r.bottom, left: r.left, right: r.right };
        };
        const title = box('#topbar');
        return {
          pane: box('#controls-pane'), chrome: box('#chrome'), title, keyboard: box('#keyboard-dock'), perf: box('.perf-bar'),
          titleWhole: title.bottom <= box('#chrome').bottom + 0.5,
        };
      });
      assert.ok(seen.pane.bottom - seen.pane.top >= viewport.height / 2 - 0.5, `${at}: the pane is ${seen.pane.bottom - seen.pane.top} px`);
      assert.equal(Boolean(seen.keyboard), tab === 'arp', `${at}: the keyboard opens on the Seq page only`);
      assert.ok(seen.titleWhole, `${at}: the title row is cut`);
      for (const [name, b] of Object.entries(seen)) {
        if (!b || typeof b !== 'object') continue;
        assert.ok(b.left >= -0.5 && b.top >= -0.5 && b.right <= viewport.width + 0.5 && b.bottom <= viewport.height + 0.5,
          `${at}: ${name} lies outside the window ${JSON.stringify(b)}`);
      }
    }
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test('a window below the minimum shows the whole console, shrunk, and the gear opens Settings', async () => {
  for (const [percent, viewport] of [[100, { width: 700, height: 450 }], [150, { width: 700, height: 450 }], [70, { width: 600, height: 600 }]]) {
    const name = `${percent} % in ${viewport.width} x ${viewport.height}`;
    const { context, page, errors } = await consolePage({ viewport, storage: { 'orvane-ui-scale': String(percent / 100) } });
    const fit = Math.min(1, viewport.width / 900, viewport.height / 640);
    const seen = await page.evaluate(async () => {
      const a = await import('./app.js');
      const out = {};
      for (const id of ['app', 'settings-toggle', 'master-strip', 'controls-pane']) {
        const r = a.clientBox(document.getElementById(id));
        out[id] = [r.left, r.top, r.right, r.bottom].map(Math.round);
      }
      const app = document.getElementById('app');
      return { state: a.uiScaleState(), boxes: out, layout: [app.offsetWidth, app.offsetHeight] };
    });
    assert.equal(seen.state.scale, percent / 100, name);
    assert.ok(Math.abs(seen.state.fit - fit) < 1e-9, name);
    for (const [id, [l, t, r, b]] of Object.entries(seen.boxes)) {
      assert.ok(l >= -1 && t >= -1 && r <= viewport.width + 1 && b <= viewport.height + 1, `${name}: ${id} ${[l, t, r, b]}`);
    }
    // Laid out as in the minimum window at this scale.
    const drawn = (percent / 100) * fit;
    assert.ok(Math.abs(seen.layout[0] - viewport.width / drawn) <= 2 && Math.abs(seen.layout[1] - viewport.height / drawn) <= 2,
      `${name}: ${seen.layout}`);
    await page.click('#settings-toggle');
    assert.equal(await page.evaluate(async () => (await import('./app.js')).settingsModalOpen()), true, name);
    await page.click('#settings-close');
    assert.equal(await page.evaluate(async () => (await import('./app.js')).settingsModalOpen()), false, name);
    assert.deepEqual(errors, []);
    await context.close();
  }
});
