// The arrow keys of a floating list (choice list, patch menu): Down and Up move round the
// items (wrapping; from nothing, Down goes to the first and Up to the last), Home and End
// jump. Returns the index to focus, or -1 for any other key or an empty list.
export function listKeyTarget(key, at, count) {
  if (count <= 0) return -1;
  if (key === 'ArrowDown') return at < 0 ? 0 : (at + 1) % count;
  if (key === 'ArrowUp') return at <= 0 ? count - 1 : at - 1;
  if (key === 'Home') return 0;
  if (key === 'End') return count - 1;
  return -1;
}
