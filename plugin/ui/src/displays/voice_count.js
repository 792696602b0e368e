// The performance bar's voice counter: how many voices sound, from each analysis push.

import { $, setText } from '../util/dom.js';
import { registerStep } from '../util/hinge.js';

// "<n> voice", with the letter s unless n is 1; anything but a count reads 0.
export function voiceCountText(n) {
  const count = Number.isFinite(n) && n > 0 ? Math.round(n) : 0;
  return `${count} voice${count === 1 ? '' : 's'}`;
}

export function setVoiceCount(n) {
  setText($('voice-count'), voiceCountText(n));
}

export function registerVoiceCountSteps() {
  registerStep('analysisArrived', 'voiceCount', (f) => {
    if (f.voices !== undefined) setVoiceCount(f.voices);
  });
}
