// Adopting the compiled factory bank into the library: every entry is read forward through
// the format chain like any stored patch and becomes a shipped row; the raw entries are
// kept as the bank wrote them, for the export into the patch folder. A bank that fails its
// envelope checks gives no shipped rows and a report saying why; an entry that fails is
// refused alone and named while the rest load. Init is always there, whatever happens here.

import { isFiniteNumber, isPlainObject } from '../util/plain.js';
import { MOD_SOURCES } from '../registry/page_state.js';
import {
  factoryRaw, factoryStore, favOverlay, presetUserRefused, replaceFactoryBankVersion,
} from './library_state.js';
import { presetMigrate } from './migrations.js';
import { presetEntryHash } from './patch_hash.js';
import { FACTORY_ID_PREFIX } from './patch_model.js';

export const FACTORY_BANK_SCHEMA = 'orvane.factory-bank';
// The newest bank envelope this build reads.
export const FACTORY_SCHEMA_VERSION = 1;
const UNNAMED = '<unnamed>';

// The last adoption: the bank it was given, whether the modulation source names were still
// unknown then (the format chain finds some sources by name), and its report.
let adoptedBank = null;
let adoptedBeforeSourceNames = false;
let report = {
  ok: false, reason: '', accepted: 0, refused: 0, refused_ids: [],
};

// A stored value in a message: primitives as JavaScript writes them, anything else by its
// kind, so that no value of a hand-edited bank can break the message.
function shown(x) {
  return x !== null && typeof x === 'object' ? Object.prototype.toString.call(x) : String(x);
}

// Why the whole bank is refused, or "" when its envelope is one this build reads. A bank
// without "schemaVersion" is read as the first envelope, as the native export reads it.
function envelopeRefusal(bank) {
  if (!isPlainObject(bank)) return 'no bank';
  if (bank.schema !== FACTORY_BANK_SCHEMA) return `wrong schema: ${shown(bank.schema)}`;
  const v = bank.schemaVersion;
  if (v !== undefined && !(isFiniteNumber(v) && v <= FACTORY_SCHEMA_VERSION)) {
    return `bank envelope v${shown(v)} is newer than this build (v${FACTORY_SCHEMA_VERSION})`;
  }
  return '';
}

function shippedRow(migrated, raw) {
  const color = favOverlay.get(migrated.id);
  return {
    ...migrated,
    factory: true,
    favorite: color !== undefined,
    favoriteColor: color ?? '',
    tags: Array.isArray(migrated.tags) ? migrated.tags.slice() : [],
    // Over the entry as the bank wrote it: a later format change must not make every patch
    // derived from it read as updated.
    hash: presetEntryHash(raw),
  };
}

// Adopts `bank` (the compiled bank document) in place of any earlier adoption and returns
// presetFactoryState().
export function presetAdoptFactoryBank(bank) {
  adoptedBank = bank;
  adoptedBeforeSourceNames = MOD_SOURCES.length === 0;
  factoryStore.length = 0;
  factoryRaw.length = 0;
  report = {
    ok: false, reason: '', accepted: 0, refused: 0, refused_ids: [],
  };
  replaceFactoryBankVersion(isPlainObject(bank) && isFiniteNumber(bank.bankVersion) ? Math.round(bank.bankVersion) : 1);

  const refusal = envelopeRefusal(bank);
  if (refusal !== '') {
    report.reason = refusal;
    return presetFactoryState();
  }
  const seen = new Set();
  for (const raw of Array.isArray(bank.presets) ? bank.presets : []) {
    const migrated = presetMigrate(raw);
    const id = isPlainObject(raw) ? raw.id : undefined;
    // An id given twice would make two rows answer to one star, link and based-on.
    const ok = migrated !== null && typeof migrated.name === 'string' && typeof id === 'string'
      && id.startsWith(FACTORY_ID_PREFIX) && !seen.has(id);
    if (!ok) {
      report.refused += 1;
      report.refused_ids.push(typeof id === 'string' ? id : UNNAMED);
      continue;
    }
    seen.add(id);
    factoryStore.push(shippedRow(migrated, raw));
    factoryRaw.push(raw);
    report.accepted += 1;
  }
  report.ok = report.accepted > 0 && report.refused === 0;
  if (report.ok) report.reason = 'ok';
  else report.reason = report.refused > 0 ? 'some presets refused' : 'no presets';
  return presetFactoryState();
}

// {ok, reason, accepted, refused, refused_ids, count, ids, userRefused}: the last adoption's
// report, the shipped rows' number and ids, and how many of the player's stored patches
// were refused as newer than this build.
export function presetFactoryState() {
  return {
    ...report,
    refused_ids: report.refused_ids.slice(),
    count: factoryStore.length,
    ids: factoryStore.map((row) => row.id),
    userRefused: presetUserRefused,
  };
}

// Adopts the same bank again when the last adoption ran before the registry named the
// modulation sources and the names are known now. Returns true when it adopted.
export function readoptFactoryBankIfBlind() {
  if (!adoptedBeforeSourceNames || MOD_SOURCES.length === 0) return false;
  presetAdoptFactoryBank(adoptedBank);
  return true;
}
