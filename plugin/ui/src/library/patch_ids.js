// Patch ids as the native patch library accepts them: 1 to 64 characters of A-Z, a-z, 0-9,
// underscore, full stop and hyphen, not all full stops. Shipped patches live under
// "factory:" followed by such an id.

import { FACTORY_ID_PREFIX } from './patch_model.js';

export const PATCH_ID_RULE = /^[A-Za-z0-9_.-]{1,64}$/;

export function presetIdOk(id) {
  return typeof id === 'string' && PATCH_ID_RULE.test(id) && !/^\.+$/.test(id);
}

// A player's file that is a shipped patch carries that patch's id as its factory link.
export function presetFactoryIdOk(id) {
  return typeof id === 'string' && id.startsWith(FACTORY_ID_PREFIX) && presetIdOk(id.slice(FACTORY_ID_PREFIX.length));
}

// A new id for a patch nobody named: "p" + the time in milliseconds in base 36 + a counter
// in base 36 padded to two digits (1..1295, wrapping to 0, so ids made within one
// millisecond still differ) + a random number below 1000000 in base 36. Never in the
// shipped namespace.
const ID_COUNTER_SPAN = 36 * 36;
let idCounter = 0;

export function presetNewId() {
  idCounter = (idCounter + 1) % ID_COUNTER_SPAN;
  const counter = idCounter.toString(36).padStart(2, '0');
  return `p${Date.now().toString(36)}${counter}${Math.floor(Math.random() * 1000000).toString(36)}`;
}

// A new id that is none of `taken` (a Set).
export function presetFreshId(taken) {
  let id;
  do {
    id = presetNewId();
  } while (taken.has(id));
  return id;
}
