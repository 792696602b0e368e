// The tuning file picker's rules: which chosen files are sent and how, and what the status
// line says about the native side's answer.

import { isPlainObject } from '../util/plain.js';

// A scale or keyboard map is a few kilobytes; anything over 1 MiB is not read.
export const TUNING_FILE_LIMIT = 1024 * 1024;

export const TUNING_DEFAULT_NAME = '12-TET';
export const TUNING_STATUS_LOADING = 'loading…';
export const TUNING_STATUS_SENT = 'sent…';
export const TUNING_STATUS_NOT_TUNING = 'not a .scl/.kbm/.tun';
export const TUNING_STATUS_FAILED = 'could not read that file';

const KINDS = new Set(['scl', 'kbm', 'tun']);

// The kind of a file by its extension (the part after the last dot, lower-cased): "scl",
// "kbm", "tun" or null.
export function tuningFileKind(name) {
  const s = String(name ?? '');
  const dot = s.lastIndexOf('.');
  const ext = dot < 0 ? '' : s.slice(dot + 1).toLowerCase();
  return KINDS.has(ext) ? ext : null;
}

// The first file of each kind among `files` (anything with a `name`), whatever the order
// they were chosen in: {scl, kbm, tun}, each a file or null.
export function pickTuningFiles(files) {
  const out = { scl: null, kbm: null, tun: null };
  for (const f of files) {
    const kind = tuningFileKind(f && f.name);
    if (kind && !out[kind]) out[kind] = f;
  }
  return out;
}

// The message for a picked scale (a Scala scale with its optional keyboard map, else an
// AnaMark tuning, which takes no map): {type, text, kbm, file}. `texts` holds the read texts
// by kind.
export function tuningLoadMessage(picked, texts) {
  if (picked.scl) {
    return { type: 'loadScl', text: texts.scl, kbm: picked.kbm ? texts.kbm : null, file: picked.scl.name };
  }
  return { type: 'loadTun', text: texts.tun, kbm: null, file: picked.tun.name };
}

// What the status line shows for a native answer {ok, name, file, loaded}: {ok, name,
// loaded, text, title}. Anything but an object whose "ok" is true reads as a failure.
export function tuningAnswerView(msg) {
  const m = isPlainObject(msg) ? msg : {};
  const name = typeof m.name === 'string' && m.name !== '' ? m.name : TUNING_DEFAULT_NAME;
  const file = typeof m.file === 'string' && m.file !== '' ? m.file : '';
  const ok = m.ok === true;
  if (ok) {
    return {
      ok, name, loaded: m.loaded !== false, text: name,
      title: `${name} — loaded from ${file || 'a file'}. Set Scale to FILE to hear it.`,
    };
  }
  return {
    ok, name, loaded: false, text: TUNING_STATUS_FAILED,
    title: `${file || 'That file'} did not parse; the previous tuning is still in use.`,
  };
}
