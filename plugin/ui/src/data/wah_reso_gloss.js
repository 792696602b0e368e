// WAH_RESO_GLOSS: the help text of the wah's one resonance knob "wah_reso", by circuit model:
// index 0 under "wah_model" 0, index 1 under every other model.
export const WAH_RESO_GLOSS = Object.freeze([
  "The Vox circuit's vocal mod, the resistor across its inductor, driven from this one knob: raising it sharpens the peak and raises it without moving the centre frequency (22 kΩ at 0, the stock 33 kΩ at 1.5, 100 kΩ at 4.2)",
  'How sharp the resonant peak is, on the same 0 to 4.2 scale the voice filters use. INERT on SYN 1-POLE, which cannot resonate',
]);
