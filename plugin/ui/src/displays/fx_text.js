// Numbers as the effect pictures print them in their captions, labels and titles: a fixed
// number of decimals without a "-0.0", a rounded percentage, and a frequency in Hz or kHz.
// A value that is not a finite number prints as 0, so no picture ever writes "NaN".

const finite = (v) => (Number.isFinite(v) ? v : 0);

// v with `decimals` decimals; a value that rounds to zero prints without its sign.
export function fixed(v, decimals) {
  const text = finite(v).toFixed(decimals);
  return Number(text) === 0 ? text.replace('-', '') : text;
}

// round(100 v) as text.
export function pct(v) {
  return fixed(Math.round(100 * finite(v)), 0);
}

// A sign in front of a value that is not negative: "+1.5", "-3.0", "+0.0".
export function signed(v, decimals) {
  const text = fixed(v, decimals);
  return text.startsWith('-') ? text : `+${text}`;
}

// Hz below 1 kHz ("440 Hz"), kHz with `kDecimals` decimals from 1 kHz ("2.20 kHz").
export function hzText(hz, kDecimals = 2) {
  const f = finite(hz);
  return f >= 1000 ? `${fixed(f / 1000, kDecimals)} kHz` : `${fixed(Math.round(f), 0)} Hz`;
}
