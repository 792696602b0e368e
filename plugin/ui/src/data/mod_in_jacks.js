// The jack selectors that are a module's input rather than a modulation destination, each
// drawn as a socket in its control cell. `decode` says how the value names a source:
// "jack": value N is source N - 1 and 0 is OFF; "shclock": the same with 0 meaning the
// internal clock; "source": the value is the source.
export const MOD_IN_JACKS = Object.freeze([
  { id: 'vca1_src', rail: 'vca1', name: 'CV Amp 1 signal', decode: 'jack' },
  { id: 'vca2_src', rail: 'vca2', name: 'CV Amp 2 signal', decode: 'jack' },
  { id: 'sh_input', rail: 'sh', name: 'S&H input', decode: 'jack' },
  { id: 'sh_clock', rail: 'sh', name: 'S&H clock', decode: 'shclock' },
  { id: 'slew1_source', rail: 'slew1', name: 'Lag 1 input', decode: 'jack' },
  { id: 'slew2_source', rail: 'slew2', name: 'Lag 2 input', decode: 'jack' },
  { id: 'ring_carrier', rail: 'ring', name: 'Ring carrier', decode: 'jack' },
  { id: 'map_source', rail: 'mapgen', name: 'Mapper input', decode: 'jack' },
  { id: 'comb_a', rail: 'combiner', name: 'Combiner A', decode: 'jack' },
  { id: 'comb_b', rail: 'combiner', name: 'Combiner B', decode: 'jack' },
  { id: 'spare_src', rail: 'mix', name: 'Aux channel source', decode: 'jack' },
  { id: 'outa_env', rail: 'outa', name: 'VCA 1 opener', decode: 'source' },
  { id: 'outb_env', rail: 'outb', name: 'VCA 2 opener', decode: 'source' },
].map((row) => Object.freeze(row)));
