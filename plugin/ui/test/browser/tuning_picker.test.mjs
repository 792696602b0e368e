// The tuning rail's file picker in headless Chromium, played as a player plays it: on the
// Circuit page the button opens the file chooser, the chosen files are read and sent to the
// stand-in native side as "loadScl" or "loadTun", and the status line shows the native
// answer (the stand-in's), never the page's own guess.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { readyPayload } from '../support/fixture.mjs';
import { openPage, startHarness } from '../support/browser.mjs';

const WIDE = { width: 1360, height: 860 };
const SCALE = '! pelog.scl\nPelog 7\n 7\n!\n 120.\n 270.\n 540.\n 670.\n 785.\n 950.\n 2/1\n';
const MAP = '! map.kbm\n0\n0\n127\n60\n69\n440.0\n0\n';
const TUN = '[Tuning]\nnote 69=6900\n';

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

const file = (name, text) => ({ name, mimeType: 'text/plain', buffer: Buffer.from(text) });

// Every text the status line showed, in order, recorded as it changes.
function watchStatus(page) {
  return page.evaluate(() => {
    const el = document.querySelector('.control-module--tuning .file-picker-status');
    window.__tuningStatus = [];
    new MutationObserver((records) => {
      for (const r of records) for (const node of r.addedNodes) window.__tuningStatus.push(node.textContent);
    }).observe(el, { childList: true });
  });
}

function picker(page) {
  return page.evaluate(async () => {
    const app = await import('./app.js');
    const shown = window.__tuningStatus ? window.__tuningStatus.splice(0) : [];
    return { ...app.tuningPickerState(), shown };
  });
}

// The player clicks "Load scale…" and chooses `files` in the file chooser; resolves once
// the status line stopped saying "loading…".
async function chooseFiles(page, files) {
  const [chooser] = await Promise.all([
    page.waitForEvent('filechooser'),
    page.click('.control-module--tuning .file-picker-btn'),
  ]);
  assert.equal(chooser.isMultiple(), true);
  await chooser.setFiles(files);
  await page.waitForFunction(() => document.querySelector('.file-picker-status').textContent !== 'loading…');
}

async function tuningSent(native, cursor) {
  const events = await native.events();
  const fresh = events.slice(cursor.count).filter((e) => ['loadScl', 'loadTun'].includes(e.payload.type));
  cursor.count = events.length;
  return fresh.map((e) => e.payload);
}

test('the player loads a scale, a map and a tuning file on the Circuit page and sees the native answer', async () => {
  const { context, page, native, errors } = await openPage(harness, { viewport: WIDE });
  assert.equal(await native.offerReady(readyPayload()), true);
  assert.equal(await page.locator('.file-picker').count(), 0, 'no picker on the Voice page');
  await page.click('#page-tabs .page-tab[data-page="circuit"]');

  const button = page.locator('.control-module--tuning .file-picker-btn');
  assert.equal(await button.textContent(), 'Load scale…');
  assert.equal(await button.getAttribute('title'),
    'Load a Scala .scl (optionally with a .kbm) or an AnaMark .tun. Select both .scl and .kbm together to use a keyboard mapping.');
  assert.equal(await page.locator('.control-module--tuning input[type="file"]').getAttribute('accept'), '.scl,.kbm,.tun');
  assert.deepEqual(await picker(page),
    { installed: true, text: '12-TET', title: 'The tuning the instrument is using now.', bad: false, shown: [] });
  await watchStatus(page);
  const cursor = { count: 0 };

  // A table of selections: what is sent, and what the status line shows until an answer.
  const big = 'x'.repeat(1024 * 1024 + 1);
  const selections = [
    [[file('map.kbm', MAP), file('pelog.scl', SCALE)], { type: 'loadScl', text: SCALE, kbm: MAP, file: 'pelog.scl' }, 'sent…'],
    [[file('pelog.scl', SCALE), file('map.kbm', MAP)], { type: 'loadScl', text: SCALE, kbm: MAP, file: 'pelog.scl' }, 'sent…'],
    [[file('pelog.scl', SCALE)], { type: 'loadScl', text: SCALE, kbm: null, file: 'pelog.scl' }, 'sent…'],
    [[file('a.tun', TUN), file('map.kbm', MAP)], { type: 'loadTun', text: TUN, kbm: null, file: 'a.tun' }, 'sent…'],
    [[file('map.kbm', MAP)], null, 'not a .scl/.kbm/.tun'],
    [[file('huge.scl', big)], null, 'could not read that file'],
    [[file('pelog.scl', SCALE), file('huge.kbm', big)], null, 'could not read that file'],
  ];
  for (const [files, message, status] of selections) {
    await chooseFiles(page, files);
    const names = files.map((f) => f.name).join(' ');
    assert.deepEqual(await tuningSent(native, cursor), message ? [message] : [], names);
    const seen = await picker(page);
    assert.deepEqual([seen.text, seen.shown], [status, ['loading…', status]], names);
    assert.equal(seen.bad, !message, names);
  }

  // The same file twice in a row is sent twice.
  await chooseFiles(page, [file('pelog.scl', SCALE)]);
  await chooseFiles(page, [file('pelog.scl', SCALE)]);
  assert.equal((await tuningSent(native, cursor)).length, 2);

  // The answers, as the native side sends them, and ones it never sends.
  const answers = [
    [{ ok: false, name: '12-TET', file: 'bad.scl', loaded: false },
      ['could not read that file', 'bad.scl did not parse; the previous tuning is still in use.', true]],
    [{ ok: true, name: 'Pelog 7', file: 'pelog.scl', loaded: true },
      ['Pelog 7', 'Pelog 7 — loaded from pelog.scl. Set Scale to FILE to hear it.', false]],
    ['nonsense', ['could not read that file', 'That file did not parse; the previous tuning is still in use.', true]],
    [{ name: 'No verdict' }, ['could not read that file', 'That file did not parse; the previous tuning is still in use.', true]],
  ];
  for (const [answer, [text, title, bad]] of answers) {
    await native.emitToPage('tuning', answer);
    const seen = await picker(page);
    assert.deepEqual([seen.text, seen.title, seen.bad], [text, title, bad], JSON.stringify(answer));
  }

  // A rebuilt page shows the tuning in use: the last one that loaded.
  await page.click('#page-tabs .page-tab[data-page="voice"]');
  await page.click('#page-tabs .page-tab[data-page="circuit"]');
  const rebuilt = await picker(page);
  assert.deepEqual([rebuilt.text, rebuilt.bad], ['Pelog 7', false]);
  assert.deepEqual(errors, []);
  await context.close();
});
