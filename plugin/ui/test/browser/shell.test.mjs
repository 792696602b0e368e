// The shell in headless Chromium: the theme and its button, and the About screen. The undo
// keys are driven in undo.test.mjs.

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

function themeButton(page) {
  return page.evaluate(() => {
    const b = document.getElementById('theme-toggle');
    return [document.documentElement.dataset.theme, b.textContent, b.getAttribute('aria-label'), b.title];
  });
}

test('the theme follows the system until the player picks one, which then sticks', async () => {
  const { context, page, errors } = await openPage(harness, { colorScheme: 'light' });
  assert.deepEqual(await themeButton(page), ['light', '☾', 'Switch to dark theme', 'Switch to dark theme']);
  await page.evaluate(() => document.getElementById('theme-toggle').click());
  assert.deepEqual(await themeButton(page), ['dark', '☀︎', 'Switch to light theme', 'Switch to light theme']);
  assert.equal(await page.evaluate(() => localStorage.getItem('orvane-theme')), 'dark');
  await page.reload();
  await page.waitForFunction(() => Boolean(window.orvaneFromHost));
  assert.equal(await page.getAttribute('html', 'data-theme'), 'dark', 'the stored choice beats the system');
  const bg = await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--bg-0').trim());
  assert.equal(bg, '#080c11');
  assert.deepEqual(errors, []);
  await context.close();

  const other = await openPage(harness, { colorScheme: 'dark' });
  assert.equal(await other.page.getAttribute('html', 'data-theme'), 'dark', 'a fresh context stores nothing');
  assert.equal(
    await other.page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--accent').trim()),
    '#66f2dd',
  );
  await other.context.close();
});

// The page is painted in its theme from the first frame, before its script has run: the
// document's own start picks the stored choice, else the system's preference, as the theme
// module then does again (a dark first paint turned light once the script ran).
test('the first paint already wears the theme the page opens with', async () => {
  const rows = [
    // [system preference, stored choice, theme of the first paint]
    ['light', null, 'light'],
    ['dark', null, 'dark'],
    ['dark', 'light', 'light'],
    ['light', 'dark', 'dark'],
    ['light', 'purple', 'light'],
  ];
  for (const [colorScheme, stored, expected] of rows) {
    let letGo;
    const hold = new Promise((resolve) => { letGo = resolve; });
    const storage = stored === null ? undefined : { 'orvane-theme': stored };
    const { context, page, errors } = await openPage(harness, { colorScheme, storage, hold });
    // The style sheet may apply after #app is parsed on a loaded machine: wait for its
    // variables (either theme's), then read which theme they took.
    await page.waitForFunction(
      () => getComputedStyle(document.documentElement).getPropertyValue('--bg-0').trim() !== '');
    const first = await page.evaluate(() => [
      document.documentElement.dataset.theme,
      getComputedStyle(document.documentElement).getPropertyValue('--bg-0').trim(),
      typeof window.orvaneFromHost,
    ]);
    assert.deepEqual(first, [expected, expected === 'light' ? '#eef3f5' : '#080c11', 'undefined'],
      `system ${colorScheme}, stored ${stored}`);
    letGo();
    await page.waitForFunction(() => Boolean(window.orvaneFromHost));
    assert.equal(await page.getAttribute('html', 'data-theme'), expected, 'the theme module agrees');
    assert.deepEqual(errors, []);
    await context.close();
  }
});

function aboutState(page) {
  return page.evaluate(() => {
    const overlay = document.getElementById('about-overlay');
    const text = (id) => document.getElementById(id).textContent;
    return {
      open: !overlay.classList.contains('modal--hidden'),
      overlays: document.querySelectorAll('#about-overlay').length,
      badge: text('about-version'),
      format: text('about-format'),
      voices: text('about-voices'),
    };
  });
}

test('the About screen: opened from the wordmark, filled from the host, closed by ✕, the backdrop or Escape', async () => {
  const { context, page, native, errors } = await openPage(harness);
  await page.click('#topbar .logo');
  assert.deepEqual(await aboutState(page), {
    open: true,
    overlays: 1,
    badge: 'development build',
    format: 'unknown host',
    voices: '32 polyphonic · analogue and wavetable oscillators',
  });
  assert.equal(await page.textContent('#about-title'), 'ORVANE');
  assert.ok(await page.isHidden('#about-download'));
  await page.click('#about-close');
  assert.equal((await aboutState(page)).open, false);

  assert.equal(await native.offerReady(readyPayload()), true);
  await page.click('#topbar .logo');
  assert.deepEqual(await aboutState(page), {
    open: true,
    overlays: 1,
    badge: 'v0.5.0',
    format: 'VST3 plug-in',
    voices: '32 polyphonic · analogue and wavetable oscillators',
  });
  const before = (await native.events()).length;
  await page.click('#about-install-guide');
  // The click's one message, among whatever the page's timers send meanwhile.
  const opened = (await native.events()).slice(before).map((e) => e.payload).filter((p) => p.type === 'openUrl');
  assert.equal(opened.length, 1);
  assert.match(opened[0].url, /^https:\/\//);
  await page.mouse.click(5, 5); // the dimmed backdrop
  assert.equal((await aboutState(page)).open, false);

  // Escape closes it, and the press after it lands on the page tab it is aimed at.
  await page.click('#topbar .logo');
  await page.keyboard.press('Escape');
  assert.equal((await aboutState(page)).open, false);
  await page.click('#page-tabs [data-page="arp"]');
  assert.equal(await page.evaluate(async () => (await import('./app.js')).pageState().activePage), 'arp');
  assert.deepEqual(errors, []);
  await context.close();
});
