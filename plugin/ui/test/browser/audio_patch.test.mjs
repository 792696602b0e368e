// The voice's audio patching in headless Chromium: the input sockets and output footers on
// the rails, a player dragging an output onto an input and onto an FM drop-down, a
// downstream choice refused at the socket, an audio cable pulled off, and the engine's
// refusal mask turning an input red.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { engineParams, readyPayload } from '../support/fixture.mjs';
import { openPage, startHarness } from '../support/browser.mjs';

const WIDE = { width: 1360, height: 860 };
const OSC2_OUT = '.jack[data-jack="src:33"]';
const FILTER1_IN = '[data-audio-in="filter1_in"]';

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

async function voicePage(values = {}, storage = undefined) {
  const opened = await openPage(harness, { viewport: WIDE, storage });
  const params = engineParams().map((p) => (p.id in values ? { ...p, value: values[p.id] } : p));
  assert.equal(await opened.native.offerReady(readyPayload({ params })), true);
  return opened;
}

async function centre(page, sel) {
  await page.locator(sel).first().scrollIntoViewIfNeeded();
  const box = await page.locator(sel).first().boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

async function drag(page, from, to) {
  const a = await centre(page, from);
  const b = await centre(page, to);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps: 6 });
  await page.mouse.up();
}

test('the surface: input sockets on the title rows, outputs in footers, BUS first in the VCA footers', async () => {
  const { context, page, errors } = await voicePage();
  const seen = await page.evaluate(async () => {
    const app = await import('./app.js');
    const root = document.getElementById('app');
    const before = root.innerHTML;
    const observer = new MutationObserver(() => {});
    observer.observe(root, { subtree: true, childList: true, attributes: true, characterData: true });
    app.installAudioPatchSurface();
    const mutations = observer.takeRecords().length;
    observer.disconnect();
    const socket = document.querySelector('[data-audio-in="filter1_in"]');
    const footer = (rail) => document.querySelector(`[data-rail="${rail}"] .audio-footer`);
    return {
      same: root.innerHTML === before,
      mutations,
      inHead: socket.parentElement.parentElement.classList.contains('module-head'),
      dropdown: document.querySelector('.ctl[data-param="filter1_in"]') !== null,
      title: socket.title,
      osc2: [document.querySelectorAll('.jack[data-jack="src:33"]').length, footer('osc2').contains(document.querySelector('.jack[data-jack="src:33"]'))],
      osc2Title: document.querySelector('.jack[data-jack="src:33"]').title.split('\n')[0],
      vca: ['outa', 'outb'].map((rail) => {
        const first = footer(rail).firstElementChild;
        return [first.dataset.param, first.querySelector('.ctl-label').textContent, footer(rail).querySelector('.jack--out').title];
      }),
      fm: document.querySelector('.ctl[data-param="osc2_fm_in"]').dataset.audioIn,
      mark: document.querySelector('[data-rail="ring"] .module-head .audio-mark').title,
    };
  });
  assert.deepEqual(seen, {
    same: true,
    mutations: 0,
    inHead: true,
    dropdown: false,
    title: 'Filter 1 input: SHAPE 1 (normalled)\nDrop an output here, or click to choose',
    osc2: [1, true],
    osc2Title: 'Osc 2 out — drag to an input, or onto any knob to modulate it',
    vca: [
      ['outa_fx_bus', 'BUS', 'VCA 1 out — the signal leaves here'],
      ['outb_fx_bus', 'BUS', 'VCA 2 out — the signal leaves here'],
    ],
    fm: 'osc2_fm_in',
    mark: 'Ring Mod input — wired to the mixer output',
  });

  // Shape 2 moved before the filters: its input is out of the path.
  await page.evaluate(async () => {
    const app = await import('./app.js');
    app.setParam(app.defsById.get('shape2_pos'), 0);
  });
  const shape2 = await page.evaluate(() => {
    const el = document.querySelector('[data-audio-in="shape2_in"]');
    return [el.classList.contains('jack--inert'), el.title.split('\n').at(-1)];
  });
  assert.deepEqual(shape2, [true, 'Shape 2 is in the PRE position; this input is not in the path']);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the player patches Osc 2 into Filter 1, is refused on an FM drop-down and on a downstream choice', async () => {
  const { context, page, native, errors } = await voicePage();
  // The page's clock stands still except when the test moves it.
  await page.clock.install({ time: 0 });
  await page.clock.pauseAt(1000);
  const cursor = { count: 0 };
  await native.routeWritesSince(cursor);

  await drag(page, OSC2_OUT, FILTER1_IN);
  assert.deepEqual(await native.routeWritesSince(cursor), [{ type: 'setParam', id: 'filter1_in', value: 10 }]);
  const after = await page.evaluate(() => ({
    menu: document.getElementById('choice-menu').hidden,
    patched: document.querySelector('[data-audio-in="filter1_in"]').classList.contains('jack--patched'),
    title: document.querySelector('[data-audio-in="filter1_in"]').title.split('\n')[0],
  }));
  assert.deepEqual(after, { menu: true, patched: true, title: 'Filter 1 input: OSC 2' });
  // MENUS: hovering the input ghosts its cable on the layer.
  await page.hover(FILTER1_IN);
  const ghosts = await page.evaluate(async () => (await import('./app.js')).cableLayerState().audio
    .map((c) => [c.jack, c.classes.includes('cable--ghost'), c.title.split(' — ')[0]]));
  assert.deepEqual(ghosts, [['filter1_in', true, 'Osc 2 → Filter 1']]);
  await page.mouse.move(5, 855);

  await drag(page, OSC2_OUT, '.ctl[data-param="osc1_fm_in"] .ctl-select');
  assert.equal(await page.locator(OSC2_OUT).getAttribute('title'), 'REFUSED: an oscillator has no audio input — use its FM selector');
  assert.equal(await page.locator('#patch-refusal').textContent(), 'Patch refused: an oscillator has no audio input — use its FM selector');
  assert.deepEqual(await native.routeWritesSince(cursor), []);

  // From the socket's own choices: SHAPE 2 comes after Filter 1, so the page refuses it.
  await page.click(FILTER1_IN);
  await page.click('#choice-menu-listbox .choice-menu-item:has-text("SHAPE 2")');
  assert.equal(await page.locator(FILTER1_IN).evaluate((el) => el.classList.contains('jack--refused')), true);
  assert.deepEqual(await native.routeWritesSince(cursor), []);
  await page.clock.runFor(700);
  assert.equal(await page.locator(FILTER1_IN).evaluate((el) => el.classList.contains('jack--refused')), false);
  assert.deepEqual(errors, []);
  await context.close();
});

test('CABLES: a patched audio cable pulled off goes back to its normal; an engine refusal turns it red', async () => {
  const { context, page, native, errors } = await voicePage({ filter1_in: 10 }, { 'orvane.patchMode': 'cables' });
  const cursor = { count: 0 };
  await native.routeWritesSince(cursor);
  const cable = () => page.evaluate(async () => (await import('./app.js')).cableLayerState().audio
    .filter((c) => c.jack === 'filter1_in').map((c) => [c.classes.includes('cable--patched'), c.classes.includes('cable--refused')]));
  assert.deepEqual(await cable(), [[true, false]]);

  // The engine could not wire input 1 (Filter 1): the socket and its cable turn red.
  await native.push('analysis', { audioPatchRejected: 2 });
  assert.deepEqual(await cable(), [[true, true]]);
  const socket = await page.evaluate((sel) => {
    const el = document.querySelector(sel);
    return [el.classList.contains('jack--refused'), el.title.split('\n').at(-1)];
  }, FILTER1_IN);
  assert.deepEqual(socket, [true, 'REFUSED: the engine could not wire this source here (a loop); it is running at NORM']);
  await native.push('analysis', { audioPatchRejected: 0 });
  assert.deepEqual(await cable(), [[true, false]]);

  const grip = await page.evaluate(() => {
    const path = document.querySelector('#patch-layer g[data-audio-jack="filter1_in"] .cable-hit');
    const total = path.getTotalLength();
    for (let f = 0.2; f < 0.9; f += 0.02) {
      const p = path.getPointAtLength(total * f);
      if (document.elementFromPoint(p.x, p.y) === path) return { x: p.x, y: p.y };
    }
    return null;
  });
  assert.ok(grip, 'the cable can be gripped');
  await page.mouse.move(grip.x, grip.y);
  // Hovering it focuses its input: it swells, the layer dims the rest.
  const focus = await page.evaluate(() => [
    document.getElementById('patch-layer').classList.contains('patch-layer--focus'),
    document.querySelector('#patch-layer g[data-audio-jack="filter1_in"]').classList.contains('cable--focus'),
    document.querySelector('#patch-layer g[data-audio-jack="vca_in"]').classList.contains('cable--focus'),
  ]);
  assert.deepEqual(focus, [true, true, false]);
  await page.mouse.down();
  await page.mouse.move(grip.x + 6, grip.y + 6, { steps: 2 });
  await page.mouse.up();
  assert.deepEqual(await native.routeWritesSince(cursor), [{ type: 'setParam', id: 'filter1_in', value: 0 }]);
  assert.deepEqual(await cable(), [[false, false]]);
  assert.deepEqual(errors, []);
  await context.close();
});
