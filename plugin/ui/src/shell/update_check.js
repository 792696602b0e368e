// The update check, page half. The page never touches the network: it asks the native side
// ({"type": "checkForUpdate"}) at most once a day on its own, or when the About screen's
// button is pressed, and adopts the answer (window.orvaneFromHost.updateInfo): the About
// screen's Updates row follows it, and a newer release shows a banner above the console
// with Download, Skip This Version and Later (a required update cannot be skipped).

import { $, make, setClass, setHidden, setText } from '../util/dom.js';
import { registerStep } from '../util/hinge.js';
import { readStored, writeStored } from '../util/storage.js';
import { postToEngine } from '../bridge/transport.js';
import { hostInfo } from '../registry/page_state.js';
import { noticeLayoutChanged, noticeMount } from './notice.js';
import { openExternalUrl } from './links.js';

export const UPDATE_CHECK_INTERVAL_MS = 24 * 60 * 60 * 1000;
export const UPDATE_NOTES_MAX_CHARS = 300;

const KEY_CHECK = 'orvane-update-check';
const KEY_LAST = 'orvane-update-last';
const KEY_LATEST = 'orvane-update-latest';
const KEY_SKIPPED = 'orvane-update-skipped';

// Page-lifetime flags (until the page reloads) and the last answer.
const session = { later: false, started: false, aboutPending: false, latest: null, latestRead: false };

// ---- The version law -------------------------------------------------------------------

// [major, minor, patch], or null when the text is not 1 to 3 groups of 1 to 9 digits.
export function parseVersionParts(s) {
  if (typeof s !== 'string') return null;
  const parts = s.split('.');
  if (parts.length > 3 || !parts.every((p) => /^[0-9]{1,9}$/.test(p))) return null;
  while (parts.length < 3) parts.push('0');
  return parts.map(Number);
}

export function isValidVersion(s) {
  return typeof s === 'string' && s.split('.').length === 3 && parseVersionParts(s) !== null;
}

export function compareVersions(a, b) {
  const pa = parseVersionParts(a) || [0, 0, 0];
  const pb = parseVersionParts(b) || [0, 0, 0];
  for (let i = 0; i < 3; i += 1) if (pa[i] !== pb[i]) return pa[i] < pb[i] ? -1 : 1;
  return 0;
}

// ---- Preference and requests ----------------------------------------------------------

export function updateCheckEnabled() {
  return readStored(KEY_CHECK) !== '0';
}

export function setUpdateCheckEnabled(on) {
  const enabled = Boolean(on);
  writeStored(KEY_CHECK, enabled ? '1' : '0');
  const box = $('settings-update-check');
  if (box) box.checked = enabled;
  return enabled;
}

export function requestUpdateCheck() {
  postToEngine({ type: 'checkForUpdate' });
  return true;
}

export function scheduleAutomaticUpdateCheck() {
  if (!hostInfo.version) return false;
  if (!updateCheckEnabled()) return false;
  const last = Number(readStored(KEY_LAST, '0'));
  const since = Date.now() - (Number.isFinite(last) ? last : 0);
  if (!(since > UPDATE_CHECK_INTERVAL_MS)) return false;
  if (session.started) return false;
  session.started = true;
  return requestUpdateCheck();
}

// ---- Answers ----------------------------------------------------------------------------

const text = (v) => (typeof v === 'string' ? v : '');

// The answer in its one shape, whatever arrived; checkedAt as given.
export function normaliseUpdateInfo(info, checkedAt) {
  const src = info !== null && typeof info === 'object' && !Array.isArray(info) ? info : {};
  let ok = src.ok === true;
  const out = {
    ok,
    current: text(src.current) || text(hostInfo.version),
    version: ok ? text(src.version) : '',
    downloadUrl: ok ? text(src.downloadUrl) : '',
    notes: ok ? text(src.notes) : '',
    publishedAt: ok ? text(src.publishedAt) : '',
    minimumVersion: ok && text(src.minimumVersion) !== '' ? src.minimumVersion : null,
    error: ok ? null : text(src.error) || 'network',
    checkedAt,
  };
  if (ok && (!isValidVersion(out.version) || !/^https:\/\//i.test(out.downloadUrl))) {
    ok = false;
    Object.assign(out, { ok, version: '', downloadUrl: '', notes: '', publishedAt: '', minimumVersion: null, error: 'parse' });
  }
  return out;
}

// The last answer: this page's, else the stored one (normalised; a stored text of the wrong
// shape reads as a failed check, unreadable JSON as none).
function latestAnswer() {
  if (session.latest || session.latestRead) return session.latest;
  session.latestRead = true;
  const stored = readStored(KEY_LATEST);
  if (stored === null) return null;
  try {
    const parsed = JSON.parse(stored);
    session.latest = normaliseUpdateInfo(parsed, Number(parsed?.checkedAt) || 0);
  } catch {
    session.latest = null;
  }
  return session.latest;
}

export function adoptUpdateInfo(info) {
  const answer = normaliseUpdateInfo(info, Date.now());
  session.latest = answer;
  session.aboutPending = false;
  writeStored(KEY_LAST, String(answer.checkedAt));
  writeStored(KEY_LATEST, JSON.stringify(answer));
  updateAboutDialogUpdateState();
  if (!answer.ok || !answer.current) return;
  if (compareVersions(answer.version, answer.current) <= 0) {
    hideUpdateBanner();
    return;
  }
  const required = answer.minimumVersion !== null && compareVersions(answer.current, answer.minimumVersion) < 0;
  if (!required && (readStored(KEY_SKIPPED) === answer.version || session.later)) return;
  showUpdateBanner(answer, required);
}

// ---- The banner -------------------------------------------------------------------------

function button(id, label, onClick, attrs = {}) {
  const b = make('button', { id, className: 'btn', text: label, attrs: { type: 'button', ...attrs } });
  b.addEventListener('click', onClick);
  return b;
}

function pressLater() {
  session.later = true;
  hideUpdateBanner();
}

function buildBanner() {
  const banner = make('div', { id: 'update-banner', className: 'update-banner update-banner--hidden', attrs: { role: 'status' } }, [
    make('span', { className: 'update-banner__badge', text: 'UPDATE' }),
    make('span', { id: 'update-banner-text', className: 'update-banner__text' }),
    button('update-download', 'Download', () => openUpdateDownload()),
    button('update-skip', 'Skip This Version', () => {
      writeStored(KEY_SKIPPED, $('update-banner').dataset.version || '');
      hideUpdateBanner();
    }),
    button('update-later', 'Later', pressLater),
    button('update-dismiss', '✕', pressLater, { 'aria-label': 'Dismiss update notice', title: 'Later' }),
  ]);
  noticeMount().append(banner);
  return banner;
}

export function showUpdateBanner(info, required) {
  const banner = $('update-banner') || buildBanner();
  const sentence = `Orvane ${info.version} is available — you have ${info.current}.`;
  setText($('update-banner-text'), required ? `This version is no longer supported; please update. ${sentence}` : sentence);
  banner.dataset.version = info.version;
  setClass(banner, 'update-banner--required', Boolean(required));
  setHidden($('update-skip'), Boolean(required));
  const wasUp = !banner.classList.contains('update-banner--hidden');
  setClass(banner, 'update-banner--hidden', false);
  if (!wasUp) noticeLayoutChanged();
}

export function hideUpdateBanner() {
  const banner = $('update-banner');
  if (!banner || banner.classList.contains('update-banner--hidden')) return;
  setClass(banner, 'update-banner--hidden', true);
  noticeLayoutChanged();
}

export function openUpdateDownload() {
  const answer = latestAnswer();
  if (!answer || !answer.ok || !answer.downloadUrl.startsWith('https://')) return false;
  openExternalUrl(answer.downloadUrl);
  return true;
}

// ---- The About screen's row ------------------------------------------------------------

export function aboutCheckForUpdates() {
  session.aboutPending = true;
  const row = $('about-update-state');
  if (row) {
    setText(row, 'Checking…');
    row.className = '';
  }
  return requestUpdateCheck();
}

export function updateAboutDialogUpdateState() {
  const row = $('about-update-state');
  if (!row) return;
  const download = $('about-download');
  const notes = $('about-update-notes');
  const answer = latestAnswer();
  let available = false;
  if (!answer) {
    if (!session.aboutPending) {
      setText(row, 'Not checked yet');
      row.className = '';
    }
  } else if (!answer.ok) {
    setText(row, 'Could not reach the update server');
    row.className = 'about-update--error';
  } else if (compareVersions(answer.version, answer.current) > 0) {
    available = true;
    setText(row, `${answer.version} is available`);
    row.className = 'about-update--available';
  } else {
    setText(row, `Up to date (${answer.current || answer.version})`);
    row.className = '';
  }
  if (download) setHidden(download, !available);
  if (notes) {
    const trimmed = available ? answer.notes.trim() : '';
    setText(notes, trimmed.length > UPDATE_NOTES_MAX_CHARS ? `${trimmed.slice(0, UPDATE_NOTES_MAX_CHARS)}…` : trimmed);
    setHidden(notes, trimmed === '');
  }
}

export function registerUpdateCheckSteps() {
  registerStep('bootFromHost', 'scheduleAutomaticUpdateCheck', () => {
    scheduleAutomaticUpdateCheck();
  });
  registerStep('hostMessages', 'updateInfo', adoptUpdateInfo);
  registerStep('updateCheck', 'updateAboutDialogUpdateState', updateAboutDialogUpdateState);
  registerStep('updateCheck', 'aboutCheckForUpdates', aboutCheckForUpdates);
  registerStep('updateCheck', 'openUpdateDownload', openUpdateDownload);
}

