// The console's look measured in headless Chromium: the widths the packer counts on at
// several window sizes, the header's two layouts either side of a 1360 px console (at any
// scale, by the width the console has at it), the family stripes
// of both themes, text that cannot be selected, the display boxes' states and a title row
// that wraps instead of clipping.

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

async function consolePage(viewport, storage) {
  const opened = await openPage(harness, { viewport, storage });
  assert.equal(await opened.native.offerReady(readyPayload()), true);
  return opened;
}

// Re-packs at the current window and measures: the columns, the single rails in them, the
// module of the page, and whether the pane overflows its own width.
function measure(page, moduleKey) {
  return page.evaluate(async (key) => {
    const app = await import('./app.js');
    app.packColumns();
    const width = (el) => el.getBoundingClientRect().width;
    const panes = [...document.querySelectorAll('#sections, #sections-fx')];
    const module = document.querySelector(`[data-rail="${key}"]`);
    return {
      cols: [...document.querySelectorAll('.pack-col')].map(width),
      rails: [...document.querySelectorAll('.pack-col > .control-module')].map(width),
      module: width(module),
      span: module.dataset.span,
      overflow: panes.some((p) => p.scrollWidth > p.clientWidth),
      counts: panes.map((p) => p.querySelectorAll('.pack-col').length),
    };
  }, moduleKey);
}

test('a column and a rail are 210 px and a module n x 210 + (n - 1) x 8 px, whatever the window; a second pass packs the same', async () => {
  const { context, page, errors } = await consolePage({ width: 1360, height: 860 }, { 'orvane-page': 'arp' });
  // Window width -> the step sequencer's and the reverb module's widths (their spans differ
  // with the columns and the rails beside them).
  const rows = [[1360, 864, 646], [1150, 646, 428], [940, 428, 428]];
  for (const [windowWidth, seqWidth, plateWidth] of rows) {
    await page.setViewportSize({ width: windowWidth, height: 860 });
    for (const [tab, key, want] of [['arp', 'seq', seqWidth], ['voice', 'plate', plateWidth]]) {
      await page.click(`.page-tab[data-page="${tab}"]`);
      const m = await measure(page, key);
      assert.equal(m.module, want, `${key} at ${windowWidth}`);
      assert.equal(m.span, String((want + 8) / 218), `${key}'s span at ${windowWidth}`);
      assert.ok(m.cols.length > 1 && m.cols.every((w) => w === 210), `${windowWidth} columns: ${m.cols}`);
      assert.ok(m.rails.every((w) => w === 210), `${windowWidth} rails: ${m.rails}`);
      assert.equal(m.overflow, false, `${tab} at ${windowWidth}: a pane overflows`);
      assert.deepEqual((await measure(page, key)).counts, m.counts, 'the second pass packs the same columns');
    }
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test('the side column rides beside both header rows from a 1360 px console, and beside the band alone below, at any scale', async () => {
  const { context, page, errors } = await consolePage({ width: 1360, height: 860 });
  const header = () => page.evaluate(() => {
    const rect = (id) => document.getElementById(id).getBoundingClientRect();
    const [top, band, side, chrome] = ['topbar', 'perf-band', 'chrome-side', 'chrome'].map(rect);
    return {
      sideTop: side.top - top.top,
      besideTitle: side.left >= top.right && side.top < top.bottom,
      besideBand: side.left >= band.right && side.top >= top.bottom && side.top < band.bottom,
      titleFull: Math.abs(top.width - chrome.width) < 1,
    };
  });
  const rows = [
    // [window, scale, wide: the console's width (window / scale) is 1360 px or more]
    [{ width: 1360, height: 860 }, 1, true],
    [{ width: 1359, height: 860 }, 1, false],
    // A window the scale's own size could not be had in (the screen's): 796 and 1061 px.
    [{ width: 1592, height: 966 }, 2, false],
    [{ width: 1592, height: 966 }, 1.5, false],
    [{ width: 2040, height: 1200 }, 1.5, true],
    [{ width: 2038, height: 1200 }, 1.5, false],
    // 70 % in its own window: a 1360 px console.
    [{ width: 952, height: 640 }, 0.7, true],
  ];
  for (const [viewport, scale, wide] of rows) {
    const at = `${viewport.width} px at ${scale * 100} %`;
    await page.setViewportSize(viewport);
    await page.evaluate(async (s) => (await import('./app.js')).setUiScale(s, false), scale);
    const seen = await header();
    assert.deepEqual([seen.besideTitle, seen.besideBand, seen.titleFull], [wide, !wide, !wide], `${at}: ${JSON.stringify(seen)}`);
    if (wide) assert.ok(Math.abs(seen.sideTop) < 1, `${at}: the side column starts with the title row`);
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test('a rail with a family wears a 2 px stripe and a title in its family colour in both themes; no text can be selected', async () => {
  const { context, page, errors } = await consolePage({ width: 1360, height: 860 });
  const looks = () => page.evaluate(() => {
    const root = getComputedStyle(document.documentElement);
    // The family colour as the browser computes colours, through a probe element.
    const probe = document.createElement('i');
    document.body.append(probe);
    const colourOf = (family) => {
      probe.style.color = root.getPropertyValue(`--fam-${family}`).trim();
      return getComputedStyle(probe).color;
    };
    const rails = [...document.querySelectorAll('.pack-col > .control-module')].map((rail) => {
      const cs = getComputedStyle(rail);
      return {
        key: rail.dataset.rail,
        family: rail.dataset.family || null,
        stripe: cs.borderTopWidth,
        stripeColour: cs.borderTopColor,
        titleColour: getComputedStyle(rail.querySelector(':scope > .module-head > .module-title')).color,
        want: rail.dataset.family ? colourOf(rail.dataset.family) : null,
      };
    });
    probe.remove();
    return rails;
  });
  const seen = {};
  for (const theme of ['dark', 'light']) {
    await page.evaluate(async (t) => (await import('./app.js')).applyTheme(t), theme);
    const rails = await looks();
    const families = rails.filter((r) => r.family);
    assert.deepEqual([...new Set(families.map((r) => r.family))].sort(), ['env', 'fx', 'lfo', 'shaper', 'util', 'vcf']);
    for (const r of families) {
      assert.equal(r.stripe, '2px', `${theme} ${r.key}`);
      assert.deepEqual([r.stripeColour, r.titleColour], [r.want, r.want], `${theme} ${r.key}`);
    }
    const osc1 = rails.find((r) => r.key === 'osc1');
    assert.equal(osc1.stripe, '1px', 'a rail without a family has no stripe');
    seen[theme] = families.find((r) => r.key === 'filter').want;
  }
  assert.notEqual(seen.dark, seen.light, 'each theme has its own family colours');

  // A double-click on a title and a drag across a rail's labels select nothing.
  await page.dblclick('.control-module--mix > .module-head > .module-title');
  const title = await page.locator('.control-module--ring .module-title').boundingBox();
  const far = await page.locator('.control-module--ring .knob[data-param="ring_mix"] .k-label').boundingBox();
  await page.mouse.move(title.x + 1, title.y + 2);
  await page.mouse.down();
  await page.mouse.move(far.x + far.width, far.y + far.height, { steps: 5 });
  await page.mouse.up();
  assert.equal(await page.evaluate(() => window.getSelection().toString()), '');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a display box dims when asleep or bypassed, is opaque when quiet, live or hot, and never changes its rail\'s height; a full title row wraps', async () => {
  const { context, page, errors } = await consolePage({ width: 1360, height: 860 });
  // A bare box of each kind in the Stomp rail, as the pictures will place them.
  const states = await page.evaluate(() => {
    const rail = document.querySelector('.control-module--stomp');
    const head = rail.querySelector(':scope > .module-head');
    const box = document.createElement('div');
    box.className = 'fx-viz';
    box.dataset.kind = 'stomp';
    box.append(document.createElement('canvas'));
    head.after(box);
    const velm = document.createElement('div');
    velm.className = 'velm-viz';
    box.after(velm);
    const out = {};
    for (const state of ['idle', 'quiet', 'live', 'hot', 'asleep', 'bypassed']) {
      box.dataset.state = state;
      velm.dataset.state = state;
      const cs = getComputedStyle(box);
      out[state] = {
        opacity: Number(cs.opacity),
        velmOpacity: Number(getComputedStyle(velm).opacity),
        edge: cs.borderTopColor,
        railHeight: rail.offsetHeight,
        boxHeight: box.offsetHeight,
      };
    }
    return out;
  });
  const opacity = Object.fromEntries(Object.entries(states).map(([k, v]) => [k, v.opacity]));
  assert.deepEqual(opacity, { idle: 1, quiet: 1, live: 1, hot: 1, asleep: 0.62, bypassed: 0.3 });
  assert.equal(states.idle.velmOpacity, 0.55, 'a reverb picture without a frame yet');
  const heights = new Set(Object.values(states).map((v) => `${v.railHeight}/${v.boxHeight}`));
  assert.equal(heights.size, 1, [...heights].join());
  assert.ok(states.quiet.boxHeight > 0);
  const edges = new Set([states.quiet.edge, states.live.edge, states.hot.edge]);
  assert.equal(edges.size, 3, 'live and hot tint the border, each its own way');

  // More on the Wah's title row than one line holds: it wraps, nothing sticks out.
  const wrapped = await page.evaluate(() => {
    const rail = document.querySelector('.control-module--wah');
    const head = rail.querySelector(':scope > .module-head');
    const oneLine = head.offsetHeight;
    for (const el of [...head.children].slice(1)) head.append(el.cloneNode(true));
    const r = rail.getBoundingClientRect();
    const kids = [...head.children].map((el) => el.getBoundingClientRect());
    return {
      grew: head.offsetHeight > oneLine,
      lines: new Set(kids.map((k) => Math.round(k.top))).size,
      inside: kids.every((k) => k.left >= r.left && k.right <= r.right),
      width: r.width,
    };
  });
  assert.deepEqual(wrapped, { grew: true, lines: wrapped.lines, inside: true, width: 210 });
  assert.ok(wrapped.lines >= 2, `${wrapped.lines} lines`);
  assert.deepEqual(errors, []);
  await context.close();
});
