// The jack tables' consistency report: the sources' and destinations' jack rows checked
// against the engine's counts, the registry and the rail table. A clean report has every
// problem list empty; the other fields describe the tables for a reader comparing them with
// the engine.

import { MOD_DEST_INFO } from '../data/mod_dest_info.js';
import { MOD_DEST_JACKS, MOD_DEST_MODES, MOD_DESTINATIONS } from '../data/mod_destinations.js';
import { MOD_SOURCE_INFO } from '../data/mod_source_info.js';
import { MOD_SOURCE_JACKS } from '../data/mod_source_jacks.js';
import { PATCH_FAMILIES, PATCH_PERF_RAIL } from '../data/patch_families.js';
import { GROUPS } from '../data/rails.js';
import { DISCRETE_LABELS, defsById, MOD_SOURCES } from '../registry/page_state.js';
import { isFiniteNumber, isPlainObject } from '../util/plain.js';
import { dstJackKey, srcJackKey } from './jack_keys.js';

// Every audio input lists the audio-flow outputs as its choices; this one names them.
const AUDIO_OUTPUT_NAMES_ID = 'shape1_in';
// Jacks that sit outside the rail table: the performance jacks and the header's knobs.
const RAILS_OUTSIDE_GROUPS = new Set([PATCH_PERF_RAIL, 'master']);

export const PATCH_TABLES = Object.freeze({
  sourceJacks: MOD_SOURCE_JACKS,
  destJacks: MOD_DEST_JACKS,
  destNames: MOD_DESTINATIONS,
  destInfo: MOD_DEST_INFO,
  sourceInfo: MOD_SOURCE_INFO,
});

function count(n) {
  return Number.isInteger(n) && n > 0 ? n : 0;
}

function validSpan(span) {
  return Array.isArray(span) && span.length === 2 && isFiniteNumber(span[0]) && isFiniteNumber(span[1])
    && span[1] > span[0];
}

// The report for the engine's source and destination counts (tables: the jack tables to
// check, the page's own by default):
// {sourceJacks, destJacks, sourceNames, destNames: counts;
//  missingSources ["source i (name)"], missingDests ["destination i"]: below the engine's
//    counts without a jack row;
//  duplicateKeys: jack keys (and "anchor:" keys, which name a destination by its knob) used
//    twice; unknownRails ["key@rail"]: rails the rail table does not define (the
//    performance jacks, the header and retired rows aside); unknownFamilies ["key@family"];
//    unknownAnchors: anchors the registry does not have; unknownModes ["key@mode"];
//  noPlugAnchors (sorted), retiredAnchors, familiesInUse (family order): descriptions;
//  destInfo, sourceInfo: the numbers of description lines;
//  barSources: indices, badSpans: those without a finite [lo, hi] with hi > lo;
//  moduleOutputs ["source:output"], audioRate: indices, outputNames ["source name=output name"]}.
export function patchCoverage(sourceCount, destCount, tables = PATCH_TABLES) {
  const { sourceJacks, destJacks, destNames, destInfo, sourceInfo } = tables;
  const rails = new Set(GROUPS.map((g) => g.key));
  const families = new Set(PATCH_FAMILIES);
  const outputNames = DISCRETE_LABELS[AUDIO_OUTPUT_NAMES_ID] || [];
  const report = {
    sourceJacks: sourceJacks.length,
    destJacks: destJacks.length,
    sourceNames: MOD_SOURCES.length,
    destNames: destNames.length,
    missingSources: [],
    missingDests: [],
    duplicateKeys: [],
    unknownRails: [],
    unknownFamilies: [],
    unknownAnchors: [],
    unknownModes: [],
    noPlugAnchors: [],
    retiredAnchors: [],
    familiesInUse: [],
    destInfo: destInfo.length,
    sourceInfo: sourceInfo.length,
    barSources: [],
    badSpans: [],
    moduleOutputs: [],
    audioRate: [],
    outputNames: [],
  };

  for (let i = 0; i < count(sourceCount); i += 1) {
    if (!isPlainObject(sourceJacks[i])) report.missingSources.push(`source ${i} (${MOD_SOURCES[i] ?? '?'})`);
  }
  for (let i = 0; i < count(destCount); i += 1) {
    if (!isPlainObject(destJacks[i])) report.missingDests.push(`destination ${i}`);
  }

  const keys = new Map();
  const used = new Set();
  const addKey = (key) => keys.set(key, (keys.get(key) || 0) + 1);
  const checkPlace = (key, row) => {
    if (!rails.has(row.rail) && !RAILS_OUTSIDE_GROUPS.has(row.rail)) report.unknownRails.push(`${key}@${row.rail}`);
    if (families.has(row.family)) used.add(row.family);
    else report.unknownFamilies.push(`${key}@${row.family}`);
  };

  sourceJacks.forEach((row, i) => {
    if (!isPlainObject(row) || row.retired) return;
    const key = srcJackKey(i);
    addKey(key);
    checkPlace(key, row);
    if (row.bar) {
      report.barSources.push(i);
      if (!validSpan(row.span)) report.badSpans.push(i);
    }
    if (row.audioSrc !== undefined) {
      report.moduleOutputs.push(`${i}:${row.audioSrc}`);
      report.outputNames.push(`${MOD_SOURCES[i] ?? '?'}=${outputNames[row.audioSrc] ?? '?'}`);
    }
    if (row.audioRate) report.audioRate.push(i);
  });

  destJacks.forEach((row, i) => {
    if (!isPlainObject(row)) return;
    if (row.anchor != null && !defsById.has(row.anchor)) report.unknownAnchors.push(row.anchor);
    if (row.retired) {
      if (row.anchor != null) report.retiredAnchors.push(row.anchor);
      return;
    }
    const key = dstJackKey(i);
    addKey(key);
    if (row.anchor != null) addKey(`anchor:${row.anchor}`);
    checkPlace(key, row);
    if (!MOD_DEST_MODES.includes(row.mode)) report.unknownModes.push(`${key}@${row.mode}`);
    if (row.noPlugs) report.noPlugAnchors.push(row.anchor);
  });

  report.duplicateKeys = [...keys].filter(([, n]) => n > 1).map(([key]) => key);
  report.noPlugAnchors.sort();
  report.familiesInUse = PATCH_FAMILIES.filter((f) => used.has(f));
  return report;
}
