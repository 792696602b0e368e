// The tokens a closed selector prints for choice names too long for its cell. A name
// without a token is shortened by rule (abbreviateChoice); the open list always shows the
// full names.
export const SELECT_ABBREV = Object.freeze(Object.assign(Object.create(null), {
  Velocity: 'VEL',
  'Key Follow': 'KEY',
  'Key Follow 2': 'KEY 2',
  'Random (Note)': 'RANDOM',
  'Stack Index': 'STACK',
  'Pitch Bend': 'BEND',
  'Mod Wheel': 'WHEEL',
  Aftertouch: 'AFTCH',
  'Env Follower': 'FOLLOW',
  Alternate: 'ALT',
  'Macro 1': 'MAC 1',
  'Macro 2': 'MAC 2',
  'Macro 3': 'MAC 3',
  'Macro 4': 'MAC 4',
  INTERNAL: 'INT',
  PARTIAL: 'PART',
  'ENV FOLLOW': 'FOLLOW',
  'MOD WHEEL': 'WHEEL',
  AFTERTOUCH: 'AFTCH',
  'PITCH BEND': 'BEND',
}));
