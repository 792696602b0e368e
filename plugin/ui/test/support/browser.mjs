// Headless Chromium (Debian's /usr/bin/chromium) driven by playwright-core, with the
// built page served as the editor serves it and the stand-in native side installed. Each
// test opens its page in a fresh browser context, so storage starts empty.

import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { buildPage } from '../../build.mjs';
import { NativeStandIn, STAND_IN_INIT_SCRIPT } from './native_stand_in.mjs';
import { startPageServer } from './page_server.mjs';

export const CHROMIUM = '/usr/bin/chromium';
export const PAGE_WAIT_LIMIT_MS = 180000;
const CHROMIUM_FLAGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

// Builds the page, starts the server and the browser. playwright-core gives every launch
// a fresh, empty user-data directory of its own.
export async function startHarness() {
  const bundleDir = await mkdtemp(path.join(os.tmpdir(), 'orvane-page-'));
  await buildPage(bundleDir);
  const server = await startPageServer(bundleDir);
  const browser = await chromium.launch({ executablePath: CHROMIUM, args: CHROMIUM_FLAGS, timeout: PAGE_WAIT_LIMIT_MS });
  return {
    server,
    browser,
    async close() {
      await browser.close();
      await server.close();
      await rm(bundleDir, { recursive: true, force: true });
    },
  };
}

// Opens the page in a fresh context. options: colorScheme ("light" | "dark"), hold
// (a promise that app.js waits for before it is served), waitForBridge (default true),
// viewport ({width, height}), storage ({key: text} put into local storage before the page's
// script runs), init (a function run in the page before its script, after the stand-in
// and the storage). Returns {context, page, native, errors}; errors collects page errors and
// console errors.
export async function openPage(harness, {
  colorScheme = 'dark', hold, waitForBridge = true, viewport, storage, init,
} = {}) {
  const context = await harness.browser.newContext(viewport ? { colorScheme, viewport } : { colorScheme });
  // Waits end on the event they wait for; the limit only stops a test that would never
  // see it, so it sits far past what a busy two-core machine takes.
  context.setDefaultTimeout(PAGE_WAIT_LIMIT_MS);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (err) => errors.push(String(err)));
  page.on('console', (msg) => {
    if (msg.type() === 'error') errors.push(msg.text());
  });
  await page.addInitScript(STAND_IN_INIT_SCRIPT);
  if (storage) {
    await page.addInitScript((entries) => {
      for (const [key, text] of Object.entries(entries)) localStorage.setItem(key, text);
    }, storage);
  }
  if (init) await page.addInitScript(init);
  if (hold) {
    await page.route('**/app.js', async (route) => {
      await hold;
      await route.continue();
    });
  }
  await page.goto(harness.server.url, { waitUntil: hold ? 'commit' : 'load' });
  if (waitForBridge && !hold) await page.waitForFunction(() => Boolean(window.orvaneFromHost));
  return { context, page, native: new NativeStandIn(page), errors };
}

// Empties the built console (the panes, the VCA stacks, and the header's controls but not
// its buttons), so that a test can place controls of its own into "sections" without the
// console's copies of the same parameters beside them.
export function clearConsole(page) {
  return page.evaluate(() => {
    for (const id of ['sections', 'sections-wide', 'sections-fx', 'sections-fx-strip', 'vca-stacks', 'master-out', 'master-strip']) {
      document.getElementById(id).replaceChildren();
    }
    for (const el of document.querySelectorAll('#perf-band .knob, #perf-band .ctl, #perf-band .feature-toggle, #perf-band .strip-cluster')) el.remove();
  });
}

// Lets the page's animation-frame loop run twice (a frame that draws and the one after it).
export function nextFrames(page) {
  return page.evaluate(() => new Promise((resolve) => {
    requestAnimationFrame(() => requestAnimationFrame(resolve));
  }));
}

// Waits until `fn` (run in the page with `arg`; it may be async, e.g. to import app.js) returns
// a truthy value, and returns that value. Playwright's waitForFunction takes the promise an
// async function returns for a truthy answer, so an awaited condition is polled here instead.
export async function waitInPage(page, fn, arg, { timeout = PAGE_WAIT_LIMIT_MS } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await page.evaluate(fn, arg);
    if (value) return value;
    if (Date.now() > end) throw new Error(`the page never met: ${fn}`);
    await new Promise((resolve) => { setTimeout(resolve, 15); });
  }
}
