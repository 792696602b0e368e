// What each modulation source gives, one line per source in the engine's source order
// (0..49), beside the registry's names (MOD_SOURCES): its range and polarity, how often it
// changes, and when it reads nothing. No view of the console shows these lines; the
// coverage reports count them.
export const MOD_SOURCE_INFO = Object.freeze([
  // 0 LFO 1
  'Bipolar -1..1, LFO 1\'s output in its chosen shape, per voice, every sample. Under LFO Reset GATE its phase restarts at each note; under FREE it runs on. Holds still while its rate is 0 Hz.',
  // 1 Env 1
  'Unipolar 0..1, Env 1\'s contour (the one that opens VCA 1), per voice, every sample, before Vel>Env1 Level, which scales only the amplifier. Peaks up to 1.28 on a retrigger while Singing is on. 0 before the first note and once its release has ended.',
  // 2 Env 2
  'Unipolar 0..1, Env 2\'s contour (normally the filters\' envelope), per voice, every sample, already scaled by Vel>Env2 Level. 0 before the first note and once its release has ended.',
  // 3 Velocity
  'Unipolar 0..1, the note\'s velocity, per voice, set at each note start and held for the whole note.',
  // 4 Key Follow
  'Bipolar, octaves from A4: (note - 69) / 12 with Octave and Transpose added, about -5.75..+4.83 over the MIDI keys and 0 at A4. Per voice, set at each note start; a glide does not move it.',
  // 5 Random (Note)
  'Bipolar -1..1, a random value drawn at each note start and held for the note. Per voice: every voice of a chord or a stack draws its own.',
  // 6 Stack Index
  'Unipolar 0..1, the voice\'s place in its stack: k / (n - 1) for voice k of n, so the first voice reads 0 and the last 1. Set when the voice starts. Reads 0 for a voice alone on its key (Stack 1 and no Divide sharing).',
  // 7 Pitch Bend
  'Bipolar [-1,1], channel-wide (per note on an MPE member channel), changing at each bend message and 0 with the wheel centred. Raw -- NOT pre-scaled by Pitch Bend Range, so this route dials its own depth independently of the note\'s hardwired bend.',
  // 8 Mod Wheel
  'Unipolar 0..1, controller 1 over 0..127, channel-wide (every voice reads the same value), changing at each controller message. Stays where the wheel was left; 0 until it moves.',
  // 9 Aftertouch
  'Unipolar 0..1: channel pressure for every voice, polyphonic pressure for the voices of its note, or the member channel\'s pressure under MPE. Changes at each pressure message; 0 until the keyboard sends pressure.',
  // 10 Env 3
  'Unipolar 0..1, Env 3\'s contour times its Vel>Env3 Level gain, per voice, every sample. Env 3 drives nothing by itself: it is heard only through routes and source selectors. 0 before the first note and once its release has ended.',
  // 11 Env Follower
  'Unipolar 0..4, the level of the external input, or of the synth\'s own mix under Follow Input SELF (or AUTO with no input routed), calibrated to RMS (a full-scale sine reads about 0.71) and shaped by Follow Attack, Release and Optical. One value for all voices, every sample. 0 with nothing playing into it; under EXT without an input it holds its last value.',
  // 12 Ramp 1
  'Unipolar 0..1, Ramp 1\'s rise-hold-fall shape times its Vel>Ramp1 Level gain, per voice, every sample. Each note start restarts the rise; it repeats by itself only while Rest is below 20 s. 0 while it rests and before the first note.',
  // 13 Ramp 2
  'Retired: Ramp 2 no longer runs and always reads 0. It keeps its number so stored routes still load, but has no jack and is offered nowhere.',
  // 14 S&H
  'Bipolar, in the range of S&H Input: that source taken at each tick of the clock (S&H Rate in Hz, or a rising S&H Clock source) and held, drooping toward 0 at S&H Droop units per second. Per voice. Reads 0 while S&H Input is OFF; with the clock INTERNAL at 0 Hz it never takes a new value.',
  // 15 Lag 1
  'Bipolar, in the range of Slew 1 Source: that source slowed by Slew 1 Rise and Fall (LINEAR at a fixed rate, EXP as a one-pole lag), per voice, every sample. Reads 0 while Slew 1 Source is OFF; with both times at 0 s it follows the source exactly.',
  // 16 Lag 2
  'Bipolar, in the range of Slew 2 Source: that source slowed by Slew 2 Rise and Fall (LINEAR at a fixed rate, EXP as a one-pole lag), per voice, every sample. Reads 0 while Slew 2 Source is OFF; with both times at 0 s it follows the source exactly.',
  // 17 Noise
  'Bipolar noise at audio rate in the colour of Noise Type, up to +-1.5 x Noise Level, per voice -- yet reported in the live frame like a control source, so its meter moves. Silent while Noise Level is 0. Routing it anywhere takes the noise out of the mixer.',
  // 18 CV Amp 1
  'Bipolar, clamped to +-10: CV Amp 1\'s output, its Source times (its CV + Offset), with the EXP response turning the CV into a level in dB. Per voice, every sample. Reads 0 while CV Amp 1 Source is OFF, apart from the CV Feed leak.',
  // 19 CV Amp 2
  'Bipolar, clamped to +-10: CV Amp 2\'s output, its Source times (its CV + Offset), with the EXP response turning the CV into a level in dB. Per voice, every sample. Reads 0 while CV Amp 2 Source is OFF, apart from the CV Feed leak.',
  // 20 LFO 2
  'Bipolar -1..1, LFO 2\'s output in its chosen shape, per voice, every sample. Stopped, holding its last value, while its rate is 0 Hz -- LFO 2 Rate at 0 in HERTZ mode, the default.',
  // 21 Mapper
  'Bipolar -1..1, a value from the Map table (Map 1 up to Map Steps): INCR steps to the next entry at each note, KEY takes the note\'s entry, SMOOTH glides along the table as Map Source runs 0..1 and QUANT steps along it (both every sample). Per voice. Reads 0 until the table holds values.',
  // 22 Macro 1
  'Unipolar 0..1, the Macro 1 knob, the same in every voice, following the knob and its automation once per block. 0 at the knob\'s default.',
  // 23 Macro 2
  'Unipolar 0..1, the Macro 2 knob, the same in every voice, following the knob and its automation once per block. 0 at the knob\'s default.',
  // 24 Macro 3
  'Unipolar 0..1, the Macro 3 knob, the same in every voice, following the knob and its automation once per block. 0 at the knob\'s default.',
  // 25 Macro 4
  'Unipolar 0..1, the Macro 4 knob, the same in every voice, following the knob and its automation once per block. 0 at the knob\'s default.',
  // 26 Key Follow 2
  'Bipolar, octaves from A4 like Key Follow, but of the upper note in DUO voice mode; outside DUO it equals Key Follow. Per voice, set at each note start.',
  // 27 Timbre
  'Bipolar -1..+0.98, controller 74 measured from its centre 64 and divided by 64, channel-wide, or per note from its member channel under MPE. Changes at each message; 0 until controller 74 moves.',
  // 28 Alternate
  'Bipolar, +1 or -1, flipping at every note-on (+1, -1, +1 ...); the voices of one stacked key share it. Per voice, held for the note. Never 0.',
  // 29 Gate
  'Unipolar 0 or 1: 1 while Env 1 is in its attack, hold, decay or sustain (a held pedal keeps it there), 0 once the note is released or idle. Per voice, every sample.',
  // 30 Drift
  'Bipolar -1..1, the voice\'s slow analog drift walk scaled by the Drift knob (the full +-1 at 50 ct), per voice, every sample. Reads 0 while Drift is 0.',
  // 31 Combiner
  'Bipolar, clamped to +-10: Comb A x A Amt and Comb B x B Amt joined by Comb Mode (ADD, SUB, MUL, AMP, XFADE by Comb Blend, MIN or MAX), per voice, every sample. Reads 0 while Comb A and Comb B are both OFF.',
  // 32 Osc 1
  'Bipolar audio at audio rate: Osc 1\'s raw output ahead of the mixer, so it is there even with Osc 1 Level at 0. Per voice, read one sample late; the live frame reports 0 for it, so no meter moves.',
  // 33 Osc 2
  'Bipolar audio at audio rate: Osc 2\'s raw output ahead of the mixer, so it is there even with Osc 2 Level at 0. Per voice, read one sample late; the live frame reports 0 for it, so no meter moves.',
  // 34 Osc 3
  'Bipolar audio at audio rate: Osc 3\'s raw output ahead of the mixer, so it is there even with Osc 3 Level at 0. Per voice, read one sample late; the live frame reports 0 for it, so no meter moves.',
  // 35 Osc 4
  'Bipolar audio at audio rate: Osc 4\'s raw output ahead of the mixer, so it is there even with Osc 4 Level at 0. Per voice, read one sample late; the live frame reports 0 for it, so no meter moves.',
  // 36 Mix
  'Bipolar audio at audio rate: the mixer\'s output (oscillators, noise, feedback, ext and spare channels after its soft clip). Per voice, read one sample late; the live frame reports 0 for it, so no meter moves.',
  // 37 Ring
  'Bipolar audio at audio rate: the ring modulator\'s output, the mixer signal crossfaded by Ring Mix toward its product with Ring Carrier; at Ring Mix 0 it is the mixer signal unchanged. Per voice, read one sample late; the live frame reports 0 for it.',
  // 38 Shape 1
  'Bipolar audio at audio rate: shaper 1\'s output ahead of the filters, dry while Shape Mix is 0. Per voice, read one sample late; the live frame reports 0 for it, so no meter moves.',
  // 39 Shape 2
  'Bipolar audio at audio rate: shaper 2\'s post-filter tap, which is the filter mix\'s output, shaped only while Shape 2 Place is POST with Shape 2 Mix above 0. Per voice, read one sample late; the live frame reports 0 for it.',
  // 40 Filt 1
  'Bipolar audio at audio rate: filter 1\'s output. Per voice, read one sample late; the live frame reports 0 for it, so no meter moves.',
  // 41 Filt 2
  'Bipolar audio at audio rate: filter 2\'s output. Per voice, read one sample late; the live frame reports 0 for it. Silent while filter 2 is off (Filter Routing SINGLE).',
  // 42 Ext
  'Bipolar audio at audio rate: this voice\'s share of the external input after Ext Gain, split evenly over the sounding voices; the live frame reports 0 for it. Silent unless Ext Route is VOICE or BOTH and the host feeds an input.',
  // 43 Arp Mod
  'Bipolar -1..1, the current step\'s MOD CV from the 16-step matrix, held for the whole step, the same in every voice. Reads 0 while Seq Mode is OFF, so the jack is inert until the sequencer runs.',
  // 44 Arp Vel
  'Unipolar 0..1, the velocity of arp A\'s current step (times the matrix step\'s Velocity while the sequencer runs), the same in every voice, changing at each step; a silent step moves it too. Rests at 1 until arp A plays.',
  // 45 Arp Gate
  'Unipolar 0 or 1: 1 while arp A has a step note sounding, 0 whenever it has nothing sounding. The same in every voice, changing at the arpeggiator\'s note events.',
  // 46 Wah Follower
  'Unipolar, about 0..1 and above on a hot input: the wah\'s envelope follower (its input level after Wah Input, timed by Wah Attack and Release), one value for all voices, taken once per block. Follows in MANUAL mode too. Reads 0 while the wah or the whole FX rack is off.',
  // 47 ModFx LFO
  'Bipolar -1..1, the modulation effect\'s LFO (its rate and LFO shape), or the ensemble\'s LFO in ENSEMBLE mode; one value for all voices, taken once per block. Reads 0 while the modulation effect or the whole FX rack is off.',
  // 48 Sustain Pedal
  'Unipolar 0 or 1: 1 while the sustain pedal is down (controller 64 at 64 or more), the same in every voice, changing at each pedal message. Reads 0 with the pedal up.',
  // 49 LFO 3
  'Bipolar -1..1, LFO 3\'s output in its chosen shape, per voice, every sample. Stopped, holding its last value, while its rate is 0 Hz -- LFO 3 Rate at 0 in HERTZ mode, the default.',
]);
