// The engine fixture (test/fixtures/engine.json, written by tools/ui_fixture from the real
// engine) and the ready payload the stand-in native side builds from it.

import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const UI_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const REPO_DIR = path.resolve(UI_DIR, '../..');

const FIXTURE_TEXT = readFileSync(path.join(UI_DIR, 'test/fixtures/engine.json'), 'utf8');

// A fresh copy of the fixture document.
export function engineFixture() {
  return JSON.parse(FIXTURE_TEXT);
}

// A fresh copy of the ready payload's "params" at the engine's defaults.
export function engineParams() {
  return engineFixture().params;
}

export function fixtureEntry(id) {
  const e = engineParams().find((p) => p.id === id);
  if (!e) throw new Error(`the engine fixture has no parameter ${id}`);
  return e;
}

// The ready payload, keys in the editor's order: "params", "routes", "host", "patch".
// `host: null` leaves "host" out.
export function readyPayload({ params = engineParams(), routes = [], host, patch } = {}) {
  const payload = { params, routes };
  if (host !== null) payload.host = host || { version: '0.5.0', format: 'VST3 plug-in', outputClip: false };
  payload.patch = patch || { id: '', name: '', edited: false };
  return payload;
}

// Every script module under src/, as absolute paths.
export function sourceModules(dir = path.join(UI_DIR, 'src')) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((ent) => {
    const full = path.join(dir, ent.name);
    if (ent.isDirectory()) return sourceModules(full);
    return ent.name.endsWith('.js') ? [full] : [];
  });
}
