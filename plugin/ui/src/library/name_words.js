// The words of a patch name, as the tagger and the category suggestion read them: the name
// lower-cased and split at every run of characters other than a-z and 0-9. "Bassoon" is one
// word, so it never reads as "bass"; an accented letter splits a word.

export function nameWords(name) {
  if (typeof name !== 'string') return [];
  return name.toLowerCase().split(/[^a-z0-9]+/).filter((w) => w !== '');
}
