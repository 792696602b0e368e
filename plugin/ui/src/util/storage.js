// Local storage, through one door. Every key the page keeps is declared in STORAGE_KEYS
// (or, for a family of keys, in STORAGE_KEY_PREFIXES); a read returns the fallback when
// storage is missing, refuses access or throws. A write or removal storage refuses is held
// in this page's memory instead, and reads see it, so every preference changed while
// storage fails holds until the page reloads (a preference read back after its write, as
// the custom module order is, reads what was written). An undeclared key is refused and
// reported on the console, so a new key cannot slip in without being listed here. None of
// these ever enters a patch.

export const STORAGE_KEYS = Object.freeze([
  // Shell and settings.
  'orvane-theme', // "dark" or "light"
  'orvane-ui-scale', // console scale as decimal text
  'orvane-auto-resize-window', // "1" / "0"
  'orvane-custom-layout-enabled', // "1" / "0"
  'orvane-preset-confirm-switch', // "1" / "0"
  'orvane-keyboard-open', // "1" / "0"
  'orvane-page', // the console page last shown
  // Update check.
  'orvane-update-check', // "0" turns automatic checks off
  'orvane-update-last', // time of the last answer, ms since the epoch
  'orvane-update-latest', // the last normalised answer as JSON
  'orvane-update-skipped', // the version the player skipped
  // Displays.
  'orvane-scope-ms',
  'orvane-scope-scale',
  'orvane-scope-view',
  // Patches kept by the page and their companions.
  'orvane-presets',
  'orvane-presets-migrated',
  'orvane-preset-favorites',
  'orvane-preset-banks',
  'orvane-preset-acknowledged',
  // Machine preferences.
  'orvane.knobWheelEdits',
  'orvane.hardwiredCables',
  'orvane.author',
  'orvane.askBeforeOverwrite',
  'orvane.patchMode',
  'orvane.soundDesigner',
  'orvane.tagColors',
]);

// Families of keys: the prefix followed by a page key ("voice", "fx", "arp", "circuit").
export const STORAGE_KEY_PREFIXES = Object.freeze([
  'orvane-custom-order-', // stored module order of one console page
]);

export function isDeclaredKey(key) {
  if (typeof key !== 'string') return false;
  if (STORAGE_KEYS.includes(key)) return true;
  return STORAGE_KEY_PREFIXES.some((prefix) => key.length > prefix.length && key.startsWith(prefix));
}

function declared(key) {
  if (isDeclaredKey(key)) return true;
  console.error(`storage key not declared: ${String(key)}`);
  return false;
}

// The storage object, or null; merely touching localStorage can throw where it is disabled.
function store() {
  try {
    return globalThis.localStorage || null;
  } catch {
    return null;
  }
}

// What storage refused: key -> the text written, or null for a key removed. A
// write or removal storage takes drops the key from here, so storage speaks for it again.
const held = new Map();

function hold(key, text) {
  held.set(key, text);
  return false;
}

// Forgets what was held, as a reload does (for tests that start a page over).
export function forgetHeldWrites() {
  held.clear();
}

// The stored text, or fallback when there is none or storage cannot be read.
export function readStored(key, fallback = null) {
  if (!declared(key)) return fallback;
  if (held.has(key)) return held.get(key) ?? fallback;
  try {
    const s = store();
    const value = s ? s.getItem(key) : null;
    return value === null || value === undefined ? fallback : value;
  } catch {
    return fallback;
  }
}

// Stores text; returns whether storage took it (when it did not, the text is held).
export function writeStored(key, text) {
  if (!declared(key)) return false;
  const value = String(text);
  try {
    const s = store();
    if (!s) return hold(key, value);
    s.setItem(key, value);
    held.delete(key);
    return true;
  } catch {
    return hold(key, value);
  }
}

// Removes a key; returns whether storage took the removal (when it did not, the key reads
// as missing all the same).
export function removeStored(key) {
  if (!declared(key)) return false;
  try {
    const s = store();
    if (!s) return hold(key, null);
    s.removeItem(key);
    held.delete(key);
    return true;
  } catch {
    return hold(key, null);
  }
}
