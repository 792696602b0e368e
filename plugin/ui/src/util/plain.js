// Input from outside the page (bridge messages, stored records, listed patches) is used
// only once it has been checked to be plain data.

// True for an object made by a JSON parser or an object literal: not null, not an array,
// and with Object.prototype or no prototype at all.
export function isPlainObject(x) {
  if (x === null || typeof x !== 'object' || Array.isArray(x)) return false;
  const proto = Object.getPrototypeOf(x);
  return proto === Object.prototype || proto === null;
}

export function isFiniteNumber(x) {
  return typeof x === 'number' && Number.isFinite(x);
}

// A picture's model for read-back: every list or typed array longer than eight entries
// replaced by its length.
export function briefModel(model) {
  const out = {};
  for (const [key, value] of Object.entries(model)) {
    out[key] = (Array.isArray(value) || ArrayBuffer.isView(value)) && value.length > 8 ? value.length : value;
  }
  return out;
}
