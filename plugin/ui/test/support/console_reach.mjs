// Every control of the console within the player's reach in headless Chromium, at every scale
// in one window, with the page-side walk the real editor's check runs in WebKitGTK
// (test/support/reach_walk.js): no control that no scrolling brings into sight (the
// performance bar's jacks below the window's edge, the VCA stacks' switches under the header's
// tools), none and no text under another element, no text cut or out of sight, the performance
// bar's cells whole, the keyboard's keys a finger's height, and no column's room left empty in a
// packed pane. One page stays open; each case changes the scale, the page and the keyboard in
// place and is measured by one page script. Where the header gives way and scrolls, the player
// then scrolls it with the wheel, down to its foot and back up to its start, a notch at a time:
// wherever it comes to rest, it shows each of its texts and controls whole or not at all, and
// the notches down reach its foot.
// Each window from the editor's minimum up to what a 1600 x 1000 screen leaves inside a host's
// frame is a test file of its own (test/browser/console_reach_*.test.mjs), so that CTest spreads
// the windows over the cores and each has a time limit of its own.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { readyPayload, UI_DIR } from './fixture.mjs';
import { nextFrames, openPage, startHarness, waitInPage } from './browser.mjs';

const REACH_WALK = readFileSync(path.join(UI_DIR, 'test/support/reach_walk.js'), 'utf8');
const FIND_MISFITS = readFileSync(path.join(UI_DIR, 'test/support/label_misfits.js'), 'utf8');
const HEADER_SPOT = readFileSync(path.join(UI_DIR, 'test/support/header_spot.js'), 'utf8');
// A notch of the wheel as Chromium on Linux scrolls it, in pixels.
const WHEEL_NOTCH = 53;

// The scales at either end and between, the console's three pages, the keyboard shut and open.
const PERCENTS = [70, 100, 150, 200];
const PAGES = ['voice', 'arp', 'fx'];
const KEYBOARD = [false, true];
const KINDS = ['unreachable', 'covered', 'cut', 'keys', 'holes'];

// The page's layout, for waiting until a change has settled (the performance bar fits its
// cells after its own layout, the pane's height follows).
function layoutShape(page) {
  return page.evaluate(() => JSON.stringify([
    ...['chrome', 'controls-pane', 'keyboard-dock', 'perf-jacks'].map((id) => {
      const el = document.getElementById(id);
      return [el.offsetWidth, el.offsetHeight];
    }),
    [...document.querySelectorAll('#sections > *, #sections-fx > *')].map((c) => c.childElementCount),
    [...document.querySelectorAll('.perf-cell')].map((c) => c.style.gridColumn).join(),
  ]));
}

// The header's scrolling box: [scroll position, height shown, content height], layout pixels.
function headerScroll(page) {
  return page.evaluate(() => {
    const header = document.getElementById('chrome');
    return [header.scrollTop, header.clientHeight, header.scrollHeight];
  });
}

// Where the header scrolls: the player's wheel over it, notch by notch down to its foot and
// back up to its start, what the header shows walked wherever it comes to rest after each
// notch; the notches down must bring its foot into view. Returns the failing rests.
async function scrollHeaderAsAPlayer(page, at) {
  const failing = [];
  let [scroll, height, content] = await headerScroll(page);
  if (content <= height + 1) return failing;
  for (const [way, notch] of [['down', WHEEL_NOTCH], ['up', -WHEEL_NOTCH]]) {
    for (let i = 0; i < 100; i += 1) {
      if (notch > 0 ? scroll + height >= content - 1 : scroll <= 0) break;
      const spot = await page.evaluate((script) => (0, eval)(`(${script})`)(), HEADER_SPOT);
      if (!spot) {
        failing.push(`${at}: no point of the header off its controls for the wheel`);
        return failing;
      }
      await page.mouse.move(spot[0], spot[1]);
      await page.mouse.wheel(0, notch);
      await waitInPage(page, async (from) => {
        const state = (await import('./app.js')).headerRoomState();
        return state.scroll !== from && !state.scrolling && state.hiddenFor === state.scroll;
      }, scroll);
      [scroll, height, content] = await headerScroll(page);
      const found = await page.evaluate(async (walk) => {
        const a = await import('./app.js');
        return (0, eval)(`(${walk})`)({ scale: a.uiScaleState().drawn, headerOnly: true });
      }, REACH_WALK);
      if (found.cut.length > 0) {
        failing.push(`${at}, the header scrolled ${way} to ${scroll}: cut ${found.cut.length}${found.cut.slice(0, 6).map((line) => `\n    cut: ${line}`).join('')}`);
      }
    }
    if (way === 'down' && scroll + height < content - 1) {
      failing.push(`${at}: the wheel leaves the header at ${scroll}..${scroll + height} of ${content}, short of its foot`);
    }
  }
  return failing;
}

// Registers the test of one window: every case at every scale, on every page, keyboard shut
// or open, in one page that stays open.
export function reachInWindow(width, height) {
  let harness;
  before(async () => {
    harness = await startHarness();
  });
  after(async () => {
    await harness?.close();
  });

  test(`every control is within reach at every scale in a ${width} x ${height} window, on every page, keyboard shut or open`, async () => {
    const { context, page, native, errors } = await openPage(harness, { viewport: { width, height } });
    assert.equal(await native.offerReady(readyPayload()), true);
    const failing = [];
    for (const percent of PERCENTS) {
      for (const pageKey of PAGES) {
        for (const keyboard of KEYBOARD) {
          const at = `${width} x ${height}, ${percent} %, ${pageKey}${keyboard ? ', keyboard' : ''}`;
          // The columns are packed for the new size at once (as the window's resize does a
          // moment later), then the frames after it lay out what follows.
          await page.evaluate(async ([scale, key, open]) => {
            const a = await import('./app.js');
            a.setUiScale(scale, false);
            a.clickPageTab(key);
            a.setKeyboardOpen(open, { auto: true });
            a.packColumns();
          }, [percent / 100, pageKey, keyboard]);
          let shape = null;
          for (let i = 0; i < 20; i += 1) {
            await nextFrames(page);
            const now = await layoutShape(page);
            if (now === shape) break;
            shape = now;
          }
          const found = await page.evaluate(async ([walk, misfits]) => {
            const a = await import('./app.js');
            const { cut } = (0, eval)(`(${misfits})`)({ cutOnly: true });
            return (0, eval)(`(${walk})`)({ scale: a.uiScaleState().drawn, cut });
          }, [REACH_WALK, FIND_MISFITS]);
          const counts = KINDS.map((k) => `${k} ${found[k].length}`).join(', ');
          if (KINDS.some((k) => found[k].length > 0)) {
            failing.push(`${at}: ${counts}${KINDS.flatMap((k) => found[k].slice(0, 6).map((line) => `\n    ${k}: ${line}`)).join('')}`);
          }
          // The header is the same above every page: the wheel walks it on the first.
          if (pageKey === PAGES[0]) failing.push(...await scrollHeaderAsAPlayer(page, at));
        }
      }
    }
    assert.deepEqual(failing, [], failing.join('\n'));
    assert.deepEqual(errors, []);
    await context.close();
  });
}
