// The prose of the modulation sources and destinations held to its shape: one line per
// engine source and destination, each saying what the engine and the jack tables say of its
// row (where it acts, its unit, whether it is retired, its polarity, whether it is read at
// audio rate), so a line written for the wrong row or left behind by a renumbering shows.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineFixture, engineParams } from '../support/fixture.mjs';
import { adoptRegistry } from '../../src/registry/adopt_registry.js';
import { MOD_DEST_INFO } from '../../src/data/mod_dest_info.js';
import { MOD_SOURCE_INFO } from '../../src/data/mod_source_info.js';
import { MOD_DEST_JACKS, MOD_DEST_SCALE, MOD_DESTINATIONS } from '../../src/data/mod_destinations.js';
import { MOD_SOURCE_JACKS } from '../../src/data/mod_source_jacks.js';
import { uiCoverage } from '../../src/console/coverage.js';
import { patchCoverage } from '../../src/modulation/patch_coverage.js';

const FIXTURE = engineFixture();
const SOURCE_COUNT = FIXTURE.params.find((p) => p.id === 'sh_input').choices.length - 1;
const DEST_COUNT = FIXTURE.modDestScale.length;
const GLOBAL = new Set(FIXTURE.modDestGlobal);

// How a line names the unit its route's readout is given in. The readouts that are a share
// or a multiple of the knob's own range have no word of their own.
const UNITS_WITHOUT_WORD = new Set(['%', 'LEVEL', 'OUT', 'SIZE', 'RESO', '']);
const UNIT_WORDS = {
  oct: /octave/,
  dB: /\bdB\b/,
  ms: /\bms\b/,
  s: /second/,
  st: /semitone/,
  Hz: /\bHz\b/,
  FM: /\bFM\b/,
  Q: /\bQ\b/,
  ':1': /:1\b/,
  '/s': /per second/,
};

function destLabel(d) {
  return `destination ${d} ${MOD_DESTINATIONS[d]}`;
}

test('each prose table has one plain-ASCII line per engine source and destination, none empty or repeated', () => {
  assert.equal(MOD_SOURCE_INFO.length, SOURCE_COUNT);
  assert.equal(MOD_DEST_INFO.length, DEST_COUNT);
  for (const [name, table] of [['source', MOD_SOURCE_INFO], ['destination', MOD_DEST_INFO]]) {
    table.forEach((line, i) => {
      assert.equal(typeof line, 'string', `${name} ${i}`);
      assert.match(line, /^[\x20-\x7e]+$/, `${name} ${i}: printable ASCII, not empty`);
    });
    assert.equal(new Set(table).size, table.length, `no two ${name} lines alike`);
  }
  assert.ok(Object.isFrozen(MOD_SOURCE_INFO) && Object.isFrozen(MOD_DEST_INFO));
});

test('a destination line says it acts on the bus exactly when the engine applies it globally', () => {
  assert.equal(GLOBAL.size, 110);
  MOD_DEST_INFO.forEach((line, d) => {
    if (GLOBAL.has(d)) {
      assert.match(line, /on the bus/i, destLabel(d));
      assert.doesNotMatch(line, /\bPer voice\b/, destLabel(d));
    } else {
      assert.match(line, /\bPer voice\b/, destLabel(d));
      assert.doesNotMatch(line, /\bbus\b/i, destLabel(d));
    }
  });
});

test('a destination line speaks its readout\'s unit, and says retired exactly for the retired rows', () => {
  MOD_DEST_INFO.forEach((line, d) => {
    const { unit } = MOD_DEST_SCALE[d];
    if (!UNITS_WITHOUT_WORD.has(unit)) {
      assert.ok(UNIT_WORDS[unit], `${destLabel(d)}: a unit the prose check does not know, "${unit}"`);
      assert.match(line, UNIT_WORDS[unit], `${destLabel(d)} in ${unit}`);
    }
    assert.equal(/retired/i.test(line), MOD_DEST_JACKS[d].retired === true, destLabel(d));
  });
});

test('a source line opens with the polarity its meter spans, and only audio-rate sources read 0 in the frame', () => {
  MOD_SOURCE_INFO.forEach((line, s) => {
    const jack = MOD_SOURCE_JACKS[s];
    if (jack.retired) {
      assert.match(line, /^Retired\b/, `source ${s}`);
      return;
    }
    assert.match(line, /^(Bipolar|Unipolar)\b/, `source ${s}`);
    if (jack.span) assert.equal(line.startsWith('Bipolar'), jack.span[0] < 0, `source ${s}: span ${jack.span}`);
    if (jack.audioRate) assert.match(line, /audio rate/, `source ${s}`);
    assert.equal(/reports 0/.test(line), jack.audioRate === true, `source ${s}`);
    assert.doesNotMatch(line, /retired/i, `source ${s}`);
  });
});

test('the coverage reports count both prose tables', () => {
  adoptRegistry(engineParams());
  const patch = patchCoverage(SOURCE_COUNT, DEST_COUNT);
  assert.deepEqual([patch.sourceInfo, patch.destInfo], [SOURCE_COUNT, DEST_COUNT]);
  assert.equal(uiCoverage().sourceProse, SOURCE_COUNT);
});
