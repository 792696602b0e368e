// The instrument panel's settings the player chooses and the page keeps: the view on show
// (oscilloscope or spectrum), the scope's time base and its vertical scale, each stored under
// its own key and read back at start-up (a stored value that is not one of the choices reads
// the default). The native side is told the view and the time base with {"type":
// "analysisView", "view", "windowMs"}, so a hidden spectrum costs it nothing.

import { readStored, writeStored } from '../util/storage.js';
import { postToEngine } from '../bridge/transport.js';
import {
  scopeScaleFrom, scopeScaleOf, scopeWindowFrom, SCOPE_WINDOWS_MS,
} from './scope_model.js';

export const SCOPE_VIEWS = Object.freeze(['scope', 'spectrum']);
export const SCOPE_VIEW_KEY = 'orvane-scope-view';
export const SCOPE_MS_KEY = 'orvane-scope-ms';
export const SCOPE_SCALE_KEY = 'orvane-scope-scale';

const settings = { view: 'scope', windowMs: scopeWindowFrom(null), scale: scopeScaleFrom(null) };

// A stored view that is neither view means "scope".
export function scopeViewFrom(stored) {
  return SCOPE_VIEWS.includes(stored) ? stored : 'scope';
}

// Reads the three settings from storage (start-up).
export function readScopeSettings() {
  settings.view = scopeViewFrom(readStored(SCOPE_VIEW_KEY));
  settings.windowMs = scopeWindowFrom(readStored(SCOPE_MS_KEY));
  settings.scale = scopeScaleFrom(readStored(SCOPE_SCALE_KEY));
}

export function scopeView() {
  return settings.view;
}

export function scopeWindowMs() {
  return settings.windowMs;
}

export function scopeScale() {
  return settings.scale;
}

// Tells the native side which view shows and the time base.
export function pushAnalysisView() {
  postToEngine({ type: 'analysisView', view: settings.view, windowMs: settings.windowMs });
}

// Each setter refuses (false) a value that is not one of the choices, else keeps and stores it
// (a failed store is ignored).
export function chooseScopeView(view) {
  if (!SCOPE_VIEWS.includes(view)) return false;
  settings.view = view;
  writeStored(SCOPE_VIEW_KEY, view);
  return true;
}

export function chooseScopeWindow(ms) {
  const v = Number(ms);
  if (ms === null || ms === '' || !SCOPE_WINDOWS_MS.includes(v)) return false;
  settings.windowMs = v;
  writeStored(SCOPE_MS_KEY, String(v));
  return true;
}

export function chooseScopeScale(x) {
  const s = scopeScaleOf(x);
  if (s === null) return false;
  settings.scale = s;
  writeStored(SCOPE_SCALE_KEY, String(s));
  return true;
}
