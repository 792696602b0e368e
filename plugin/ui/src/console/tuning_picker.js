// The tuning rail's file picker: the player chooses a Scala scale (with or without a
// keyboard map) or an AnaMark tuning, the page reads the text and sends it to the native
// side, which parses it off the audio thread and answers with "tuning". The status line
// shows that answer, never the page's own guess: until it comes the line only says the file
// was sent.

import { make, setAttr, setClass, setText } from '../util/dom.js';
import { registerStep } from '../util/hinge.js';
import { railEls } from '../registry/page_state.js';
import { requestTuningLoad } from '../bridge/engine_requests.js';
import {
  pickTuningFiles, TUNING_DEFAULT_NAME, TUNING_FILE_LIMIT, TUNING_STATUS_FAILED, TUNING_STATUS_LOADING,
  TUNING_STATUS_NOT_TUNING, TUNING_STATUS_SENT, tuningAnswerView, tuningLoadMessage,
} from './tuning_files.js';

export const TUNING_BUTTON_TEXT = 'Load scale…';
export const TUNING_BUTTON_TITLE = 'Load a Scala .scl (optionally with a .kbm) or an AnaMark .tun. '
  + 'Select both .scl and .kbm together to use a keyboard mapping.';
export const TUNING_STATUS_TITLE = 'The tuning the instrument is using now.';
export const TUNING_ACCEPT = '.scl,.kbm,.tun';
const BAD_CLASS = 'file-picker-status--bad';

// The status element of the current page, or null.
export let tuningStatusEl = null;
// Counts selections, so that only the latest one's reads may send and speak.
let selectionSeq = 0;
// The last successful answer's view ({text, title}), shown again by a rebuilt page: the
// tuning it names is still the one in use (a failed load leaves it in use too).
let lastLoaded = null;

function showStatus(text, title, bad) {
  setText(tuningStatusEl, text);
  setAttr(tuningStatusEl, 'title', title);
  setClass(tuningStatusEl, BAD_CLASS, bad);
}

// The text of `file`, or null when it is too large or cannot be read.
async function readText(file) {
  if (!file || !(file.size <= TUNING_FILE_LIMIT)) return null;
  try {
    return await file.text();
  } catch {
    return null;
  }
}

async function chooseFiles(files, status) {
  const seq = ++selectionSeq;
  const picked = pickTuningFiles(files);
  const scale = picked.scl || picked.tun;
  showStatus(TUNING_STATUS_LOADING, TUNING_STATUS_TITLE, false);
  if (!scale) {
    showStatus(TUNING_STATUS_NOT_TUNING, TUNING_STATUS_TITLE, true);
    return;
  }
  const kbm = picked.scl ? picked.kbm : null;
  const [scaleText, kbmText] = await Promise.all([readText(scale), kbm ? readText(kbm) : null]);
  // A newer selection, or a rebuilt page, has taken over.
  if (seq !== selectionSeq || status !== tuningStatusEl) return;
  const unread = !scaleText ? scale : kbm && kbmText === null ? kbm : null;
  if (unread) {
    showStatus(TUNING_STATUS_FAILED, `${unread.name} could not be read (a tuning file is at most 1 MiB); `
      + 'the previous tuning is still in use.', true);
    return;
  }
  requestTuningLoad(tuningLoadMessage(picked, { scl: scaleText, tun: scaleText, kbm: kbmText }));
  showStatus(TUNING_STATUS_SENT, TUNING_STATUS_TITLE, false);
}

// Builds the picker row into the "tuning" rail of the page just built; nothing when the rail
// is not on the page.
export function installTuningPicker() {
  tuningStatusEl = null;
  const rail = railEls.get('tuning');
  if (!rail) return;
  const button = make('button', {
    className: 'btn small file-picker-btn',
    text: TUNING_BUTTON_TEXT,
    attrs: { type: 'button', title: TUNING_BUTTON_TITLE },
  });
  const input = make('input', { attrs: { type: 'file', accept: TUNING_ACCEPT, multiple: '', hidden: '' } });
  const status = make('span', {
    className: 'file-picker-status', text: TUNING_DEFAULT_NAME, attrs: { title: TUNING_STATUS_TITLE },
  });
  tuningStatusEl = status;
  if (lastLoaded) showStatus(lastLoaded.text, lastLoaded.title, false);
  button.addEventListener('click', () => input.click());
  input.addEventListener('change', () => {
    const files = [...(input.files || [])];
    // Cleared, so that choosing the same file again fires again.
    input.value = '';
    chooseFiles(files, status);
  });
  rail.append(make('div', { className: 'file-picker' }, [button, input, status]));
}

// The native answer {ok, name, file, loaded}, shown on the status line: returns {ok, name,
// loaded}, or null when no picker is built or the answer is no object (which shows as a
// failure). A success is remembered for the pickers of later builds.
export function noteTuningResult(msg) {
  const view = tuningAnswerView(msg);
  if (view.ok) lastLoaded = { text: view.text, title: view.title };
  if (!tuningStatusEl) return null;
  showStatus(view.text, view.title, !view.ok);
  if (msg === null || typeof msg !== 'object') return null;
  return { ok: view.ok, name: view.name, loaded: view.loaded };
}

// The picker as painted: {installed, text, title, bad}.
export function tuningPickerState() {
  const el = tuningStatusEl;
  if (!el) return { installed: false, text: null, title: null, bad: false };
  return {
    installed: true, text: el.textContent, title: el.getAttribute('title'), bad: el.classList.contains(BAD_CLASS),
  };
}

export function registerTuningPickerSteps() {
  registerStep('buildSections', 'tuningPicker', installTuningPicker);
  registerStep('hostMessages', 'tuning', noteTuningResult);
}
