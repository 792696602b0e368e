// The local-storage keys of the browser store and the discard question's switch. All hold
// JSON but the switch ("1" / "0").

// The player's entries: an array of rows, each with its star on it.
export const PRESET_KEY = 'orvane-presets';
// The shipped rows' stars: "factory:..." id -> colour name.
export const PRESET_FAV_KEY = 'orvane-preset-favorites';
// The "keep mine" answers: patch id -> the 8-hex-digit hash answered for.
export const PRESET_ACK_KEY = 'orvane-preset-acknowledged';
// The named banks' flags: bank -> {ships}.
export const PRESET_BANKS_KEY = 'orvane-preset-banks';
// {at, written}: set once the entries of PRESET_KEY have moved into the patch folder.
export const PRESET_MIGRATED_KEY = 'orvane-presets-migrated';
// "1" asks before a load discards edits to the loaded patch.
export const PRESET_CONFIRM_KEY = 'orvane-preset-confirm-switch';
