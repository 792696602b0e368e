// UI_DISPLAY_NOTE: id -> a sentence about a display drawn on that control (not about the
// parameter itself), added to the control's tooltip.
export const UI_DISPLAY_NOTE = Object.freeze({
  character_warmth: 'The ring shows how hard the stage is squashing the signal (0-6 dB).',
});
