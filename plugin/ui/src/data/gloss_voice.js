// Help sentences of the voice's modules: oscillators, noise and mixer, ring modulator,
// shapers, combiner, filters, envelopes, LFOs, the small modulators (S&H, ramp, lags, CV
// amps, mapper, macros) and the two output VCAs. Numbered families are written once, as a
// function of their number. ui_gloss.js joins these tables into UI_GLOSS.

import { lfoId } from './param_ids.js';

const gloss = Object.create(null);
const put = (id, text) => {
  gloss[id] = text;
};
const OSCS = [1, 2, 3, 4];
// The two-step frequency law that Detune Mode and Detune replaced, by id suffix.
const RETIRED_LAWS = [['freq_mode', 'Freq Mode'], ['freq_amt', 'Freq Amt'], ['mod_mode', 'Mod Mode'], ['mod_amt', 'Mod Amt']];

// The audio patch point sentence: what feeds the input, what NORM is, and the rule for
// sources later in the signal path.
const LATE_SOURCES =
  'a source later in the signal path is refused, putting the patch points back to NORM, unless Cable Feedback is ON, which takes it one sample late';

// ---- Oscillators -------------------------------------------------------------------------

for (const n of OSCS) {
  const osc = `Osc ${n}`;
  put(`osc${n}_model`, `Which core ${osc} runs: VA, the modelled analog oscillator with Wave, Core, Rolloff and the PW shaping, or WAVETABLE, band-limited single-cycle spectra chosen by WT Wave. Both keep the pitch, FM, sync, Phase and the PLS width`);
  put(`osc${n}_wave`, `Waveform of ${osc}'s VA core: SIN, TRI, SAW or PLS, a pulse whose width PW sets. Read only while Model is VA; WAVETABLE plays WT Wave instead`);
  put(`osc${n}_wt_wave`, `Spectrum ${osc} plays in the WAVETABLE model: SAW, PLS (width from PW), TRI, SIN or one of eight richer tables from FRMNT to COMB, switched every quarter octave so no harmonic aliases. Read only while Model is WAVETABLE`);
  put(`osc${n}_oct`, `Octave transposition of ${osc}, -3 to +3 octaves, on top of Semi and Fine`);
  put(`osc${n}_semi`, `Transposition of ${osc} in whole semitones, -12 to +12 st, on top of Oct and Fine`);
  put(`osc${n}_fine`, `Fine tuning of ${osc}, -50 to +50 ct; a few cents against another oscillator gives a slow beating`);
  put(`osc${n}_pw`, `Pulse width of ${osc}, 0.05 to 0.95 of the cycle (0.50 is square), with LFO>PW and routes added and kept in that range. Shapes PLS in both models, and SAW, TRI and SIN in the VA model while PW Depth is above 0`);
  put(`osc${n}_pwm`, `How far LFO 1 moves ${osc}'s pulse width, -1 to +1, added to PW. Heard only where the width is: PLS, or SAW, TRI and SIN with PW Depth above 0 in the VA model`);
  put(`osc${n}_pw_depth`, `Reshapes ${osc}'s SAW, TRI and SIN by the pulse width, 0 to 1: SIN bends its phase, SAW and TRI mix in a copy shifted by PW (full DIFF turns SAW into a pulse). PLS ignores it; read only while Model is VA`);
  put(`osc${n}_pw_mode`, `How PW Depth combines ${osc}'s wave with its shifted copy: DIFF subtracts it, SUM adds it. Read only in the VA model while PW Depth is above 0`);
  put(`osc${n}_pw_dc`, `How far the pulse width moves the DC offset of ${osc}'s reshaped SAW, 0 to 1 (1, the default, lets it follow the width; 0 keeps the wave centred). Read only on SAW with PW Depth above 0 and PW Mode DIFF, in the VA model`);
  put(`osc${n}_level`, `${osc}'s level into the mixer, 0 to 1${n === 1 ? '' : ' (0 by default, so it starts silent)'}. At 0 it is still heard wherever it feeds FM or sync, or a route reads the ${osc} source`);
  put(`osc${n}_fm`, n < 4
    ? `Depth of linear through-zero FM on ${osc}, 0 to 10, from its FM Src input (normally Osc ${n + 1}). Does nothing while that input is silent`
    : 'Depth of linear through-zero FM on Osc 4, 0 to 10, from its FM Src input. Osc 4 has no neighbour to listen to, so this does nothing until a source is patched into FM Src');
  put(`osc${n}_phase_mode`, `Where ${osc}'s cycle starts: KEY restarts it at each new note for an identical attack every time; FREE keeps it running from the instrument's clock, so notes start at a drifting phase`);
  put(`osc${n}_tune_mode`, `How Detune sets ${osc}'s frequency: PITCH in semitones, PART/SUB as a harmonic or subharmonic of the note, HERTZ as a fixed frequency, HZ OFFSET in tenths of a hertz, SYNC and BEAT OFFSET against the tempo. HERTZ and SYNC ignore the keyboard and the pitch routes`);
  put(`osc${n}_tune_amt`, `${osc}'s amount for Detune Mode, -50 to +50: semitones in PITCH, the ratio (1 + amount, or 1 / (1 - amount) below 0) in PART/SUB, 0 to 20000 Hz in HERTZ, a tenth of a hertz per step in HZ OFFSET, cycles per four beats in SYNC and BEAT OFFSET. Its readout prints the result in the mode's own unit`);
  if (n < 4) {
    put(`osc${n}_sync`, `Syncs ${osc} to Osc ${n + 1}: HARD restarts ${osc}'s cycle whenever Osc ${n + 1} wraps, SOFT reverses its direction instead, OFF leaves it free. Set ${osc} above Osc ${n + 1} for the classic tearing sweep`);
  }
  for (const [retired, word] of RETIRED_LAWS) {
    put(`osc${n}_${retired}`, `Retired and not drawn: ${osc}'s old ${word}. Its frequency is set by Detune Mode and Detune, which the engine always reads, so a stored value changes nothing`);
  }
}

// Assigned after the main table (the Part's order): the core, the rolloff and the FM sources
// of Osc 1 to 3. Osc 4's FM source keeps the quoted sentence.
export const OSC_LATER_GLOSS = Object.create(null);
for (const n of OSCS) {
  const osc = `Osc ${n}`;
  OSC_LATER_GLOSS[`osc${n}_core`] = `${osc}'s VA core: RAMP ramps and resets; TRIANGLE turns round at a point drawn a little off centre, so TRI leans slightly to one side, SAW gains a bend and Reset counts twice. Read only while Model is VA`;
  OSC_LATER_GLOSS[`osc${n}_rolloff`] = `Softens ${osc}'s edges with a slew limit of up to 40 us at 1 (0, the default, leaves them sharp), like the output buffer of an old oscillator. Read only while Model is VA`;
  if (n < 4) {
    OSC_LATER_GLOSS[`osc${n}_fm_in`] = `What feeds ${osc}'s FM port, scaled by its FM knob. NORM is Osc ${n + 1}, its neighbour above; any audio source can be patched instead, but ${LATE_SOURCES}`;
  }
}

// ---- Noise, mixer and patch points -------------------------------------------------------

put('noise_type', 'Colour of the noise generator: WHITE, PINK, CRACKLE (sparse clicks of random size) or VINYL (a dull bed with crackle). Heard through Level, and as the Noise source');
put('noise_level', 'Noise level into the mixer, 0 to 1; it scales the Noise source too. Routing Noise to any destination or patch point takes it out of the mixer');
put('feedback', 'Returns the filter output into the mixer one sample late, 0 to 1, through FB Sat. With Shape 2 Place FBACK the return passes Shape 2 as well');
put('feedback_sat', 'The curve the feedback return is driven through: MIXER leaves it to the mixer\'s own soft clip; TAPE, TUBE (asymmetric), DIODE and FOLD saturate it harder as Feedback rises. Does nothing while Feedback is 0');
put('spare_src', 'Which modulation source the mixer\'s Aux channel carries as audio: an LFO, envelope or any other source, so control signals can be heard or shaped by the filters. OFF keeps the channel silent');
put('spare_level', 'Level of the Aux channel into the mixer, 0 to 1. Silent while Src is OFF');
put('ext_level', 'Level of the external input in the voice mixer, 0 to 1; each sounding voice gets an equal share. Silent unless Ext Route is VOICE or BOTH and the host feeds an input');
put('shape1_in', `What feeds Shape 1. NORM is the ring modulator's output (the mixer itself while Ring Mix is 0); ${LATE_SOURCES}`);
put('filter1_in', `What feeds Filter 1. NORM is the end of the pre-filter chain (Shape 1, or Shape 2 when it is placed PRE); ${LATE_SOURCES}`);
put('filter2_in', `What feeds Filter 2. NORM follows Filter Routing; patching FILT 1 forces SERIES and any other source PARALLEL, whatever Filter Routing says, and ${LATE_SOURCES}`);
put('shape2_in', `What enters the stage after the filters, where Shape 2 sits when placed POST, and so what goes on to VCA 1. NORM is the filter mix (F.MIX); ${LATE_SOURCES}`);
put('vca_in', `What VCA 1 amplifies. NORM is the post-filter stage (SHAPE 2, the filter mix when Shape 2 is not placed POST); ${LATE_SOURCES}`);
put('outb_in', `What VCA 2 amplifies for output B. NORM is Filter 2, which runs while output B is in use; ${LATE_SOURCES}. Silent while VCA 2 Volume is 0`);

// ---- Ring modulator ----------------------------------------------------------------------

put('ring_carrier', 'The signal the mixer is multiplied by: any modulation source, from an LFO to the audio of Osc 1-4. With OFF there is no carrier, so raising Mix only fades the signal toward silence');
put('ring_mode', 'DIODE models a four-diode ring with a conduction knee (Vb, Vl, Slope), diode mismatch and an output transformer; IDEAL is a clean four-quadrant multiplier that ignores those controls');
put('ring_mix', 'Crossfade from the dry mixer signal (0) to the ring-modulated one (1). At 0 the ring modulator is out of the path');
put('ring_am_blend', 'Offset added to the mixer signal before it is multiplied, 0 to 1: raising it turns ring modulation into amplitude modulation, keeping the dry signal under the sidebands. Read only while Mix is above 0');
put('ring_imbalance', 'Mismatch between the diodes, 0 to 1, which leaks a little carrier and mixer signal through the ring. Read only in DIODE mode while Mix is above 0');
put('ring_diode_vb', 'Breakpoint below which the diodes do not conduct, 0 to 4; higher values open a dead zone that swallows quiet signals. Read only in DIODE mode');
put('ring_diode_vl', 'Top of the diodes\' knee, 0 to 8, where conduction turns straight; kept just above Vb. A wide gap between Vb and Vl gives a soft, distorted product. Read only in DIODE mode');
put('ring_diode_h', 'Gain of the conducting diodes, 0.05 to 4. Read only in DIODE mode');
put('ring_xfmr_hz', 'Low-end corner of the output transformer, 0 to 400 Hz; higher values thin the bass of the product, 0 removes the transformer. Read only in DIODE mode');

// ---- Shapers -----------------------------------------------------------------------------

const SHAPE_CURVES = 'TUBE (soft and asymmetric), TAPE, DIODE or FOLD (folds back over itself as Drive rises)';
put('shape_curve', `Curve of Shape 1, the waveshaper between the ring modulator and the filters: ${SHAPE_CURVES}. Heard only while Mix is above 0`);
put('shape_drive', 'How hard Shape 1 is driven into its curve, 1 to 100. Heard only while Mix is above 0');
put('shape_mix', 'Dry/wet of Shape 1, 0 to 1; at 0 the shaper is out of the path');
put('shape2_curve', `Curve of Shape 2: ${SHAPE_CURVES}. Heard only while Shape 2 Mix is above 0`);
put('shape2_drive', 'How hard Shape 2 is driven into its curve, 1 to 100. Heard only while Shape 2 Mix is above 0');
put('shape2_mix', 'Dry/wet of Shape 2 at its Place, 0 to 1; at 0 Shape 2 is out of the path');
put('shape2_pos', 'Where Shape 2 sits: PRE after Shape 1, before the filters; POST after the filter mix, before VCA 1; FBACK inside the feedback return, heard only while Feedback is above 0');

// ---- Combiner ----------------------------------------------------------------------------

put('comb_mode', 'How the Combiner joins A x A Amt and B x B Amt into its source: ADD, SUB (A - B), MUL, AMP (A scaled by B held to 0..1), XFADE (from A to B by Blend), MIN or MAX. The result is kept within -10 to +10');
put('comb_a', 'First input of the Combiner, any modulation source. OFF reads 0');
put('comb_b', 'Second input of the Combiner, any modulation source. OFF reads 0');
put('comb_atten_a', 'Gain on Comb A, -1 to +1 (negative inverts it). Does nothing while A is OFF');
put('comb_atten_b', 'Gain on Comb B, -1 to +1 (negative inverts it). Does nothing while B is OFF');
put('comb_blend', 'Crossfade from A (0) to B (1). Read only in Comb Mode XFADE');

// ---- Filters -----------------------------------------------------------------------------

const FILTER_MODELS =
  'LADDER, 1-POLE, DIODE, SVF, COMB, SALLEN-K, 15-MODE, CASCADE, LPG, STEINER, WASP, FORMANT, PRO 3 or PRO 2';
function filterSlot(n) {
  const p = n === 1 ? 'filter_' : 'filter2_';
  const f = `Filter ${n}`;
  const off = n === 1 ? '' : '. Does nothing while Filter 2 is off (Filter Routing SINGLE)';
  const ids = n === 1
    ? { cutoff: 'cutoff', reso: 'reso', drive: 'drive', env: 'env_to_cutoff' }
    : { cutoff: 'cutoff2', reso: 'reso2', drive: 'drive2', env: 'filter2_env_to_cutoff' };
  put(`${p}model`, `Which circuit ${f} models: ${FILTER_MODELS}. The response cell below it shows the chosen model's own control`);
  put(ids.cutoff, n === 1
    ? 'Cutoff of Filter 1, 20 to 20000 Hz, with key tracking, Env>Cut, Vel>Cut and routes added in octaves; Filter 2 also hears the Cutoff routes. Each model keeps the result below 0.45 x its sample rate'
    : 'Cutoff of Filter 2, 20 to 20000 Hz, with its key tracking, Env>Cut, Vel>Cut and both the Cutoff and Cutoff 2 routes added in octaves. Does nothing while Filter 2 is off (Filter Routing SINGLE)');
  put(ids.reso, `Resonance of ${f} on one 0 to 4.2 scale that each model maps onto its own range: higher values sharpen the peak. 1-POLE has none, and LPG uses it only in LOWPASS mode${off}`);
  put(ids.drive, `Level into ${f}'s nonlinear stages, 0.1 to 100 x: above 1 it saturates harder, below 1 it runs cleaner${off}`);
  put(`${p}key_track`, `How far ${f}'s cutoff follows the keyboard, 0 to 1: at 1 it rises an octave per octave played, with A4 at the knob's setting; at 0 it stays put${off}`);
  put(ids.env, `How far the filter envelope opens ${f}'s cutoff, -10 to +10 oct (default +2 oct); negative closes it. The envelope is Env 2 unless Env Src picks another source${off}`);
  put(`${p}env_src`, `Which source drives ${f}'s Env>Cut: OFF keeps Env 2, the filter envelope; any other modulation source takes its place${off}`);
  const only = (model) => `Read only while ${f} Model is ${model}`;
  put(`${p}morph`, `Morphs the SVF's output continuously from low-pass through band-pass and high-pass to notch, 0 to 1. ${only('SVF')}`);
  put(`${p}slope`, `Response of the LADDER model: low-pass with 1 to 4 poles (LP 6 to LP 24), the same as high-pass, or band-pass at 12 or 24 dB per octave. ${only('LADDER')}`);
  put(`${p}thickness`, `Restores the bass the LADDER's feedback thins out as resonance rises, 0 to 1. ${only('LADDER')}`);
  put(`${p}drive_char`, `The curve of the 15-MODE model's drive stage, at the head of its resonance loop: TUBE, TAPE (default), DIODE, FOLD or CLEAN. ${only('15-MODE')}`);
  put(`${p}xpander_mode`, `Which of fifteen responses the 15-MODE model mixes from its four poles: low-pass 6 to 24 dB, high-pass, band-pass, NOTCH, PHASE and four blends with a low-pass. ${only('15-MODE')}`);
  put(`${p}lpg_mode`, `Wiring of the low-pass gate, whose vactrol opens with Env 1's gate: BOTH is a plain two-pole network, VCA mostly changes level, LOWPASS steepens the slope and is the only mode where Reso acts. ${only('LPG')}`);
  put(`${p}input`, `Which input node of the STEINER the signal enters, blended continuously: 0 low-pass, 0.5 band-pass, 1 high-pass. ${only('STEINER')}`);
  put(`${p}wasp_response`, `Output of the WASP model: LOWPASS, BANDPASS, HIGHPASS or NOTCH (low-pass plus high-pass). ${only('WASP')}`);
  put(`${p}wasp_variant`, `Which build of the WASP is modelled: EDP on a 5 V supply, or DOEPFER on 12 V with a larger resistor in its resonance network. ${only('WASP')}`);
  put(`${p}sk_revision`, `Which SALLEN-K revision: VINTAGE saturates softly in the feedback element; LATE clips the signal node with a soft knee and drives the feedback harder. ${only('SALLEN-K')}`);
  put(`${p}sk_response`, `Response of the SALLEN-K model: LP 12, a 12 dB per octave low-pass, or HP 6, a resonant high-pass. ${only('SALLEN-K')}`);
  put(`${p}cem_slope`, `Wiring of the PRO 3 model: 4 POLE, a four-stage low-pass with saturating resonance, or 2 POLE, a state-variable low-pass. ${only('PRO 3')}`);
}
filterSlot(1);
filterSlot(2);
put('filter_routing', 'How the two filters share the voice: SINGLE runs Filter 1 alone; SERIES feeds Filter 1 into Filter 2; PARALLEL runs both on the same input, mixed by Balance; SPLIT sends alternate voices through Filter 1 and Filter 2. A patched Filter 2 Input overrides it');
put('filter_balance', 'Mix of the two filters in PARALLEL: 0 is Filter 1 alone, 0.5 both at full level, 1 Filter 2 alone. Read only under Filter Routing PARALLEL');
put('filter_drift', 'Slow random drift of both filters\' cutoff, 0 to 1 (up to 0.3 octave at full), on a walk of its own in every voice');
put('vel_cutoff', 'How far note velocity moves both filters\' cutoff, -10 to +10 oct at full velocity; set at each note start');
put('lfo_to_cutoff', 'Retired and not drawn. LFO 1 no longer reaches the cutoff through this knob; an older patch that set it loads it as a route from LFO 1 to Cutoff');
put('lfo2_to_cutoff', 'Not drawn: moves both filters\' cutoff by LFO 2 times this many octaves, -10 to +10 oct, for older patches and host automation. A route from LFO 2 to Cutoff does the same on the console');

// ---- Envelopes ---------------------------------------------------------------------------

const ENV_ROLE = { 1: 'Env 1, which opens VCA 1', 2: 'Env 2, the filter envelope', 3: 'Env 3, free for routing' };
for (const n of [1, 2, 3]) {
  const p = n === 1 ? 'env' : `env${n}`;
  const env = `Env ${n}`;
  put(`${p}_a`, `Attack time of ${ENV_ROLE[n]}, 0.5 ms to 16 s. Vel Rate and routes can shorten or stretch it per note`);
  put(`${p}_d`, `Decay time of ${env} from its peak to Sustain, 1 ms to 32 s`);
  put(`${p}_s`, `Level ${env} holds while the key is down, 0 to 1 of its peak. ANALOG only approaches it; SNAP lands on it exactly`);
  put(`${p}_r`, `Release time of ${env} after the key (and the sustain pedal) lets go, 1 ms to 32 s`);
  put(`${p}_personality`, `${env}'s contour: ANALOG charges like a capacitor toward a target above its peak and only approaches Sustain; SNAP counts exact times, lands on its levels and is the only one with Hold`);
  put(`${p}_punch`, `Bends ${env}'s attack and decay curves, -1 to +1: positive makes them snappier, negative straighter and more eased; 0 leaves the personality's own curves`);
  put(`${p}_hold`, `Time ${env} stays at its peak before decaying, 0 to 8 s. Read only under the SNAP personality`);
  put(`${p}_loop`, `Repeats ${env}'s attack, hold and decay while the key is down, each pass starting from the sustain level; released keys go to Release as usual`);
  put(`${p}_trigger`, `When a new note starts ${env}: POLY gives every voice its own; MONO lets a new voice join the envelope already running instead of restarting it, except at the start of a phrase; PATCH is MONO in the mono voice modes and POLY in POLY`);
  put(`vel_env${n}_level`, n === 1
    ? 'How much note velocity scales the amplifier under Env 1, 0 to 1: at 1 soft notes are quiet, at 0 every note plays at full level. The Env 1 source itself is not scaled'
    : `How much note velocity scales ${env}'s level, and so its source, 0 to 1: at 1 a soft note gives a small envelope, at 0 every note the full one`);
  put(`vel_env${n}_rate`, `How note velocity changes ${env}'s speed, -4 to +4: at +1 full velocity runs the stages 4 times faster and velocity 0 4 times slower; negative reverses that. Set at each note start`);
}

// ---- LFOs --------------------------------------------------------------------------------

// One analog sentence for all three LFOs.
export const LFO_ANALOG_GLOSS =
  'Analog imperfection of this LFO\'s periodic shapes, 0 to 1: a duty skew drawn per voice, slewed edges and a little smoothing. RANDOM, DRUNK and the two chaotic shapes ignore it';
for (const n of [1, 2, 3]) {
  const id = (suffix) => lfoId(n, suffix);
  const lfo = `LFO ${n}`;
  put(id('shape'), `${lfo}'s shape: SINE, TRI, SAW UP, SAW DN, SQUARE, RANDOM (a new value each cycle), DRUNK (a random walk), or the chaotic LORENZ and ROSSLER`);
  put(id('smooth'), `Glides ${lfo}'s RANDOM and DRUNK steps, 0 to 1: at 1 a full swing takes a whole cycle. The other shapes ignore it`);
  put(id('tune_mode'), `How Rate sets ${lfo}'s speed: HERTZ as a fixed rate (the default), SYNC in cycles per four beats of the tempo, or PITCH, PART/SUB, HZ OFFSET and BEAT OFFSET against the note's own frequency, for LFOs that track the keyboard up to audio rate`);
  put(id('tune_amt'), `${lfo}'s rate in the unit Rate Mode gives it, -50 to +50: 0 to 20000 Hz in HERTZ (${n === 1 ? 'the default reads 1 Hz' : '0, the default, stops it'}), cycles per four beats in SYNC, semitones or ratios from the note in the other modes`);
  put(id('key_track'), `How far ${lfo}'s rate follows the keyboard, -1 to +1: at 1 it doubles for every octave above A4 and halves for every octave below`);
  put(id('spread'), `Offsets ${lfo}'s phase across the voices of a stack, 0 to 1, so unison voices move apart. Does nothing for a voice alone on its key (Stack 1, Divide off)`);
  put(id('phase'), `${lfo}'s start phase, 0 to 1 of a cycle: under GATE each note starts here; under FREE turning it shifts the running phase`);
  put(id('phase_mode'), `GATE restarts ${lfo} at Phase with every new note; FREE lets it run from the instrument's clock, so notes catch it wherever it is`);
  put(id('drift'), `Lets ${lfo}'s rate wander with the analog Drift walk, by up to the Drift amount in cents. Does nothing while Drift is 0`);
  put(id('analog'), LFO_ANALOG_GLOSS);
}
for (const n of [1, 2]) {
  for (const [retired, word] of [['rate', 'Rate knob in Hz'], ...RETIRED_LAWS]) {
    put(lfoId(n, retired), `Retired and not drawn: LFO ${n}'s old ${word}. Its speed comes from Rate Mode and Rate, which the engine always reads, so a stored value changes nothing`);
  }
}

// ---- Sample and hold, ramps, lags ----------------------------------------------------------

put('sh_input', 'The source the S&H samples at each clock tick and holds until the next. OFF reads 0');
put('sh_clock', 'What clocks the S&H: INTERNAL ticks at S&H Rate; any other source takes a sample each time it rises through the trigger level');
put('sh_rate', 'Internal clock of the S&H, 0 to 100 Hz; at 0 it never takes a new value. Ignored while Clock is not INTERNAL');
put('sh_droop', 'How fast the held value sinks toward 0 between samples, 0 to 10 /s (0 holds it for ever). Silent while Input is OFF');
for (const n of [1, 2]) {
  const lag = `Lag ${n}`;
  put(`slew${n}_source`, `The source ${lag} slows down. OFF reads 0`);
  put(`slew${n}_mode`, `How ${lag} follows: LINEAR moves at a fixed speed (a full swing of 1 takes the set time), EXP glides like a one-pole lag with the set time constant`);
  put(`slew${n}_rise`, `Time ${lag} takes to follow a rising source, 0 to 2 s (0 follows at once). Silent while Source is OFF`);
  put(`slew${n}_fall`, `Time ${lag} takes to follow a falling source, 0 to 2 s (0 follows at once). Silent while Source is OFF`);
}
put('ramp1_up', 'Rise time of Ramp 1 from 0 to 1, 2 ms to 20 s; each note start restarts the rise from where the ramp is');
put('ramp1_hold', 'Time Ramp 1 stays at 1 before falling, 0 to 20 s');
put('ramp1_down', 'Fall time of Ramp 1 from 1 to 0, 3 ms to 20 s');
put('ramp1_rest', 'Time Ramp 1 waits at 0 before rising again, 0.5 ms to 20 s; at 20 s, the default, it waits for the next note instead of repeating');
put('vel_ramp1_level', 'How much note velocity scales Ramp 1, 0 to 1: at 1 a soft note gives a small ramp, at 0 every note the full one');
for (const [stage, word] of [['up', 'rise time'], ['hold', 'hold time'], ['down', 'fall time'], ['rest', 'rest time']]) {
  put(`ramp2_${stage}`, `Retired and not drawn: Ramp 2's ${word}. Ramp 2 no longer runs and its source always reads 0, so this changes nothing`);
}
put('vel_ramp2_level', 'Retired and not drawn: Ramp 2 no longer runs, so its velocity amount changes nothing');

// ---- CV amps -----------------------------------------------------------------------------

for (const n of [1, 2]) {
  const amp = `CV Amp ${n}`;
  put(`vca${n}_src`, `The modulation source ${amp} amplifies; its output is the ${amp} source, kept within -10 to +10. OFF reads 0`);
  put(`vca${n}_response`, `How ${amp}'s control sets its gain: LINEAR multiplies by the control; EXP treats it as a level, unity at 1 and falling toward Range dB down as it nears 0`);
  put(`vca${n}_offset`, `Added to ${amp}'s control, 0 to 1; with no route on the control this alone sets the gain. Silent while Src is OFF`);
  put(`vca${n}_exp_range`, `How far ${amp}'s EXP response falls at control 0, 6 to 120 dB. Read only under the EXP response`);
  put(`vca${n}_cv_ft`, `Leaks the control signal itself into ${amp}'s output, 0 to 1 (a thousandth of it at 1), as an imperfect VCA does`);
  put(`vca${n}_cv`, `Retired and not drawn. Setting it makes a route from that source to ${amp} CV in the matrix, then it returns to OFF`);
}

// ---- Mapper and macros ---------------------------------------------------------------------

put('map_mode', 'How the Mapper reads its table: INCR steps to the next entry at each note, KEY takes the note\'s own entry, SMOOTH glides along the table as Source runs 0 to 1, QUANT steps along it');
put('map_steps', 'How many entries of the table the Mapper uses, 2 to 128; INCR and KEY wrap round after the last');
put('map_source', 'The source SMOOTH and QUANT read, 0 to 1 across the table (clamped). INCR and KEY ignore it');
for (const n of [1, 2, 3, 4]) {
  put(`macro${n}`, `Macro ${n}: a 0 to 1 knob that is the Macro ${n} source, the same in every voice. It does nothing until a route reads it`);
}
put('master_pitch_src', 'The source of a fixed route to every oscillator\'s pitch, scaled by Pitch Mod (default Aftertouch, for pressure vibrato or bends). Does nothing while Pitch Mod is 0');
put('master_pitch_depth', 'Depth of the fixed pitch route from Mod Src, -24 to +24 st at full source; 0, the default, switches it off. Oscillators in HERTZ or SYNC detune ignore it');

// ---- Output VCAs -------------------------------------------------------------------------

for (const [p, n] of [['outa', 1], ['outb', 2]]) {
  const vca = `VCA ${n}`;
  put(`${p}_level`, n === 1
    ? 'Level of VCA 1, the voice\'s main output, 0 to 2 (1 is unity)'
    : 'Level of VCA 2, output B, 0 to 2; at 0, the default, output B is off and Filter 2 rests unless the routing needs it');
  put(`${p}_pan`, `Pan of ${vca}'s output, -1 left to +1 right, added to the voice's Pan and Spread. Does nothing on a mono output${n === 2 ? ' or while VCA 2 Volume is 0' : ''}`);
  put(`${p}_env`, `Which source opens ${vca}: Env 1 by default, Env 2, or any other modulation source (an LFO gives a pulsing drone). Env 2 or Env 3 chosen here keeps the voice sounding until that envelope ends`);
  put(`${p}_fx_bus`, `Which effects bus ${vca}'s output feeds: A, the default, or B; the effects set to the other bus never hear it${n === 2 ? '. Does nothing while VCA 2 Volume is 0' : ''}`);
  put(`${p}_pan_src`, `Retired and not drawn. Setting it makes a route from that source to ${vca} Pan in the matrix, then it returns to OFF`);
  put(`${p}_pan_depth`, `Retired and not drawn: setting it gives the route Pan Src makes to ${vca} Pan this depth, then it returns to 0`);
}

export const VOICE_GLOSS = Object.freeze(gloss);
