// The figures the page's bench scripts print: the median of a list of times in
// milliseconds, with the fastest and slowest.
export function summary(xs, digits = 2) {
  const s = [...xs].sort((a, b) => a - b);
  const ms = (x) => x.toFixed(digits);
  return `median ${ms(s[Math.floor(s.length / 2)])} ms (min ${ms(s[0])}, max ${ms(s.at(-1))})`;
}
