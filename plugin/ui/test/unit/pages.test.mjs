// The console's page decisions without a browser: the page a stored key opens, which rails
// a page draws and where, the parameters no rail claims, the stored custom order as outside
// input, VCA 2's lamp, and the band's line spacing.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineParams } from '../support/fixture.mjs';
import { GROUPS } from '../../src/data/rails.js';
import { resolveRail } from '../../src/console/rail_resolve.js';
import { resolveMaster } from '../../src/console/master_resolve.js';
import { uiCoverage } from '../../src/console/coverage.js';
import {
  customOrderFrom, leftoverIds, movedOrder, outbEngaged, pageFor, railDrawnOn, railPlace, sortByCustomOrder,
} from '../../src/console/page_model.js';
import { bandLineSpacing, bandLines } from '../../src/console/band_model.js';

const rail = (key) => GROUPS.find((g) => g.key === key);

test('the page a key opens, and which rails each page draws where', () => {
  const keys = [['voice', 'voice'], ['fx', 'voice'], ['arp', 'arp'], ['circuit', 'circuit'], ['Seq', 'voice'],
    ['', 'voice'], [null, 'voice'], ['__proto__', 'voice'], [42, 'voice']];
  for (const [key, page] of keys) assert.equal(pageFor(key), page, String(key));

  // [rail, pages that draw it, where it goes]
  const rows = [
    ['osc1', ['voice'], 'main'],
    ['outa', ['voice', 'arp', 'circuit'], 'stacks'],
    ['wah', ['voice'], 'fx'],
    ['fxout', ['voice'], 'fxStrip'],
    ['mapgen', ['arp'], 'wide'],
    ['seq', ['arp'], 'main'],
    ['character', ['circuit'], 'main'],
  ];
  for (const [key, pages, place] of rows) {
    const g = rail(key);
    assert.deepEqual(['voice', 'arp', 'circuit'].filter((p) => railDrawnOn(g, p)), pages, key);
    assert.equal(railPlace(g, true), place, key);
  }
  assert.equal(railPlace(rail('fxout'), false), 'fx', 'no strip: the effects pane');
});

test('leftovers: what no rail claims and no other surface owns, the same list the coverage report calls orphans', () => {
  const extra = ['zz_new_thing', 'cab_new_knob', 'master_new', 'mod3_depth', 'map_v7', 'fx_on', 'amp_pos', 'lfo_rate'];
  const order = [...engineParams().map((p) => p.id), ...extra];
  const has = new Set(order);
  const claimed = new Set();
  for (const g of GROUPS) {
    const r = resolveRail(g, order, (id) => has.has(id));
    for (const id of [...r.ids, ...r.toggles]) claimed.add(id);
  }
  const header = resolveMaster(order, (id) => has.has(id));
  // A new "cab_" parameter lands on the Cab rail and a new "master_" one in the header; the
  // route depths, mapping values, chain ids and retired ids are never leftovers.
  assert.deepEqual(leftoverIds(order, claimed, header), ['zz_new_thing']);
  assert.deepEqual(uiCoverage(order).orphans, ['zz_new_thing']);
  assert.deepEqual(leftoverIds(engineParams().map((p) => p.id), claimed, header), []);
});

test('a stored custom order is outside input: bad entries are skipped one by one and no rail is lost', () => {
  const keys = ['osc1', 'mix', 'ring', 'shape', 'filter'];
  // [stored text, order the rails take]
  const rows = [
    ['["ring","mix"]', ['ring', 'mix', 'osc1', 'shape', 'filter']],
    ['["ring","nope","ring",7,null,"osc1"]', ['ring', 'osc1', 'mix', 'shape', 'filter']],
    ['{"0":"ring"}', keys],
    ['"ring"', keys],
    ['not json', keys],
    [null, keys],
    ['[]', keys],
  ];
  for (const [text, want] of rows) {
    assert.deepEqual(sortByCustomOrder(keys, customOrderFrom(text)), want, String(text));
  }
  assert.ok(customOrderFrom('["__proto__","a"]').has('__proto__'));

  // A drop moves the dragged rail before the target, or after it on the lower half.
  assert.deepEqual(movedOrder(keys, 'mix', 'ring', true), ['osc1', 'ring', 'mix', 'shape', 'filter']);
  assert.deepEqual(movedOrder(keys, 'filter', 'mix', false), ['osc1', 'filter', 'mix', 'ring', 'shape']);
  assert.deepEqual(movedOrder(keys, 'osc1', 'filter', true), ['mix', 'ring', 'shape', 'filter', 'osc1']);
  assert.equal(movedOrder(keys, 'mix', 'mix', true), null);
  assert.equal(movedOrder(keys, 'gone', 'mix', true), null);
});

test('VCA 2 is lit by a Volume above 0 or an In moved off NORM', () => {
  const rows = [
    [{ outb_level: 0, outb_in: 0 }, false],
    [{ outb_level: 0.01, outb_in: 0 }, true],
    [{ outb_level: 0, outb_in: 6 }, true],
    [{ outb_level: 0, outb_in: 0.4 }, false],
    [{ outb_level: 0, outb_in: 0.6 }, true],
    [{ outb_level: -1, outb_in: NaN }, false],
    [{}, false],
  ];
  for (const [values, lit] of rows) assert.equal(outbEngaged(values), lit, JSON.stringify(values));
});

test('band lines: items split by their tops, a lone knob centred, a line with a group spread edge to edge', () => {
  const at = (top, h = 40) => ({ top, bottom: top + h });
  const ids = (items) => bandLines(items).map((l) => l.map((i) => i.id));
  // A top at the line's bottom less half a pixel starts a new line; just above it does not.
  assert.deepEqual(ids([{ id: 'c', ...at(50) }, { id: 'a', ...at(0) }, { id: 'b', ...at(10, 20) }, { id: 'd', ...at(39.5) }]),
    [['a', 'b'], ['d', 'c']]);
  assert.deepEqual(ids([{ id: 'a', ...at(0) }, { id: 'd', ...at(39.4) }]), [['a', 'd']]);

  const knob = (w) => ({ group: false, widths: [w] });
  const group = (...ws) => ({ group: true, widths: ws });
  // [line, line width, band gap, spacing]
  const rows = [
    [[knob(40)], 900, 8, { centre: true }],
    [[group(100, 100, 80)], 900, 8, { gap: 309.75 }], // only the lamps: edge to edge
    [[knob(50), group(100, 50)], 900, 8, { gap: 349.75 }],
    [[knob(500), group(200, 190)], 900, 8, { gap: 8 }], // never below the band's own gap
    [[knob(40), knob(40)], 900, 8, null], // no group: the style sheet's spacing
    [[group(100)], 900, 8, null],
  ];
  for (const [line, width, gap, want] of rows) assert.deepEqual(bandLineSpacing(line, width, gap), want, JSON.stringify(line));
});
