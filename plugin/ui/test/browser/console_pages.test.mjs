// The whole console in headless Chromium, played as a player plays it: the pages built from
// the engine's registry and packed into columns, the tabs, the FX scroll, the header band and
// VCA stacks, the custom order by dragging, the parameters no rail claims, and every
// registered parameter reachable on some page.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { engineParams, readyPayload, UI_DIR } from '../support/fixture.mjs';
import { openPage, startHarness } from '../support/browser.mjs';

// The module count of the Voice page, shared with the real editor's check.
const COUNTS = JSON.parse(readFileSync(path.join(UI_DIR, 'test/fixtures/console_counts.json'), 'utf8'));
const WIDE = { width: 1360, height: 860 };

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

async function consolePage(options = {}, payload = readyPayload()) {
  const opened = await openPage(harness, { viewport: WIDE, ...options });
  assert.equal(await opened.native.offerReady(payload), true);
  return opened;
}

// What the console shows: the page, the built rails, the tabs, and each pane's columns as
// lists of the rails placed in them (a module's tail columns after its own).
function shown(page) {
  return page.evaluate(async () => {
    const app = await import('./app.js');
    const columns = (id) => [...document.querySelectorAll(`#${id} .pack-col`)]
      .map((col) => [...col.children].map((r) => r.dataset.rail));
    return {
      ...app.pageState(),
      modules: app.consoleModules(),
      tabs: [...document.querySelectorAll('#page-tabs .page-tab')].map((t) => ({
        text: t.firstChild.textContent,
        active: t.classList.contains('active') && t.getAttribute('aria-selected') === 'true',
        badge: t.querySelector('.page-tab-badge')?.textContent ?? null,
      })),
      voice: columns('sections'),
      fx: columns('sections-fx'),
      spans: [...document.querySelectorAll('.pack-span > [data-rail]')].map((r) => r.dataset.rail),
      paneWidth: document.getElementById('sections').clientWidth,
      status: document.querySelector('#sections .console-status')?.textContent ?? null,
    };
  });
}

const activeTab = (s) => s.tabs.filter((t) => t.active).map((t) => t.text);

test('the tabs switch pages; FX scrolls the Voice page to its effects without a rebuild; the page is remembered', async () => {
  const { context, page, errors } = await consolePage();
  let s = await shown(page);
  assert.equal(s.activePage, 'voice');
  assert.deepEqual(s.tabs.map((t) => t.text), ['Voice', 'FX', 'Seq', 'Circuit', 'Presets']);
  assert.deepEqual(activeTab(s), ['Voice']);
  assert.equal(s.modules.length, COUNTS.voice);
  for (const key of ['osc1', 'filter', 'outa', 'outb', 'wah', 'tape', 'plate']) assert.ok(s.modules.includes(key), key);
  assert.ok(!s.modules.includes('arp') && !s.modules.includes('character'));

  // FX: the same elements stay, the pane scrolls until the effects divider is at its top.
  await page.evaluate(() => {
    window.__filterRail = document.querySelector('.control-module--filter');
  });
  await page.click('.page-tab[data-page="fx"]');
  s = await shown(page);
  assert.deepEqual([s.activePage, s.activeTab], ['voice', 'fx']);
  assert.deepEqual(activeTab(s), ['FX']);
  const scrolled = await page.evaluate(() => {
    const pane = document.getElementById('controls-pane');
    const head = document.getElementById('fx-section-head');
    return {
      same: window.__filterRail.isConnected,
      scrollTop: pane.scrollTop,
      offset: head.getBoundingClientRect().top - pane.getBoundingClientRect().top,
      docScroll: document.scrollingElement.scrollTop,
    };
  });
  assert.ok(scrolled.same, 'no rebuild');
  assert.ok(scrolled.scrollTop > 0);
  assert.ok(Math.abs(scrolled.offset) < 1, `divider ${scrolled.offset} px from the pane's top`);
  assert.equal(scrolled.docScroll, 0, 'the document does not scroll');

  // Seq builds the arpeggiator page; the VCA stacks stay.
  await page.click('.page-tab[data-page="arp"]');
  s = await shown(page);
  assert.deepEqual([s.activePage, activeTab(s)], ['arp', ['Seq']]);
  for (const key of ['arp', 'arpb', 'seq', 'mapgen', 'outa', 'outb']) assert.ok(s.modules.includes(key), key);
  assert.ok(!s.modules.includes('osc1') && !s.modules.includes('wah'));
  assert.equal(await page.evaluate(() => localStorage.getItem('orvane-page')), 'arp');
  assert.equal(await page.locator('#fx-section-head').isVisible(), false);

  // Voice again: the pane is back at the top.
  await page.click('.page-tab[data-page="voice"]');
  s = await shown(page);
  assert.deepEqual([s.activePage, activeTab(s)], ['voice', ['Voice']]);
  assert.equal(await page.evaluate(() => document.getElementById('controls-pane').scrollTop), 0);
  assert.deepEqual(errors, []);
  await context.close();

  // A stored page opens with the editor; "fx" and a key that names no page open Voice.
  for (const [stored, want] of [['circuit', 'circuit'], ['fx', 'voice'], ['mixer', 'voice']]) {
    const opened = await consolePage({ storage: { 'orvane-page': stored } });
    const st = await shown(opened.page);
    assert.deepEqual([st.activePage, activeTab(st)[0].toLowerCase()], [want, want], stored);
    await opened.context.close();
  }
});

test('packing fills the pane\'s columns, reads the oscillators across rows, and gives the same columns twice', async () => {
  const { context, page, errors } = await consolePage();
  const s = await shown(page);
  const cols = await page.evaluate(async (w) => (await import('./app.js')).packColumnCount(w), s.paneWidth);
  assert.equal(cols, 6);
  assert.equal(s.voice.length, cols);
  const place = (key) => {
    const c = s.voice.findIndex((col) => col.includes(key));
    return [c, s.voice[c].indexOf(key)];
  };
  assert.deepEqual([place('osc1'), place('osc2')], [[0, 0], [1, 0]], 'Osc 1, Osc 2 across the first row');
  assert.deepEqual([place('osc3')[0], place('osc4')[0]], [0, 1], 'Osc 3, Osc 4 under them');
  // Every voice rail is in exactly one column; the effects pane holds the reverb module.
  const placed = s.voice.flat();
  assert.equal(new Set(placed).size, placed.length);
  assert.deepEqual(s.spans, ['plate']);
  assert.ok(s.fx.flat().includes('tape'));

  const again = await page.evaluate(async () => {
    const app = await import('./app.js');
    app.packColumns();
    app.packColumns();
    return [...document.querySelectorAll('#sections .pack-col')].map((col) => [...col.children].map((r) => r.dataset.rail));
  });
  assert.deepEqual(again, s.voice);

  // A narrower window packs fewer columns after the debounced re-pack, nothing lost.
  await page.setViewportSize({ width: 940, height: 860 });
  await page.waitForFunction(() => document.querySelectorAll('#sections .pack-col').length === 4);
  const narrow = await shown(page);
  assert.deepEqual([...narrow.voice.flat()].sort(), [...placed].sort());
  assert.deepEqual(errors, []);
  await context.close();
});

test('the header: master strip, output controls, the PITCH cluster, the lamps and CABLES together; band lines spaced', async () => {
  const { context, page, errors } = await consolePage();
  const header = await page.evaluate(() => {
    const ids = (sel) => [...document.querySelectorAll(sel)].map((el) => el.dataset.param);
    const toggles = document.querySelector('#perf-band .perf-band-group[data-group="toggles"]');
    return {
      strip: ids('#master-strip [data-param]'),
      out: ids('#master-out [data-param]'),
      pitch: ids('#perf-band .strip-cluster--master [data-param]'),
      pitchTitle: document.querySelector('#perf-band .strip-cluster--master .module-title').textContent,
      firstInBand: document.getElementById('perf-band').firstElementChild.classList.contains('strip-cluster--master'),
      toggles: [...toggles.children].map((el) => el.dataset.param || el.id),
      lamps: ids('#perf-band .feature-toggle'),
      tuning: ids('#perf-band .perf-band-group[data-group="tuning"] [data-param]'),
      band: ids('#perf-band > [data-param]'),
    };
  });
  assert.deepEqual(header.strip, ['volume']);
  assert.deepEqual(header.out, ['voice_pan', 'voice_spread']);
  assert.equal(header.pitchTitle, 'PITCH');
  assert.ok(header.firstInBand);
  assert.ok(header.pitch.length > 0 && header.pitch.every((id) => id.startsWith('master_')), header.pitch.join());
  assert.ok(!header.pitch.includes('master_pitch_src'), 'the source selector is the depth knob\'s label');
  assert.deepEqual(header.toggles, ['divide', 'repedal', 'patch-mode-toggle', 'header-tools']);
  assert.deepEqual(header.lamps, ['divide', 'repedal']);
  assert.deepEqual(header.tuning, ['tuning_octaves', 'tuning_semis']);
  assert.ok(header.band.includes('voice_mode') && header.band.includes('character_air'));

  // A band narrowed so that a lone knob takes one line and the lamp group the next: the
  // knob is centred, the group spread edge to edge.
  const spacing = await page.evaluate(async () => {
    const app = await import('./app.js');
    const band = document.getElementById('perf-band');
    const group = band.querySelector('.perf-band-group[data-group="toggles"]');
    const knob = band.querySelector(':scope > [data-param="slop"]');
    for (const el of band.children) if (el !== group && el !== knob) el.style.display = 'none';
    band.style.flex = '0 0 auto';
    group.style.columnGap = '';
    band.style.width = `${group.getBoundingClientRect().width + 10}px`;
    app.distributeBand();
    const b = band.getBoundingClientRect();
    const cs = getComputedStyle(band);
    const left = b.left + parseFloat(cs.paddingLeft);
    const right = b.right - parseFloat(cs.paddingRight);
    const k = knob.getBoundingClientRect();
    const members = [...group.children].map((m) => m.getBoundingClientRect());
    return {
      knobLines: k.bottom <= members[0].top,
      knobSides: [k.left - left, right - k.right],
      groupEdges: [members[0].left - left, right - members.at(-1).right],
    };
  });
  assert.ok(spacing.knobLines, 'the knob has a line of its own');
  assert.ok(Math.abs(spacing.knobSides[0] - spacing.knobSides[1]) < 1, `centred: ${spacing.knobSides}`);
  for (const edge of spacing.groupEdges) assert.ok(Math.abs(edge) < 1.5, `edge to edge: ${spacing.groupEdges}`);
  assert.deepEqual(errors, []);
  await context.close();
});

test('VCA 2\'s dot: dark at Volume 0 and NORM, lit when its In moves off NORM or its Volume rises', async () => {
  const { context, page, native, errors } = await consolePage();
  const lit = () => page.evaluate(() => {
    const dot = document.querySelector('.control-module--outb .strip-led');
    return { on: dot.classList.contains('is-on'), text: dot.textContent, title: dot.title };
  });
  const first = await lit();
  assert.equal(first.on, false);
  assert.equal(first.text, 'On');
  assert.ok(first.title.startsWith('Lit while VCA 2 is engaged — its Volume is above 0, or its In socket has been'));
  assert.ok(await page.locator('#vca-stacks .strip-cluster.control-module--outb').isVisible());

  // The player moves In off NORM through the input socket on VCA 2's title row.
  await page.click('.control-module--outb [data-audio-in="outb_in"]');
  await page.click('#choice-menu .choice-menu-item >> text="FILT 2"');
  assert.equal((await lit()).on, true);
  await native.push('paramsChanged', { outb_in: 0 });
  assert.equal((await lit()).on, false);
  await native.push('paramsChanged', { outb_level: 0.5 });
  assert.equal((await lit()).on, true);

  // Each Volume knob carries its envelope selector as the first socket of its row.
  const seated = await page.evaluate(() => ['outa', 'outb'].map((v) => {
    const row = document.querySelector(`.knob[data-param="${v}_level"] .knob-sockets`);
    const first = row && row.firstElementChild;
    return first ? [first.dataset.param, first.classList.contains('ctl--env-in'), first.classList.contains('ctl--head')] : null;
  }));
  assert.deepEqual(seated, [['outa_env', true, false], ['outb_env', true, false]]);
  assert.deepEqual(errors, []);
  await context.close();
});

test('with the custom layout on, dragging Mix onto the lower half of Ring stores the order and rebuilds with Mix after Ring', async () => {
  // Tall enough for Ring, below the instrument panel, to show without scrolling.
  const { context, page, errors } = await consolePage({
    storage: { 'orvane-custom-layout-enabled': '1' }, viewport: { width: 1360, height: 1100 },
  });
  const flow = () => page.evaluate(async () => (await import('./app.js')).consoleModules()
    .filter((k) => document.querySelector(`#sections .pack-col > [data-rail="${k}"]`)));
  const before = await flow();
  assert.ok(before.indexOf('mix') < before.indexOf('ring'));
  assert.ok(await page.locator('.control-module--mix > .module-head.is-draggable').count() === 1);

  const ring = await page.locator('.control-module--ring').boundingBox();
  await page.dragAndDrop('.control-module--mix > .module-head', '.control-module--ring', {
    targetPosition: { x: ring.width / 2, y: ring.height * 0.75 },
  });
  const stored = JSON.parse(await page.evaluate(() => localStorage.getItem('orvane-custom-order-voice')));
  assert.equal(stored.indexOf('mix'), stored.indexOf('ring') + 1);
  const rebuilt = await page.evaluate(() => [...document.querySelectorAll('#sections [data-rail]')]
    .filter((el) => el.matches('.pack-col > *')).map((el) => el.dataset.rail));
  // Mix follows Ring, with only the instrument panel (pinned before Mix) between them.
  assert.deepEqual(rebuilt.slice(rebuilt.indexOf('ring') + 1, rebuilt.indexOf('mix') + 1), ['scope', 'mix'], rebuilt.join());
  assert.deepEqual([...rebuilt].sort(), [...before].sort(), 'no rail lost');
  assert.deepEqual(errors, []);
  await context.close();

  // A damaged stored order hides nothing.
  const damaged = await consolePage({
    storage: { 'orvane-custom-layout-enabled': '1', 'orvane-custom-order-voice': '["ring", 7, "ring", "gone", {"a": 1}]' },
  });
  const keys = await damaged.page.evaluate(async () => (await import('./app.js')).consoleModules());
  assert.equal(keys.length, COUNTS.voice);
  const order = await damaged.page.evaluate(() => [...document.querySelectorAll('#sections .pack-col > [data-rail]')]
    .map((el) => el.dataset.rail));
  assert.equal(order[0], 'ring');
  assert.deepEqual(damaged.errors, []);
  await damaged.context.close();
});

test('a parameter no rail claims is counted on the Circuit tab on every page and drawn in "Other" on Circuit only', async () => {
  const probe = { id: 'zz_probe', name: 'Probe Level', min: 0, max: 1, def: 0.25, unit: '', value: 0.25 };
  const { context, page, native, errors } = await consolePage({}, readyPayload({ params: [...engineParams(), probe] }));
  const badge = async () => (await shown(page)).tabs.find((t) => t.text === 'Circuit').badge;
  assert.equal(await badge(), '1');
  assert.equal(await page.locator('.page-tab-badge').getAttribute('title'),
    '1 parameter(s) no rail claims — see the "Other" panel');
  assert.equal(await page.locator('[data-rail="other"]').count(), 0);
  await page.click('.page-tab[data-page="arp"]');
  assert.equal(await badge(), '1');
  await page.click('.page-tab[data-page="circuit"]');
  assert.equal(await badge(), '1');
  const other = page.locator('.control-module--other');
  assert.equal(await other.locator('.module-title').textContent(), 'Other');
  assert.equal(await other.locator('.knob[data-param="zz_probe"]').count(), 1);
  // It is a working knob: a double-click writes its default.
  await native.push('paramsChanged', { zz_probe: 0.9 });
  const seen = { count: 0 };
  await native.paramsSince(seen);
  await other.locator('.knob[data-param="zz_probe"] .k-dial').dblclick();
  assert.deepEqual(await native.paramsSince(seen), [['zz_probe', 0.25]]);
  assert.deepEqual(errors, []);
  await context.close();

  const empty = await consolePage({}, readyPayload({ params: [] }));
  const s = await shown(empty.page);
  assert.equal(s.status, 'No parameters reported by the engine.');
  assert.deepEqual(s.modules, []);
  assert.equal(await empty.page.locator('#perf-band [data-param]').count(), 0);
  await empty.context.close();
});

test('every registered parameter is reachable: a visible control on some page, the header or the VCA stacks', async () => {
  const { context, page, errors } = await consolePage();
  const reached = new Set();
  for (const key of ['voice', 'arp', 'circuit']) {
    await page.click(`.page-tab[data-page="${key}"]`);
    const ids = await page.evaluate(async () => {
      const app = await import('./app.js');
      const out = [];
      // An audio input's socket stands in its title row for its drop-down.
      for (const el of document.querySelectorAll('[data-param], [data-audio-in]')) {
        if (el.getClientRects().length === 0 || el.closest('[hidden]')) continue;
        const id = el.dataset.param || el.dataset.audioIn;
        out.push(id);
        // A selector folded into its knob's label is reached through that label.
        if (el.querySelector(':scope > .k-label--menu')) {
          const source = app.SOURCE_UNDER_LABEL[id];
          out.push(source ? source.src : id.replace('_tune_amt', '_tune_mode'));
        }
      }
      return out;
    });
    for (const id of ids) reached.add(id);
  }
  const kept = await page.evaluate(async () => {
    const app = await import('./app.js');
    return [...app.DEPRECATED_PARAMS, ...app.MOD_MATRIX_IDS, ...app.FX_SLOT_POSITION_IDS, 'fx_on'];
  });
  const off = new Set(kept);
  const all = engineParams().map((p) => p.id);
  assert.equal(all.length, 897);
  const missing = all.filter((id) => !reached.has(id) && !off.has(id) && !/^map_v\d+$/.test(id));
  assert.deepEqual(missing, []);
  assert.deepEqual(errors, []);
  await context.close();
});

test('built rails play: a knob drag and a switch write, undo rebuilds, and the delay\'s mode relabels its knobs and bracket', async () => {
  const { context, page, native, errors } = await consolePage();
  const seen = { count: 0 };
  await native.paramsSince(seen);

  const dial = page.locator('.control-module--filter .knob[data-param="reso"] .k-dial');
  const box = await dial.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2 - 40, { steps: 4 });
  await page.mouse.up();
  const sent = await native.paramsSince(seen);
  assert.equal(sent.length, 4);
  assert.ok(sent.every(([id]) => id === 'reso'));
  const raised = sent.at(-1)[1];

  await page.click('.control-module--env1 .ctl[data-param="env_trigger"] .seg-btn:nth-child(2)');
  assert.deepEqual(await native.paramsSince(seen), [['env_trigger', 1]]);

  // Undo takes the switch back through a rebuild of the console.
  await page.evaluate(() => {
    window.__env1 = document.querySelector('.control-module--env1');
  });
  await page.keyboard.press('Control+z');
  assert.deepEqual(await native.paramsSince(seen), [['env_trigger', 0]]);
  const after = await page.evaluate(() => ({
    rebuilt: !window.__env1.isConnected,
    active: document.querySelector('.ctl[data-param="env_trigger"] .seg-btn.active').dataset.index,
    reso: document.querySelector('.knob[data-param="reso"]').getAttribute('aria-valuenow'),
  }));
  assert.deepEqual(after, { rebuilt: true, active: '0', reso: String(raised) });

  // The delay's mode from the host renames its knobs and the bracket in place.
  const words = () => page.evaluate(() => ({
    legend: document.querySelector('.control-module--tape .knob-cluster[data-cluster="Wow/Flutter"] .cluster-legend')
      .textContent,
    speed: document.querySelector('.control-module--tape .knob[data-param="tape_speed"] .k-label').textContent,
  }));
  const tape = await words();
  assert.equal(tape.legend, 'Wow/Flutter');
  await native.push('paramsChanged', { tape_mode: 1 });
  const digital = await words();
  assert.equal(digital.legend, 'Modulation');
  assert.notEqual(digital.speed, tape.speed);
  await native.push('paramsChanged', { tape_mode: 0 });
  assert.deepEqual(await words(), tape);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a rail kind nobody builds yet is drawn by the generic builder, then by a builder once one registers; sub-blocks sit inline or stacked, or stand alone without their parent', async (t) => {
  // A registry without the first shaper's parameters: Shape 2 has no parent on the page.
  const shape1 = new Set(['shape1_in', 'shape_curve', 'shape_drive', 'shape_mix']);
  const params = engineParams().filter((p) => !shape1.has(p.id));
  const { context, page, errors } = await consolePage({}, readyPayload({ params }));
  // A Voice-page rail whose kind of builder has not landed yet.
  const key = await page.evaluate(async () => {
    const app = await import('./app.js');
    const g = app.GROUPS.find((r) => r.render && r.ids.length > 0 && !app.hasStep('railBuilders', r.render)
      && app.consoleModules().includes(r.key));
    return g ? g.key : null;
  });
  if (key === null) {
    t.diagnostic('every rail kind on the Voice page has its builder: the fallback is not reachable');
  } else {
    const rail = () => page.evaluate((k) => {
      const el = document.querySelector(`[data-rail="${k}"]`);
      return { custom: el.classList.contains('by-test-builder'), controls: el.querySelectorAll('[data-param]').length };
    }, key);
    const generic = await rail();
    assert.equal(generic.custom, false);
    assert.ok(generic.controls > 0, `${key}: drawn by the generic builder while none is registered`);
    const registered = await page.evaluate(async (k) => {
      const app = await import('./app.js');
      const kind = app.GROUPS.find((r) => r.key === k).render;
      const ok = app.registerStep('railBuilders', kind, (group, members) => {
        const el = document.createElement('div');
        el.className = 'control-module by-test-builder';
        el.textContent = `${group.title}: ${members.ids.length}`;
        return el;
      });
      app.buildSections();
      return ok;
    }, key);
    assert.equal(registered, true);
    assert.deepEqual(await rail(), { custom: true, controls: 0 });
  }

  const placed = await page.evaluate(() => {
    const noise = document.querySelector('.module-sub--noise');
    const osc4 = document.querySelector('.control-module--mix .knob[data-param="osc4_level"]');
    const shape2 = document.querySelector('[data-rail="shape2"]');
    const filter2 = document.querySelector('[data-rail="filter2"]');
    return {
      noiseInline: noise.classList.contains('module-sub--inline') && osc4.nextElementSibling === noise,
      shape2Alone: shape2.classList.contains('control-module') && shape2.parentElement.classList.contains('pack-col'),
      filter2Stacked: filter2.classList.contains('module-sub') && filter2.parentElement.dataset.rail === 'filter',
      shapeRail: Boolean(document.querySelector('[data-rail="shape"]')),
    };
  });
  assert.deepEqual(placed, { noiseInline: true, shape2Alone: true, filter2Stacked: true, shapeRail: false });
  assert.deepEqual(errors, []);
  await context.close();
});
