// The page's one order for names the player reads in a list (bank names): the environment's
// locale, case and accents ignored, runs of digits compared as numbers ("Bank 2" before
// "Bank 10"). Names the collator holds equal fall back to their code units, so the order
// never depends on the order they arrived in.

let collator = null;

export function compareNames(a, b) {
  if (collator === null) collator = new Intl.Collator(undefined, { sensitivity: 'base', numeric: true });
  const c = collator.compare(a, b);
  if (c !== 0) return c;
  if (a === b) return 0;
  return a < b ? -1 : 1;
}
