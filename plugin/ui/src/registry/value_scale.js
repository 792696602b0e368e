// The value scale shared by a knob's fill and pointer and the modulation rings: a
// parameter whose range spans more than a factor of 100 above zero (cutoffs, envelope
// times, rates, drive) travels logarithmically, every other one linearly. t runs 0..1.

export function isLogTaper(d) {
  return d.min > 0 && d.max / d.min > 100;
}

export function knobNorm(d, v) {
  if (isLogTaper(d)) return Math.log(v / d.min) / Math.log(d.max / d.min);
  return (v - d.min) / (d.max - d.min);
}

export function knobValueAt(d, t) {
  if (isLogTaper(d)) return d.min * Math.pow(d.max / d.min, t);
  return d.min + (d.max - d.min) * t;
}
