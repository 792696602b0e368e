// The words of a patch name that give a tag, matched as whole lower-case words. The rows are
// walked in this order; the first column is the tag.

export const AUTO_TAG_WORDS = Object.freeze([
  ['acid', ['acid', '303', 'squelch']],
  ['sweep', ['sweep', 'sweeps']],
  ['wobble', ['wobble', 'wub', 'dubstep', 'growl']],
  ['warm', ['warm', 'woolly', 'wool', 'velvet', 'soft', 'mellow']],
  ['bright', ['bright', 'sparkle', 'shimmer', 'shining', 'sharp', 'crystal', 'glass', 'prism']],
  ['dark', ['dark', 'murky', 'shadow', 'dusk', 'doom']],
  ['metallic', ['metallic', 'metal', 'steel', 'anvil', 'clang']],
  ['lofi', ['lofi', 'broken', 'dusty', 'worn', 'cassette']],
  ['wide', ['wide', 'stereo', 'panorama', 'spread']],
  ['velm', ['velm', 'cathedral', 'hall', 'ocean', 'cavern']],
  ['dub', ['dub', 'echo', 'echoes']],
  ['tape', ['tape', 'cassette']],
  ['ladder', ['ladder']],
  ['clean', ['clean', 'pure']],
  ['percussive', ['percussive', 'snappy', 'punchy', 'staccato']],
  ['huge', ['huge', 'giant', 'massive', 'wall', 'monster']],
  ['retro', ['retro', 'vintage', 'classic', 'analogue', 'analog']],
].map(([tag, words]) => Object.freeze([tag, Object.freeze(words)])));
