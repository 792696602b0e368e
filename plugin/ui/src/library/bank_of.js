// Which bank a row is in, and whether a bank ships. Every row is in exactly one bank: the
// bank its `bank` names when that is a valid bank name (a built-in bank in any letter
// case), else Factory for a shipped row and My patches for the player's. So a missing
// `bank` needs no rewrite of anything written before banks existed, and a shipped entry
// whose `bank` names another bank is in that bank.

import { bankFlags } from './library_state.js';
import {
  BANK_FACTORY, BANK_MINE, presetBankNameOk, presetBankReserved,
} from './bank_names.js';
import { isShippedRow } from './rows.js';

export function presetBankOf(p) {
  if (p === null || typeof p !== 'object') return BANK_MINE;
  if (presetBankNameOk(p.bank)) return presetBankReserved(p.bank) || p.bank;
  return isShippedRow(p) ? BANK_FACTORY : BANK_MINE;
}

// Factory always ships, My patches never; a named bank when its flag says so.
export function presetBankShips(name) {
  if (name === BANK_FACTORY) return true;
  if (name === BANK_MINE) return false;
  return bankFlags.get(name)?.ships === true;
}

// The row's `bank` as stored for a bank: "" for My patches, else the name.
export function storedBankName(bank) {
  return bank === BANK_MINE ? '' : bank;
}
