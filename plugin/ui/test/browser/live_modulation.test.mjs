// Live modulation on the console in headless Chromium: the engine's own mod frame, pushed
// through the stand-in native side as the editor's timer pushes it, puts a moving ring on
// the routed knob and motion on the source's rail; an unchanged frame writes nothing to the
// document; a hidden document draws nothing; a console rebuild repaints the rings at once;
// a refused frame leaves the rings as they were.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { engineFixture, readyPayload } from '../support/fixture.mjs';
import { openPage, startHarness } from '../support/browser.mjs';
import { MOD_DEST_JACKS } from '../../src/data/mod_destinations.js';

const FIXTURE = engineFixture();
const ENV2 = 2;
const CUTOFF = 0;
const ROUTES = [{ slot: 0, source: ENV2, destination: CUTOFF }];
const WIDE = { width: 1360, height: 860 };
// The knobs of the destinations the engine's frame reports live (the default patch's own
// routes), in the console's order of building them.
const LIVE_IN_FRAME = MOD_DEST_JACKS.flatMap((jack, d) => (FIXTURE.modFrame[2 + 50 + 216 + d] >= 0.5 ? [jack.anchor] : []));

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

async function consolePage() {
  const opened = await openPage(harness, { viewport: WIDE });
  assert.equal(await opened.native.offerReady(readyPayload({ routes: ROUTES })), true);
  return opened;
}

// Lets the display loop run: two animation frames.
function nextFrames(page) {
  return page.evaluate(() => new Promise((resolve) => {
    requestAnimationFrame(() => requestAnimationFrame(resolve));
  }));
}

const perfBar = (page) => page.evaluate(async () => (await import('./app.js')).perfBarGeometry());

// What the Cutoff knob and the Env 2 rail's motion bar show, read from the document.
function shown(page) {
  return page.evaluate(async () => {
    const app = await import('./app.js');
    const rings = app.modRingGeometry();
    const bar = app.railEls.get('env2').querySelector(':scope > .module-head > .rail-motion');
    const cutoff = rings.find((r) => r.id === 'cutoff');
    return {
      rings: rings.map((r) => r.id),
      cutoff,
      arc: cutoff ? cutoff.arc : document.querySelector('.knob[data-param="cutoff"] .modring').getAttribute('d'),
      motion: bar.style.getPropertyValue('--motion'),
      bipolar: bar.getAttribute('data-bipolar'),
      loop: app.displayLoopState(),
      mods: app.modSnapshotState(),
    };
  });
}

test('the engine\'s mod frame puts a ring on the routed knob and motion on the source\'s rail; the same frame again changes nothing', async () => {
  const { page, native, context, errors } = await consolePage();
  await nextFrames(page);
  const before = await shown(page);
  assert.deepEqual([before.rings, before.arc, before.motion], [[], '', '0.5000'], 'no frame: no ring, Env 2 reads 0');
  const bar = await perfBar(page);
  assert.ok(bar.length > 0 && bar.every((c) => c.now === 0), 'no frame: every meter reads 0');
  assert.equal(bar.find((c) => c.label === 'Sustain').down, null, 'no frame: the sustain cell is unknown');

  await native.push('mod', FIXTURE.modFrame);
  await nextFrames(page);
  const after = await shown(page);
  assert.equal(after.mods.seq, 1);
  assert.ok(LIVE_IN_FRAME.includes('cutoff'));
  assert.deepEqual(after.rings.slice().sort(), LIVE_IN_FRAME.slice().sort(), 'a ring on each live destination\'s knob');
  assert.deepEqual([after.cutoff.family, after.cutoff.dot.r], ['vcf', 2.6]);
  assert.match(after.arc, /^M [\d.]+ [\d.]+ A /, 'the band runs from the base to the modulated angle');
  assert.match(after.cutoff.title, /^Env 2: modulation assigned\. The outer band tracks the modulated value\./);
  const env2 = FIXTURE.modFrame[2 + ENV2];
  assert.equal(after.motion, ((env2 + 1) / 2).toFixed(4), 'Env 2 on its bipolar span');
  assert.equal(after.bipolar, '1');

  // The same frame again: accepted, drawn past the gate, and not one mutation.
  const mutations = await page.evaluate(() => {
    window.__mutations = 0;
    new MutationObserver((list) => {
      window.__mutations += list.length;
    }).observe(document.body, { subtree: true, attributes: true, childList: true, characterData: true });
  });
  assert.equal(mutations, undefined);
  await native.push('mod', FIXTURE.modFrame);
  await native.push('arp', FIXTURE.arpFrame);
  await nextFrames(page);
  const again = await shown(page);
  assert.equal(again.mods.seq, 2);
  assert.ok(again.loop.frames > after.loop.frames, 'the loop drew the repeated frame');
  assert.equal(await page.evaluate(() => window.__mutations), 0);
  assert.deepEqual(errors, []);
  await context.close();
});

// Each modulator rail's motion bar as painted: its box and where it sits on the title row
// (its right end, level with the first line), the tick's place and colour, the centre line,
// and whether it meets anything else there.
function motionBars(page, rails) {
  return page.evaluate(async (keys) => {
    const app = await import('./app.js');
    const px = (v) => Math.round(parseFloat(v) * 10) / 10;
    return keys.map((key) => {
      const rail = app.railEls.get(key);
      const head = rail.querySelector(':scope > .module-head');
      const bar = head.querySelector(':scope > .rail-motion');
      const b = bar.getBoundingClientRect();
      const h = head.getBoundingClientRect();
      const tick = getComputedStyle(bar, '::after');
      const centre = getComputedStyle(bar, '::before');
      const meets = [...head.children].filter((el) => {
        if (el === bar) return false;
        const r = el.getBoundingClientRect();
        return r.width > 0 && r.left < b.right && b.left < r.right && r.top < b.bottom && b.top < r.bottom;
      });
      return {
        key,
        box: [px(b.width), px(b.height)],
        atRightEnd: Math.abs(b.right - h.right) <= 1,
        firstLine: Math.round(b.top - h.top),
        tick: [px(tick.left), px(tick.width), tick.backgroundColor === getComputedStyle(head.querySelector('.module-title')).color],
        centre: centre.content !== 'none' && centre.content !== 'normal' ? px(centre.left) + px(centre.width) / 2 : null,
        meets: meets.map((el) => el.className),
        titleLine: getComputedStyle(head.querySelector('.module-title')).backgroundImage,
      };
    });
  }, rails);
}

test('a modulator rail\'s motion bar: 22 x 3 px at the right of its title row, a 2 px tick in the family colour where the source is, a centre line when bipolar', async () => {
  const { page, native, context, errors } = await consolePage();
  const frame = FIXTURE.modFrame.slice();
  // [rail, source index, value in the frame, the tick's left edge (norm x 20 px), bipolar]
  const rows = [
    ['lfo1', 0, 0.6, 16, true],
    ['env1', 1, -1, 0, true],
    ['macros', 24, -0.8, 2, true],
    ['extin', 11, 1.5, 15, false],
    ['combiner', 31, 5, 20, true],
  ];
  for (const [, source, value] of rows) frame[2 + source] = value;
  for (const m of [22, 23, 25]) frame[2 + m] = 0.1;
  await native.push('mod', frame);
  await nextFrames(page);
  const bars = await motionBars(page, rows.map((r) => r[0]));
  for (const [i, [key, , value, left, bipolar]] of rows.entries()) {
    assert.deepEqual(bars[i], {
      key,
      box: [22, 3],
      atRightEnd: true,
      firstLine: 5,
      tick: [left, 2, true],
      centre: bipolar ? 11 : null,
      meets: [],
      titleLine: 'none',
    }, `${key} at ${value}`);
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test('a refused frame keeps the rings; a hidden document draws nothing; a rebuilt console gets its rings at once', async () => {
  const { page, native, context, errors } = await consolePage();
  const amounts = (a) => {
    const flat = FIXTURE.modFrame.slice();
    flat[2 + 50 + CUTOFF] = a;
    return flat;
  };
  await native.push('mod', amounts(0));
  await nextFrames(page);
  const rest = await shown(page);

  await native.push('mod', amounts(1).slice(1));
  await nextFrames(page);
  const refused = await shown(page);
  assert.deepEqual([refused.mods.rejects, refused.mods.seq], [1, 1]);
  assert.equal(refused.arc, rest.arc, 'the previous frame stays on screen');

  // Hidden: the loop skips, the frame is adopted but not drawn until the page shows again.
  await page.evaluate(() => Object.defineProperty(document, 'hidden', { configurable: true, get: () => true }));
  await native.push('mod', amounts(1));
  await nextFrames(page);
  const hidden = await shown(page);
  assert.equal(hidden.mods.seq, 2);
  assert.equal(hidden.arc, rest.arc, 'nothing drawn while hidden');
  assert.equal(hidden.loop.frames, refused.loop.frames);
  await page.evaluate(() => delete document.hidden);
  await nextFrames(page);
  const shownAgain = await shown(page);
  assert.notEqual(shownAgain.arc, rest.arc, 'one octave up moves the band');

  // A rebuild makes new knobs; they carry the ring before any further frame.
  const rebuilt = await page.evaluate(async () => {
    const app = await import('./app.js');
    const old = document.querySelector('.knob[data-param="cutoff"]');
    app.buildSections();
    const knob = document.querySelector('.knob[data-param="cutoff"]');
    return { fresh: knob !== old, rings: app.modRingGeometry().map((r) => r.id), arc: knob.querySelector('.modring').getAttribute('d') };
  });
  assert.deepEqual(rebuilt, { fresh: true, rings: shownAgain.rings, arc: shownAgain.arc });

  // The performance bar: Mod Wheel at 0.5 fills half its one-sided meter, Pitch Bend at -0.5
  // fills from 0.25 to the zero mark; the pedal reads the mod frame until an arp frame
  // reports it. Each cell carries its source's own labelled jack.
  const [PB, MW, PEDAL] = [7, 8, 48];
  const played = FIXTURE.modFrame.slice();
  [played[2 + PB], played[2 + MW], played[2 + PEDAL]] = [-0.5, 0.5, 1];
  await native.push('mod', played);
  await nextFrames(page);
  const cellsOf = async () => Object.fromEntries((await perfBar(page)).map((c) => [c.source, c]));
  let cells = await cellsOf();
  assert.deepEqual(cells[MW], {
    source: MW, label: 'MW', family: 'perf', bipolar: false, fill: { left: 0, width: 50 }, value: '0.50', now: 0.5, down: null,
  });
  assert.deepEqual([cells[PB].bipolar, cells[PB].fill, cells[PB].value], [true, { left: 25, width: 25 }, '-0.50']);
  assert.deepEqual([cells[PEDAL].down, cells[PEDAL].value, cells[PEDAL].fill.width], [true, 'DOWN', 100]);
  assert.equal(await page.locator('#perf-jacks .perf-cell[data-source="7"] [data-jack="src:7"] .jack-name').textContent(), 'PB');
  const arp = FIXTURE.arpFrame.slice();
  arp[11] = 0;
  await native.push('arp', arp);
  await nextFrames(page);
  cells = await cellsOf();
  assert.deepEqual([cells[PEDAL].down, cells[PEDAL].value, cells[PEDAL].fill.width], [false, 'UP', 0], 'the arp frame\'s pedal wins');
  assert.deepEqual(errors, []);
  await context.close();
});
