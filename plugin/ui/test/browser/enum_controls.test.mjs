// Switches, drop-downs, sockets, lamps and the knob labels that are selectors, made by
// makeControl (lamps by makeParamToggle) in the served page and played in headless Chromium
// as a player does: clicks, keys, the choice list, with the "setParam" messages the
// stand-in native side receives and the host's "paramsChanged" repainting each control.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { engineParams, readyPayload } from '../support/fixture.mjs';
import { clearConsole, openPage, startHarness } from '../support/browser.mjs';

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

// Opens the page with the engine's registry (plus `extra` entries) and builds the controls
// for `ids` and the lamps for `lamps` into the console pane.
async function pageWithControls(ids, { lamps = [], extra = [] } = {}) {
  const opened = await openPage(harness);
  assert.equal(await opened.native.offerReady(readyPayload({ params: [...engineParams(), ...extra] })), true);
  await clearConsole(opened.page);
  await opened.page.evaluate(async ([list, lampIds]) => {
    const app = await import('./app.js');
    const host = document.getElementById('sections');
    for (const id of list) host.append(app.makeControl(app.defsById.get(id)));
    for (const id of lampIds) host.append(app.makeParamToggle(app.defsById.get(id)));
  }, [ids, lamps]);
  opened.seen = { count: 0 };
  return opened;
}

const cell = (id) => `.ctl[data-param="${id}"]`;

// A segmented switch: its printed texts, the lit segment, the checked one and the one in
// the tab order.
function segState(page, id) {
  return page.evaluate((sel) => {
    const buttons = [...document.querySelectorAll(`${sel} .seg-btn`)];
    const which = (test) => buttons.findIndex(test);
    return {
      texts: buttons.map((b) => b.textContent),
      active: which((b) => b.classList.contains('active')),
      checked: which((b) => b.getAttribute('aria-checked') === 'true'),
      tabbable: buttons.filter((b) => b.tabIndex === 0).length,
      focused: which((b) => b === document.activeElement),
    };
  }, cell(id));
}

// The open choice list: its rows as printed ("[HEAD]" for headings), the selected row, the
// focused row, the page's own report and the opener's state.
function listState(page) {
  return page.evaluate(async () => {
    const app = await import('./app.js');
    const host = document.getElementById('choice-menu');
    const rows = [...host.querySelectorAll('.choice-menu-head, .choice-menu-item')];
    const st = app.enumChoiceMenuState();
    return {
      hidden: host.hidden,
      listbox: Boolean(document.getElementById('choice-menu-listbox')),
      rows: rows.map((r) => (r.classList.contains('choice-menu-head') ? `[${r.textContent}]` : r.textContent)),
      selected: [...host.querySelectorAll('.choice-menu-item.is-selected')].map((r) => r.textContent),
      focused: host.contains(document.activeElement) ? document.activeElement.textContent : null,
      state: st && { ariaLabel: st.ariaLabel, expanded: st.opener.getAttribute('aria-expanded') },
      scrollTop: host.scrollTop,
      // Whether the focused row lies wholly inside the list's visible box.
      focusedVisible: host.contains(document.activeElement) && (() => {
        const r = document.activeElement.getBoundingClientRect();
        const h = host.getBoundingClientRect();
        return r.top >= h.top - 0.5 && r.bottom <= h.bottom + 0.5;
      })(),
    };
  });
}

function activeText(page) {
  return page.evaluate(() => document.activeElement.textContent);
}

test('segmented switches and lamps follow clicks, keys and the host; an audio input names its normal without a rebuild', async () => {
  const { context, page, native, errors, seen } = await pageWithControls(
    ['wah_response', 'stomp_variant', 'filter2_in'], { lamps: ['filter_routing'] },
  );

  // The wah's response prints short names; a click and the arrows choose, no wrap.
  assert.deepEqual(await segState(page, 'wah_response'),
    { texts: ['LP', 'BP', 'HP'], active: 1, checked: 1, tabbable: 1, focused: -1 });
  await page.click(`${cell('wah_response')} .seg-btn[data-index="2"]`);
  assert.deepEqual(await native.paramsSince(seen), [['wah_response', 2]]);
  assert.equal((await segState(page, 'wah_response')).active, 2);
  await page.keyboard.press('ArrowRight'); // already at the end
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowUp');
  assert.deepEqual(await native.paramsSince(seen), [['wah_response', 1], ['wah_response', 0]]);
  assert.deepEqual(await segState(page, 'wah_response'),
    { texts: ['LP', 'BP', 'HP'], active: 0, checked: 0, tabbable: 1, focused: 0 });

  // The stomp variants name the current circuit's and follow a change of circuit.
  assert.deepEqual((await segState(page, 'stomp_variant')).texts, ['808', '9', 'HOT']);
  await native.push('paramsChanged', { stomp_circuit: 1 });
  assert.deepEqual((await segState(page, 'stomp_variant')).texts, ['TRI', 'RAM', 'GRE']);
  await page.click(`${cell('stomp_variant')} .seg-btn[data-index="0"]`);
  assert.deepEqual(await native.paramsSince(seen), [['stomp_variant', 0]]);
  assert.equal(await page.getAttribute(`${cell('stomp_variant')} .seg-btn[data-index="0"]`, 'title'),
    '808 / TRIANGLE / WHITE / SMOOTH / SOFT / WORN');

  // The Split lamp writes 3 and 0; SERIES shows it unlit; the host lights and darkens it.
  const lamp = '.feature-toggle[data-param="filter_routing"]';
  const lit = () => page.evaluate((sel) => {
    const el = document.querySelector(sel);
    return [el.classList.contains('active'), el.getAttribute('aria-pressed')];
  }, lamp);
  const input = async () => page.evaluate(async (sel) => {
    const app = await import('./app.js');
    const el = document.querySelector(sel);
    return {
      label: el.querySelector('.ctl-label').textContent,
      text: el.querySelector('.ctl-select').textContent,
      title: el.getAttribute('title').split('\n').at(-1),
      fmt: app.fmt(app.defsById.get('filter2_in'), 0),
      same: app.knobElsById.get('filter2_in') === el,
    };
  }, cell('filter2_in'));
  assert.deepEqual(await lit(), [false, 'false']);
  assert.deepEqual(await input(), { label: 'In', text: '‹ OFF', title: '‹ OFF', fmt: '‹ OFF', same: true });
  await page.click(lamp);
  assert.deepEqual(await lit(), [true, 'true']);
  assert.equal((await input()).text, '‹ SHAPE 1', 'in split, Filter 2 hears the pre-filter chain');
  await page.click(lamp);
  assert.deepEqual(await native.paramsSince(seen), [['filter_routing', 3], ['filter_routing', 0]]);
  assert.deepEqual(await lit(), [false, 'false']);

  await native.push('paramsChanged', { filter_routing: 1 });
  assert.deepEqual(await lit(), [false, 'false']);
  assert.deepEqual(await input(), { label: 'In', text: '‹ FILT 1', title: '‹ FILT 1', fmt: '‹ FILT 1', same: true });
  await native.push('paramsChanged', { filter_routing: 3 });
  assert.deepEqual(await lit(), [true, 'true']);
  await native.push('paramsChanged', { filter_routing: 0, outb_level: 1 });
  assert.deepEqual(await lit(), [false, 'false']);
  assert.equal((await input()).text, '‹ SHAPE 1', 'output B engaged plays Filter 2');
  await native.push('paramsChanged', { outb_level: 0 });
  assert.equal((await input()).text, '‹ OFF');
  assert.deepEqual(await native.paramsSince(seen), [], 'host changes are never echoed');
  assert.deepEqual(errors, []);
  await context.close();
});

test('a drop-down opens its list with the mouse and the keys; one list at a time; odd values and markup are safe', async () => {
  const markup = {
    id: 'zz_markup', name: 'Markup <i>Test</i>', min: 0, max: 3, def: 0, unit: '',
    choices: ['<b>bold</b>', '<img src=x onerror="window.__hit=1">', 'C', 'D'], value: 0,
  };
  const { context, page, native, errors, seen } = await pageWithControls(
    ['filter_env_src', 'tape_note', 'zz_markup'], { extra: [markup] },
  );
  const button = `${cell('filter_env_src')} .ctl-select`;

  // Closed, the source prints its token; the tooltip names it in full.
  await native.push('paramsChanged', { filter_env_src: 6 });
  assert.equal(await page.textContent(button), 'RANDOM');
  assert.match(await page.getAttribute(cell('filter_env_src'), 'title'), /\nRandom \(Note\)$/);

  // A click opens the source list, ordered and headed, focused on the current row, and
  // the closed control shows the full name.
  await page.click(button);
  let list = await listState(page);
  assert.equal(list.hidden, false);
  assert.equal(list.listbox, true);
  assert.deepEqual(list.state, { ariaLabel: 'Filter 1 Env Source', expanded: 'true' });
  assert.deepEqual(list.rows.slice(0, 2), ['[AUDIO RATE]', 'Osc 1']);
  assert.deepEqual(list.rows.slice(12, 20), ['[CONTROL]', 'OFF', 'LFO 1', 'LFO 2', 'LFO 3', 'Env 1', 'Env 2', 'Env 3']);
  assert.deepEqual([list.selected, list.focused], [['Random (Note)'], 'Random (Note)']);
  assert.equal(await page.textContent(button), 'Random (Note)');
  assert.equal(list.scrollTop, 0, 'the current row shows at the top: no scrolling');

  // Keys move round the options, skipping headings; Enter chooses and returns the focus.
  await page.keyboard.press('ArrowDown');
  assert.equal(await activeText(page), 'Stack Index');
  await page.keyboard.press('End');
  assert.equal(await activeText(page), 'ModFx LFO');
  await page.keyboard.press('ArrowDown');
  assert.equal(await activeText(page), 'Osc 1', 'wraps past the heading');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowUp');
  assert.equal(await activeText(page), 'Wah Follower');
  await page.keyboard.press('Home');
  await page.keyboard.press('ArrowDown');
  assert.equal(await activeText(page), 'Osc 2');
  await page.keyboard.press('Enter');
  assert.deepEqual(await native.paramsSince(seen), [['filter_env_src', 34]]);
  list = await listState(page);
  assert.deepEqual([list.hidden, list.state, list.rows], [true, null, []]);
  assert.equal(await page.evaluate((sel) => document.activeElement === document.querySelector(sel), button), true);
  assert.equal(await page.getAttribute(button, 'aria-expanded'), 'false');
  assert.equal(await page.textContent(button), 'Osc 2');

  // Arrow Down on the focused button opens it; a click on a row chooses its registry index.
  await page.keyboard.press('ArrowDown');
  assert.equal((await listState(page)).focused, 'Osc 2');
  await page.click('#choice-menu .choice-menu-item >> text="Env 3"');
  assert.deepEqual(await native.paramsSince(seen), [['filter_env_src', 11]]);
  assert.equal(await page.textContent(button), 'Env 3');

  // A current row below the list's height is scrolled to, just far enough to show it.
  await native.push('paramsChanged', { filter_env_src: 48 });
  await page.click(button);
  list = await listState(page);
  assert.equal(list.focused, 'ModFx LFO');
  assert.ok(list.scrollTop > 0 && list.focusedVisible, JSON.stringify([list.scrollTop, list.focusedVisible]));
  assert.equal(await page.evaluate(() => {
    const host = document.getElementById('choice-menu');
    return Math.round(host.scrollHeight - host.scrollTop - host.clientHeight);
  }), 0, 'the last row sits at the bottom edge');
  await page.click(button);

  // One list at a time; the opener toggles its own; Escape and a press outside close.
  const noteButton = `${cell('tape_note')} .ctl-select`;
  await page.click(button);
  await page.click(noteButton);
  list = await listState(page);
  assert.equal(list.state.ariaLabel, 'Delay Note');
  assert.equal(list.rows.length, 14, 'not a source list: every label in registry order, no headings');
  assert.equal(list.rows[0], '1/64');
  assert.equal(await page.getAttribute(button, 'aria-expanded'), 'false');
  await page.click(noteButton);
  assert.equal((await listState(page)).state, null);
  await page.click(noteButton);
  await page.keyboard.press('Escape');
  assert.equal((await listState(page)).state, null);
  assert.equal(await page.evaluate((sel) => document.activeElement === document.querySelector(sel), noteButton), true);
  await page.click(noteButton);
  await page.mouse.click(600, 600);
  assert.equal((await listState(page)).state, null);
  assert.deepEqual(await native.paramsSince(seen), [], 'opening and closing writes nothing');

  // The host repaints, the note's tooltip follows the tempo; a value outside the list shows
  // its nearest end and is not written back.
  await native.push('paramsChanged', { tape_note: 3 });
  assert.equal(await page.textContent(noteButton), '1/16');
  await native.push('paramsChanged', { tempo_source: 1, tempo: 60 });
  // Under FREE sync the note does nothing: its tooltip ends in the line saying so.
  assert.match(await page.getAttribute(cell('tape_note'), 'title'),
    / -- 1\/16 is 250\.0 ms at 60 bpm\nOnly active when the delay sync is SYNC$/);
  await native.push('paramsChanged', { filter_env_src: 999 });
  assert.equal(await page.textContent(button), 'LFO 3');
  await native.push('paramsChanged', { filter_env_src: -4 });
  assert.equal(await page.textContent(button), 'OFF');
  assert.deepEqual(await native.paramsSince(seen), []);

  // Labels with markup are shown as text, closed and open.
  const markupButton = `${cell('zz_markup')} .ctl-select`;
  assert.equal(await page.textContent(markupButton), '<b>bold</b>');
  await page.click(markupButton);
  assert.deepEqual((await listState(page)).rows.slice(0, 2), ['<b>bold</b>', '<img src=x onerror="window.__hit=1">']);
  assert.equal(await page.evaluate(() => document.querySelectorAll('#sections b, #choice-menu b, #choice-menu img').length), 0);
  assert.equal(await page.evaluate(() => window.__hit), undefined);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a knob\'s source label and tuning label choose their selector without touching the knob', async () => {
  const { context, page, native, errors, seen } = await pageWithControls(['env_to_cutoff', 'osc1_tune_amt']);
  const sourceLabel = '.knob[data-param="env_to_cutoff"] .k-label--source';
  const modeLabel = '.knob[data-param="osc1_tune_amt"] .k-label--mode';
  const label = (sel) => page.evaluate((s) => {
    const el = document.querySelector(s);
    const knob = el.closest('.knob');
    return {
      text: el.textContent,
      name: el.getAttribute('aria-label'),
      title: el.getAttribute('title'),
      readout: knob.querySelector('.k-value').textContent,
    };
  }, sel);

  const start = await label(sourceLabel);
  assert.equal(start.text, 'Env 2>Cut');
  assert.equal(start.name, 'Env>Cutoff source: Env 2');
  assert.equal(start.title,
    'Env 2 → Cut. Click to choose the source. A cable patched to this destination ADDS to this route rather than replacing it.');

  // A double-click on the label does not reset the knob, and a click opens the source list.
  await native.push('paramsChanged', { env_to_cutoff: 1 });
  await page.dblclick(sourceLabel);
  assert.equal((await label(sourceLabel)).readout, '+1.00 oct');
  await page.keyboard.press('Escape');
  assert.equal((await listState(page)).state, null);
  await page.click(sourceLabel);
  const list = await listState(page);
  assert.equal(list.state.ariaLabel, 'Env>Cutoff source');
  assert.equal(list.focused, 'OFF (Env 2)');
  await page.click('#choice-menu .choice-menu-item >> text="LFO 2"');
  assert.deepEqual(await native.paramsSince(seen), [['filter_env_src', 21]]);
  assert.deepEqual(await label(sourceLabel), {
    text: 'LFO 2>Cut',
    name: 'Env>Cutoff source: LFO 2',
    title: 'LFO 2 → Cut. Click to choose the source. A cable patched to this destination ADDS to this route rather than replacing it.',
    readout: '+1.00 oct',
  });
  await native.push('paramsChanged', { filter_env_src: 6 });
  assert.equal((await label(sourceLabel)).text, 'RANDOM>Cut');

  // The tuning label prints the law; choosing one by keys converts the amount first.
  assert.deepEqual(await label(modeLabel), {
    text: 'PITCH', name: 'Osc 1 Detune Mode: PITCH', title: 'Osc 1 Detune Mode: PITCH. Click to change mode.',
    readout: '0.00 st',
  });
  await page.focus(modeLabel);
  await page.keyboard.press('Enter');
  assert.equal((await listState(page)).focused, 'PITCH');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  const sent = await native.paramsSince(seen);
  assert.deepEqual(sent.map(([id]) => id), ['osc1_tune_amt', 'osc1_tune_mode']);
  assert.equal(sent[1][1], 2);
  const hertz = await label(modeLabel);
  assert.equal(hertz.text, 'HERTZ');
  assert.equal(hertz.readout, '440.0 Hz', 'the same pitch under the hertz law');

  // Every law's short name, from the host, with the readout under that law.
  const shown = [];
  for (let mode = 0; mode < 6; mode += 1) {
    await native.push('paramsChanged', { osc1_tune_mode: mode });
    const l = await label(modeLabel);
    shown.push([l.text, l.name.split(': ')[1]]);
  }
  assert.deepEqual(shown, [['PITCH', 'PITCH'], ['PART/SUB', 'PART/SUB'], ['HERTZ', 'HERTZ'], ['HZ+/-', 'HZ OFFSET'],
    ['SYNC', 'SYNC'], ['BEAT+/-', 'BEAT OFFSET']]);
  assert.match((await label(modeLabel)).readout, / beats$/);
  assert.deepEqual(await native.paramsSince(seen), []);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a modulation-input socket shows what is patched, opens its list, and takes a dropped source', async () => {
  const { context, page, native, errors, seen } = await pageWithControls(['vca1_src', 'outa_env']);
  const socket = (id) => `${cell(id)} .modin-jack`;
  const look = (id) => page.evaluate((sel) => {
    const el = document.querySelector(sel);
    return {
      classes: [...el.classList].filter((c) => c.startsWith('fam-') || c === 'jack--patched').sort(),
      name: el.getAttribute('aria-label'),
      title: el.closest('.ctl').getAttribute('title').split('\n').slice(-2),
    };
  }, socket(id));

  assert.deepEqual(await look('vca1_src'), {
    classes: [],
    name: 'CV Amp 1 Source: OFF',
    title: ['CV Amp 1 signal: OFF', 'Drop a source jack here, or click / right-click to choose'],
  });
  assert.deepEqual((await look('outa_env')).classes, ['fam-env', 'jack--patched'], 'Env 1 opens VCA 1');

  await page.click(socket('vca1_src'));
  assert.equal((await listState(page)).state.ariaLabel, 'CV Amp 1 Source');
  await page.click('#choice-menu .choice-menu-item >> text="LFO 2"');
  assert.deepEqual(await native.paramsSince(seen), [['vca1_src', 21]]);
  assert.deepEqual((await look('vca1_src')).classes, ['fam-lfo', 'jack--patched']);

  // A dropped source is written as this socket's value; the click that follows the drop is
  // swallowed once.
  const written = await page.evaluate(async () => (await import('./app.js')).setModInParam('outa_env', 3));
  assert.equal(written, 3);
  assert.deepEqual(await native.paramsSince(seen), [['outa_env', 3]]);
  assert.equal((await look('outa_env')).name, 'VCA 1 Env: Velocity');
  await page.evaluate((sel) => document.querySelector(sel).click(), socket('outa_env'));
  assert.equal((await listState(page)).state, null, 'the click after a drop opens nothing');
  await page.click(socket('outa_env'));
  assert.equal((await listState(page)).state.ariaLabel, 'VCA 1 Env');
  await page.keyboard.press('Escape');

  // Right-click opens it too; the host repaints it.
  await page.click(socket('vca1_src'), { button: 'right' });
  assert.equal((await listState(page)).focused, 'LFO 2');
  await page.keyboard.press('Escape');
  await native.push('paramsChanged', { vca1_src: 0 });
  assert.deepEqual((await look('vca1_src')).classes, []);
  assert.deepEqual(await native.paramsSince(seen), []);
  assert.deepEqual(errors, []);
  await context.close();
});
