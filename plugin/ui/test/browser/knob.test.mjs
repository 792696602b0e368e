// Knobs made by makeKnob in the served page, played in headless Chromium as a player does:
// drags, Shift-drags, double-clicks, keys and the wheel, with the "setParam" messages the
// stand-in native side receives, the readouts and the undo steps checked; the drawing, the
// ruler and the modulation ring; the wheel router.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { readyPayload } from '../support/fixture.mjs';
import { clearConsole, openPage, startHarness } from '../support/browser.mjs';

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

const knobSel = (id) => `.knob[data-param="${id}"]`;

// Builds knobs for `ids` alone into the emptied console pane, under `spacerPx` of empty room
// that makes the pane scroll.
async function placeKnobs(page, ids, spacerPx = 0) {
  await clearConsole(page);
  await page.evaluate(async ([list, spacer]) => {
    const app = await import('./app.js');
    const host = document.getElementById('sections');
    for (const id of list) host.append(app.makeKnob(app.defsById.get(id)));
    if (spacer) host.append(Object.assign(document.createElement('div'), { style: `height:${spacer}px` }));
  }, [ids, spacerPx]);
}

// Opens the page with the engine's registry and places knobs for `ids`.
async function pageWithKnobs(ids, spacerPx = 0) {
  const opened = await openPage(harness);
  assert.equal(await opened.native.offerReady(readyPayload()), true);
  await placeKnobs(opened.page, ids, spacerPx);
  return opened;
}

// What a knob shows: its readout, its ARIA value and the page's value.
function shown(page, id) {
  return page.evaluate(async (pid) => {
    const app = await import('./app.js');
    const el = document.querySelector(`.knob[data-param="${pid}"]`);
    return {
      readout: el.querySelector('.k-value').textContent,
      now: el.getAttribute('aria-valuenow'),
      text: el.getAttribute('aria-valuetext'),
      value: app.state.values[pid],
    };
  }, id);
}

function undoDepth(page) {
  return page.evaluate(async () => (await import('./app.js')).undoModel().undoDepth);
}

async function dialCentre(page, id) {
  const box = await page.locator(`${knobSel(id)} .k-dial`).boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

// A vertical drag on a knob's dial: up by `up` px in `moves` pointer moves, with an
// optional pause (ms) halfway.
async function drag(page, id, up, { moves = 10, pauseMs = 0 } = {}) {
  const c = await dialCentre(page, id);
  await page.mouse.move(c.x, c.y);
  await page.mouse.down();
  const half = Math.floor(moves / 2);
  await page.mouse.move(c.x, c.y - (up * half) / moves, { steps: half });
  if (pauseMs) await page.waitForTimeout(pauseMs);
  await page.mouse.move(c.x, c.y - up, { steps: moves - half });
  await page.mouse.up();
}

test('drags sweep the taper with one message per move and one undo step per gesture; Shift is ten times finer; double-click resets', async () => {
  const { context, page, native, errors } = await pageWithKnobs(['cutoff', 'mod1_depth']);
  const seen = { count: 0 };
  // The host moves cutoff to its minimum: the built knob follows, and no step is recorded.
  await native.push('paramsChanged', { cutoff: 20 });
  assert.deepEqual(await shown(page, 'cutoff'), { readout: '20 Hz', now: '20', text: '20 Hz', value: 20 });
  await native.paramsSince(seen);

  // 150 px up from the minimum reaches the maximum, even with a pause mid-drag.
  await drag(page, 'cutoff', 150, { moves: 10, pauseMs: 800 });
  const sent = await native.paramsSince(seen);
  assert.equal(sent.length, 10, 'one message per move');
  assert.ok(sent.every(([id]) => id === 'cutoff'));
  assert.deepEqual(sent.at(-1), ['cutoff', 20000]);
  assert.ok(sent.every(([, v], i) => i === 0 || v > sent[i - 1][1]), 'upward is more');
  assert.equal((await shown(page, 'cutoff')).readout, '20000 Hz');
  assert.equal(await undoDepth(page), 1, 'the whole drag is one step');

  await page.keyboard.press('Control+z');
  assert.deepEqual(await native.paramsSince(seen), [['cutoff', 20]], 'one undo takes the whole drag back');
  // The undo rebuilt the console; the knobs are placed alone again.
  await placeKnobs(page, ['cutoff', 'mod1_depth']);

  // Half the travel on a logarithmic knob is the geometric middle, not the arithmetic one.
  await drag(page, 'cutoff', 75);
  const middle = await shown(page, 'cutoff');
  assert.equal(middle.readout, '632 Hz');
  assert.ok(Math.abs(middle.value - 632.456) < 0.01, String(middle.value));
  assert.equal(middle.text, '632 Hz');

  // Shift: the same 150 px moves a tenth of the travel.
  await native.push('paramsChanged', { mod1_depth: -15 });
  await native.paramsSince(seen);
  await page.keyboard.down('Shift');
  await drag(page, 'mod1_depth', 150);
  await page.keyboard.up('Shift');
  const fine = await shown(page, 'mod1_depth');
  assert.ok(Math.abs(fine.value - -12) < 1e-9, String(fine.value));
  assert.equal(fine.readout, '-12.0');
  assert.equal((await native.paramsSince(seen)).length, 10);

  // Shift pressed halfway through a drag refines from where the knob is, without a jump:
  // 75 px coarse is half the travel (0), 75 px fine another twentieth (+1.5).
  await native.push('paramsChanged', { mod1_depth: -15 });
  const d = await dialCentre(page, 'mod1_depth');
  await page.mouse.move(d.x, d.y);
  await page.mouse.down();
  await page.mouse.move(d.x, d.y - 75, { steps: 3 });
  await page.keyboard.down('Shift');
  await page.mouse.move(d.x, d.y - 150, { steps: 3 });
  await page.keyboard.up('Shift');
  await page.mouse.up();
  assert.ok(Math.abs((await shown(page, 'mod1_depth')).value - 1.5) < 1e-9);
  await native.paramsSince(seen);

  // Double-click sets the registry default.
  await page.dblclick(`${knobSel('mod1_depth')} .k-dial`);
  assert.deepEqual((await native.paramsSince(seen)).at(-1), ['mod1_depth', 0]);
  assert.equal((await shown(page, 'mod1_depth')).readout, '0.00');
  assert.deepEqual(errors, []);
  await context.close();
});

test('keys step a focused knob; the wheel edits it only while wheel edits are on, one step per notch', async () => {
  const { context, page, native, errors } = await pageWithKnobs(['arp_octaves', 'cutoff'], 3000);
  const seen = { count: 0 };
  await native.paramsSince(seen);
  await page.focus(knobSel('arp_octaves'));
  // [key, the value after it, whether it was sent: a step on against an end sends nothing]
  const keys = [
    ['ArrowUp', 2, true], ['ArrowRight', 3, true], ['ArrowDown', 2, true], ['ArrowLeft', 1, true],
    ['ArrowDown', 1, false], ['End', 4, true], ['ArrowUp', 4, false], ['Home', 1, true],
  ];
  for (const [key, want, sent] of keys) {
    await page.keyboard.press(key);
    assert.deepEqual(await native.paramsSince(seen), sent ? [['arp_octaves', want]] : [], key);
    assert.equal((await shown(page, 'arp_octaves')).readout, String(want), key);
  }
  // A key the knob does not use stays the page's, and an arrow aimed at an element inside
  // the knob (a socket, a plug) is that element's.
  const taken = await page.evaluate(() => {
    const el = document.querySelector('.knob[data-param="arp_octaves"]');
    const press = (target, key) => !target.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
    return [press(el, 'a'), press(el.querySelector('.k-label'), 'ArrowUp')];
  });
  assert.deepEqual(taken, [false, false]);
  assert.deepEqual(await native.paramsSince(seen), []);

  const pane = () => page.evaluate(() => document.getElementById('controls-pane').scrollTop);
  const c = await dialCentre(page, 'arp_octaves');
  await page.mouse.move(c.x, c.y);
  await page.mouse.wheel(0, -100);
  await page.waitForFunction(() => document.getElementById('controls-pane').scrollTop === 0);
  assert.deepEqual(await native.paramsSince(seen), [], 'wheel edits off: the knob is not edited');

  await page.evaluate(async () => (await import('./app.js')).setKnobWheelEdits(true));
  // A notch of any size is one step; up raises; a notch on against the top sends nothing.
  for (const [dy, want] of [[-100, 2], [-5000, 3], [-1, 4], [-100, null], [100, 3], [9e6, 2]]) {
    await page.mouse.wheel(0, dy);
    assert.deepEqual(await native.paramsSince(seen), want === null ? [] : [['arp_octaves', want]], `wheel ${dy}`);
  }
  assert.equal(await pane(), 0, 'the console stayed put');
  assert.equal((await shown(page, 'arp_octaves')).readout, '2');
  assert.deepEqual(errors, []);
  await context.close();
});

test('each gesture of the player\'s is one host edit gesture around its writes; writes of no gesture carry none', async () => {
  const { context, page, native, errors } = await pageWithKnobs(['cutoff', 'arp_octaves'], 3000);
  const trail = { count: 0 };
  await native.gesturesSince(trail);
  const bracket = (id, writes) => [`gestureBegin ${id}`, ...Array(writes).fill(`set ${id}`), `gestureEnd ${id}`];

  // A drag: begun at the first write, ended at the release, whatever the pause between.
  await drag(page, 'cutoff', 60, { moves: 6, pauseMs: 300 });
  assert.deepEqual(await native.gesturesSince(trail), bracket('cutoff', 6));
  // A press and release that moved nothing wrote nothing: no gesture either.
  const c = await dialCentre(page, 'cutoff');
  await page.mouse.move(c.x, c.y);
  await page.mouse.down();
  await page.mouse.up();
  assert.deepEqual(await native.gesturesSince(trail), []);
  // A drag whose pointer is taken away (the capture lost) ends there; its release adds nothing.
  // (Down: the drag above left Cutoff near its top.)
  await page.mouse.down();
  await page.mouse.move(c.x, c.y + 20, { steps: 2 });
  await page.evaluate(() => document.querySelector('.knob[data-param="cutoff"] .k-dial')
    .dispatchEvent(new PointerEvent('pointercancel', { pointerId: 1 })));
  assert.deepEqual(await native.gesturesSince(trail), bracket('cutoff', 2));
  await page.mouse.move(c.x, c.y + 40, { steps: 2 });
  await page.mouse.up();
  assert.deepEqual(await native.gesturesSince(trail), []);
  // A double-click: one write, one gesture.
  await page.dblclick(`${knobSel('cutoff')} .k-dial`);
  assert.deepEqual(await native.gesturesSince(trail), bracket('cutoff', 1));

  // Keys and wheel notches: a gesture each.
  await page.focus(knobSel('arp_octaves'));
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowUp');
  assert.deepEqual(await native.gesturesSince(trail), [...bracket('arp_octaves', 1), ...bracket('arp_octaves', 1)]);
  await page.evaluate(async () => (await import('./app.js')).setKnobWheelEdits(true));
  const o = await dialCentre(page, 'arp_octaves');
  await page.mouse.move(o.x, o.y);
  await page.mouse.wheel(0, 100);
  assert.deepEqual(await native.gesturesSince(trail), bracket('arp_octaves', 1));

  // The host's values adopted, a write of the page's own and an undo: no gesture.
  await native.push('paramsChanged', { cutoff: 300 });
  await page.evaluate(async () => {
    const app = await import('./app.js');
    app.setParam(app.defsById.get('arp_octaves'), 1);
  });
  await page.keyboard.press('Control+z');
  const written = await native.gesturesSince(trail);
  assert.equal(written[0], 'set arp_octaves');
  assert.ok(written.length > 1 && written.every((w) => w.startsWith('set ')), String(written));
  assert.deepEqual(errors, []);
  await context.close();
});

test('a gesture that leaves the value as it was tells the host nothing and adds no undo step; one that leaves the end stop is told from its first change', async () => {
  const { context, page, native, errors } = await pageWithKnobs(['osc1_level', 'arp_octaves'], 3000);
  await page.evaluate(async () => (await import('./app.js')).setKnobWheelEdits(true));
  const trail = { count: 0 };
  await native.gesturesSince(trail);
  const depth0 = await undoDepth(page);
  const wheel = (id, dy) => async () => {
    const c = await dialCentre(page, id);
    await page.mouse.move(c.x, c.y);
    await page.mouse.wheel(0, dy);
  };
  const keys = (id, ...list) => async () => {
    await page.focus(knobSel(id));
    for (const k of list) await page.keyboard.press(k);
  };

  // Osc 1 Level rests at its top (1, its default) and Octaves at its bottom (1, its default).
  const still = [
    ['a drag on up past the top', () => drag(page, 'osc1_level', 60)],
    ['a drag on down past the bottom of a whole-number knob', () => drag(page, 'arp_octaves', -60)],
    ['a wheel notch up at the top', wheel('osc1_level', -100)],
    ['a wheel notch down at the bottom', wheel('arp_octaves', 100)],
    ['ArrowUp and End at the top', keys('osc1_level', 'ArrowUp', 'End')],
    ['ArrowDown and Home at the bottom', keys('arp_octaves', 'ArrowDown', 'Home')],
    ['a double-click on a knob at its default', () => page.dblclick(`${knobSel('osc1_level')} .k-dial`)],
  ];
  for (const [what, act] of still) {
    await act();
    assert.deepEqual(await native.gesturesSince(trail), [], what);
    assert.equal(await undoDepth(page), depth0, what);
    assert.deepEqual(await shown(page, 'osc1_level'), { readout: '1.00', now: '1', text: '1.00', value: 1 }, what);
    assert.equal((await shown(page, 'arp_octaves')).value, 1, what);
  }

  // Pressed at the top, on up 30 px, then down to 30 px under the press: the moves above the
  // press point change nothing, the three under it are the gesture.
  const c = await dialCentre(page, 'osc1_level');
  await page.mouse.move(c.x, c.y);
  await page.mouse.down();
  await page.mouse.move(c.x, c.y - 30, { steps: 3 });
  await page.mouse.move(c.x, c.y + 30, { steps: 6 });
  await page.mouse.up();
  assert.deepEqual(await native.gesturesSince(trail),
    ['gestureBegin osc1_level', 'set osc1_level', 'set osc1_level', 'set osc1_level', 'gestureEnd osc1_level']);
  assert.equal(await undoDepth(page), depth0 + 1);
  assert.equal((await shown(page, 'osc1_level')).value, 0.8);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the wheel router scrolls the console, a scrollable floating panel, or nothing; Ctrl and sideways wheels are the browser\'s', async () => {
  const { context, page, native, errors } = await pageWithKnobs(['cutoff'], 3000);
  const seen = { count: 0 };
  await native.paramsSince(seen);
  const scrolls = () => page.evaluate(() => ['controls-pane', 'patch-menu', 'choice-menu']
    .map((id) => document.getElementById(id).scrollTop));

  // Wheel edits off: over a knob the wheel moves the console.
  const c = await dialCentre(page, 'cutoff');
  await page.mouse.move(c.x, c.y);
  await page.mouse.wheel(0, 120);
  await page.waitForFunction(() => document.getElementById('controls-pane').scrollTop === 120);
  assert.deepEqual(await native.paramsSince(seen), []);

  // Two floating panels: one with a list taller than its box, one that fits.
  await page.evaluate(() => {
    const panel = (id, left, rows) => {
      const el = document.getElementById(id);
      el.hidden = false;
      el.style.cssText = `position:fixed;top:120px;left:${left}px;width:160px;height:100px;overflow-y:auto;z-index:9`;
      for (let i = 0; i < rows; i += 1) el.append(Object.assign(document.createElement('div'), { textContent: `row ${i}`, style: 'height:20px' }));
    };
    panel('patch-menu', 300, 30);
    panel('choice-menu', 500, 2);
  });
  await page.mouse.move(380, 170);
  await page.mouse.wheel(0, 60);
  await page.waitForFunction(() => document.getElementById('patch-menu').scrollTop === 60);
  await page.mouse.move(580, 170);
  await page.mouse.wheel(0, 60);
  await page.waitForTimeout(100);
  assert.deepEqual(await scrolls(), [120, 60, 0], 'the console stays put behind both panels');

  // Line and page deltas, a delta far past the end, Ctrl and a sideways wheel.
  const outcomes = await page.evaluate(() => {
    const pane = document.getElementById('controls-pane');
    const target = document.querySelector('.knob .k-label');
    const send = (init) => {
      const before = pane.scrollTop;
      const prevented = !target.dispatchEvent(new WheelEvent('wheel', { bubbles: true, cancelable: true, ...init }));
      return [prevented, pane.scrollTop - before];
    };
    pane.scrollTop = 0;
    return {
      lines: send({ deltaY: 3, deltaMode: 1 }),
      page: send({ deltaY: 1, deltaMode: 2 }),
      height: pane.clientHeight,
      past: send({ deltaY: 1e9 }),
      atEnd: pane.scrollTop === pane.scrollHeight - pane.clientHeight,
      back: send({ deltaY: -1e9, deltaMode: 2 }),
      ctrl: send({ deltaY: 100, ctrlKey: true }),
      sideways: send({ deltaY: 10, deltaX: 40 }),
    };
  });
  assert.deepEqual(outcomes.lines, [true, 48]);
  assert.deepEqual(outcomes.page, [true, outcomes.height]);
  assert.equal(outcomes.past[0], true);
  assert.equal(outcomes.atEnd, true, 'a huge delta stops at the end');
  assert.equal(outcomes.back[0], true);
  assert.deepEqual(outcomes.ctrl, [false, 0]);
  assert.deepEqual(outcomes.sideways, [false, 0]);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the dial draws the value: a bipolar fill from twelve o\'clock, ARIA values as read out, the ring radius, and the ruler', async () => {
  const { context, page, native, errors } = await pageWithKnobs(['osc1_fine', 'cutoff', 'character_warmth', 'cab_mic_pos', 'tape_speed']);
  const face = (id) => page.evaluate((pid) => {
    const el = document.querySelector(`.knob[data-param="${pid}"]`);
    return {
      fill: el.querySelector('.k-fill').getAttribute('d'),
      now: el.getAttribute('aria-valuenow'),
      text: el.getAttribute('aria-valuetext'),
      range: [el.getAttribute('aria-valuemin'), el.getAttribute('aria-valuemax')],
    };
  }, id);
  assert.deepEqual(await face('osc1_fine'), { fill: '', now: '0', text: '0.00 ct', range: ['-50', '50'] });
  await native.push('paramsChanged', { osc1_fine: 50 });
  assert.deepEqual(await face('osc1_fine'), {
    fill: 'M 40.00 10.00 A 30.00 30.00 0 0 1 61.21 61.21', now: '50', text: '+50.0 ct', range: ['-50', '50'],
  });

  // The delay's mode renames its knobs in place: label, tooltip and readout.
  const speed = () => page.evaluate(() => {
    const el = document.querySelector('.knob[data-param="tape_speed"]');
    return [el.querySelector('.k-label').textContent, el.title.split('\n')[0], el.querySelector('.k-value').textContent];
  });
  assert.deepEqual(await speed(), ['Speed', 'Speed — Tape Speed', '7.50 ips']);
  await native.push('paramsChanged', { tape_mode: 1 });
  assert.deepEqual(await speed(), ['Tone', 'Tone — Tape Speed', 'FLAT']);

  // A live ring sits at 36 units, and further out on the knob with the saturation ring.
  const radii = await page.evaluate(async () => {
    const app = await import('./app.js');
    return ['cutoff', 'character_warmth'].map((id) => {
      const el = app.knobElsById.get(id);
      el.setModRing({ tBase: 0.2, tMod: 0.6, live: true, family: 'lfo', name: 'LFO 1' });
      return el.modRingEls.collar.getAttribute('d').match(/ A ([\d.]+) /)[1];
    });
  });
  assert.deepEqual(radii, ['36.00', '38.00']);

  // The microphone ruler: the EDGE tick places the value at exactly 1.0, a quarter along.
  const seen = { count: 0 };
  await native.paramsSince(seen);
  const ticks = await page.$$eval(`${knobSel('cab_mic_pos')} .k-tick`, (els) => els.map((b) => [b.textContent, b.title]));
  assert.deepEqual(ticks.map(([label]) => label), ['CAP', 'EDGE', 'CONE', 'C.EDGE', 'OFF-AXIS']);
  assert.deepEqual(ticks[1], ['EDGE', 'Cap Edge — click to place the mic here exactly']);
  assert.ok(ticks.every(([, title]) => title.endsWith(' — click to place the mic here exactly')));
  await page.click(`${knobSel('cab_mic_pos')} .k-tick >> text=EDGE`);
  assert.deepEqual(await native.paramsSince(seen), [['cab_mic_pos', 1]]);
  const where = await page.evaluate(() => {
    const ruler = document.querySelector('.knob[data-param="cab_mic_pos"] .k-ruler').getBoundingClientRect();
    const dot = document.querySelector('.knob[data-param="cab_mic_pos"] .k-ruler-marker').getBoundingClientRect();
    return (dot.left + dot.width / 2 - ruler.left - 3) / (ruler.width - 6);
  });
  assert.ok(Math.abs(where - 0.25) < 0.01, `marker at ${where}`);
  assert.equal((await shown(page, 'cab_mic_pos')).readout, 'Cap Edge');
  assert.deepEqual(errors, []);
  await context.close();
});

test('the modulation ring: a route at rest shows collar and dot, the tooltip names the source, and an unchanged spec writes nothing', async () => {
  const { context, page, errors } = await pageWithKnobs(['cutoff']);
  const result = await page.evaluate(async () => {
    const app = await import('./app.js');
    const el = app.knobElsById.get('cutoff');
    const parts = el.modRingEls;
    const plainTitle = el.title;
    const spec = { tBase: 0.5, tMod: 0.5, live: true, family: 'lfo', name: 'LFO 1' };
    el.setModRing(spec);
    const atRest = {
      collar: parts.collar.getAttribute('d') !== '',
      arc: parts.arc.getAttribute('d'),
      dot: parts.dot.getAttribute('r'),
      classes: [el.classList.contains('modulated'), el.classList.contains('fam-lfo')],
      dataMod: el.dataset.mod,
      title: el.title,
    };

    // Sixty frames of the same spec (a fresh object each frame, as the display loop makes).
    const mutations = [];
    const observer = new MutationObserver((list) => mutations.push(...list));
    observer.observe(el, { subtree: true, attributes: true, childList: true, characterData: true });
    for (let i = 0; i < 60; i += 1) {
      await new Promise((r) => requestAnimationFrame(r));
      el.setModRing({ ...spec });
    }
    await new Promise((r) => setTimeout(r, 0));
    const unchanged = mutations.length;

    // The route moves: only the band and the dot change.
    el.setModRing({ ...spec, tMod: 0.8 });
    await new Promise((r) => setTimeout(r, 0));
    const moved = [...new Set(mutations.slice(unchanged).map((m) => `${m.target.getAttribute('class')}.${m.attributeName}`))].sort();
    observer.disconnect();

    el.setModRing(null);
    // A plug being turned prints its amount in the source's colour until the next repaint.
    const line = el.querySelector('.k-value');
    el.showTransient('+2.50 oct', 'lfo');
    const transient = [line.textContent, line.className];
    el.refresh();
    transient.push(line.textContent, line.className);
    return {
      transient,
      plainTitle,
      atRest,
      unchanged,
      moved,
      cleared: {
        title: el.title,
        classes: [el.classList.contains('modulated'), el.classList.contains('fam-lfo')],
        dataMod: el.hasAttribute('data-mod'),
        collar: parts.collar.getAttribute('d'),
        dot: parts.dot.getAttribute('r'),
      },
    };
  });
  assert.deepEqual(result.atRest, {
    collar: true,
    arc: '',
    dot: '2.6',
    classes: [true, true],
    dataMod: 'assigned',
    title: 'LFO 1: modulation assigned. The outer band tracks the modulated value. · Drag ⋅ double-click resets ⋅ shift = fine',
  });
  assert.equal(result.unchanged, 0, 'sixty unchanged frames mutate nothing');
  assert.deepEqual(result.transient, ['+2.50 oct', 'k-value k-value--transient fam-lfo', '1200 Hz', 'k-value']);
  assert.deepEqual(result.moved, ['modring-dot.cx', 'modring-dot.cy', 'modring.d']);
  assert.ok(result.plainTitle.startsWith('Cutoff\n'), result.plainTitle);
  assert.ok(result.plainTitle.endsWith('\nDrag ⋅ double-click resets ⋅ shift = fine'), result.plainTitle);
  assert.deepEqual(result.cleared, {
    title: result.plainTitle, classes: [false, false], dataMod: false, collar: '', dot: '0',
  });
  assert.deepEqual(errors, []);
  await context.close();
});

const TOOLTIPS = {
  'knob-wheel-toggle': [
    'Wheel edits are on. Scrolling over a knob adjusts it; scrolling elsewhere moves the console.',
    'Wheel edits are off. Scrolling anywhere moves the console; click-drag adjusts knobs.',
  ],
  'hardwired-toggle': [
    "The voice's hardwired cables are drawn. The dashed ones are connections nothing can change.",
    "The voice's hardwired cables are hidden. Only the connections you can move, and the effects chain, are drawn.",
  ],
  'overwrite-ask-toggle': [
    'SAVE asks first when it would replace one of your own patches: the button reads OVERWRITE? and a second press confirms. The preset browser asks the same way about a name you type over an existing patch.',
    'SAVE replaces your own patch on one press, and the preset browser saves over a name you type without asking first.',
  ],
};

test('the machine preferences paint their switches, follow a click, reach their hinge steps and survive a reload', async () => {
  // The Circuit page, where the Display rail carries the three switches; the Settings
  // dialog's boxes exist from the start. The cable layer's own step of the preference hinge
  // is checked with the cables; here the header's SAVE question is seen taken down.
  const { context, page, native, errors } = await openPage(harness, { storage: { 'orvane-page': 'circuit' } });
  const install = () => native.offerReady(readyPayload());
  const look = () => page.evaluate(async () => {
    const app = await import('./app.js');
    const sw = (id, box) => {
      const b = document.getElementById(id);
      return [b.classList.contains('active'), b.getAttribute('aria-pressed'), b.title, document.getElementById(box).checked];
    };
    return {
      states: [app.knobWheelEditsState(), app.hardwiredCablesState(), app.defaultAuthorName(), app.askBeforeOverwriteState()],
      wheel: sw('knob-wheel-toggle', 'settings-knob-wheel'),
      hardwired: sw('hardwired-toggle', 'settings-hardwired'),
      ask: sw('overwrite-ask-toggle', 'settings-confirm-overwrite'),
      authorBox: document.getElementById('settings-author').value,
      stored: ['orvane.knobWheelEdits', 'orvane.hardwiredCables', 'orvane.author', 'orvane.askBeforeOverwrite']
        .map((k) => localStorage.getItem(k)),
    };
  });
  const [wheelOn, wheelOff] = TOOLTIPS['knob-wheel-toggle'];
  const [wiredOn, wiredOff] = TOOLTIPS['hardwired-toggle'];
  const [askOn, askOff] = TOOLTIPS['overwrite-ask-toggle'];

  await install();
  const fresh = await look();
  assert.deepEqual(fresh.states, [false, false, '', true]);
  assert.deepEqual(fresh.wheel, [false, 'false', wheelOff, false]);
  assert.deepEqual(fresh.stored, [null, null, null, null], 'opening stores nothing');

  await page.click('#knob-wheel-toggle');
  // The header's SAVE asks about a patch of the player's meanwhile: switching the question
  // takes it down, switching the cables does not.
  const asking = await page.evaluate(async () => {
    const app = await import('./app.js');
    app.presetStore.unshift({
      id: 'k1', name: 'Mine', author: '', tags: [], category: '', teaches: '', factory: false, format: 12, values: {},
      routes: [], basedOn: null, bank: '', factoryId: '',
    });
    app.presetLoad('k1');
    app.patchSaveFromHeader();
    const seen = [app.headerSaveConfirmState().armed];
    app.setHardwiredCables(true);
    app.setHardwiredCables(true);
    seen.push(app.headerSaveConfirmState().armed);
    app.setAskBeforeOverwrite(false);
    seen.push(app.headerSaveConfirmState().armed);
    app.setDefaultAuthor('  Nia\u0007 Okafor ');
    return seen;
  });
  assert.deepEqual(asking, [true, true, false]);
  const set = await look();
  assert.deepEqual(set.states, [true, true, 'Nia Okafor', false]);
  assert.deepEqual(set.wheel, [true, 'true', wheelOn, true]);
  assert.deepEqual(set.hardwired, [true, 'true', wiredOn, true]);
  assert.deepEqual(set.ask, [false, 'false', askOff, false]);
  assert.equal(set.authorBox, 'Nia Okafor');
  assert.deepEqual(set.stored, ['1', '1', 'Nia Okafor', '0']);

  // The next opening of the editor finds them all.
  await page.reload();
  await page.waitForFunction(() => Boolean(window.orvaneFromHost));
  await install();
  const reopened = await look();
  assert.deepEqual(reopened.states, [true, true, 'Nia Okafor', false]);
  assert.deepEqual(reopened.wheel, [true, 'true', wheelOn, true]);

  // Switched back without storing (as the Display rail re-applies them), then the other texts.
  await page.evaluate(async () => {
    const app = await import('./app.js');
    app.setHardwiredCables(false, false);
    app.setAskBeforeOverwrite(true, false);
  });
  const back = await look();
  assert.deepEqual(back.hardwired, [false, 'false', wiredOff, false]);
  assert.deepEqual(back.ask, [true, 'true', askOn, true]);
  assert.deepEqual(back.stored, ['1', '1', 'Nia Okafor', '0']);

  // Odd stored texts read as the defaults on the next opening.
  await page.evaluate(() => {
    localStorage.setItem('orvane.knobWheelEdits', 'true');
    localStorage.setItem('orvane.hardwiredCables', 'on');
    localStorage.setItem('orvane.author', '\u0001\u0002   ');
    localStorage.setItem('orvane.askBeforeOverwrite', 'no');
  });
  await page.reload();
  await page.waitForFunction(() => Boolean(window.orvaneFromHost));
  await install();
  assert.deepEqual((await look()).states, [false, false, '', true]);
  assert.deepEqual(errors, []);
  await context.close();
});
