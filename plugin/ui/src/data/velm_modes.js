// The reverb's ten algorithms by the value of "plate_velm_mode": key, the pill's label, the
// group its pill sits in, and the description shown under the pills and as the pill's tooltip.
// The groups list their modes in pill order.

export const VELM_MODE_ID = 'plate_velm_mode';

export const VELM_MODES = Object.freeze([
  {
    id: 0, key: 'hall', label: 'Hall', group: 'Natural',
    description: 'Balanced concert hall with smooth modulation and an immediate, dense tail.',
  },
  {
    id: 1, key: 'bloom', label: 'Bloom', group: 'Character',
    description: 'Slow-building wash whose density rises behind the source.',
  },
  {
    id: 2, key: 'cosmic', label: 'Deep Space', group: 'Cinematic',
    description: 'Huge, dark non-physical space with long echoes that dissolve into a wash.',
  },
  {
    id: 3, key: 'chorus', label: 'Chorus Space', group: 'Character',
    description: 'Bright, pitch-mobile 1980s-style modulation for pads and synths.',
  },
  {
    id: 4, key: 'plate', label: 'Plate', group: 'Character',
    description: 'Bright steel plate: instant density, no discrete reflections, fast subtle shimmer of modulation.',
  },
  {
    id: 5, key: 'vintage', label: 'Tape Chamber', group: 'Character',
    description: 'Warm chamber with in-loop bandwidth loss, quantization, and slow wow.',
  },
  {
    id: 6, key: 'room', label: 'Ambience', group: 'Natural',
    description: 'Compact room with early reflections for natural placement and everyday glue.',
  },
  {
    id: 7, key: 'gated', label: 'Gated', group: 'Cinematic',
    description: 'Dense, punchy ambience with a sharply sculpted tail for drums and rhythmic sources.',
  },
  {
    id: 8, key: 'reverse', label: 'Reverse', group: 'Cinematic',
    description: 'A slow-rising, reverse-like swell that blooms toward the source instead of away from it.',
  },
  {
    id: 9, key: 'realRoom', label: 'Room', group: 'Natural',
    description: 'Natural studio room with physically scaled reflections, realistic distance cues, and a short material-shaped tail.',
  },
].map((m) => Object.freeze(m)));

export const VELM_MODE_GROUPS = Object.freeze([
  Object.freeze({ label: 'Natural', modes: Object.freeze([9, 0, 6]) }),
  Object.freeze({ label: 'Character', modes: Object.freeze([4, 1, 5, 3]) }),
  Object.freeze({ label: 'Cinematic', modes: Object.freeze([2, 7, 8]) }),
]);
