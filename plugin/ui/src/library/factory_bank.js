// The factory bank as the page receives it: a module served beside the page's script and
// imported statically, so it is never part of the bundle. The bundler rewrites this import
// to "../../presets/factory-bank.mjs", the bank's address as seen from the served app.js.

import { FACTORY_BANK } from '../../../../presets/factory-bank.mjs';

// The compiled bank document (read-only for the life of the page).
export function factoryBankDocument() {
  return FACTORY_BANK;
}
