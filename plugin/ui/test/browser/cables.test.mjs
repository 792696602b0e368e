// The patch cables in headless Chromium, played with the mouse and the keys as a player
// does: the two programming styles and their button, the ghosts of MENUS mode, dragging
// cables between jacks and knobs with the route verdict on the band and on screen, pulling
// cables off, and the focus. Checked through the messages the stand-in native side
// receives and the layer's read-back.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { readyPayload, UI_DIR } from '../support/fixture.mjs';
import { openPage, startHarness, waitInPage } from '../support/browser.mjs';
import { centre, dragCable } from '../support/pointer.mjs';

const COUNTS = JSON.parse(readFileSync(path.join(UI_DIR, 'test/fixtures/console_counts.json'), 'utf8'));
const WIDE = { width: 1360, height: 860 };
const CABLES = { 'orvane.patchMode': 'cables' };
const LFO1 = 'src:0';
const ENV1 = 'src:1';
const LFO2 = 'src:20';
const CUTOFF = 0;
const VCA1_VOLUME = 10;
const jack = (key) => `.jack[data-jack="${key}"]`;
const knob = (id) => `.knob[data-param="${id}"]`;
const route = (slot, source, destination) => ({ slot, source, destination });

// The routes the real editor's check makes too (console_counts.json "cables").
const SHARED_ROUTES = [route(0, 0, 0), route(1, 1, 8), route(2, 0, 30), route(3, 2, 9)];

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

async function consolePage(routes = [], storage = undefined) {
  const opened = await openPage(harness, { viewport: WIDE, storage });
  assert.equal(await opened.native.offerReady(readyPayload({ routes })), true);
  return opened;
}

function layer(page) {
  return page.evaluate(async () => (await import('./app.js')).cableLayerState());
}

function jackState(page, key) {
  return page.evaluate((sel) => {
    const el = document.querySelector(sel);
    return { title: el.title, refused: el.classList.contains('jack--refused') };
  }, jack(key));
}

const spoken = (page) => page.locator('#patch-refusal').textContent();

test('the style button: MENUS by default, CABLES on a click, kept, and every cable redrawn', async () => {
  const { context, page, errors } = await consolePage(SHARED_ROUTES, { 'orvane.patchMode': 'CABLES' });
  const button = () => page.evaluate(() => {
    const el = document.getElementById('patch-mode-toggle');
    return {
      text: el.textContent,
      title: el.title,
      pressed: el.getAttribute('aria-pressed'),
      active: el.classList.contains('active'),
      body: document.body.classList.contains('mode-cables'),
      stored: localStorage.getItem('orvane.patchMode'),
    };
  });
  // "CABLES" in capitals is not the stored word: MENUS.
  assert.deepEqual(await button(), {
    text: 'CABLES', title: 'Show all cables', pressed: 'false', active: false, body: false, stored: 'CABLES',
  });
  assert.deepEqual((await layer(page)).cables, []);

  await page.click('#patch-mode-toggle');
  assert.deepEqual(await button(), {
    text: 'CABLES', title: 'Hide cables (keep patch)', pressed: 'true', active: true, body: true, stored: 'cables',
  });
  const shown = await layer(page);
  assert.equal(shown.layerClass, 'patch-layer patch-layer--all');
  assert.deepEqual(shown.cables.map((c) => c.slot), [0, 1, 2, 3]);
  const paths = await page.locator('#patch-layer > g.cable[data-slot] > .cable-line').count();
  assert.equal(paths, COUNTS.cables, 'the count the real editor compares with');
  assert.deepEqual(shown.cables[0].classes.split(' '), ['cable', 'fam-lfo', 'cable--audiorate']);
  assert.equal(shown.cables[1].classes, 'cable fam-env');
  assert.equal(shown.cables[0].title,
    'LFO 1 → Cutoff  +0.00 oct — click for its amount panel; drag it off, or double-click, to unpatch');

  // The cable from Env 1 into Pan arrives at the plug along its ray (plug 0 points up, so
  // the second control point stands straight above the end, one sag away).
  const pan = shown.cables[1].d.split(' ').map(Number);
  const [x0, y0, , , cx, cy, x1, y1] = [pan[1], pan[2], pan[4], pan[5], pan[6], pan[7], pan[8], pan[9]];
  const sag = Math.min(90, 14 + 0.22 * Math.hypot(x1 - x0, y1 - y0));
  assert.ok(Math.abs(cx - x1) < 0.11 && Math.abs(cy - (y1 - sag)) < 0.11, shown.cables[1].d);

  // Of the machine preferences only a change of the hardwired switch redraws the layer.
  const redraws = (call) => page.evaluate(async (body) => {
    const app = await import('./app.js');
    const layerEl = document.getElementById('patch-layer');
    const seen = new MutationObserver(() => {});
    seen.observe(layerEl, { childList: true });
    new Function('app', body)(app);
    const n = seen.takeRecords().length;
    seen.disconnect();
    return n > 0;
  }, call);
  assert.deepEqual([
    await redraws('app.setHardwiredCables(true);'),
    await redraws('app.setHardwiredCables(true);'),
    await redraws('app.setAskBeforeOverwrite(false);'),
  ], [true, false, false]);

  await page.click('#patch-mode-toggle');
  assert.equal((await button()).title, 'Show all cables');
  assert.deepEqual((await layer(page)).cables, []);
  assert.deepEqual(errors, []);
  await context.close();
});

test('MENUS: ghosts of the hovered jack only, gone when a drag starts; Escape sends nothing', async () => {
  const { context, page, native, errors } = await consolePage([route(0, 0, CUTOFF), route(4, 1, 9), route(7, 0, 30)]);
  const cursor = { count: 0 };
  await native.routeWritesSince(cursor);
  assert.deepEqual(await layer(page), {
    showAll: false, layerClass: 'patch-layer', cables: [], ghosts: [], audio: [], band: null,
  });

  // Watch the document: hovering repaints the layer, never the console. (The header's patch
  // name marks the routes above as an edit on a timer of its own, which may land meanwhile.)
  await page.evaluate(() => {
    window.__outside = 0;
    window.__watch = new MutationObserver((records) => {
      window.__outside += records.filter((r) => !r.target.closest?.('#patch-layer, .patch-cluster')
        && r.target.id !== 'patch-layer').length;
    });
    window.__watch.observe(document.body, { subtree: true, childList: true, attributes: true });
  });
  await page.hover(jack('dst:0:0'));
  let shown = await layer(page);
  assert.deepEqual(shown.ghosts.map((g) => [g.slot, g.classes]), [[null, 'cable fam-lfo cable--audiorate cable--ghost']]);
  assert.ok(shown.ghosts[0].title.startsWith('LFO 1 → Cutoff  '));
  await page.hover(jack(LFO1));
  assert.equal((await layer(page)).ghosts.length, 2, 'both of LFO 1\'s cables');
  await page.hover(knob('cutoff2'));
  assert.deepEqual((await layer(page)).ghosts.map((g) => g.title.split('  ')[0]), ['Env 1 → Cutoff 2']);
  await page.mouse.move(5, 855);
  assert.deepEqual((await layer(page)).ghosts, []);
  assert.equal(await page.evaluate(() => window.__outside), 0, 'hover ghosts touched the console');

  // A drag from LFO 1: the ghosts go, the band follows in LFO 1's colour; Escape drops it.
  await page.hover(jack(LFO1));
  await page.mouse.down();
  await page.mouse.move(700, 500, { steps: 3 });
  shown = await layer(page);
  assert.deepEqual(shown.ghosts, []);
  assert.ok(shown.band.classes.startsWith('cable cable--drag fam-lfo'), shown.band.classes);
  assert.match(shown.band.d, / 700\.0 500\.0$/);
  await page.keyboard.press('Escape');
  assert.equal((await layer(page)).band, null);
  await page.mouse.up();
  assert.deepEqual(await native.routeWritesSince(cursor), []);
  assert.equal(await spoken(page), '');
  assert.deepEqual(errors, []);
  await context.close();
});

test('drops: each refusal on the band and on screen, nothing sent; legal drops make the route', async () => {
  const { context, page, native, errors } = await consolePage();
  // The clock stands still, so each refusal's flash is still showing when it is read.
  await page.clock.install({ time: 0 });
  await page.clock.pauseAt(1000);
  const cursor = { count: 0 };
  const others = (n, dest) => Array.from({ length: n }, (_, i) => route(10 + i, 1 + i, dest));
  const full = Array.from({ length: 64 }, (_, slot) => route(slot, 1 + (slot % 2), 100 + slot));
  const rows = [
    { name: 'a second LFO 1 into Cutoff', routes: [route(3, 0, CUTOFF)], to: knob('cutoff'), reason: 'already patched' },
    { name: 'output to output', routes: [], to: jack(ENV1), reason: 'both ends are outputs' },
    { name: 'a fourth into Cutoff', routes: others(3, CUTOFF), to: knob('cutoff'), reason: 'all 3 inputs in use' },
    { name: 'a third into VCA 1 Volume', routes: others(2, VCA1_VOLUME), to: knob('outa_level'), reason: 'all 2 inputs in use' },
    { name: '64 routes', routes: full, to: knob('cutoff'), reason: 'matrix full — 64/64 routes in use' },
    { name: 'a socket of a full knob', routes: others(3, CUTOFF), to: jack('dst:0:1'), reason: 'all 3 inputs in use' },
  ];
  for (const row of rows) {
    await native.push('routesChanged', row.routes);
    await native.routeWritesSince(cursor);
    const band = await dragCable(page, jack(LFO1), row.to, async () => (await layer(page)).band);
    assert.ok(band.classes.includes('cable--invalid'), `${row.name}: the band is red over the target`);
    assert.deepEqual(await jackState(page, LFO1), { title: `REFUSED: ${row.reason}`, refused: true }, row.name);
    assert.equal(await spoken(page), `Patch refused: ${row.reason}`, row.name);
    assert.deepEqual(await native.routeWritesSince(cursor), [], `${row.name}: nothing reaches the engine`);
    assert.equal((await layer(page)).band, null);
  }

  // Legal: onto the Cutoff knob holding two routes, the route lands in its third socket;
  // the band was valid over the knob.
  await native.push('routesChanged', [route(0, 1, CUTOFF), route(1, 2, CUTOFF)]);
  await native.routeWritesSince(cursor);
  const band = await dragCable(page, jack(LFO1), knob('cutoff'), async () => (await layer(page)).band);
  assert.ok(!band.classes.includes('cable--invalid'), band.classes);
  assert.deepEqual(await native.routeWritesSince(cursor), [
    { type: 'setModRoute', slot: 2, source: 0, destination: CUTOFF }, { type: 'setParam', id: 'mod3_depth', value: 0 },
  ]);
  assert.equal(await page.evaluate(() => document.querySelector('.jack[data-jack="dst:0:2"]').getAttribute('aria-valuetext')),
    'LFO 1 depth +0.00 oct');

  // Either direction: a socket of Cutoff 2 dragged onto Env 1's output.
  await dragCable(page, jack('dst:9:0'), jack(ENV1));
  assert.deepEqual(await native.routeWritesSince(cursor), [
    { type: 'setModRoute', slot: 3, source: 1, destination: 9 }, { type: 'setParam', id: 'mod4_depth', value: 0 },
  ]);

  // From the keyboard: Enter on Env 2's output starts the cable, Enter on a socket of
  // Resonance completes it.
  await page.focus(jack('src:2'));
  await page.keyboard.press('Enter');
  assert.ok((await layer(page)).band, 'the band hangs from Env 2');
  await page.focus(jack('dst:15:0'));
  await page.keyboard.press('Enter');
  assert.deepEqual(await native.routeWritesSince(cursor), [
    { type: 'setModRoute', slot: 4, source: 2, destination: 15 }, { type: 'setParam', id: 'mod5_depth', value: 0 },
  ]);

  // A modulation-input socket takes a source dropped on it, and only a source.
  // The ring modulator sits below the instrument panel, under the window's edge: the pane
  // scrolls it just into view, where LFO 2's output (lower on the page than LFO 1's) still shows.
  const carrier = '[data-mod-in="ring_carrier"] .modin-jack';
  await page.evaluate((sel) => document.querySelector(sel).scrollIntoView({ block: 'end' }), carrier);
  await dragCable(page, jack(LFO2), carrier);
  assert.deepEqual(await native.routeWritesSince(cursor), [{ type: 'setParam', id: 'ring_carrier', value: 21 }]);
  assert.equal(await page.locator('#choice-menu').isHidden(), true);
  await dragCable(page, jack('dst:9:1'), carrier);
  assert.equal((await jackState(page, 'dst:9:1')).title, 'REFUSED: only a source can be patched into an input');
  assert.deepEqual(await native.routeWritesSince(cursor), []);
  await page.evaluate(() => {
    document.getElementById('controls-pane').scrollTop = 0;
  });

  // Released on the bare panel: "released on nothing".
  await dragCable(page, jack(ENV1), { x: 680, y: 845 });
  assert.equal((await jackState(page, ENV1)).title, 'REFUSED: released on nothing');
  assert.deepEqual(await native.routeWritesSince(cursor), []);
  assert.deepEqual(errors, []);
  await context.close();
});

test('two refusals 300 ms apart: the second reason holds until 700 ms after it, then the real tooltip', async () => {
  const { context, page, errors } = await consolePage([route(3, 0, CUTOFF)]);
  // The page's clock stands still except when the test moves it.
  await page.clock.install({ time: 0 });
  await page.clock.pauseAt(1000);
  const real = (await jackState(page, LFO1)).title;
  assert.ok(real.startsWith('LFO 1 out — '), real);
  await dragCable(page, jack(LFO1), jack(ENV1));
  await page.clock.runFor(300);
  await dragCable(page, jack(LFO1), knob('cutoff'));
  const at = async (ms) => {
    await page.clock.runFor(ms);
    return [await jackState(page, LFO1), await spoken(page)];
  };
  assert.deepEqual(await at(0), [{ title: 'REFUSED: already patched', refused: true }, 'Patch refused: already patched']);
  assert.deepEqual(await at(690), [{ title: 'REFUSED: already patched', refused: true }, 'Patch refused: already patched']);
  assert.deepEqual(await at(20), [{ title: real, refused: false }, 'Patch refused: already patched']);
  assert.deepEqual(await at(700), [{ title: real, refused: false }, '']);
  assert.deepEqual(errors, []);
  await context.close();
});

test('pulling cables off: 8 px pulls, 7 px is a tap, a double-click deletes, Alt-drag adds a second route', async () => {
  const { context, page, native, errors } = await consolePage([route(0, 0, CUTOFF), route(1, 1, 9)], CABLES);
  const cursor = { count: 0 };
  await native.routeWritesSince(cursor);
  // A point on the cable of `slot` where its hit band is what the pointer finds.
  const grip = (slot) => page.evaluate((s) => {
    const path = document.querySelector(`#patch-layer g[data-slot="${s}"] .cable-hit`);
    const total = path.getTotalLength();
    for (let f = 0.3; f < 0.8; f += 0.02) {
      const p = path.getPointAtLength(total * f);
      if (document.elementFromPoint(p.x, p.y) === path) return { x: p.x, y: p.y };
    }
    return null;
  }, slot);
  const rows = [
    { name: '7 px is a tap', slot: 0, dx: 7, dy: 0, sent: [] },
    { name: '5 + 5 px diagonally (7.07) is a tap', slot: 0, dx: 5, dy: 5, sent: [] },
    { name: '8 px pulls it off', slot: 0, dx: 0, dy: 8, sent: [{ type: 'clearModRoute', slot: 0 }, { type: 'setParam', id: 'mod1_depth', value: 0 }] },
  ];
  for (const row of rows) {
    const p = await grip(row.slot);
    assert.ok(p, `${row.name}: the cable can be gripped`);
    await page.mouse.move(p.x, p.y);
    await page.mouse.down();
    await page.mouse.move(p.x + row.dx, p.y + row.dy);
    await page.mouse.up();
    assert.deepEqual(await native.routeWritesSince(cursor), row.sent, row.name);
  }
  assert.deepEqual((await layer(page)).cables.map((c) => c.slot), [1]);

  // Alt-drag from Env 1's cable onto the Cutoff knob: a second route from Env 1.
  const p = await grip(1);
  const target = await centre(page, knob('cutoff'));
  await page.keyboard.down('Alt');
  await page.mouse.move(p.x, p.y);
  await page.mouse.down();
  await page.mouse.move(target.x, target.y, { steps: 5 });
  await page.mouse.up();
  await page.keyboard.up('Alt');
  assert.deepEqual(await native.routeWritesSince(cursor), [
    { type: 'setModRoute', slot: 0, source: 1, destination: CUTOFF }, { type: 'setParam', id: 'mod1_depth', value: 0 },
  ]);

  // A tap opens the cable's amount panel; the double-click lands where the panel leaves
  // the cable uncovered.
  const tap = await grip(1);
  await page.mouse.click(tap.x, tap.y);
  assert.equal(await page.evaluate(async () => (await import('./app.js')).attenuverterSlot()), 1);
  const q = await grip(1);
  await page.mouse.dblclick(q.x, q.y);
  assert.deepEqual((await native.routeWritesSince(cursor)).filter((m) => m.type === 'clearModRoute'), [{ type: 'clearModRoute', slot: 1 }]);
  assert.deepEqual((await layer(page)).cables.map((c) => c.slot), [0]);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a cable over a knob leaves the knob its press; hovering a cable swells it and dims the rest', async () => {
  const { context, page, native, errors } = await consolePage([route(0, 1, 9), route(1, 0, CUTOFF)], CABLES);
  const cursor = { count: 0 };
  await native.routeWritesSince(cursor);
  // Along Env 1's cable into Cutoff 2: points over a knob's dial, and points over bare panel.
  const points = await page.evaluate(() => {
    const path = document.querySelector('#patch-layer g[data-slot="0"] .cable-hit');
    const total = path.getTotalLength();
    const overKnob = [];
    const overPanel = [];
    for (let f = 0.05; f < 0.95; f += 0.005) {
      const p = path.getPointAtLength(total * f);
      const hit = document.elementFromPoint(p.x, p.y);
      const dial = hit && hit.closest('.k-dial');
      if (dial) overKnob.push({ x: p.x, y: p.y, id: dial.closest('.knob').dataset.param });
      else if (hit === path) overPanel.push({ x: p.x, y: p.y });
    }
    return { overKnob, overPanel };
  });
  assert.ok(points.overKnob.length > 0, 'the cable crosses a knob');
  assert.ok(points.overPanel.length > 0, 'the cable is hittable beside the knobs');

  // The player turns the knob under the cable: the knob's value moves, the route stays.
  const k = points.overKnob[0];
  await page.mouse.move(k.x, k.y);
  await page.mouse.down();
  await page.mouse.move(k.x, k.y - 30, { steps: 3 });
  await page.mouse.up();
  const sent = await native.routeWritesSince(cursor);
  assert.ok(sent.length > 0 && sent.every((m) => m.type === 'setParam' && m.id === k.id), JSON.stringify(sent));

  // Hovering the cable beside the knobs focuses it.
  const b = points.overPanel[Math.floor(points.overPanel.length / 2)];
  await page.mouse.move(b.x, b.y);
  const focus = await page.evaluate(() => {
    const line = (slot) => getComputedStyle(document.querySelector(`#patch-layer g[data-slot="${slot}"] .cable-line`));
    return {
      layer: document.getElementById('patch-layer').getAttribute('class'),
      focused: document.querySelector('#patch-layer g[data-slot="0"]').classList.contains('cable--focus'),
      width: line(0).strokeWidth,
      opacity: line(0).opacity,
      other: line(1).opacity,
    };
  });
  assert.deepEqual(focus, {
    layer: 'patch-layer patch-layer--focus patch-layer--all', focused: true, width: '3.2px', opacity: '1', other: '0.18',
  });
  await page.mouse.move(5, 855);
  assert.equal(await page.evaluate(() => document.getElementById('patch-layer').getAttribute('class')), 'patch-layer patch-layer--all');
  assert.deepEqual(errors, []);
  await context.close();
});

test('off the page: one end runs faint to its page tab; both ends off the page draw nothing', async () => {
  const SEQ_SOURCE = 43;
  const TONE_WIDTH = 193;
  const { context, page, errors } = await consolePage([route(0, SEQ_SOURCE, CUTOFF), route(1, SEQ_SOURCE, TONE_WIDTH)], CABLES);
  const shown = await layer(page);
  assert.deepEqual(shown.cables.map((c) => [c.slot, c.classes.includes('cable--offpage')]), [[0, true]]);
  const tab = await centre(page, '#page-tabs [data-page="arp"]');
  const start = shown.cables[0].d.split(' ').slice(1, 3).map(Number);
  assert.ok(Math.abs(start[0] - tab.x) < 0.11 && Math.abs(start[1] - tab.y) < 0.11, shown.cables[0].d);
  const style = await page.evaluate(() => {
    const g = document.querySelector('#patch-layer g[data-slot="0"]');
    return [getComputedStyle(g.querySelector('.cable-line')).opacity, getComputedStyle(g.querySelector('.cable-hit')).pointerEvents];
  });
  assert.deepEqual(style, ['0.22', 'none']);
  assert.deepEqual(errors, []);
  await context.close();
});

// Cables stay inside the controls pane: a cable from LFO 1 to a knob of the effects pane
// below, with the pane at its top, does not run down across the performance bar to where
// that knob lies out of sight; scrolled down to the knob, it does not run up across the
// header to LFO 1. Wherever its path leaves the pane's visible box, nothing of it is there
// (the page's hit test, which follows what is drawn, finds no part of the cable).
test('a cable to a module scrolled out of view is drawn inside the controls pane only', async () => {
  const { context, page, native, errors } = await consolePage([], CABLES);
  // The first destination whose knob sits in the effects pane.
  const dest = await page.evaluate(async () => {
    const app = await import('./app.js');
    for (let d = 0; d < 216; d += 1) {
      const info = app.jackInfo(`dst:${d}`);
      const el = info && app.destAnchorEls.get(info.anchor);
      if (el && document.getElementById('sections-fx').contains(el)) return d;
    }
    return -1;
  });
  assert.ok(dest >= 0, 'a destination in the effects pane');
  await native.push('routesChanged', [route(0, 0, dest)]);
  for (const where of ['top', 'knob']) {
    const seen = await page.evaluate(async ([d, w]) => {
      const app = await import('./app.js');
      const pane = document.getElementById('controls-pane');
      if (w === 'top') pane.scrollTop = 0;
      else app.destAnchorEls.get(app.jackInfo(`dst:${d}`).anchor).scrollIntoView({ block: 'center' });
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      const hit = document.querySelector('#patch-layer g[data-slot="0"] .cable-hit');
      if (!hit) return { drawn: false };
      const r = pane.getBoundingClientRect();
      const box = { left: r.left, top: r.top, right: r.left + pane.clientWidth, bottom: r.top + pane.clientHeight };
      let outside = 0;
      let shownOutside = 0;
      const length = hit.getTotalLength();
      for (let i = 0; i <= 400; i += 1) {
        const p = hit.getPointAtLength((length * i) / 400);
        if (p.x < 0 || p.y < 0 || p.x >= innerWidth || p.y >= innerHeight) continue;
        if (p.x > box.left - 2 && p.x < box.right + 2 && p.y > box.top - 2 && p.y < box.bottom + 2) continue;
        outside += 1;
        if (document.elementsFromPoint(p.x, p.y).includes(hit)) shownOutside += 1;
      }
      return { drawn: true, outside, shownOutside };
    }, [dest, where]);
    assert.equal(seen.drawn, true, `the cable is drawn (pane at the ${where})`);
    assert.ok(seen.outside > 0, `the cable's path leaves the pane (pane at the ${where})`);
    assert.equal(seen.shownOutside, 0, `the cable is drawn outside the pane (pane at the ${where})`);
  }
  assert.deepEqual(errors, []);
  await context.close();
});

// A page built at 200 % in a window of the screen's size, where the header gives way (its tools
// in the foot row under it): the build makes the band's groups anew and lays the header out
// again after the cables are drawn, the pane moving under them. The pane's clip and every
// cable end follow it.
test('a page built while the header gives way keeps the pane\'s clip and the cable ends on the pane', async () => {
  const { context, page, native, errors } = await openPage(harness, {
    viewport: { width: 1920, height: 1200 }, storage: { ...CABLES, 'orvane-ui-scale': '2' },
  });
  assert.equal(await native.offerReady(readyPayload({ routes: SHARED_ROUTES })), true);
  const seen = await page.evaluate(async () => {
    const app = await import('./app.js');
    const mid = (el) => {
      const r = app.clientBox(el);
      return [r.left + r.width / 2, r.top + r.height / 2];
    };
    app.renderPage('voice');
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    // Each drawn end's distance from its jack's centre, and the clip's [x, y, width, height]
    // less the pane's visible box, in pixels.
    const ends = [];
    for (const cable of app.cableModel({ onPage: () => true })) {
      const dots = [...document.querySelectorAll(`#patch-layer g[data-slot="${cable.slot}"] .cable-dot`)].map(mid);
      const jacks = [cable.from, cable.to].map((k) => app.anchorFor(k)).filter((a) => a?.onPage).map((a) => mid(a.el));
      if (dots.length === 0 || dots.length !== jacks.length) ends.push(-1);
      else dots.forEach(([x, y], i) => ends.push(Math.hypot(x - jacks[i][0], y - jacks[i][1])));
    }
    const rect = document.querySelector('#patch-pane-clip rect');
    const pane = document.getElementById('controls-pane');
    const p = app.layoutBox(pane);
    const l = app.layoutBox(document.getElementById('patch-layer'));
    const want = [p.left - l.left + pane.clientLeft, p.top - l.top + pane.clientTop, pane.clientWidth, pane.clientHeight];
    const clip = ['x', 'y', 'width', 'height'].map((a, i) => Number(rect.getAttribute(a)) - want[i]);
    return { foot: !document.getElementById('chrome-foot').hidden, ends, clip };
  });
  assert.equal(seen.foot, true, 'the header gives way');
  assert.ok(seen.ends.length > 0 && seen.ends.every((d) => d >= 0 && d <= 1), `cable ends off their jacks: ${seen.ends}`);
  assert.ok(seen.clip.every((d) => Math.abs(d) <= 1), `the pane's clip is off: ${seen.clip}`);
  assert.deepEqual(errors, []);
  await context.close();
});

// A route push whose cable ends on a header knob's plug that the same change reveals (the
// plug is shown with the jacks, after the cables are drawn): the cable is drawn once the
// page is laid out, without anything else redrawing the layer.
test('a pushed route to a header plug hangs its cable once the plug is shown', async () => {
  const { context, page, native, errors } = await consolePage([], CABLES);
  await native.push('routesChanged', [route(0, 1, 8)]);
  await waitInPage(page, async () => (await import('./app.js')).cableLayerState().cables.length === 1);
  const shown = await layer(page);
  const plug = await centre(page, jack('dst:8:0'));
  const end = shown.cables[0].d.split(' ').slice(-2).map(Number);
  assert.ok(Math.abs(end[0] - plug.x) < 0.11 && Math.abs(end[1] - plug.y) < 0.11, shown.cables[0].d);
  assert.deepEqual(errors, []);
  await context.close();
});

// While a cable is dragged no title is left on the way from the target up (the web view's
// tooltip would cover the target); after the drop the target keeps none while the pointer
// stays on it (the amount panel opens beside it), and leaving gives every title back.
test('a cable drag takes the titles off its target until the pointer has left it', async () => {
  const { context, page, errors } = await consolePage();
  const titles = () => page.evaluate(() => {
    const knob = document.querySelector('.knob[data-param="cutoff"]');
    let n = 0;
    for (let e = knob; e; e = e.parentElement) if (e.getAttribute('title')) n += 1;
    return { knob: knob.getAttribute('title'), onTheWay: n };
  });
  const before = await titles();
  assert.ok(before.knob && before.onTheWay > 0);
  const from = await centre(page, jack(LFO1));
  const to = await centre(page, `${knob('cutoff')} svg`);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 5 });
  assert.deepEqual(await titles(), { knob: null, onTheWay: 0 }, 'during the drag');
  await page.mouse.up();
  await page.mouse.move(to.x + 1, to.y + 1);
  assert.ok((await page.evaluate(async () => (await import('./app.js')).attenuverterState())) !== null);
  assert.deepEqual(await titles(), { knob: null, onTheWay: 0 }, 'after the drop, on the target');
  const away = await centre(page, '.perf-bar-label');
  await page.mouse.move(away.x, away.y);
  assert.deepEqual(await titles(), before, 'after leaving the target');
  assert.deepEqual(errors, []);
  await context.close();
});
