// Texts a player typed or pasted, or a file carried, as the page keeps them: every control
// character (C0, DEL and C1) reads as a space, white-space runs collapse to one space, the
// ends are trimmed, and the text is cut to at most `maxChars` characters counted as code
// points (as the native patch library counts them), so a character outside the basic plane
// is never cut in half. Anything but a string is no text.

const CONTROL_CHARS = /[\u0000-\u001f\u007f-\u009f]/g;

export function typedText(v, maxChars = Infinity) {
  if (typeof v !== 'string') return '';
  const spaced = v.replace(CONTROL_CHARS, ' ').replace(/\s+/g, ' ').trim();
  if (!(maxChars < spaced.length)) return spaced;
  const chars = Array.from(spaced);
  return chars.length <= maxChars ? spaced : chars.slice(0, Math.max(0, maxChars)).join('').trim();
}

// The number of characters of a text, counted as code points.
export function charCount(text) {
  return typeof text === 'string' ? Array.from(text).length : 0;
}
