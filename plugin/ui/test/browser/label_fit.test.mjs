// Every word the page prints fits where it is printed, measured in headless Chromium at the
// two window sizes a player meets most (1600 x 1000 and 1024 x 700) and the smallest (900 x
// 640), and at the console scale's two ends, on every page, in the preset browser and in the
// settings dialog: no text is cut by its box ("WAVETA" for WAVETABLE, "FREI SYN" for FREE /
// SYNC, the sixteen step cells' PLAY, the last chip of a folded tag row, a drop-down without
// its chevron), none meant to be one line wraps (MACRO 1 over two lines, "More tags"), and no
// two printed texts overlap or touch ("CONEOFF-AXIS" under the cabinet's microphone knob,
// "0.00st0.00st"). The only texts allowed to
// be shortened are those the page shortens on purpose, and the only ones allowed to wrap are
// its sentences: the tables of the page-side walk (test/support/label_misfits.js), which the
// real editor's checks run in WebKitGTK as well.
//
// A preset row's tag line gives the category and tags first: a long "based on <name>" gives way
// before them, and the separators stand only between texts.
//
// Every shipped patch's name shows whole in the header's chip at the default window, and the
// widest at other scales and windows too, with the output meter showing (it appears with the
// first sound, beside the title row).

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { engineFixture, readyPayload, UI_DIR } from '../support/fixture.mjs';
import { nextFrames, openPage, startHarness, waitInPage } from '../support/browser.mjs';
import {
  FOLDER, app, openBrowser, rowSel,
} from '../support/preset_browser.mjs';
import { listedFile, listingChunks } from '../support/store.mjs';

// The page-side walk, shared with the real editor's checks in WebKitGTK.
const FIND_MISFITS = readFileSync(path.join(UI_DIR, 'test/support/label_misfits.js'), 'utf8');

const SIZES = [{ width: 1600, height: 1000 }, { width: 1024, height: 700 }, { width: 900, height: 640 }];
const SCALES = [0.7, 1, 2];
const PAGES = ['voice', 'arp', 'circuit'];
// As long as a name may be, in one word.
const LONG_NAME = 'L'.repeat(120);

// A folder holding a patch with the longest name and one saved from it.
function longNamedFiles() {
  return [
    listedFile('f1', LONG_NAME, { category: 'Lead', tags: ['warm', 'mono'] }),
    listedFile('f2', 'Saved from the long one', {
      category: 'Lead',
      tags: ['warm', 'mono'],
      basedOn: { id: 'f1', name: LONG_NAME, hash: '0badf00d' },
    }),
  ];
}

async function pageWithLongNames(viewport) {
  const opened = await openPage(harness, { viewport });
  const { native } = opened;
  assert.equal(await native.offerReady(readyPayload()), true);
  await native.emitToPage('folderStatus', FOLDER);
  for (const chunk of listingChunks(longNamedFiles())) await native.emitToPage('patchesListed', chunk);
  return opened;
}

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

test('every printed text fits its box, keeps its lines and overlaps no other, on every view at both sizes and each scale', async () => {
  const failures = [];
  const walk = async (page, where, options = {}) => {
    await nextFrames(page);
    const found = await page.evaluate(`(${FIND_MISFITS})(${JSON.stringify(options)})`);
    for (const kind of ['cut', 'wrapped', 'overlaps']) {
      for (const f of found[kind]) failures.push(`${where}: ${kind}: ${f}`);
    }
  };
  for (const viewport of SIZES) {
    const { context, page, errors } = await pageWithLongNames(viewport);
    // The long name loaded in the header, and saved again with the browser open, so that its
    // save line says so.
    await app(page, (a) => a.presetLoad('f1'));
    for (const scale of SCALES) {
      const at = `${viewport.width} x ${viewport.height}, ${scale * 100} %`;
      await app(page, (a, s) => a.setUiScale(s, false), scale);
      for (const key of PAGES) {
        await app(page, (a, k) => {
          a.renderPage(k);
          a.packColumns();
        }, key);
        await walk(page, `${at}, ${key}`);
      }
      await app(page, (a, name) => {
        a.setPresetBrowser(true);
        a.presetSaveAsCopy(name);
      }, LONG_NAME);
      await walk(page, `${at}, preset browser`, { root: '#preset-browser' });
      await app(page, (a) => {
        a.setPresetBrowser(false);
        a.openSettingsModal();
      });
      await walk(page, `${at}, settings`, { root: '#settings-modal' });
      await app(page, (a) => a.closeSettingsModal());
    }
    assert.deepEqual(errors, []);
    await context.close();
  }
  assert.deepEqual(failures, []);
});

test('a row based on a long name shows its category and tags first, and separators only between texts', async () => {
  const { context, page, errors } = await pageWithLongNames({ width: 1360, height: 860 });
  await openBrowser(page);
  await page.fill('#preset-search', 'saved from');
  await page.waitForSelector(rowSel('f2'));
  const line = await page.evaluate((sel) => {
    const row = document.querySelector(sel);
    const box = (el) => el.getBoundingClientRect();
    const tags = row.querySelector('.preset-row-tags');
    const list = row.querySelector('.preset-row-taglist');
    const routes = row.querySelector('.preset-row-routes');
    const based = row.querySelector('.preset-row-based');
    // The texts as drawn, left to right, each cut to what its box shows.
    const drawn = [list, routes, based].filter((el) => box(el).width > 0).map((el) => ({
      text: el.textContent,
      whole: el.scrollWidth <= el.clientWidth,
    }));
    return {
      drawn,
      firstGlyphAtLeft: Math.abs(box(list).left - box(tags).left) < 1,
      inRow: box(tags).right <= box(row.querySelector('.preset-row-main')).right + 1,
      title: tags.title,
    };
  }, rowSel('f2'));
  assert.deepEqual(line.drawn.slice(0, 2), [
    { text: 'Lead · warm · mono', whole: true },
    { text: ' · 0 route(s)', whole: true },
  ]);
  assert.equal(line.drawn[2].text, ` · based on ${LONG_NAME}`);
  assert.equal(line.drawn[2].whole, false, 'the provenance gives way, cut with an ellipsis');
  assert.equal(line.firstGlyphAtLeft, true);
  assert.equal(line.inRow, true, 'the tag line stays inside its row');
  assert.equal(line.title, `Lead · warm · mono · 0 route(s) · based on ${LONG_NAME}`);

  assert.deepEqual(errors, []);
  await context.close();
});

test('every shipped patch\'s name shows whole in the header at the default window, the five widest at other scales and windows too, the output meter showing', async () => {
  const { context, page, native, errors } = await pageWithLongNames({ width: 1360, height: 860 });
  await native.push('analysis', engineFixture().analysis);
  // The meter grows its rows on the display loop's next frame.
  await waitInPage(page, async () => (await import('./app.js')).meterGeometry().rows.length === 2);
  // Shows each shipped name in the chip (as the host names the patch it holds, or by loading
  // it), or only those of `ids`: the names not shown whole, and the ids of the five widest.
  const showEach = (how, ids) => page.evaluate(async ([h, wanted]) => {
    const a = await import('./app.js');
    const name = document.getElementById('patch-chip-name');
    const presets = a.factoryBankDocument().presets.filter((p) => wanted === null || wanted.includes(p.id));
    const out = [];
    const widths = [];
    for (const entry of presets) {
      if (h === 'load') a.presetLoad(entry.id);
      else window.orvaneFromHost.patchIdentity({ id: entry.id, name: entry.name, edited: false });
      widths.push([entry.id, name.scrollWidth]);
      if (name.textContent !== entry.name) out.push(`${entry.id} shows "${name.textContent}"`);
      else if (name.scrollWidth > name.clientWidth) out.push(`"${entry.name}": ${name.scrollWidth} px in ${name.clientWidth}`);
    }
    return { out, count: presets.length, widest: widths.sort((x, y) => y[1] - x[1]).slice(0, 5).map((w) => w[0]) };
  }, [how, ids]);
  const all = await showEach('identity', null);
  assert.ok(all.count > 50, `${all.count} shipped patches`);
  assert.deepEqual(all.out, [], 'as the host names them');
  // 70 % in the window it asks for (952 x 640, the console laid out 1360 px wide as at 100 %);
  // a window narrower than the default (1291 px); 125 % and 200 % in the window a 1600 x 1000
  // screen leaves beside a host's frame (the title row on two lines at 200 %).
  const stops = [
    [{ width: 1360, height: 860 }, 1], [{ width: 952, height: 640 }, 0.7], [{ width: 1291, height: 860 }, 1],
    [{ width: 1598, height: 975 }, 1.25], [{ width: 1598, height: 975 }, 2],
  ];
  for (const [viewport, scale] of stops) {
    await page.setViewportSize(viewport);
    await page.evaluate(async (s) => (await import('./app.js')).setUiScale(s, false), scale);
    await nextFrames(page);
    const loaded = await showEach('load', all.widest);
    assert.equal(loaded.count, 5);
    assert.deepEqual(loaded.out, [], `${viewport.width} x ${viewport.height} at ${scale * 100} %`);
  }
  assert.deepEqual(errors, []);
  await context.close();
});
