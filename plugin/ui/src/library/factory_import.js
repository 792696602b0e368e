// Bringing the shipped bank into the patch folder, for Sound Designer Mode. Each shipped
// patch no shipping file stands for becomes a file of the player's: the entry's own sparse
// values (until it is edited the file is the factory patch, inheriting defaults as the bank
// does), each route carrying its depth, linked to the entry by `factoryId`. A link is not a
// based-on: the file IS the shipped patch, so no factory update is offered to it. The new
// files go to the front of the player's rows in bank order, where a new save lands, and are
// written through the store; a write that fails shows on its row as unsynced.

import { isFiniteNumber, isPlainObject } from '../util/plain.js';
import { defsById, hostInfo } from '../registry/page_state.js';
import { modDepthId } from '../data/param_ids.js';
import { factoryBankVersion, factoryStore, favOverlay, presetStore } from './library_state.js';
import { copyValues, isRouteSlot, routesOf } from './patch_model.js';
import { presetFreshId } from './patch_ids.js';
import { presetBlankRow } from './preset_save.js';
import { presetBankOf, storedBankName } from './bank_of.js';
import { isInitRow, presetAll } from './rows.js';
import { autoTagsFor } from './auto_tags.js';
import { presetShadowedShipped } from './shadowed.js';
import { soundDesignerState } from './sound_designer.js';
import { patchStore } from './store_seam.js';
import { redrawPresetBrowser } from './browser_seam.js';

const FACTORY_AUTHOR = 'Orvane';
// A route depth stored as a value; a file carries depths on its routes only.
const MOD_DEPTH_VALUE = /^mod\d+_depth$/;

function textOr(v, fallback) {
  return typeof v === 'string' ? v : fallback;
}

// The entry's routes as a file carries them, each depth on its route: the route's own, else
// its slot's stored depth value, else 0.
function filedRoutes(entry, values) {
  const out = [];
  for (const r of routesOf(entry)) {
    if (!isPlainObject(r)) continue;
    const stored = isRouteSlot(r.slot) ? values[modDepthId(r.slot)] : undefined;
    let depth = 0;
    if (isFiniteNumber(r.depth)) depth = r.depth;
    else if (isFiniteNumber(stored)) depth = stored;
    out.push({
      slot: r.slot, source: r.source, destination: r.destination, depth,
    });
  }
  return out;
}

// The shipped entry `f` as a new file of the player's, with an id none of `taken` holds.
export function presetFactoryFile(f, taken = new Set(presetAll().map((r) => r.id))) {
  const values = copyValues(f.values);
  const routes = filedRoutes(f, values);
  for (const id of Object.keys(values)) if (MOD_DEPTH_VALUE.test(id)) delete values[id];
  const row = {
    ...presetBlankRow(presetFreshId(taken)),
    name: f.name,
    author: textOr(f.author, '') || FACTORY_AUTHOR,
    category: textOr(f.category, ''),
    teaches: textOr(f.teaches, ''),
    values,
    routes,
    madeWith: hostInfo.version,
    bankVersion: factoryBankVersion,
    bank: storedBankName(presetBankOf(f)),
    factoryId: f.id,
  };
  row.tags = autoTagsFor(row);
  return row;
}

// The last import's report, until the factory folder line has shown it.
let lastImport = null;

// The report of the last import not shown yet, or null; taking it clears it.
export function presetTakeFactoryImportReport() {
  const report = lastImport;
  lastImport = null;
  return report;
}

// Brings every shipped patch no shipping file stands for into the folder (only in Sound
// Designer Mode and once the registry is known). Returns {added, already, total}.
export function presetImportFactoryBank() {
  const total = factoryStore.length;
  if (!soundDesignerState() || defsById.size === 0) return { added: 0, already: 0, total };
  const shadowed = presetShadowedShipped();
  const taken = new Set(presetAll().map((r) => r.id));
  const made = [];
  let already = 0;
  for (const shipped of factoryStore) {
    if (isInitRow(shipped)) continue;
    if (shadowed.has(shipped.id)) {
      already += 1;
      continue;
    }
    const row = presetFactoryFile(shipped, taken);
    taken.add(row.id);
    const color = favOverlay.get(shipped.id);
    if (color !== undefined) {
      favOverlay.set(row.id, color);
      row.favorite = true;
      row.favoriteColor = color;
    }
    made.push(row);
  }
  presetStore.unshift(...made);
  for (const row of made) patchStore.write(row);
  if (made.some((row) => row.favorite)) patchStore.writeFavorites();
  lastImport = { added: made.length, already, total };
  redrawPresetBrowser();
  return { ...lastImport };
}
