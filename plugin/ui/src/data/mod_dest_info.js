// What each modulation destination does, one line per destination in destination order
// (0..215): the setting it moves, in which unit and by which law a route moves it (added in
// the destination's unit, or by ratio in octaves), whether it acts in each voice or once on
// the effects bus, and when it does nothing. Shown at the start of its sockets' tooltips
// (modDestGloss), ahead of the ring's full travel.
export const MOD_DEST_INFO = Object.freeze([
  // 0 Cutoff
  'Cutoff of both filters, by ratio in octaves: +1 octave of modulation doubles the frequency, added to key tracking and the envelope; filter 2 moves from its own Cutoff 2. Per voice, every sample. Each model keeps the result within 20 Hz and 0.45 x its rate.',
  // 1 Osc 1 PW
  'Osc 1\'s pulse width, additive: the route adds to PW and to LFO 1 x PWM, clamped to 0.05-0.95. Per voice, every sample. Heard on the PLS wave (both models) and, in the VA model, on SAW, TRI and SIN while PW Amount is above 0. When the route reads exactly 0 the last width stays until the routes change or PW is turned.',
  // 2 Osc 2 PW
  'Osc 2\'s pulse width, additive: the route adds to PW and to LFO 1 x PWM, clamped to 0.05-0.95. Per voice, every sample. Heard on the PLS wave (both models) and, in the VA model, on SAW, TRI and SIN while PW Amount is above 0. When the route reads exactly 0 the last width stays until the routes change or PW is turned.',
  // 3 Osc 3 PW
  'Osc 3\'s pulse width, additive: the route adds to PW and to LFO 1 x PWM, clamped to 0.05-0.95. Per voice, every sample. Heard on the PLS wave (both models) and, in the VA model, on SAW, TRI and SIN while PW Amount is above 0. When the route reads exactly 0 the last width stays until the routes change or PW is turned.',
  // 4 Osc 4 PW
  'Osc 4\'s pulse width, additive: the route adds to PW and to LFO 1 x PWM, clamped to 0.05-0.95. Per voice, every sample. Heard on the PLS wave (both models) and, in the VA model, on SAW, TRI and SIN while PW Amount is above 0. When the route reads exactly 0 the last width stays until the routes change or PW is turned.',
  // 5 Osc 1 FM
  'Osc 1\'s FM index, additive on the 0-10 FM knob: linear through-zero FM from Osc 1 FM Input, normally oscillator 2. Per voice. Does nothing while that input is silent. When the route reads exactly 0 the last index stays until the routes change or FM is turned.',
  // 6 Osc 2 FM
  'Osc 2\'s FM index, additive on the 0-10 FM knob: linear through-zero FM from Osc 2 FM Input, normally oscillator 3. Per voice. Does nothing while that input is silent. When the route reads exactly 0 the last index stays until the routes change or FM is turned.',
  // 7 Osc 3 FM
  'Osc 3\'s FM index, additive on the 0-10 FM knob: linear through-zero FM from Osc 3 FM Input, normally oscillator 4. Per voice. Does nothing while that input is silent. When the route reads exactly 0 the last index stays until the routes change or FM is turned.',
  // 8 Pan
  'Pan of the voice, additive: -1 is hard left and +1 hard right, summed with Pan, Spread and the VCA pans, clamped to -1..1 under a constant-power law; it moves both VCA outputs. Per voice, updated once per block. Does nothing on a mono output.',
  // 9 Cutoff 2
  'Filter 2\'s cutoff alone, by ratio in octaves: +1 octave of modulation doubles the frequency, added to the Cutoff destination and filter 2\'s key tracking. Per voice, every sample. Does nothing while filter 2 is off (Filter Routing SINGLE).',
  // 10 Amp Level
  'VCA 1\'s output gain as a multiplier around unity: the voice\'s main output is scaled by 1 + amount, clamped to 0..2 (silent at -100 %, doubled at +100 %), on top of VCA 1 Volume and Env 1. Per voice, every sample. Not the amp effect\'s Amp Level.',
  // 11 Osc 1 Pitch
  'Osc 1\'s pitch in semitones, additive, clamped to +-24 st, ahead of its Detune law. Per voice; the pitch is recomputed whenever the route moves. Does nothing while Osc 1 runs at a fixed rate (Detune Mode HERTZ or SYNC).',
  // 12 Osc 2 Pitch
  'Osc 2\'s pitch in semitones, additive, clamped to +-24 st, ahead of its Detune law. Per voice; the pitch is recomputed whenever the route moves. Does nothing while Osc 2 runs at a fixed rate (Detune Mode HERTZ or SYNC).',
  // 13 Osc 3 Pitch
  'Osc 3\'s pitch in semitones, additive, clamped to +-24 st, ahead of its Detune law. Per voice; the pitch is recomputed whenever the route moves. Does nothing while Osc 3 runs at a fixed rate (Detune Mode HERTZ or SYNC).',
  // 14 Osc 4 Pitch
  'Osc 4\'s pitch in semitones, additive, clamped to +-24 st, ahead of its Detune law. Per voice; the pitch is recomputed whenever the route moves. Does nothing while Osc 4 runs at a fixed rate (Detune Mode HERTZ or SYNC).',
  // 15 Resonance
  'Filter 1\'s resonance, additive on the 0-4.2 Resonance scale, which each model maps onto its own range. Per voice, every sample.',
  // 16 Resonance 2
  'Filter 2\'s resonance, additive on the 0-4.2 Resonance 2 scale, which each model maps onto its own range. Per voice, every sample. Does nothing while filter 2 is off (Filter Routing SINGLE).',
  // 17 Filter Drive
  'Filter 1\'s drive into its nonlinearity, by ratio in octaves: +1 octave of modulation doubles it, within the models\' 0.1-100 x. Per voice, every sample.',
  // 18 Filter 2 Drive
  'Filter 2\'s drive into its nonlinearity, by ratio in octaves: +1 octave of modulation doubles it, within the models\' 0.1-100 x. Per voice, every sample. Does nothing while filter 2 is off (Filter Routing SINGLE).',
  // 19 Filter Morph
  'Filter 1\'s SVF morph (LP-BP-HP-notch), additive 0-1. Per voice, every sample. Only the SVF model reads it -- on other models this destination is as inert as the knob.',
  // 20 Filter 2 Morph
  'Filter 2\'s SVF morph (LP-BP-HP-notch), additive 0-1. Per voice, every sample. Only the SVF model reads it -- on other models this destination is as inert as the knob.',
  // 21 Filter Balance
  'Filter Balance between filter 1 and filter 2, additive 0-1, clamped to 0-1: at 0.5 both pass at full weight, at 0 filter 1 alone, at 1 filter 2 alone. Per voice, every sample. Only Filter Routing PARALLEL mixes by balance; in SINGLE, SERIES and SPLIT it does nothing.',
  // 22 Shape 1 Drive
  'Shaper 1\'s drive, by ratio in octaves: +1 octave of modulation doubles it, clamped to 1-100. Per voice, every sample. Heard only while Shape Mix is above 0.',
  // 23 Shape 1 Mix
  'Shaper 1\'s dry/wet mix, additive 0-1, clamped to 0-1 (0 leaves the signal dry). Per voice, every sample.',
  // 24 Shape 2 Drive
  'Shaper 2\'s drive, by ratio in octaves: +1 octave of modulation doubles it, clamped to 1-100. Per voice, every sample. Heard only while Shape 2 Mix is above 0.',
  // 25 Shape 2 Mix
  'Shaper 2\'s dry/wet mix at its Shape 2 Place (PRE, POST or FBACK), additive 0-1, clamped to 0-1; at 0 shaper 2 is taken out. Per voice, every sample.',
  // 26 Osc 1 Level
  'Osc 1\'s level into the mixer, additive 0-1, clamped to 0-1. Per voice, every sample.',
  // 27 Osc 2 Level
  'Osc 2\'s level into the mixer, additive 0-1, clamped to 0-1. Per voice, every sample.',
  // 28 Osc 3 Level
  'Osc 3\'s level into the mixer, additive 0-1, clamped to 0-1. Per voice, every sample.',
  // 29 Osc 4 Level
  'Osc 4\'s level into the mixer, additive 0-1, clamped to 0-1. Per voice, every sample.',
  // 30 Env 1 Attack
  'Env 1\'s attack time (the amplifier\'s envelope), exponential in time: each octave of modulation doubles the time (-1 halves it), clamped to 0.5 ms-16 s. Per voice, every sample.',
  // 31 Env 1 Decay
  'Env 1\'s decay time, exponential in time: each octave of modulation doubles the time (-1 halves it), clamped to 1 ms-32 s. Per voice, every sample.',
  // 32 Env 1 Sustain
  'Env 1\'s sustain level, additive 0-1, clamped to 0-1. Per voice, every sample.',
  // 33 Env 1 Release
  'Env 1\'s release time, exponential in time: each octave of modulation doubles the time (-1 halves it), clamped to 1 ms-32 s. Per voice, every sample.',
  // 34 Env 2 Attack
  'Env 2\'s attack time (the filters\' envelope), exponential in time: each octave of modulation doubles the time (-1 halves it), clamped to 0.5 ms-16 s. Per voice, every sample.',
  // 35 Env 2 Decay
  'Env 2\'s decay time, exponential in time: each octave of modulation doubles the time (-1 halves it), clamped to 1 ms-32 s. Per voice, every sample.',
  // 36 Env 2 Sustain
  'Env 2\'s sustain level, additive 0-1, clamped to 0-1. Per voice, every sample.',
  // 37 Env 2 Release
  'Env 2\'s release time, exponential in time: each octave of modulation doubles the time (-1 halves it), clamped to 1 ms-32 s. Per voice, every sample.',
  // 38 Env 3 Attack
  'Env 3\'s attack time (free for routing), exponential in time: each octave of modulation doubles the time (-1 halves it), clamped to 0.5 ms-16 s. Per voice, every sample.',
  // 39 Env 3 Decay
  'Env 3\'s decay time, exponential in time: each octave of modulation doubles the time (-1 halves it), clamped to 1 ms-32 s. Per voice, every sample.',
  // 40 Env 3 Sustain
  'Env 3\'s sustain level, additive 0-1, clamped to 0-1. Per voice, every sample.',
  // 41 Env 3 Release
  'Env 3\'s release time, exponential in time: each octave of modulation doubles the time (-1 halves it), clamped to 1 ms-32 s. Per voice, every sample.',
  // 42 Stomp Drive
  'The stomp pedal\'s Drive, by ratio in octaves: +1 octave of modulation doubles it, clamped to 0.02-100 (smoothed over 18 ms). On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the stomp is off or Stomp Mix is 0.',
  // 43 Stomp Mix
  'The stomp\'s dry/wet mix, additive 0-1, clamped to 0-1 (0 passes the input untouched). On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the stomp is off.',
  // 44 Amp Drive
  'The amp\'s Drive, additive 0-1, clamped to 0-1; the drive stage is recomputed as it moves. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the amp is off.',
  // 45 Amp Level
  'The amp effect\'s output level, additive in linear units (1 = unity), clamped to 0-8. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the amp is off. Not VCA 1\'s Amp Level.',
  // 46 Cab Size
  'The cabinet\'s size (1 = as built), by ratio in octaves: +1 octave of modulation doubles it, rescaling the box\'s resonances, clamped to 0.25-4. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the cab is off.',
  // 47 Comp Mix
  'The compressor\'s dry/wet mix, additive 0-1, clamped to 0-1. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the compressor is off.',
  // 48 Ens Rate
  'Retired: the ensemble\'s own Rate was folded into the modulation effect -- use ModFX Rate in ENSEMBLE mode. On the bus, a stored route is kept and moves nothing.',
  // 49 Ens Depth
  'Retired: the ensemble\'s own Depth was folded into the modulation effect -- use ModFX Depth in ENSEMBLE mode. On the bus, a stored route is kept and moves nothing.',
  // 50 Ens Mix
  'Retired: the ensemble\'s own Mix was folded into the modulation effect -- use ModFX Mix in ENSEMBLE mode. On the bus, a stored route is kept and moves nothing.',
  // 51 Tape Time
  'The delay time in ms, additive, clamped to 20-1500 ms; the right head follows at (1 + Tape Spread) x the time. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the delay is off or Delay Sync is SYNC (the note value sets the time).',
  // 52 Tape Feedback
  'How much of each repeat returns, additive 0-0.92, clamped to 0-0.92. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the delay is off.',
  // 53 Tape Mix
  'The delay\'s dry/wet mix, additive 0-1, clamped to 0-1. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the delay is off.',
  // 54 Plate Decay
  'The reverb\'s decay (seconds to -60 dB), additive in seconds, clamped to 0.15-10 s; each change retunes the reverb. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the reverb is off.',
  // 55 Plate Size
  'The reverb\'s size, scaling its delay lines, additive on the 0.75-1.5 Size scale and clamped there. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the reverb is off.',
  // 56 Plate Mix
  'The reverb\'s equal-power dry/wet mix, additive 0-1; at 0 the slot fades to the dry signal. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the reverb is off.',
  // 57 FX Out
  'The effects rack\'s output gain, additive in linear units (1 = unity), clamped to 0-4; it applies even while FX On is off. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. It has no sockets and takes no cables; a stored route still applies.',
  // 58 Wah Pedal
  'The wah\'s pedal position, additive 0-1 (0 low, 1 high), clamped to 0-1; in ENV mode the follower adds to it. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the wah is off.',
  // 59 Wah Sens
  'How far the follower pushes the pedal in ENV mode, additive -1..1, clamped to -1..1 (negative closes the wah as the level rises). On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert in MANUAL mode and while the wah is off.',
  // 60 LFO 1 Rate
  'LFO 1\'s rate in Hz, by ratio in octaves: +1 octave of modulation doubles the rate, summed with LFO Key Follow\'s octaves; an LFO stopped at 0 Hz starts from 0.01 Hz. Per voice, every sample; back to the knob\'s rate when the route reads 0.',
  // 61 LFO 2 Rate
  'LFO 2\'s rate in Hz, by ratio in octaves: +1 octave of modulation doubles the rate, summed with LFO 2 Key Follow\'s octaves; an LFO stopped at 0 Hz starts from 0.01 Hz. Per voice, every sample; back to the knob\'s rate when the route reads 0.',
  // 62 CV Amp 1 Gain
  'CV Amp 1\'s Offset, added to its CV, additive 0-1, clamped to 0-1. Per voice, every sample. Silent while CV Amp 1 Source is OFF (nothing to amplify).',
  // 63 CV Amp 2 Gain
  'CV Amp 2\'s Offset, added to its CV, additive 0-1, clamped to 0-1. Per voice, every sample. Silent while CV Amp 2 Source is OFF (nothing to amplify).',
  // 64 Ring Mix
  'The ring modulator\'s dry/wet crossfade, additive 0-1, clamped to 0-1 (0 passes the mixer signal unchanged). Per voice, every sample.',
  // 65 Comb Blend
  'The combiner\'s crossfade from A to B, additive 0-1, clamped to 0-1. Per voice, every sample. Only Comb Mode XFADE reads it; in the other modes it does nothing.',
  // 66 S&H Rate
  'The sample-and-hold clock in Hz, by ratio in octaves: +1 octave of modulation doubles the rate; at S&H Rate 0 it starts from 0.01 Hz. Per voice, every sample. Inert while S&H Clock takes a source (anything but INTERNAL).',
  // 67 Vowel
  'Filter 1\'s FORMANT vowel, additive 0-1 (a, e, i, o, u across the range), clamped to 0-1. Per voice. Only the FORMANT model reads it -- on other models this destination is as inert as the knob.',
  // 68 Vowel 2
  'Filter 2\'s FORMANT vowel, additive 0-1 (a, e, i, o, u across the range), clamped to 0-1. Per voice. Only the FORMANT model reads it -- on other models this destination is as inert as the knob.',
  // 69 Env>Cutoff
  'How far Env 2 (or Filter 1 Env Source) opens filter 1\'s cutoff, additive in octaves on the -10..10 oct knob, clamped there. Per voice. Does nothing while that envelope sits at 0.',
  // 70 Env>Cutoff 2
  'How far Env 2 (or Filter 2 Env Source) opens filter 2\'s cutoff, additive in octaves on the -10..10 oct knob, clamped there. Per voice. Does nothing while that envelope sits at 0 or filter 2 is off (Filter Routing SINGLE).',
  // 71 Osc 4 FM
  'Osc 4\'s FM index, additive on the 0-10 FM knob: linear through-zero FM from Osc 4 FM Input. Per voice. That input is unconnected until something is patched into it, and until then this route does nothing. When the route reads exactly 0 the last index stays until the routes change or FM is turned.',
  // 72 Noise Level
  'The noise generator\'s level, additive 0-1, clamped to 0-1; it scales the Noise source too. Per voice, every sample.',
  // 73 Feedback
  'The feedback channel\'s level: the filter output returned into the mixer one sample late, through FB Saturation; additive 0-1, clamped to 0-1. Per voice, every sample.',
  // 74 Ext Level
  'The mixer\'s external-input channel, additive 0-1, clamped to 0-1. Per voice. Silent unless Ext Route is VOICE or BOTH and the host feeds an input.',
  // 75 Spare Level
  'The mixer\'s spare channel, which carries Spare Source, additive 0-1, clamped to 0-1. Per voice. Silent while Spare Source is OFF.',
  // 76 EQ Low Freq
  'The EQ\'s low-shelf corner (20-1000 Hz knob), by ratio in octaves: +1 octave of modulation doubles the frequency. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Any modulated EQ destination redesigns all three bands of both EQs every block. Inert while the EQ is off.',
  // 77 EQ Low Gain
  'The EQ\'s low-shelf gain in dB, additive (knob -15..15 dB). On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Any modulated EQ destination redesigns all three bands of both EQs every block. Inert while the EQ is off.',
  // 78 EQ Mid Freq
  'The EQ\'s mid-peak centre (100-8000 Hz knob), by ratio in octaves: +1 octave of modulation doubles the frequency. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Any modulated EQ destination redesigns all three bands of both EQs every block. Inert while the EQ is off.',
  // 79 EQ Mid Gain
  'The EQ\'s mid-peak gain in dB, additive (knob -15..15 dB). On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Any modulated EQ destination redesigns all three bands of both EQs every block. Inert while the EQ is off.',
  // 80 EQ Mid Q
  'The EQ\'s mid-peak Q, additive on the 0.3-4 Q scale. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Any modulated EQ destination redesigns all three bands of both EQs every block. Inert while the EQ is off.',
  // 81 EQ High Freq
  'The EQ\'s high-shelf corner (1000-16000 Hz knob), by ratio in octaves: +1 octave of modulation doubles the frequency. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Any modulated EQ destination redesigns all three bands of both EQs every block. Inert while the EQ is off.',
  // 82 EQ High Gain
  'The EQ\'s high-shelf gain in dB, additive (knob -15..15 dB). On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Any modulated EQ destination redesigns all three bands of both EQs every block. Inert while the EQ is off.',
  // 83 Stomp Input
  'The stomp\'s input level in dB, additive, clamped to -96..24 dB (smoothed over 12 ms). On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the stomp is off or Stomp Mix is 0.',
  // 84 Stomp Tone
  'The stomp\'s Tone, additive 0-1, clamped to 0-1; each circuit voices it its own way. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the stomp is off or Stomp Mix is 0.',
  // 85 Stomp Cleanup
  'The stomp\'s Cleanup, additive 0-1, clamped to 0-1. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Only the FACE circuit reads it; inert on the other circuits and while the stomp is off.',
  // 86 Stomp Output
  'The stomp\'s output level in dB, additive, clamped to -24..12 dB (smoothed over 12 ms). On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the stomp is off or Stomp Mix is 0.',
  // 87 Amp Input
  'The amp\'s input trim in dB, additive, clamped to -60..0 dB; more input drives the valves harder. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the amp is off.',
  // 88 Amp Bass
  'The amp\'s Bass control, additive 0-1, clamped to 0-1; the tone stack is recomputed as it moves. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the amp is off.',
  // 89 Amp Mid
  'The amp\'s Mid control, additive 0-1, clamped to 0-1; the tone stack is recomputed as it moves. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the amp is off.',
  // 90 Amp Treble
  'The amp\'s Treble control, additive 0-1, clamped to 0-1; the tone stack is recomputed as it moves. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the amp is off.',
  // 91 Amp Sag
  'How far the amp\'s supply sags under load, additive 0-1, clamped to 0-1 (0 keeps the supply steady). On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the amp is off.',
  // 92 Cab Level
  'The cabinet\'s output level, additive in linear units (1 = unity), clamped to 0-4. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the cab is off.',
  // 93 Cab Reso
  'The cabinet\'s box reflections, additive 0-1, clamped to 0-1 (0 removes them). On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the cab is off.',
  // 94 Cab Room
  'The cabinet\'s room microphones, additive 0-2, clamped to 0-2: up to 1 the room is added, from 1 to 2 the direct sound fades out. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the cab is off.',
  // 95 Cab Mic Dist
  'The microphone\'s distance from the cone, additive 0-1 (2 to 12 inches), clamped to 0-1. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the cab is off.',
  // 96 Comp Threshold
  'The compressor\'s threshold in dB, additive on the -60..0 dB knob. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the compressor is off.',
  // 97 Comp Ratio
  'The compressor\'s ratio, additive, clamped to 1:1-20:1. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the compressor is off.',
  // 98 Comp Attack
  'The compressor\'s attack, exponential in time: each octave of modulation doubles the time, clamped to 0.05-100 ms. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the compressor is off.',
  // 99 Comp Release
  'The compressor\'s release, exponential in time: each octave of modulation doubles the time, clamped to 5-2000 ms. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the compressor is off.',
  // 100 Comp Makeup
  'The compressor\'s makeup gain in dB, additive, clamped to -12..24 dB. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the compressor is off.',
  // 101 Comp Depth
  'How much of its computed gain change the compressor applies, additive 0-1, clamped to 0-1, in single-band and multiband mode alike (0 leaves only the makeup). On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the compressor is off.',
  // 102 Comp Low
  'The multiband low band (below 200 Hz) gain in dB, additive, clamped to -24..24 dB. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Only Comp Multiband reads it; inert in single-band mode and while the compressor is off.',
  // 103 Comp Mid
  'The multiband mid band (200-2500 Hz) gain in dB, additive, clamped to -24..24 dB. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Only Comp Multiband reads it; inert in single-band mode and while the compressor is off.',
  // 104 Comp High
  'The multiband high band (above 2500 Hz) gain in dB, additive, clamped to -24..24 dB. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Only Comp Multiband reads it; inert in single-band mode and while the compressor is off.',
  // 105 ModFX Rate
  'The modulation effect\'s LFO rate, by ratio in octaves: +1 octave of modulation doubles it, within 0.02-10 Hz; in ENSEMBLE mode the ensemble\'s rate. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the modulation effect is off.',
  // 106 ModFX Depth
  'The modulation effect\'s depth, additive 0-1, clamped to 0-1 (smoothed over 10 ms); in ENSEMBLE mode the ensemble\'s depth too. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the modulation effect is off.',
  // 107 ModFX Feedback
  'The flanger\'s and phaser\'s feedback, additive -1..1, clamped to -1..1; in ENSEMBLE mode its size is the ensemble\'s feedback. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. CHORUS ignores it. Inert while the modulation effect is off.',
  // 108 ModFX Mix
  'The modulation effect\'s dry/wet mix, additive 0-1, clamped to 0-1; in ENSEMBLE mode the ensemble\'s mix too. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the modulation effect is off.',
  // 109 ModFX Spread
  'The offset between the left and right LFOs, additive 0-1 (with SINE, at 1 the right one runs a quarter cycle ahead); in ENSEMBLE mode the ensemble\'s spread. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the modulation effect is off.',
  // 110 Ens Feedback
  'Retired: the ensemble\'s own Feedback was folded into the modulation effect -- use ModFX Feedback in ENSEMBLE mode. On the bus, a stored route is kept and moves nothing.',
  // 111 Ens Spread
  'Retired: the ensemble\'s own Spread was folded into the modulation effect -- use ModFX Spread in ENSEMBLE mode. On the bus, a stored route is kept and moves nothing.',
  // 112 Tape Speed
  'The tape speed in ips, by ratio in octaves: +1 octave of modulation doubles it, clamped to 3.75-15 ips. TAPE mode moves the head bump and treble loss with it (not the delay time); DIGITAL tilts the repeats\' tone, REVERSE sets the reversed playback rate and MULTI the tap spacing. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the delay is off.',
  // 113 Tape Drive
  'The record drive, by ratio in octaves: +1 octave of modulation doubles it, clamped to 0.25-6. TAPE mode saturates harder; the other modes damp the repeats more. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the delay is off.',
  // 114 Tape Wow
  'Wow, additive 0-1, clamped to 0-1: slow pitch wobble in TAPE mode (0.3 % peak at 1); the chorus depth in DIGITAL, the detune between the heads in REVERSE, the tap count (2-8) in MULTI. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the delay is off.',
  // 115 Tape Flutter
  'Flutter, additive 0-1, clamped to 0-1: fast pitch wobble in TAPE mode (0.15 % peak at 1); the chorus rate in DIGITAL, the grain fade in REVERSE, the taps\' level ladder in MULTI. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the delay is off.',
  // 116 Tape Ping-Pong
  'How far the repeats cross between left and right, additive 0-1, clamped to 0-1. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Does nothing on a mono output. Inert while the delay is off.',
  // 117 Tape Spread
  'The right head\'s time against the left, additive -0.5..0.5 (right = (1 + spread) x left), clamped there. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Does nothing on a mono output. Inert while the delay is off.',
  // 118 Plate Damping
  'The reverb\'s high damping in the tail, additive 0-1, clamped to 0-1. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the reverb is off.',
  // 119 Plate Diffusion
  'The reverb\'s diffusion, how fast its echoes smear, additive 0-1, clamped to 0-1. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the reverb is off.',
  // 120 Plate Width
  'The reverb\'s stereo width, additive 0-1, clamped to 0-1. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the reverb is off.',
  // 121 Wah Voice
  'Retired: the wah now reads only Wah Reso, which Wah Voice\'s ohms were converted into. On the bus, a stored route is kept and moves nothing.',
  // 122 Wah Attack
  'The wah follower\'s attack, exponential in time: each octave of modulation doubles the time, clamped to 1-4000 ms. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. It shapes the sweep in ENV mode and the Wah Follower source in either mode. Inert while the wah is off.',
  // 123 Wah Release
  'The wah follower\'s release, exponential in time: each octave of modulation doubles the time, clamped to 10-4000 ms. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. It shapes the sweep in ENV mode and the Wah Follower source in either mode. Inert while the wah is off.',
  // 124 Wah Mix
  'The wah\'s dry/wet mix, additive 0-1, clamped to 0-1. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the wah is off.',
  // 125 Wah Level
  'The wah\'s output level in dB, additive, held to -24..24 dB. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the wah is off.',
  // 126 Velm Pre-Delay
  'The reverb\'s pre-delay in ms, additive, held to 0-250 ms by the reverb. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the reverb is off or Pre-Delay Sync is SYNC.',
  // 127 Velm Shimmer
  'The shimmer: pitch-shifted voices fed back into the tail, additive 0-1. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the reverb is off.',
  // 128 Velm Drive
  'The reverb\'s input saturation in dB, additive, held to 0-24 dB. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the reverb is off.',
  // 129 Velm Tone
  'Tilts the tail\'s bass decay against its treble decay, additive -1..1. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the reverb is off.',
  // 130 Velm Early/Late
  'The balance of early reflections against the tail, additive 0-1 (0 early only, 1 tail only). On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the reverb is off.',
  // 131 Velm Bass Decay
  'The decay multiplier below the crossover, by ratio in octaves: +1 octave of modulation doubles it, held to 0.25-2 x. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the reverb is off.',
  // 132 Velm Crossover
  'The split between the bass and treble decay bands, by ratio in octaves: +1 octave of modulation doubles the frequency, held to 100-4000 Hz. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the reverb is off.',
  // 133 Velm Treble Decay
  'The decay multiplier above the crossover, by ratio in octaves: +1 octave of modulation doubles it, held to 0.25-2 x. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the reverb is off.',
  // 134 Velm Low Cut
  'The wet signal\'s low cut, by ratio in octaves: +1 octave of modulation doubles the frequency, held to 20-1000 Hz (off at exactly 20 Hz). On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the reverb is off.',
  // 135 Velm High Cut
  'The wet signal\'s high cut, by ratio in octaves: +1 octave of modulation doubles the frequency, held to 1000-20000 Hz (off at exactly 20000 Hz). On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the reverb is off.',
  // 136 Velm Shimmer Pitch
  'Shimmer voice 1\'s interval in semitones, additive, held to 1-12 st and snapped to Shimmer Scale. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while Velm Shimmer is 0 or the reverb is off.',
  // 137 Velm Shimmer Pitch 2
  'Shimmer voice 2\'s interval in semitones, additive, held to -12..12 st (0 switches voice 2 off). On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while Velm Shimmer is 0 or the reverb is off.',
  // 138 Velm Shimmer Tone
  'The shimmer path\'s low-pass, by ratio in octaves: +1 octave of modulation doubles the frequency, held to 1000-12000 Hz. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while Velm Shimmer is 0 or the reverb is off.',
  // 139 Velm Shimmer Jitter
  'How far the shimmer grains jitter in position, additive 0-1. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while Velm Shimmer is 0 or the reverb is off.',
  // 140 Velm Shimmer Delay
  'The shimmer path\'s delay in ms, additive, held to 0-500 ms. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert under Shimmer Sync. Inert while Velm Shimmer is 0 or the reverb is off.',
  // 141 Velm Mod Depth
  'How deeply the tail\'s delay lines are modulated, additive 0-1. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the reverb is off.',
  // 142 Velm Mod Rate
  'The rate of that line modulation, by ratio in octaves: +1 octave of modulation doubles it, held to 0.05-3 Hz. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the reverb is off.',
  // 143 Velm Randomness
  'The line modulation\'s character, additive 0-1: 0 a sine, 1 a random walk. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the reverb is off.',
  // 144 Velm Clarity
  'Shortens the tail while the source is loud, additive 0-1; Clarity Mode sets its strength and Duck Threshold where it starts. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the reverb is off.',
  // 145 Velm Ducking
  'The largest cut of the wet signal while the source is loud, in dB, additive, held to 0-24 dB (0 never ducks). On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the reverb is off.',
  // 146 Velm Duck Threshold
  'The level in dB where ducking and clarity begin, additive, held to -60..0 dB. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while Velm Ducking and Velm Clarity are both 0 or the reverb is off.',
  // 147 Velm Duck Attack
  'How fast the ducker closes, exponential in time: each octave of modulation doubles the time, held to 1-500 ms; clarity takes the same time. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while Velm Ducking and Velm Clarity are both 0 or the reverb is off.',
  // 148 Velm Duck Release
  'How fast the ducker opens again, exponential in time: each octave of modulation doubles the time, held to 50-2000 ms; clarity takes the same time. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while Velm Ducking and Velm Clarity are both 0 or the reverb is off.',
  // 149 Velm Duck Spectral
  'The share of the low band the ducker spares, additive 0-1; it also tilts the detector toward the highs. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while Velm Ducking and Velm Clarity are both 0 or the reverb is off.',
  // 150 Velm Duck Frequency
  'The split of the spectral duck and of the detector\'s high band, by ratio in octaves: +1 octave of modulation doubles the frequency, held to 500-12000 Hz. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while Velm Duck Spectral is 0 or the reverb is off.',
  // 151 Velm Wet Gain
  'Trim of the reverb\'s wet signal in dB, additive, held to -12..12 dB. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the reverb is off.',
  // 152 Velm Output
  'The reverb slot\'s final gain of dry and wet in dB, additive, held to -24..12 dB. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the reverb is off.',
  // 153 Env 1 Punch
  'Env 1\'s Punch, bending its attack and decay curves, additive -1..1, clamped to -1..1. Per voice, every sample.',
  // 154 Env 1 Hold
  'Env 1\'s hold at the peak, additive in seconds, at least 0. Per voice, every sample. Only the SNAP personality holds; under ANALOG it does nothing.',
  // 155 Env 2 Punch
  'Env 2\'s Punch, bending its attack and decay curves, additive -1..1, clamped to -1..1. Per voice, every sample.',
  // 156 Env 2 Hold
  'Env 2\'s hold at the peak, additive in seconds, at least 0. Per voice, every sample. Only the SNAP personality holds; under ANALOG it does nothing.',
  // 157 Env 3 Punch
  'Env 3\'s Punch, bending its attack and decay curves, additive -1..1, clamped to -1..1. Per voice, every sample.',
  // 158 Env 3 Hold
  'Env 3\'s hold at the peak, additive in seconds, at least 0. Per voice, every sample. Only the SNAP personality holds; under ANALOG it does nothing.',
  // 159 Osc 1 PWM Depth
  'How far LFO 1 moves Osc 1\'s pulse width, additive -1..1, clamped to -1..1. Per voice, every sample. Heard only where the pulse width is: the PLS wave, or SAW, TRI and SIN with PW Amount above 0 in the VA model.',
  // 160 Osc 1 PW Amount
  'How far the pulse width reshapes Osc 1\'s SAW, TRI and SIN, additive 0-1, clamped to 0-1. Per voice, every sample. The PLS wave and the WAVETABLE model ignore it.',
  // 161 Osc 2 PWM Depth
  'How far LFO 1 moves Osc 2\'s pulse width, additive -1..1, clamped to -1..1. Per voice, every sample. Heard only where the pulse width is: the PLS wave, or SAW, TRI and SIN with PW Amount above 0 in the VA model.',
  // 162 Osc 2 PW Amount
  'How far the pulse width reshapes Osc 2\'s SAW, TRI and SIN, additive 0-1, clamped to 0-1. Per voice, every sample. The PLS wave and the WAVETABLE model ignore it.',
  // 163 Osc 3 PWM Depth
  'How far LFO 1 moves Osc 3\'s pulse width, additive -1..1, clamped to -1..1. Per voice, every sample. Heard only where the pulse width is: the PLS wave, or SAW, TRI and SIN with PW Amount above 0 in the VA model.',
  // 164 Osc 3 PW Amount
  'How far the pulse width reshapes Osc 3\'s SAW, TRI and SIN, additive 0-1, clamped to 0-1. Per voice, every sample. The PLS wave and the WAVETABLE model ignore it.',
  // 165 Osc 4 PWM Depth
  'How far LFO 1 moves Osc 4\'s pulse width, additive -1..1, clamped to -1..1. Per voice, every sample. Heard only where the pulse width is: the PLS wave, or SAW, TRI and SIN with PW Amount above 0 in the VA model.',
  // 166 Osc 4 PW Amount
  'How far the pulse width reshapes Osc 4\'s SAW, TRI and SIN, additive 0-1, clamped to 0-1. Per voice, every sample. The PLS wave and the WAVETABLE model ignore it.',
  // 167 LFO 1 Smooth
  'LFO 1\'s smoothing of its RANDOM and DRUNK steps, additive 0-1, clamped to 0-1 (at 1 a full swing takes a cycle). Per voice. The other shapes ignore it.',
  // 168 LFO 1 Analog
  'LFO 1\'s analog imperfection (duty skew, slew and smoothing), additive 0-1, clamped to 0-1. Per voice. Only SINE, TRI, SAW UP, SAW DN and SQUARE read it.',
  // 169 LFO 1 Spread
  'LFO 1\'s phase offset across stacked voices, additive 0-1, clamped to 0-1: each voice is offset by spread x its stack position. Per voice. Does nothing for a voice alone on its key (Stack 1 and no Divide sharing), whose position is 0.',
  // 170 LFO 2 Smooth
  'LFO 2\'s smoothing of its RANDOM and DRUNK steps, additive 0-1, clamped to 0-1 (at 1 a full swing takes a cycle). Per voice. The other shapes ignore it.',
  // 171 LFO 2 Analog
  'LFO 2\'s analog imperfection (duty skew, slew and smoothing), additive 0-1, clamped to 0-1. Per voice. Only SINE, TRI, SAW UP, SAW DN and SQUARE read it.',
  // 172 LFO 2 Spread
  'LFO 2\'s phase offset across stacked voices, additive 0-1, clamped to 0-1: each voice is offset by spread x its stack position. Per voice. Does nothing for a voice alone on its key (Stack 1 and no Divide sharing), whose position is 0.',
  // 173 Ramp 1 Up
  'Ramp 1\'s rise time, exponential in time: each octave of modulation doubles the time, clamped to 2 ms-20 s. Per voice, every sample.',
  // 174 Ramp 1 Hold
  'Ramp 1\'s hold at the top, additive in seconds, clamped to 0-20 s. Per voice, every sample.',
  // 175 Ramp 1 Down
  'Ramp 1\'s fall time, exponential in time: each octave of modulation doubles the time, clamped to 3 ms-20 s. Per voice, every sample.',
  // 176 Ramp 1 Rest
  'Ramp 1\'s rest before it rises again, exponential in time: each octave of modulation doubles the time, clamped to 0.5 ms-20 s; at 20 s it waits for the next note instead of repeating. Per voice, every sample.',
  // 177 Ramp 2 Up
  'Retired with Ramp 2: its rise time. Per voice in the numbering, never applied; it keeps its number so stored routes load, and is offered nowhere.',
  // 178 Ramp 2 Hold
  'Retired with Ramp 2: its hold. Per voice in the numbering, never applied; it keeps its number so stored routes load, and is offered nowhere.',
  // 179 Ramp 2 Down
  'Retired with Ramp 2: its fall time. Per voice in the numbering, never applied; it keeps its number so stored routes load, and is offered nowhere.',
  // 180 Ramp 2 Rest
  'Retired with Ramp 2: its rest. Per voice in the numbering, never applied; it keeps its number so stored routes load, and is offered nowhere.',
  // 181 Lag 1 Rise
  'Lag 1\'s rise time, additive in seconds, at least 0. Per voice, every sample. Silent while Slew 1 Source is OFF.',
  // 182 Lag 1 Fall
  'Lag 1\'s fall time, additive in seconds, at least 0. Per voice, every sample. Silent while Slew 1 Source is OFF.',
  // 183 Lag 2 Rise
  'Lag 2\'s rise time, additive in seconds, at least 0. Per voice, every sample. Silent while Slew 2 Source is OFF.',
  // 184 Lag 2 Fall
  'Lag 2\'s fall time, additive in seconds, at least 0. Per voice, every sample. Silent while Slew 2 Source is OFF.',
  // 185 S&H Droop
  'How fast the held value sinks toward 0, additive in units per second (0 holds for ever). Per voice, every sample. Silent while S&H Input is OFF.',
  // 186 Ring AM Blend
  'The ring modulator\'s AM blend, an offset added before multiplying that turns ring modulation into amplitude modulation, additive 0-1, clamped to 0-1. Per voice, every sample. Inert while Ring Mix is 0.',
  // 187 Ring Imbalance
  'The ring modulator\'s diode mismatch (carrier leak), additive 0-1, clamped to 0-1. Per voice, every sample. Only DIODE mode reads it, and only while Ring Mix is above 0.',
  // 188 Ring Transformer
  'The corner of the ring modulator\'s output transformer in Hz, additive, clamped to 0-400 Hz (0 switches it off). Per voice, every sample. Only DIODE mode reads it, and only while Ring Mix is above 0.',
  // 189 Comb A Amount
  'The combiner\'s gain on Comb A, additive -1..1, clamped to -1..1. Per voice, every sample. Silent while Comb A is OFF.',
  // 190 Comb B Amount
  'The combiner\'s gain on Comb B, additive -1..1, clamped to -1..1. Per voice, every sample. Silent while Comb B is OFF.',
  // 191 Tone Air
  'The output character\'s air exciter, additive 0-1, clamped to 0-1 (0 takes it out). On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Always in the path, even with FX On off.',
  // 192 Tone Saturation
  'The output character\'s saturation, additive 0-1, clamped to 0-1; each voice\'s mixer saturation follows the same value. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Always in the path, even with FX On off.',
  // 193 Tone Width
  'The output character\'s high-band width, additive 0-1, clamped to 0-1. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Only a stereo output widens; on a mono output it does nothing.',
  // 194 VCA 2 Volume
  'VCA 2\'s output gain as a multiplier around unity: output B is scaled by 1 + amount, clamped to 0..2. Per voice, every sample. Inert while VCA 2 Volume is 0, which switches output B off.',
  // 195 Fat Drive
  'The fat stage\'s drive, additive 0-1, clamped to 0-1 (0 leaves the saturator out). On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the fat stage is off.',
  // 196 Fat Color
  'The fat stage\'s colour tilt, additive -1..1, clamped to -1..1 (in SQUASH a peak between 800 and 6000 Hz). On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the fat stage is off.',
  // 197 Fat Density
  'The fat stage\'s density compression, additive 0-1, clamped to 0-1. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the fat stage is off.',
  // 198 Fat Mix
  'The fat stage\'s equal-power dry/wet mix, additive 0-1, clamped to 0-1. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the fat stage is off.',
  // 199 Velm Room Shape
  'Morphs the reverb\'s early reflections toward a modelled room and through its four stored rooms, additive 0-1 (0 keeps the algorithm\'s own reflections, fully the modelled room from 0.15). On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the reverb is off.',
  // 200 Cab Room Shape
  'Morphs the cabinet\'s room through its five rooms, TRACKING to TUNNEL, additive 0-1, clamped to 0-1. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Heard only while Cab Room is above 0; inert while the cab is off.',
  // 201 Wah Reso
  'The wah\'s resonance, additive on the 0-4.2 scale (the VOX model\'s voice resistor, the other models\' Q or resonance). On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the wah is off.',
  // 202 Wah Low
  'Moves the low end of the wah\'s sweep, additive in octaves, clamped to -1..2 oct; any offset switches the sweep to an exponential law. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the wah is off.',
  // 203 Wah High
  'Moves the high end of the wah\'s sweep, additive in octaves, clamped to -2..2 oct; any offset switches the sweep to an exponential law. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the wah is off.',
  // 204 VCA 1 Pan
  'Pan of VCA 1\'s output, additive: -1 is hard left and +1 hard right, summed with the other pans and clamped to -1..1 under a constant-power law. Per voice, updated once per block. Does nothing on a mono output.',
  // 205 VCA 2 Pan
  'Pan of VCA 2\'s output, additive: -1 is hard left and +1 hard right, summed with the other pans and clamped to -1..1 under a constant-power law. Per voice, updated once per block. Does nothing on a mono output or while VCA 2 Volume is 0.',
  // 206 CV Amp 1 CV
  'Added to CV Amp 1\'s CV input, next to its CV source, additive on the 0-1 scale. Per voice, every sample. Silent while CV Amp 1 Source is OFF.',
  // 207 CV Amp 2 CV
  'Added to CV Amp 2\'s CV input, next to its CV source, additive on the 0-1 scale. Per voice, every sample. Silent while CV Amp 2 Source is OFF.',
  // 208 Pitch
  'Every oscillator\'s pitch (both notes in DUO) in semitones, additive, clamped to +-24 st, on top of Transpose. Per voice; the pitch is recomputed whenever the route moves. Oscillators at a fixed rate (Detune Mode HERTZ or SYNC) ignore it.',
  // 209 Wah Input
  'The wah\'s input level in dB, additive, clamped to -24..24 dB (smoothed over 12 ms); the follower hears it too. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the wah is off.',
  // 210 Delay Duck
  'How far the delay\'s wet return ducks under the dry signal, additive 0-1, clamped to 0-1. On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the delay is off.',
  // 211 Delay Diffusion
  'The delay\'s in-loop allpass diffuser, additive 0-1, clamped to 0-1 (0 takes it out). On the bus: per-voice sources arrive as their mean over the sounding voices, once per block. Inert while the delay is off.',
  // 212 LFO 3 Rate
  'LFO 3\'s rate in Hz, by ratio in octaves: +1 octave of modulation doubles the rate, summed with LFO 3 Key Follow\'s octaves; an LFO stopped at 0 Hz starts from 0.01 Hz. Per voice, every sample; back to the knob\'s rate when the route reads 0.',
  // 213 LFO 3 Smooth
  'LFO 3\'s smoothing of its RANDOM and DRUNK steps, additive 0-1, clamped to 0-1 (at 1 a full swing takes a cycle). Per voice. The other shapes ignore it.',
  // 214 LFO 3 Analog
  'LFO 3\'s analog imperfection (duty skew, slew and smoothing), additive 0-1, clamped to 0-1. Per voice. Only SINE, TRI, SAW UP, SAW DN and SQUARE read it.',
  // 215 LFO 3 Spread
  'LFO 3\'s phase offset across stacked voices, additive 0-1, clamped to 0-1: each voice is offset by spread x its stack position. Per voice. Does nothing for a voice alone on its key (Stack 1 and no Divide sharing), whose position is 0.',
]);
