// The theme: the root element's data-theme is "dark" or "light", and the style sheet
// defines every colour role for both. The player's choice is kept under "orvane-theme";
// without one the page follows the system's light or dark preference. The native side is
// told the theme ({"type": "theme", "theme"}) once the host has answered and whenever the
// player switches it; it keeps it, so that the next editor's window shows this theme's
// background from its first frame, before the page runs.

import { $, setAttr, setText } from '../util/dom.js';
import { readStored, writeStored } from '../util/storage.js';
import { postToEngine } from '../bridge/transport.js';

export const THEME_STORAGE_KEY = 'orvane-theme';

// The theme to open with: a stored choice, else light when the system prefers light.
export function pickInitialTheme(stored, prefersLight) {
  if (stored === 'dark' || stored === 'light') return stored;
  return prefersLight ? 'light' : 'dark';
}

// What the theme button shows: the theme it switches to.
export function themeToggleFace(theme) {
  return theme === 'light'
    ? { glyph: '☾', label: 'Switch to dark theme' }
    : { glyph: '☀︎', label: 'Switch to light theme' };
}

export function currentTheme() {
  return document.documentElement.getAttribute('data-theme') === 'light' ? 'light' : 'dark';
}

export function applyTheme(theme) {
  const t = theme === 'light' ? 'light' : 'dark';
  setAttr(document.documentElement, 'data-theme', t);
  const button = $('theme-toggle');
  if (!button) return;
  const face = themeToggleFace(t);
  setText(button, face.glyph);
  setAttr(button, 'aria-label', face.label);
  setAttr(button, 'title', face.label);
}

export function reportTheme() {
  postToEngine({ type: 'theme', theme: currentTheme() });
}

export function toggleTheme() {
  const next = currentTheme() === 'light' ? 'dark' : 'light';
  applyTheme(next);
  writeStored(THEME_STORAGE_KEY, next);
  reportTheme();
  return next;
}

function systemPrefersLight() {
  try {
    return Boolean(window.matchMedia && window.matchMedia('(prefers-color-scheme: light)').matches);
  } catch {
    return false;
  }
}

// Start-up: apply the opening theme and wire the button (a missing button is skipped).
export function startTheme() {
  applyTheme(pickInitialTheme(readStored(THEME_STORAGE_KEY, null), systemPrefersLight()));
  const button = $('theme-toggle');
  if (button) button.addEventListener('click', () => toggleTheme());
}
