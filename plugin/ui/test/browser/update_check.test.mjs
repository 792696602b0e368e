// The update check in headless Chromium: the banner and the About screen's Updates row for
// each kind of answer, and a player working the buttons. The stand-in native side records
// the events the page sends and answers "checkForUpdate" as the editor would.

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

// The ready payload with no parameters: the host's version without building a console.
const lightReady = () => readyPayload({ params: [] });

const answer = (version, extra = {}) => ({
  ok: true, current: '0.5.0', version, downloadUrl: `https://example.org/orvane-${version}.zip`, notes: '',
  publishedAt: '', minimumVersion: null, error: null, ...extra,
});
const FAILED = {
  ok: false, current: '0.5.0', version: '', downloadUrl: '', notes: '', publishedAt: '', minimumVersion: null, error: 'network',
};

function seen(page) {
  return page.evaluate(() => {
    const banner = document.getElementById('update-banner');
    const up = Boolean(banner) && !banner.classList.contains('update-banner--hidden');
    const shown = (id) => {
      const el = document.getElementById(id);
      return Boolean(el) && !el.hidden && el.getClientRects().length > 0;
    };
    return {
      banner: up ? document.getElementById('update-banner-text').textContent : null,
      required: up && banner.classList.contains('update-banner--required'),
      buttons: up ? [...banner.querySelectorAll('button')].filter((b) => shown(b.id)).map((b) => b.textContent) : [],
      badge: up ? banner.querySelector('.update-banner__badge').textContent : null,
      checks: window.__orvaneEvents.filter((e) => e.payload.type === 'checkForUpdate').length,
      skipped: localStorage.getItem('orvane-update-skipped'),
    };
  });
}

async function aboutRow(page) {
  await page.click('#topbar .logo');
  const row = await page.evaluate(() => [
    document.getElementById('about-update-state').textContent,
    !document.getElementById('about-download').hidden,
  ]);
  await page.click('#about-close');
  return row;
}

const AVAILABLE = 'Orvane 0.6.0 is available — you have 0.5.0.';
const ALL_BUTTONS = ['Download', 'Skip This Version', 'Later', '✕'];

test('each answer shows its banner and About row', async () => {
  const rows = [
    // name, skipped version, answer, banner text, required, buttons, About row
    ['same version', null, answer('0.5.0'), null, false, [], ['Up to date (0.5.0)', false]],
    ['newer', null, answer('0.6.0'), AVAILABLE, false, ALL_BUTTONS, ['0.6.0 is available', true]],
    ['newer, skipped', '0.6.0', answer('0.6.0'), null, false, [], ['0.6.0 is available', true]],
    ['required, skipped', '0.6.0', answer('0.6.0', { minimumVersion: '0.5.1' }),
      `This version is no longer supported; please update. ${AVAILABLE}`, true, ['Download', 'Later', '✕'],
      ['0.6.0 is available', true]],
    ['minimum met', null, answer('0.6.0', { minimumVersion: '0.5.0' }), AVAILABLE, false, ALL_BUTTONS,
      ['0.6.0 is available', true]],
    ['failed', null, FAILED, null, false, [], ['Could not reach the update server', false]],
    ['bad address', null, answer('0.6.0', { downloadUrl: 'http://example.org/a' }), null, false, [],
      ['Could not reach the update server', false]],
  ];
  const { context, page, native, errors } = await openPage(harness);
  await native.offerReady(lightReady());
  for (const [name, skipped, info, text, required, buttons, about] of rows) {
    // An up-to-date answer first takes down the banner of the row before.
    await native.emitToPage('updateInfo', answer('0.5.0'));
    await page.evaluate((v) => (v === null ? localStorage.removeItem('orvane-update-skipped')
      : localStorage.setItem('orvane-update-skipped', v)), skipped);
    await native.emitToPage('updateInfo', info);
    const s = await seen(page);
    assert.equal(s.banner, text, name);
    assert.equal(s.required, required, name);
    assert.deepEqual(s.buttons, buttons, name);
    if (text) assert.equal(s.badge, 'UPDATE', name);
    assert.deepEqual(await aboutRow(page), about, name);
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test('automatic checks: once per page, never when turned off or checked within the day', async () => {
  const recent = String(Date.now() - 60 * 60 * 1000);
  const stale = String(Date.now() - 25 * 60 * 60 * 1000);
  // A stored last answer of the wrong shape, or no JSON at all, is read as no update.
  const rows = [
    [{ 'orvane-update-last': stale, 'orvane-update-latest': '{"ok":"yes","version":[1]}' }, 1],
    [{ 'orvane-update-last': 'junk', 'orvane-update-latest': '{not json' }, 1],
    [{ 'orvane-update-last': recent }, 0],
    [{ 'orvane-update-check': '0' }, 0],
  ];
  for (const [storage, checks] of rows) {
    const { context, page, native, errors } = await openPage(harness, { storage });
    for (let i = 0; i < 3; i += 1) await native.offerReady(lightReady());
    assert.equal((await seen(page)).checks, checks, JSON.stringify(storage));
    assert.equal((await aboutRow(page))[1], false, 'a stored answer of the wrong shape offers no download');
    assert.deepEqual(errors, [], JSON.stringify(storage));
    await context.close();
  }
});

test('the player checks from the About screen, then downloads, skips, defers and dismisses', async () => {
  const { context, page, native, errors } = await openPage(harness, {
    storage: { 'orvane-update-last': String(Date.now()) },
  });
  await native.offerReady(lightReady());
  assert.equal((await seen(page)).checks, 0, 'checked within the day');

  // "Check for Updates" asks whatever the interval, and a failure says so without a banner.
  await page.click('#topbar .logo');
  await page.click('#about-check-updates');
  assert.equal(await page.textContent('#about-update-state'), 'Checking…');
  assert.equal((await seen(page)).checks, 1);
  await native.emitToPage('updateInfo', FAILED);
  assert.equal(await page.textContent('#about-update-state'), 'Could not reach the update server');
  assert.equal((await seen(page)).banner, null);

  // Again, and a newer release: the screen offers Download, the banner comes up.
  await page.click('#about-check-updates');
  assert.equal((await seen(page)).checks, 2);
  await native.emitToPage('updateInfo', answer('0.6.0', { notes: `  ${'x'.repeat(310)}  ` }));
  assert.equal(await page.textContent('#about-update-state'), '0.6.0 is available');
  assert.equal(await page.textContent('#about-update-notes'), `${'x'.repeat(300)}…`);
  await page.click('#about-download');
  await page.click('#about-close');
  assert.equal((await seen(page)).banner, AVAILABLE);
  await page.click('#update-download');
  const opened = (await native.events()).map((e) => e.payload).filter((p) => p.type === 'openUrl');
  assert.deepEqual(opened.map((p) => p.url), ['https://example.org/orvane-0.6.0.zip', 'https://example.org/orvane-0.6.0.zip']);

  // Later: hidden until the page reloads, even when the answer comes again.
  await page.click('#update-later');
  assert.equal((await seen(page)).banner, null);
  await native.emitToPage('updateInfo', answer('0.6.0'));
  assert.equal((await seen(page)).banner, null);
  assert.deepEqual(errors, []);

  await page.reload();
  await page.waitForFunction(() => Boolean(window.orvaneFromHost));
  await native.offerReady(lightReady());
  await native.emitToPage('updateInfo', answer('0.6.0'));
  assert.equal((await seen(page)).banner, AVAILABLE, 'Later lasts until the page reloads');
  await page.click('#update-skip');
  assert.deepEqual([(await seen(page)).banner, (await seen(page)).skipped], [null, '0.6.0']);
  await native.emitToPage('updateInfo', answer('0.6.0'));
  assert.equal((await seen(page)).banner, null, 'the skipped version stays quiet');

  // A later release comes up again; ✕ acts as Later and skips nothing.
  await native.emitToPage('updateInfo', answer('0.7.0'));
  assert.equal((await seen(page)).banner, 'Orvane 0.7.0 is available — you have 0.5.0.');
  assert.equal(await page.getAttribute('#update-dismiss', 'aria-label'), 'Dismiss update notice');
  await page.click('#update-dismiss');
  assert.deepEqual([(await seen(page)).banner, (await seen(page)).skipped], [null, '0.6.0']);
  await native.emitToPage('updateInfo', answer('0.7.0'));
  assert.equal((await seen(page)).banner, null);
  assert.deepEqual(errors, []);
  await context.close();
});
