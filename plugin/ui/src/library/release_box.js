// The release box of the loaded patch's column in Sound Designer Mode: where the loaded
// row stands for the next release, in words. A shipped row says where it ships from; a
// shipping file says what the release will do with it, what the release would still refuse
// and which of its tags stay behind. Texts only; the browser draws them.

import { isInitRow, isShippedRow } from './rows.js';
import { presetBankOf } from './bank_of.js';
import { presetIsShadowed } from './shadowed.js';
import { presetReleaseState } from './release_state.js';
import { presetReleaseNeedsText } from './release_missing.js';
import { quoted } from './store_state.js';

function shippedLine(row) {
  const bank = presetBankOf(row);
  if (presetIsShadowed(row)) return `Shipped in ${bank}. A patch file in your folder stands for it; the next release ships that file.`;
  const source = row.source !== null && typeof row.source === 'object' && typeof row.source.id === 'string' ? row.source.id : '';
  return source !== '' ? `Shipped in ${bank}, released from patch file ${source}.` : `Shipped in ${bank}.`;
}

function fileLine(state) {
  if (state.state === 'queued') return `Queued for ${state.bank}. The next release adds it.`;
  const as = `Released in ${state.shippedBank} as ${quoted(state.shippedName)}`;
  return state.state === 'released' ? `${as}, exactly as saved.` : `${as}, and saved since. The next release updates it.`;
}

// {state, lines: [{text, kind: "main" | "warn" | "muted"}]} for the loaded row, or null when
// the box is not shown (no row, Init, a file that does not ship).
export function presetReleaseBox(row) {
  if (row === null || typeof row !== 'object' || isInitRow(row)) return null;
  const state = presetReleaseState(row);
  if (isShippedRow(row)) {
    if (state?.state === 'leaving') {
      return {
        state: 'leaving',
        lines: [{
          text: `No file in your folder stands for this patch, so the next release removes it from ${state.bank}. To keep it, press Bring back at the foot of the list.`,
          kind: 'main',
        }],
      };
    }
    return { state: 'shipped', lines: [{ text: shippedLine(row), kind: 'muted' }] };
  }
  if (state === null) return null;
  const lines = [{ text: fileLine(state), kind: 'main' }];
  const needs = presetReleaseNeedsText(state.missing);
  if (needs !== '') lines.push({ text: needs, kind: 'warn' });
  if (state.ownTags.length > 0) {
    lines.push({
      text: `Your own tags (${state.ownTags.join(', ')}) stay on your file. A shipped patch carries only the tags read from its sound and its name.`,
      kind: 'muted',
    });
  }
  return { state: state.state, lines };
}
