// The two VCA stacks in the header's side column: each Volume knob takes its envelope
// selector as the first socket of its socket row, and VCA 2 shows a dot that is lit while
// output B is engaged (it writes nothing).

import { make, setAttr, setClass } from '../util/dom.js';
import { registerStep } from '../util/hinge.js';
import { builtCtlById, railEls, state } from '../registry/page_state.js';
import { outbEngaged } from './page_model.js';

export const OUTB_LED_TEXT = 'On';
export const OUTB_LED_TITLE = 'Lit while VCA 2 is engaged — its Volume is above 0, or its In socket '
  + 'has been moved off NORM. At Volume exactly 0 the whole second output is out of '
  + "the voice's graph and costs nothing.";

const VCA_ENV_INPUTS = [
  { rail: 'outa', env: 'outa_env', level: 'outa_level' },
  { rail: 'outb', env: 'outb_env', level: 'outb_level' },
];
const OUTB_IDS = new Set(['outb_level', 'outb_in']);

let outbLedEl = null;

// Moves each VCA's envelope selector (built on the title row) into its Volume knob's socket
// row as the first socket, so the row reads envelope, route socket, route socket. A knob
// without a socket row yet gets one.
export function seatVcaEnvInputs() {
  for (const { env, level } of VCA_ENV_INPUTS) {
    const envEl = builtCtlById.get(env);
    const knob = builtCtlById.get(level);
    if (!envEl || !knob) continue;
    let row = knob.querySelector(':scope > .knob-sockets');
    if (!row) {
      row = make('div', { className: 'knob-sockets' });
      knob.append(row);
    }
    envEl.classList.remove('ctl--head');
    envEl.classList.add('ctl--env-in');
    row.prepend(envEl);
  }
}

// Paints VCA 2's dot from the values.
export function applyOutbLed() {
  setClass(outbLedEl, 'is-on', outbEngaged(state.values));
}

// The dot on VCA 2's title row, after its heading.
export function installOutbLed() {
  outbLedEl = null;
  const rail = railEls.get('outb');
  const head = rail && rail.querySelector('.module-head');
  if (!head) return;
  outbLedEl = make('span', { className: 'strip-led', text: OUTB_LED_TEXT });
  setAttr(outbLedEl, 'title', OUTB_LED_TITLE);
  const title = head.querySelector('.module-title');
  if (title) title.after(outbLedEl);
  else head.prepend(outbLedEl);
  applyOutbLed();
}

export function registerVcaSteps() {
  registerStep('buildSections', 'vca2Lamp', installOutbLed);
  registerStep('buildSections', 'vcaEnvInputs', seatVcaEnvInputs);
  registerStep('noteParamWritten', 'vca2Lamp', (id) => {
    if (OUTB_IDS.has(id)) applyOutbLed();
  });
}
