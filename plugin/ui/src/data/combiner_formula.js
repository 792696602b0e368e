// The formula the Combiner rail prints for each "comb_mode" value (A and B are its two
// inputs). A mode with no entry has no known formula.
export const COMBINER_FORMULA = Object.freeze([
  'A + B',
  'A - B',
  'A * B',
  'A * clamp(B,0,1)',
  'A <-> B',
  'min(A, B)',
  'max(A, B)',
]);
