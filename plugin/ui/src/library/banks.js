// Banks: the listing with counts, the ships flags, and the three actions that refile the
// player's patches (move, rename, delete). No action ever deletes a patch or changes a
// shipped row's bank; refusals come back as {error, moved: 0, skipped: []} and change
// nothing; nothing here throws. Each refiled row is handed to the store's write; a changed
// flag goes with the store's favourites write.

import { bankFlags, presetStore } from './library_state.js';
import {
  BANK_FACTORY, BANK_MINE, presetBankNameOk, presetBankReserved,
} from './bank_names.js';
import { presetBankOf, presetBankShips, storedBankName } from './bank_of.js';
import { presetRetargetBankFilter } from './query.js';
import { isInitRow, isShippedRow, presetAll } from './rows.js';
import { presetClearSelection } from './selection.js';
import { presetShadowedShipped } from './shadowed.js';
import { soundDesignerState } from './sound_designer.js';
import { patchStore } from './store_seam.js';
import { refreshPresetRowsIfOpen } from './browser_seam.js';
import { compareNames } from '../util/collator.js';

export const BANK_NAME_ERROR = 'A bank name is 1 to 40 characters, with no line breaks or tabs.';
export const BANK_FACTORY_ERROR = 'Only Sound Designer Mode files patches into Factory.';
export const SKIP_READ_ONLY = 'the folder does not let this window write it';
export const SKIP_STUB = 'it is still being read from the folder; try again in a moment';

// The last bank action's {text, kind} ("ok" or "warn"), or null; shown by the move bar.
export let presetBankReport = null;
export function replacePresetBankReport(report) {
  presetBankReport = report;
}

// The listing, in order: Factory; the other banks holding a shipped row, by name; My
// patches; the player's other banks, by name. Counts skip shipped rows a file stands for
// (their bank stays a shipped bank), and Init, the starting sound, which is no patch of a
// bank (Factory counts the shipped patches, as the category list counts patches); a named
// bank without rows is listed (count 0) while it carries a flag. Entries {name, count,
// shipped, ships}.
export function presetBanks() {
  const counts = new Map([[BANK_FACTORY, 0], [BANK_MINE, 0]]);
  const shipped = new Set([BANK_FACTORY]);
  const shadowed = presetShadowedShipped();
  for (const p of presetAll()) {
    const bank = presetBankOf(p);
    // A shipped row a file stands for still makes its bank a shipped one (the tabs keep
    // their places when the bank is brought into the folder); it is only not counted.
    if (isShippedRow(p)) shipped.add(bank);
    if (isInitRow(p)) continue;
    if (shadowed.size > 0 && shadowed.has(p.id) && isShippedRow(p)) {
      if (!counts.has(bank)) counts.set(bank, 0);
      continue;
    }
    counts.set(bank, (counts.get(bank) ?? 0) + 1);
  }
  for (const name of bankFlags.keys()) if (!counts.has(name)) counts.set(name, 0);
  const named = [...counts.keys()].filter((n) => n !== BANK_FACTORY && n !== BANK_MINE).sort(compareNames);
  const order = [
    BANK_FACTORY, ...named.filter((n) => shipped.has(n)), BANK_MINE, ...named.filter((n) => !shipped.has(n)),
  ];
  return order.map((name) => ({
    name, count: counts.get(name), shipped: shipped.has(name), ships: presetBankShips(name),
  }));
}

// A deep copy of the flags: a null-prototype object, bank -> {ships}.
export function presetBankFlagsState() {
  const out = Object.create(null);
  for (const [name, flag] of bankFlags) out[name] = { ships: flag.ships };
  return out;
}

function isNamedBank(name) {
  return presetBankNameOk(name) && presetBankReserved(name) === '';
}

// Flags a named bank to ship (Sound Designer Mode only). True when set.
export function presetSetBankShips(name, ships) {
  if (!soundDesignerState() || !isNamedBank(name)) return false;
  bankFlags.set(name, { ships: ships === true });
  patchStore.writeFavorites();
  refreshPresetRowsIfOpen();
  return true;
}

// A typed bank name, trimmed, with any letter case of a built-in name as that name, and
// any letter case of a listed bank (other than `except`) as that bank's own spelling, so
// typing "drums" files into the existing "Drums" rather than starting a second bank that
// reads the same: {bank} or {error}.
function resolveBankName(name, except = null) {
  const trimmed = typeof name === 'string' ? name.trim() : '';
  let bank = presetBankReserved(trimmed) || trimmed;
  if (!presetBankNameOk(bank)) return { error: BANK_NAME_ERROR };
  const banks = presetBanks().filter((b) => b.name !== except);
  if (!banks.some((b) => b.name === bank)) {
    const key = bank.toLowerCase();
    const listed = banks.find((b) => b.name.toLowerCase() === key);
    if (listed) bank = listed.name;
  }
  return { bank };
}

// The bank patches are filed into: {bank} or {error}. Factory only in Sound Designer Mode.
export function presetBankTarget(name) {
  const target = resolveBankName(name);
  if (target.bank === BANK_FACTORY && !soundDesignerState()) return { error: BANK_FACTORY_ERROR };
  return target;
}

function refusal(error) {
  return { error, moved: 0, skipped: [] };
}

// Files each of the player's `rows` into `bank`: shipped rows and rows already there are
// passed over; a read-only row and a row still being read stay (the latter asks the store
// for its file, once); every other row gets the bank, goes to the store, and counts.
function refile(rows, bank) {
  let moved = 0;
  const skipped = [];
  for (const row of rows) {
    if (isShippedRow(row) || presetBankOf(row) === bank) continue;
    if (row.readOnly === true) {
      skipped.push({ id: row.id, name: row.name, reason: SKIP_READ_ONLY });
    } else if (row.stub === true) {
      if (row.readRequested !== true) row.readRequested = patchStore.read(row.id) === true;
      skipped.push({ id: row.id, name: row.name, reason: SKIP_STUB });
    } else {
      row.bank = storedBankName(bank);
      patchStore.write(row);
      moved += 1;
    }
  }
  return { moved, skipped };
}

function patchCount(n) {
  return `${n} ${n === 1 ? 'patch' : 'patches'}`;
}

function quoted(name) {
  return `"${typeof name === 'string' ? name : ''}"`;
}

// What stayed, said after a report: nothing, one row and why, or how many with the first.
export function presetSkippedPhrase(skipped) {
  if (skipped.length === 0) return '';
  const [first] = skipped;
  if (skipped.length === 1) return ` ${quoted(first.name)} stayed: ${first.reason}.`;
  return ` ${skipped.length} stayed, ${quoted(first.name)} among them: ${first.reason}.`;
}

function report(text, skipped) {
  presetBankReport = { text: text + presetSkippedPhrase(skipped), kind: skipped.length > 0 ? 'warn' : 'ok' };
}

function rowsInBank(bank) {
  return presetStore.filter((p) => presetBankOf(p) === bank);
}

// Moves the player's rows with these ids into the typed bank. {moved, skipped, bank}.
export function presetMovePatches(ids, bankName) {
  const target = presetBankTarget(bankName);
  if (target.error) return refusal(target.error);
  const wanted = [...new Set(Array.isArray(ids) ? ids : [])];
  const rows = wanted.map((id) => presetStore.find((p) => p.id === id)).filter(Boolean);
  const { moved, skipped } = refile(rows, target.bank);
  report(`Moved ${patchCount(moved)} to ${target.bank}.`, skipped);
  presetClearSelection();
  refreshPresetRowsIfOpen();
  return { moved, skipped, bank: target.bank };
}

// Renames a named bank, or joins it to an existing one. {moved, skipped, bank, merged}.
export function presetRenameBank(from, to) {
  const builtIn = presetBankReserved(from);
  if (builtIn !== '') return refusal(`${builtIn} is a built-in bank and keeps its name.`);
  if (!presetBankNameOk(from)) return refusal(BANK_NAME_ERROR);
  const target = resolveBankName(to, from);
  if (target.error) return refusal(target.error);
  const bank = target.bank;
  if (presetBankReserved(bank) !== '') {
    return refusal(`${bank} is one of the built-in banks. Select the patches and move them there instead.`);
  }
  if (bank === from) return { moved: 0, skipped: [], bank: from, merged: false };
  const merged = presetBanks().some((b) => b.name === bank);
  const { moved, skipped } = refile(rowsInBank(from), bank);
  const fromFlag = bankFlags.get(from);
  if (fromFlag) {
    const toFlag = bankFlags.get(bank);
    bankFlags.set(bank, { ships: toFlag ? toFlag.ships || fromFlag.ships : fromFlag.ships });
    if (rowsInBank(from).length === 0) bankFlags.delete(from);
    patchStore.writeFavorites();
  }
  if (!presetAll().some((p) => presetBankOf(p) === from)) presetRetargetBankFilter(from, bank);
  report(`${merged ? 'Joined' : 'Renamed'} ${from} to ${bank}: ${patchCount(moved)}.`, skipped);
  refreshPresetRowsIfOpen();
  return {
    moved, skipped, bank, merged,
  };
}

// Deletes a named bank: its patches move to My patches (none is deleted); shipped rows in a
// bank of that name stay in it. {moved, skipped}.
export function presetDeleteBank(name) {
  const builtIn = presetBankReserved(name);
  if (builtIn !== '') return refusal(`${builtIn} is a built-in bank and cannot be deleted.`);
  if (!presetBankNameOk(name)) return refusal(BANK_NAME_ERROR);
  const { moved, skipped } = refile(rowsInBank(name), BANK_MINE);
  if (rowsInBank(name).length === 0) {
    if (bankFlags.delete(name)) patchStore.writeFavorites();
    presetRetargetBankFilter(name, '');
  }
  report(`Deleted the bank ${name}: ${patchCount(moved)} moved to My patches.`, skipped);
  refreshPresetRowsIfOpen();
  return { moved, skipped };
}
