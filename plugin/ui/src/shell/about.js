// The About screen: a modal overlay made on first use and shown again on later calls. It
// names the instrument, the running version and host, the voice count, and the state of
// the update check (the update check fills that row and works its buttons). The close
// button, a press on the dimmed backdrop and Escape close it; while it is open Escape is
// its alone, so the key closes nothing behind it.

import { $, make, setClass, setText } from '../util/dom.js';
import { HINGE_STOP, callStep, registerStep } from '../util/hinge.js';
import { defsById, hostInfo } from '../registry/page_state.js';
import { openExternalUrl } from './links.js';

export const INSTALL_GUIDE_URL = 'https://www.pelmarion.com/orvane/install-guide';

// The facts the screen prints, from what the host reported and the "poly" entry (if any).
export function aboutFacts(info, polyEntry) {
  const voices = polyEntry ? String(Math.round(polyEntry.max)) : '32';
  return {
    badge: info.version ? `v${info.version}` : 'development build',
    format: info.format || 'unknown host',
    voices: `${voices} polyphonic · analogue and wavetable oscillators`,
  };
}

function aboutRow(label, valueId) {
  return [make('dt', { text: label }), make('dd', { id: valueId })];
}

function buildAboutOverlay() {
  const close = make('button', {
    id: 'about-close',
    className: 'modal-close',
    text: '✕',
    attrs: { type: 'button', 'aria-label': 'Close' },
  });
  const install = make('button', { id: 'about-install-guide', className: 'btn', text: 'Install guide', attrs: { type: 'button' } });
  const check = make('button', { id: 'about-check-updates', className: 'btn', text: 'Check for Updates', attrs: { type: 'button' } });
  const download = make('button', { id: 'about-download', className: 'btn btn--accent', text: 'Download', attrs: { type: 'button' } });
  download.hidden = true;
  const notes = make('p', { id: 'about-update-notes', className: 'about-notes' });
  notes.hidden = true;

  const card = make(
    'div',
    { className: 'modal-card about-card', attrs: { role: 'dialog', 'aria-modal': 'true', 'aria-labelledby': 'about-title' } },
    [
      make('div', { className: 'about-head' }, [
        make('span', { className: 'logo-mark', attrs: { 'aria-hidden': 'true' } }),
        make('h2', { id: 'about-title', text: 'ORVANE' }),
        make('span', { id: 'about-version', className: 'about-badge' }),
        close,
      ]),
      make('p', { className: 'about-subtitle', text: 'Semi-modular synthesizer' }),
      make('dl', { className: 'about-rows' }, [
        ...aboutRow('Format:', 'about-format'),
        ...aboutRow('Voices:', 'about-voices'),
        ...aboutRow('Updates:', 'about-update-state'),
      ]),
      notes,
      make('div', { className: 'about-actions' }, [install, check, download]),
    ],
  );
  const overlay = make('div', { id: 'about-overlay', className: 'modal modal--hidden' }, [card]);

  overlay.addEventListener('click', (ev) => {
    if (ev.target === overlay) closeAboutDialog();
  });
  close.addEventListener('click', () => closeAboutDialog());
  install.addEventListener('click', () => openExternalUrl(INSTALL_GUIDE_URL));
  check.addEventListener('click', () => callStep('updateCheck', 'aboutCheckForUpdates'));
  download.addEventListener('click', () => callStep('updateCheck', 'openUpdateDownload'));
  document.body.append(overlay);
  return overlay;
}

export function openAboutDialog() {
  const overlay = $('about-overlay') || buildAboutOverlay();
  const facts = aboutFacts(hostInfo, defsById.get('poly'));
  setText($('about-version'), facts.badge);
  setText($('about-format'), facts.format);
  setText($('about-voices'), facts.voices);
  callStep('updateCheck', 'updateAboutDialogUpdateState');
  setClass(overlay, 'modal--hidden', false);
}

export function aboutDialogOpen() {
  const overlay = $('about-overlay');
  return Boolean(overlay) && !overlay.classList.contains('modal--hidden');
}

// Hides the screen; true when it was open.
export function closeAboutDialog() {
  const open = aboutDialogOpen();
  setClass($('about-overlay'), 'modal--hidden', true);
  return open;
}

export function registerAboutSteps() {
  registerStep('escapeKey', 'aboutDialog', (ev) => {
    if (!closeAboutDialog()) return undefined;
    ev?.preventDefault?.();
    return HINGE_STOP;
  });
}
