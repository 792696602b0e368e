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

// A fresh id for a patch nobody named: "p" + the time in milliseconds in base 36 + a random
// number below 1000000 in base 36 (never in the shipped namespace), none of `taken` (a Set).
export function presetFreshId(taken) {
  let id;
  do {
    id = `p${Date.now().toString(36)}${Math.floor(Math.random() * 1000000).toString(36)}`;
  } while (taken.has(id));
  return id;
}
