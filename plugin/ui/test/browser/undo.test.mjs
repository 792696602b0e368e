// Undo and redo in headless Chromium: the header buttons and the keys, with the page's own
// writer sending through the stand-in native side, and the header's patch across a load.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { readyPayload } from '../support/fixture.mjs';
import { openPage, startHarness, waitInPage } from '../support/browser.mjs';
import {
  openBrowser, playerPage, posted, rowSel,
} from '../support/preset_browser.mjs';

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

// Writes one parameter through the page's writer, as a control does.
function write(page, id, value) {
  return page.evaluate(async ([pid, v]) => {
    const app = await import('./app.js');
    app.setParam(app.defsById.get(pid), v);
  }, [id, value]);
}

function buttons(page) {
  return page.evaluate(() => {
    const face = (b) => ({
      disabled: b.disabled,
      label: b.getAttribute('aria-label'),
      title: b.title,
      className: b.className,
      icon: [b.querySelector('svg').getAttribute('width'), b.querySelector('svg').getAttribute('height')],
    });
    const pair = document.getElementById('master-out').previousElementSibling;
    return {
      before: [pair?.id, ...[...(pair?.children ?? [])].map((b) => b.id)],
      undo: face(document.getElementById('undo-btn')),
      redo: face(document.getElementById('redo-btn')),
    };
  });
}

test('the undo buttons: a pair before the master output, disabled while empty; clicks undo and redo page writes', async () => {
  const { context, page, native, errors } = await openPage(harness);
  const shown = await buttons(page);
  assert.deepEqual(shown.before, ['undo-pair', 'undo-btn', 'redo-btn']);
  assert.deepEqual(shown.undo, {
    disabled: true, label: 'Undo', title: 'Undo the last change (Cmd/Ctrl+Z)', className: 'btn small', icon: ['22', '15'],
  });
  assert.deepEqual(shown.redo, {
    disabled: true, label: 'Redo', title: 'Redo the change just undone (Shift+Cmd/Ctrl+Z)', className: 'btn small', icon: ['22', '15'],
  });

  assert.equal(await native.offerReady(readyPayload()), true);
  const seen = { count: 0 };
  await native.paramsSince(seen);
  await write(page, 'cutoff', 500);
  await page.waitForTimeout(800); // the first write settles into its own step
  await write(page, 'cutoff', 900);
  assert.deepEqual(await native.paramsSince(seen), [['cutoff', 500], ['cutoff', 900]]);
  assert.equal(await page.isEnabled('#undo-btn'), true);
  assert.equal(await page.isDisabled('#redo-btn'), true);

  await page.click('#undo-btn');
  assert.deepEqual(await native.paramsSince(seen), [['cutoff', 500]]);
  assert.equal(await page.isEnabled('#redo-btn'), true);
  await page.click('#redo-btn');
  assert.deepEqual(await native.paramsSince(seen), [['cutoff', 900]]);
  assert.equal(await page.isDisabled('#redo-btn'), true);

  // A host change is not the player's: the history stays as it was.
  await native.push('paramsChanged', { reso: 0.7 });
  assert.deepEqual(await page.evaluate(async () => (await import('./app.js')).undoModel()), {
    undoDepth: 2, redoDepth: 0, pendingSig: null,
  });
  assert.deepEqual(errors, []);
  await context.close();
});

test('Ctrl+Z undoes, Shift+Ctrl+Z and Ctrl+Y redo, and neither acts while typing', async () => {
  const { context, page, native, errors } = await openPage(harness);
  assert.equal(await native.offerReady(readyPayload()), true);
  const defaults = await page.evaluate(async () => {
    const app = await import('./app.js');
    const field = document.createElement('input');
    field.id = 'typing-field';
    document.body.append(field);
    return [app.state.values.cutoff, app.state.values.reso];
  });
  await write(page, 'cutoff', 500);
  await write(page, 'reso', 0.5);
  const seen = { count: 0 };
  await native.paramsSince(seen);

  await page.click('#voice-count');
  const keys = [
    ['Control+z', [['reso', defaults[1]]]],
    ['Control+z', [['cutoff', defaults[0]]]],
    ['Control+Shift+Z', [['cutoff', 500]]],
    ['Control+y', [['reso', 0.5]]],
    ['Control+Alt+z', []],
  ];
  for (const [key, want] of keys) {
    await page.keyboard.press(key);
    assert.deepEqual(await native.paramsSince(seen), want, key);
  }
  await page.focus('#typing-field');
  await page.keyboard.press('Control+z');
  assert.deepEqual(await native.paramsSince(seen), [], 'the text field keeps its own undo');
  assert.equal(await page.isEnabled('#undo-btn'), true);
  assert.deepEqual(errors, []);
  await context.close();
});

test('an undo or redo across a patch load names the patch whose sound is playing, or the one loaded then, edited', async () => {
  const { page, native, errors } = await playerPage(harness);
  // Loads a row from the browser as the player does, and closes the browser.
  const load = async (id) => {
    await openBrowser(page);
    await page.click(`${rowSel(id)} .preset-row-desc`);
    await page.keyboard.press('Escape');
  };
  // The header's patch: the name, and whether the edited dot shows.
  const chip = () => page.evaluate(() => [
    document.getElementById('patch-chip-name').textContent, !document.getElementById('patch-chip-dot').hidden,
  ]);
  const expectChip = async (want, why) => {
    await waitInPage(page, ([name, dot]) => document.getElementById('patch-chip-name').textContent === name
      && document.getElementById('patch-chip-dot').hidden === !dot, want, { timeout: 20_000 }).catch(() => {});
    assert.deepEqual(await chip(), want, why);
  };
  const undo = () => page.keyboard.press('Control+z');
  const redo = () => page.keyboard.press('Control+Shift+z');

  // [what the player does, the header then]
  const steps = [
    [() => load('f2'), ['Pad', false], 'Pad loaded over Bass'],
    [undo, ['Bass', false], 'undoing the load brings Bass back, unedited'],
    [redo, ['Pad', false], 'redoing it brings Pad back'],
    [() => write(page, 'cutoff', 1234), ['Pad', true], 'Pad edited'],
    [() => load('f5'), ['Iron Ladder Bass', false], 'Iron Ladder Bass loaded over the edited Pad'],
    [undo, ['Pad', true], 'undoing the load brings the edited Pad back: Pad, edited'],
    [redo, ['Iron Ladder Bass', false], 'redoing it brings Iron Ladder Bass back'],
    [undo, ['Pad', true], 'and undoing again the edited Pad'],
    [undo, ['Pad', false], 'undoing the edit: Pad as loaded'],
  ];
  for (const [act, want, why] of steps) {
    await act();
    await expectChip(want, why);
  }
  // The host holds the same identity as the header.
  const last = (await posted(native, 'notePatch')).at(-1);
  assert.deepEqual([last.name, last.id, last.edited], ['Pad', 'f2', false]);
  assert.deepEqual(errors, []);
  await page.context().close();
});
