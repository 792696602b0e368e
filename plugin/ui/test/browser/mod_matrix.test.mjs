// The modulation matrix on the built console in headless Chromium: the sockets under the
// destination knobs and the plugs on the header knobs, played with the mouse and the keys
// as a player does, with the messages the stand-in native side receives; the host's route
// pushes redrawing them; and the inert notes following the patch.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { readyPayload, UI_DIR } from '../support/fixture.mjs';
import { openPage, startHarness } from '../support/browser.mjs';
import { MOD_DEST_JACKS } from '../../src/data/mod_destinations.js';
import { MOD_SOURCE_JACKS } from '../../src/data/mod_source_jacks.js';

// The Voice page's counts, shared with the real editor's check.
const COUNTS = JSON.parse(readFileSync(path.join(UI_DIR, 'test/fixtures/console_counts.json'), 'utf8'));
const WIDE = { width: 1360, height: 860 };
const socketSel = (dest, n) => `.jack[data-jack="dst:${dest}:${n}"]`;
const CUTOFF = 0;

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

async function consolePage(routes = []) {
  const opened = await openPage(harness, { viewport: WIDE });
  assert.equal(await opened.native.offerReady(readyPayload({ routes })), true);
  return opened;
}

// What a socket shows.
function socket(page, dest, n) {
  return page.evaluate((sel) => {
    const el = document.querySelector(sel);
    return {
      patched: el.classList.contains('jack--patched'),
      negative: el.classList.contains('jack--negative'),
      inert: el.classList.contains('jack--inert'),
      family: [...el.classList].filter((c) => c.startsWith('fam-')),
      value: el.getAttribute('aria-valuenow'),
      text: el.getAttribute('aria-valuetext'),
      arc: el.querySelector('.jack-atten-arc')?.getAttribute('d') ?? null,
      dotR: el.querySelector('.jack-atten-dot')?.getAttribute('r') ?? null,
      title: el.title,
    };
  }, socketSel(dest, n));
}

test('sockets under the knobs, two on the VCA volumes, plugs on the header knobs, none on FX Out', async () => {
  const { context, page, errors } = await consolePage();
  const seen = await page.evaluate(async () => {
    const app = await import('./app.js');
    const knob = (id) => document.querySelector(`.knob[data-param="${id}"]`);
    const row = (id) => [...(knob(id)?.querySelector(':scope > .knob-sockets')?.children || [])]
      .map((el) => el.dataset.jack || (el.dataset.param ? `param:${el.dataset.param}` : el.className));
    const plugs = (id) => [...knob(id).querySelectorAll('.k-plugs > .jack--plug')]
      .map((el) => ({ key: el.dataset.jack, hidden: el.hidden, label: el.getAttribute('aria-label') }));
    const semis = knob('tuning_semis');
    const dial = semis.querySelector('.k-dial').getBoundingClientRect();
    const sockets = [...semis.querySelectorAll('.jack--socket')].map((el) => el.getBoundingClientRect());
    return {
      counts: app.jackCounts(),
      cutoff: row('cutoff'),
      vca1: row('outa_level'),
      vca2: row('outb_level'),
      panPlugs: plugs('voice_pan'),
      airPlugs: plugs('character_air').length,
      warmthPlugs: plugs('character_warmth').length,
      panSockets: row('voice_pan'),
      fxOut: knob('fx_out').querySelectorAll('.jack').length,
      semis: {
        side: semis.classList.contains('knob--side-triple'),
        count: sockets.length,
        beside: sockets.every((r) => r.left >= dial.right - 1),
        column: sockets.every((r) => Math.abs(r.left - sockets[0].left) < 0.5),
      },
      cutoffLabel: document.querySelector('.jack[data-jack="dst:0:0"]').getAttribute('aria-label'),
      anchor: knob('cutoff').dataset.jack,
    };
  });
  assert.equal(seen.counts.sockets, COUNTS.sockets);
  assert.deepEqual(seen.cutoff, ['dst:0:0', 'dst:0:1', 'dst:0:2']);
  assert.deepEqual(seen.vca1, ['param:outa_env', 'dst:10:0', 'dst:10:1']);
  assert.deepEqual(seen.vca2, ['param:outb_env', 'dst:194:0', 'dst:194:1']);
  assert.deepEqual(seen.panPlugs, [0, 1, 2].map((n) => ({ key: `dst:8:${n}`, hidden: true, label: `Pan input jack ${n + 1}` })));
  assert.deepEqual([seen.airPlugs, seen.warmthPlugs, seen.panSockets.length], [3, 3, 0]);
  assert.equal(seen.fxOut, 0);
  assert.deepEqual(seen.semis, { side: true, count: 3, beside: true, column: true });
  assert.equal(seen.cutoffLabel, 'Cutoff input jack 1');
  assert.equal(seen.anchor, 'anchor:cutoff');
  assert.deepEqual(errors, []);
  await context.close();
});

test('routes into a header knob show as plugs at 0, -40 and 40 degrees on its ring', async () => {
  const PAN = 8;
  const { context, page, errors } = await consolePage([
    { slot: 4, source: 0, destination: PAN }, { slot: 2, source: 20, destination: PAN },
  ]);
  const angles = () => page.evaluate(() => {
    const knob = document.querySelector('.knob[data-param="voice_pan"]');
    const d = knob.querySelector('.k-dial').getBoundingClientRect();
    return [...knob.querySelectorAll('.jack--plug')].map((el) => {
      if (el.hidden) return null;
      const r = el.getBoundingClientRect();
      const dx = r.left + r.width / 2 - (d.left + d.width / 2);
      const dy = r.top + r.height / 2 - (d.top + d.height / 2);
      return {
        deg: Math.round((Math.atan2(dx, -dy) * 180) / Math.PI),
        radius: Math.round((Math.hypot(dx, dy) / d.width) * 80),
        size: Math.round((r.width / d.width) * 8 * 10) / 10,
        family: [...el.classList].filter((c) => c.startsWith('fam-')),
      };
    });
  });
  // Slot 2 (LFO 2) is the lower slot, so it takes plug 0.
  assert.deepEqual(await angles(), [
    { deg: 0, radius: 36, size: 1, family: ['fam-lfo'] },
    { deg: -40, radius: 36, size: 1, family: ['fam-lfo'] },
    null,
  ]);
  assert.equal(await page.evaluate(async () => (await import('./app.js')).addModRoute(2, 8)), 0);
  assert.deepEqual((await angles()).map((p) => p && p.deg), [0, -40, 40]);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the player drags a patched socket, presses the arrows and double-clicks it off', async () => {
  const { context, page, native, errors } = await consolePage([
    { slot: 5, source: 0, destination: CUTOFF }, { slot: 9, source: 1, destination: CUTOFF },
  ]);
  const cursor = { count: 0 };
  await native.routeWritesSince(cursor);
  const trail = { count: 0 };
  await native.gesturesSince(trail);
  const bracket = (writes) => ['gestureBegin mod10_depth', ...Array(writes).fill('set mod10_depth'), 'gestureEnd mod10_depth'];
  const s1 = socketSel(CUTOFF, 1);
  await page.locator(s1).scrollIntoViewIfNeeded();
  const box = await page.locator(s1).boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;

  // Hovering the socket: its route, how it is played, then what Cutoff does and the ring's
  // full travel.
  await page.hover(s1);
  let shown = await socket(page, CUTOFF, 1);
  const info = await page.evaluate(async () => (await import('./app.js')).MOD_DEST_INFO[0]);
  assert.ok(shown.title.startsWith('Env 1 → Cutoff  +0.00 oct\nCutoff — modulation input.'), shown.title);
  assert.ok(shown.title.endsWith(`${info} Full travel of the ring is +15.00 oct.`), shown.title);
  assert.deepEqual([shown.patched, shown.negative, shown.family, shown.value, shown.text], [true, false, ['fam-env'], '0', 'Env 1 depth +0.00 oct']);

  // A 2 px wobble is a click: nothing is written.
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x, y - 2);
  await page.mouse.up();
  assert.deepEqual(await native.routeWritesSince(cursor), []);

  // 37.5 px up from depth 0 reaches +7.5; while turning, the knob's value line shows it.
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x, y - 37.5);
  const during = await page.evaluate(() => {
    const v = document.querySelector('.knob[data-param="cutoff"] .k-value');
    return { text: v.textContent, transient: v.classList.contains('k-value--transient') };
  });
  assert.deepEqual(during, { text: '+7.50 oct', transient: true });
  await page.mouse.up();
  assert.deepEqual(await native.routeWritesSince(cursor), [{ type: 'setParam', id: 'mod10_depth', value: 7.5 }]);
  // The wobble was no gesture; the drag one, from its first write to the release.
  assert.deepEqual(await native.gesturesSince(trail), bracket(1));
  shown = await socket(page, CUTOFF, 1);
  assert.deepEqual([shown.value, shown.text, shown.negative, shown.dotR], ['7.5', 'Env 1 depth +7.50 oct', false, '2.4']);
  assert.ok(shown.title.startsWith('Env 1 → Cutoff  +7.50 oct\n'));
  assert.match(shown.arc, /^M 20\.00 5\.00 A 15\.00 15\.00 0 0 1 /);
  assert.equal(await page.locator('.knob[data-param="cutoff"] .k-value').textContent(), '1200 Hz');

  // Down 75 px to -7.5, then 30 px more with Shift, where 1500 px would be the whole range.
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x, y + 75);
  await page.keyboard.down('Shift');
  await page.mouse.move(x, y + 105);
  await page.keyboard.up('Shift');
  await page.mouse.up();
  const sent = await native.routeWritesSince(cursor);
  assert.deepEqual(sent.map((m) => Math.round(m.value * 1000) / 1000), [-7.5, -8.1]);
  shown = await socket(page, CUTOFF, 1);
  assert.deepEqual([shown.negative, shown.text], [true, 'Env 1 depth -8.10 oct']);

  // The arrows nudge by 1/50 of the travel; Shift by 1/200.
  await page.focus(s1);
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Shift+ArrowDown');
  assert.deepEqual((await native.routeWritesSince(cursor)).map((m) => [m.id, Math.round(m.value * 1000) / 1000]), [
    ['mod10_depth', -7.5], ['mod10_depth', -7.65],
  ]);
  // The Shift drag, then each nudge: a gesture each.
  assert.deepEqual(await native.gesturesSince(trail), [...bracket(2), ...bracket(1), ...bracket(1)]);
  assert.equal(await page.evaluate(async () => (await import('./app.js')).state.values.cutoff), 1200, 'the knob never moved');

  // Down past the end (-15) and on: the move that reaches it is written, those on against it
  // are not; then an arrow down at the end, and a drag that only pushes on down: nothing.
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x, y + 40);
  await page.mouse.move(x, y + 60);
  await page.mouse.up();
  await page.focus(s1);
  await page.keyboard.press('ArrowDown');
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x, y + 10);
  await page.mouse.move(x, y + 20);
  await page.mouse.up();
  assert.deepEqual(await native.routeWritesSince(cursor), [{ type: 'setParam', id: 'mod10_depth', value: -15 }]);
  assert.deepEqual(await native.gesturesSince(trail), bracket(1));
  assert.equal((await socket(page, CUTOFF, 1)).text, 'Env 1 depth -15.00 oct');

  // Double-click unplugs slot 9; slot 5 stays on socket 0 and socket 1 empties.
  await page.dblclick(s1);
  assert.deepEqual(await native.routeWritesSince(cursor), [
    { type: 'clearModRoute', slot: 9 }, { type: 'setParam', id: 'mod10_depth', value: 0 },
  ]);
  // The unplugged route's depth is reset by the patch, not played: no gesture.
  assert.deepEqual(await native.gesturesSince(trail), ['set mod10_depth']);
  shown = await socket(page, CUTOFF, 1);
  assert.deepEqual([shown.patched, shown.family, shown.value, shown.arc, shown.dotR], [false, ['fam-vcf'], null, '', '0']);
  assert.ok(shown.title.startsWith('Cutoff input 2 — unpatched\n'));
  assert.equal((await socket(page, CUTOFF, 0)).text, 'LFO 1 depth +0.00 oct');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a host route push redraws the sockets and the source jacks; the inert note follows the patch', async () => {
  const { context, page, native, errors } = await consolePage();
  assert.equal((await socket(page, CUTOFF, 0)).patched, false);
  // LFO 1's jack is also its module's output, so it stands in the rail's footer.
  const lfo1 = () => page.evaluate(() => {
    const el = document.querySelector('.jack[data-jack="src:0"]');
    return { driving: el.classList.contains('jack--driving'), title: el.title };
  });
  const out = 'LFO 1 out — drag to an input, or onto any knob to modulate it';
  assert.deepEqual(await lfo1(), { driving: false, title: `${out}\ndriving nothing` });

  await native.push('paramsChanged', { mod4_depth: -3 });
  await native.push('routesChanged', [{ slot: 3, source: 0, destination: CUTOFF }, { slot: 7, source: 0, destination: 1 }]);
  const cutoff = await socket(page, CUTOFF, 0);
  assert.deepEqual([cutoff.patched, cutoff.negative, cutoff.family, cutoff.text], [true, true, ['fam-lfo'], 'LFO 1 depth -3.00 oct']);
  assert.deepEqual(await lfo1(), {
    driving: true, title: `${out}\nLFO 1 → Cutoff  -3.00 oct\nLFO 1 → Osc 1 PW  +0 %`,
  });

  // Osc 1 PW on the saw with PW Depth 0 does nothing: the socket is dimmed and says why,
  // until the player picks the pulse wave.
  let pw = await socket(page, 1, 0);
  assert.equal(pw.inert, true);
  assert.ok(pw.title.endsWith(" PW is inert on this wave until Osc 1's PW Depth is raised."), pw.title);
  assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('.jack[data-jack="dst:1:0"]')).opacity), '0.5');
  await page.click('.ctl[data-param="osc1_wave"] .ctl-select');
  await page.click('#choice-menu-listbox .choice-menu-item:has-text("PLS")');
  pw = await socket(page, 1, 0);
  assert.equal(pw.inert, false);
  assert.ok(pw.title.endsWith('+-7.5.'), pw.title);

  await native.push('routesChanged', []);
  assert.equal((await socket(page, CUTOFF, 0)).patched, false);
  assert.equal((await lfo1()).driving, false);
  assert.deepEqual(errors, []);
  await context.close();
});

test('with 64 routes a route change repaints only the jacks whose route it touched', async () => {
  const dests = MOD_DEST_JACKS.map((_, i) => i).filter((i) => !MOD_DEST_JACKS[i].retired && !MOD_DEST_JACKS[i].noPlugs);
  const sources = MOD_SOURCE_JACKS.map((_, i) => i).filter((i) => !MOD_SOURCE_JACKS[i].retired);
  const routes = Array.from({ length: 64 }, (_, slot) => ({
    slot, source: sources[slot % sources.length], destination: dests[slot * 2],
  }));
  const { context, page, native, errors } = await consolePage(routes);
  // Every jack key whose element changed, and whether anything outside the jacks did.
  const watch = () => page.evaluate(() => {
    window.__seen = [];
    window.__observer = new MutationObserver((records) => window.__seen.push(...records));
    window.__observer.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
  });
  const touched = () => page.evaluate(() => {
    window.__observer.disconnect();
    window.__observer.takeRecords();
    const keys = new Set();
    for (const r of window.__seen) {
      const el = r.target.nodeType === 1 ? r.target : r.target.parentElement;
      const jack = el && el.closest('.jack');
      // The undo buttons and the header's patch name follow the edit on timers of their own
      // (the name's edited mark once the sound has settled): not the console's repaint.
      const follower = el && el.closest('#undo-btn, #redo-btn, .patch-cluster');
      if (follower) continue;
      keys.add(jack ? jack.dataset.jack : el ? `${el.tagName}.${el.className}` : '?');
    }
    return [...keys].sort();
  });

  await watch();
  await page.evaluate(async () => (await import('./app.js')).patchChanged());
  assert.deepEqual(await touched(), [], 'an unchanged mirror repaints nothing');

  // Slot 1 routes source s into destination d: its removal empties d's socket and repaints
  // s's jack, and nothing else.
  const { source, destination } = routes[1];
  await watch();
  await native.push('routesChanged', routes.filter((r) => r.slot !== 1));
  const want = [`dst:${destination}:0`, `src:${source}`];
  assert.deepEqual(await touched(), want.sort());
  assert.deepEqual(errors, []);
  await context.close();
});
