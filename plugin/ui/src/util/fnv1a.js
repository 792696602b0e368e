// FNV-1a, 32 bits (offset basis 0x811c9dc5, prime 0x01000193): the page's content hash of a
// patch. Written as 8 lower-case hexadecimal digits, zero-padded.

const FNV_OFFSET = 0x811c9dc5;
const FNV_PRIME = 0x01000193;

function hex8(h) {
  return (h >>> 0).toString(16).padStart(8, '0');
}

// The hash of a text's UTF-8 bytes (a lone surrogate counts as U+FFFD, as every UTF-8
// encoder writes it).
export function fnv1a(text) {
  const bytes = new TextEncoder().encode(String(text));
  let h = FNV_OFFSET;
  for (let i = 0; i < bytes.length; i += 1) {
    h ^= bytes[i];
    h = Math.imul(h, FNV_PRIME);
  }
  return hex8(h);
}
