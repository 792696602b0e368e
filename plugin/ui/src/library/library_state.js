// The patch library's shared records, as the page holds them in memory. Arrays changed in
// place are exported as they are; records replaced whole are replaced only through the one
// named function beside them.
//
// Maps keyed by patch id are Map objects: "__proto__" passes the native id rule.

// The shipped rows adopted from the compiled factory bank, in bank order (never persisted),
// and the same entries as the bank writes them, kept for the export into the patch folder.
export const factoryStore = [];
export const factoryRaw = [];

// The player's own patches, newest first.
export const presetStore = [];

// Every star: row id -> colour name ("" is a star without a colour).
export const favOverlay = new Map();

// The "keep mine" answers: the player's patch id -> the 8-hex-digit hash of the shipped
// version the player answered for. Travels with the stars on every favourites write.
export const acknowledged = new Map();

// The named banks' flags: bank name (never "Factory" or "My patches") -> {ships: boolean}.
export const bankFlags = new Map();

// The factory bank's version: "bankVersion" of the adopted bank (1 when it has none).
export let factoryBankVersion = 1;
export function replaceFactoryBankVersion(version) {
  factoryBankVersion = version;
}

// How many of the player's stored patches were refused as written by a newer build.
export let presetUserRefused = 0;
export function replacePresetUserRefused(count) {
  presetUserRefused = count;
}
