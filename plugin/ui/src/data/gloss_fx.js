// Help sentences of the effects rack: the rack's switch, output and order, the bus
// selectors, the external input and its follower, and every effect (wah, stomp, amp,
// cabinet, compressor, EQ, fat stage, modulation, delay, reverb, and the retired ensemble).
// The delay's nine mode-dependent knobs carry their TAPE-mode words here; the other modes'
// words live in tape_mode_labels.js. ui_gloss.js joins this table into UI_GLOSS.

import { TAPE_NOTE_GLOSS } from './tape_mode_labels.js';

const gloss = Object.create(null);
const put = (id, text) => {
  gloss[id] = text;
};

// ---- The rack ----------------------------------------------------------------------------

put('fx_on', 'Switches the whole effects rack in or out with a 10 ms fade. Off, only Air, Saturation, Width and FX Out stay in the path, and the effects keep their state for when it returns');
put('fx_out', 'Output level of the effects rack, 0 to 4 (1 is unity); it applies with FX On off too');

// [id, slot name, shipped position, mono or stereo]
const POSITIONS = [
  ['stomp_pos', 'stomp', 1, 'mono'],
  ['amp_pos', 'amp', 2, 'mono'],
  ['cab_pos', 'cabinet', 3, 'mono'],
  ['comp_pos', 'compressor', 4, 'mono'],
  ['eq_pos', 'EQ', 5, 'mono'],
  ['fat_pos', 'fat stage', 6, 'mono'],
  ['modfx_pos', 'modulation effect', 7, 'stereo'],
  ['tape_pos', 'delay', 9, 'stereo'],
  ['plate_pos', 'reverb', 10, 'stereo'],
];
for (const [id, name, at, kind] of POSITIONS) {
  const stereo = kind === 'stereo'
    ? '; the first stereo slot in the line turns the signal stereo'
    : '; after the first stereo slot it runs on each channel';
  put(id, `Place of the ${name} in the effects chain, 0 to 10: the eleven slots run in ascending order of these numbers and ties keep the shipped order (the ${name} ships at ${at})${stereo}`);
}
put('ens_pos', 'Retired and not drawn: the old ensemble\'s place in the chain, where audio now passes straight through; the ensemble runs inside the modulation effect');

// [prefix, slot name]
const BUSES = [
  ['stomp', 'stomp'], ['amp', 'amp'], ['cab', 'cabinet'], ['comp', 'compressor'], ['eq', 'EQ'], ['wah', 'wah'],
  ['fat', 'fat stage'], ['tape', 'delay'], ['plate', 'reverb'], ['modfx', 'modulation effect'],
];
for (const [prefix, name] of BUSES) {
  put(`${prefix}_fx_bus`, `Which effects bus the ${name} works on: A, where both VCAs feed by default, or B, which carries only the VCAs switched to B; it never hears the other bus`);
}

// ---- External input and envelope follower ---------------------------------------------------

put('ext_route', 'Where the host\'s audio input goes: OFF nowhere, VOICE into every voice\'s mixer (Ext Level) and the Ext source, FX into effects bus A, BOTH to both. The follower hears it whenever it is routed');
put('ext_gain', 'Gain on the external input before anything uses it, -24 to +48 dB. Does nothing while Ext Route is OFF');
put('env_follow_input', 'What the Env Follower source listens to: EXT the external input, SELF the instrument\'s own mix before the effects, AUTO the external input while Ext Route sends it anywhere, else the own mix');
put('env_follow_attack', 'How fast the Env Follower rises, 0.1 ms to 4 s');
put('env_follow_release', 'How fast the Env Follower falls, 0.1 ms to 8 s');
put('env_follow_optical', 'Blends the follower toward a slower, compressed optical response, 0 to 1: 0 is the plain envelope, 1 a lagging one that swells and lingers');

// ---- Wah ---------------------------------------------------------------------------------

put('wah_on', 'Switches the wah in or out');
put('wah_mode', 'What moves the wah: MANUAL the Pedal alone; ENV the Pedal plus the level of the input, by Sens, for an auto-wah');
put('wah_model', 'Which filter the wah sweeps: WAH VOX (an inductor pedal circuit), WAH MU-TRON and WAH MORLEY (swept band filters), or SYN, one of the voice filter models. Reso and Response follow the model');
put('wah_pedal', 'Pedal position, 0 heel (low) to 1 toe (high); in ENV mode the follower adds to it');
put('wah_response', 'Which output the wah uses: LOWPASS, BANDPASS or HIGHPASS. Read only by WAH MU-TRON and the SYN SVF, 15-MODE, STEINER and WASP models');
put('wah_sens', 'How far the input level pushes the pedal in ENV mode, -1 to +1; negative closes the wah as you play harder. Read only in ENV mode');
put('wah_attack', 'How fast the wah\'s follower rises, 1 to 4000 ms. It shapes the sweep in ENV mode and the Wah Follower source in both modes');
put('wah_release', 'How fast the wah\'s follower falls, 10 to 4000 ms. It shapes the sweep in ENV mode and the Wah Follower source in both modes');
put('wah_mix', 'Dry/wet of the wah, 0 to 1');
put('wah_level', 'Level of the wah\'s wet signal, -24 to +24 dB');
put('wah_input', 'Level into the wah and its follower, -24 to +24 dB; more input drives the SYN models harder and moves the follower further');
put('wah_sweep_low', 'Moves the bottom of the sweep by -1 to +2 oct, the rest of the sweep following in proportion up to High');
put('wah_sweep_high', 'Moves the top of the sweep by -2 to +2 oct, the rest of the sweep following in proportion down to Low');
put('wah_voice', 'Retired and not drawn. The Vox circuit\'s resistor is now set by Reso; a stored value is converted into Reso on WAH VOX and then returns to its default');

// ---- Stomp -------------------------------------------------------------------------------

put('stomp_on', 'Switches the stomp pedal in or out');
put('stomp_circuit', 'Which distortion pedal is modelled, component by component: SCREAM, MUFF, RAT, OPMUFF, KLON or FACE. A change restarts the circuit with a short glide');
put('stomp_variant', 'Which of three builds of the chosen circuit; each label names the build of all six circuits in order, SCREAM first');
put('stomp_input', 'Level into the pedal, -96 to +24 dB; more input saturates harder');
put('stomp_drive', 'The pedal\'s gain or fuzz control, 0.02 to 100');
put('stomp_tone', 'The pedal\'s tone control, 0 to 1; each circuit voices it its own way, from a treble boost to a filter sweep');
put('stomp_cleanup', 'Rolls the fuzz back toward clean, 0 to 1, as turning down a guitar\'s volume does. Read only by the FACE circuit');
put('stomp_output', 'Level out of the pedal, -24 to +12 dB');
put('stomp_mix', 'Dry/wet of the pedal, 0 to 1; at 0 the input passes untouched');

// ---- Amp ---------------------------------------------------------------------------------

put('amp_on', 'Switches the valve amp in or out');
put('amp_model', 'Which of ten preamps is modelled, two or three triode stages with their tone stack: CLEAN, CRUNCH, CHIME, HI-GAIN, SCOOP, WARM, ROAR, TUBE, BASS or BASS XL');
put('amp_input', 'Level into the first valve, -60 to 0 dB (-36 dB by default); more input drives the stages harder. Below 0 dB the loudness of the models is matched to CLEAN');
put('amp_drive', 'Gain of the valve stages, 0 to 1, between each model\'s clean and full settings');
put('amp_bass', 'Bass of the amp\'s passive tone stack, 0 to 1 (on BASS and BASS XL the active bass network)');
put('amp_mid', 'Middle of the amp\'s passive tone stack, 0 to 1; on BASS and BASS XL a 450 Hz peak from cut to boost');
put('amp_treble', 'Treble of the amp\'s passive tone stack, 0 to 1');
put('amp_presence', 'A high shelf after the preamp, 0 to 1: up to +10 dB above about 3.8 kHz; at 0 it is out of the path');
put('amp_sag', 'How far the supply sags as the valves draw current, 0 to 1: hard playing squashes and softens; 0 keeps it steady');
put('amp_level', 'Output level of the amp, 0 to 8 (1 is unity)');
put('amp_trem_rate', 'Retired and not drawn: the old tremolo rate. The amp has no tremolo, so this changes nothing');
put('amp_trem_depth', 'Retired and not drawn: the old tremolo depth. The amp has no tremolo, so this changes nothing');

// ---- Cabinet -----------------------------------------------------------------------------

put('cab_on', 'Switches the speaker cabinet in or out');
put('cab_ir', 'Which of ten speaker cabinets is rendered, from 4X12 to BIG412; a change crossfades over a few thousand samples');
put('cab_level', 'Output level of the cabinet, 0 to 4 (1 is unity)');
put('cab_size', 'Scales the cabinet\'s resonances as if the box were smaller or larger, 0.25 to 4 (1 as built); the change glides');
put('cab_size_reso', 'Reflections inside the box, 0 to 1; 0 removes them');
put('cab_mic', 'Which microphone is modelled: STOCK (neutral), DYNAMIC, CONDENSER or RIBBON, each with its own response and proximity bass');
put('cab_mic_pos', 'Where the microphone points: Cap, Cap Edge, Cone and Cone Edge move it out across the speaker (darker and a little quieter), Off-Axis turns it to 45 degrees. Positions between the marks blend');
put('cab_mic_dist', 'Microphone distance from the speaker, 0 to 1 (2 to 12 inches): further away the bass falls off, by about 6.5 dB at 1');
put('cab_air', 'Room microphones, 0 to 2: up to 1 the room\'s early reflections are added to the direct sound, from 1 to 2 the direct sound fades until only the room remains. At 0 the room stops');
put('cab_room_size', 'Size of the room, 0.5 to 3, scaling its reflections\' delays. Heard only while Room is above 0');
put('cab_room_width', 'Stereo width of the room microphones, 0 (mono) to 1 (as the pair hears them). Heard only while Room is above 0 on a stereo output');
put('cab_room_shape', 'Morphs the room through five spaces, 0 TRACKING, 0.25 TILED BATH, 0.5 CISTERN, 0.75 WAREHOUSE, 1 TUNNEL. Heard only while Room is above 0');
put('cab_size_mod_src', 'Retired and not drawn. Setting it makes a route from that source to Cab Size in the matrix, then it returns to OFF');
put('cab_size_mod_depth', 'Retired and not drawn: setting it gives the route Cab Size Mod Src makes this depth, converted to the route\'s scale, then it returns to 0');

// ---- Compressor --------------------------------------------------------------------------

put('comp_on', 'Switches the compressor in or out');
put('comp_model', 'Character of the compressor: VCA (4 dB knee), OPTO (12 dB knee, with a slow release after long loud passages) or FET (1 dB knee, attack ten times faster)');
put('comp_thresh', 'Level above which the compressor works, -60 to 0 dB; in OTT mode it also sets where the bands are pushed down and pulled up');
put('comp_ratio', 'How hard levels over Thresh are reduced, 1:1 (none) to 20:1. Read only while OTT is off');
put('comp_attack', 'How fast the compressor reacts, 0.05 to 100 ms (FET ten times faster)');
put('comp_release', 'How fast the compressor lets go, 5 to 2000 ms');
put('comp_makeup', 'Gain after compression, -12 to +24 dB, on top of Auto');
put('comp_mix', 'Dry/wet of the compressor, 0 to 1, for parallel compression');
put('comp_multiband', 'OTT mode: splits the signal at 200 and 2500 Hz and, in each band, pushes loud parts down and lifts quiet parts up by as much as 18 dB. Off, the compressor works on the whole signal by Ratio');
put('comp_mb_depth', 'How much of the computed gain change is applied, 0 to 1 (0.6 by default), in OTT and single-band mode alike; at 0 only Makeup remains');
put('comp_mb_low', 'Level of the OTT low band (below 200 Hz), -24 to +24 dB. Read only while OTT is on');
put('comp_mb_mid', 'Level of the OTT mid band (200 to 2500 Hz), -24 to +24 dB. Read only while OTT is on');
put('comp_mb_high', 'Level of the OTT high band (above 2500 Hz), -24 to +24 dB. Read only while OTT is on');
put('comp_sat', 'Saturation after the gain stage, 0 to 1; at 0 it is out of the path');
put('comp_auto_makeup', 'ON matches the output loudness to the input, within 24 dB and under a -0.3 dB ceiling, before Makeup. OFF leaves the level to Makeup');

// ---- EQ ----------------------------------------------------------------------------------

put('eq_on', 'Switches the three-band EQ in or out');
put('eq_low_freq', 'Corner of the low shelf, 20 to 1000 Hz');
put('eq_low_gain', 'Boost or cut of the low shelf, -15 to +15 dB; at 0 dB the band is skipped');
put('eq_mid_freq', 'Centre of the mid peak, 100 to 8000 Hz');
put('eq_mid_gain', 'Boost or cut of the mid peak, -15 to +15 dB; at 0 dB the band is skipped');
put('eq_mid_q', 'Width of the mid peak, 0.3 (broad) to 4 (narrow)');
put('eq_high_freq', 'Corner of the high shelf, 1000 to 16000 Hz');
put('eq_high_gain', 'Boost or cut of the high shelf, -15 to +15 dB; at 0 dB the band is skipped');

// ---- Fat stage ---------------------------------------------------------------------------

put('fat_on', 'Switches the fat stage in or out');
put('fat_mode', 'Which saturator the fat stage models: TAPE (with hysteresis and emphasis), TUBE (even harmonics), IRON (a transformer\'s low-end drive) or SQUASH (a two-sided level squasher and clipper)');
put('fat_drive', 'Drive into the saturator, 0 to 1 (up to 30 dB); at 0 the saturator is out while Density, Transient and Body still act');
put('fat_color', 'Tilts the tone around 1 kHz before and after the saturator, -1 to +1 (up to 6 dB); in SQUASH a peak from 800 to 6000 Hz instead');
put('fat_shape', 'The mode\'s own shaping, 0 to 1: the hysteresis width in TAPE, the even harmonics in TUBE, the low-end push in IRON. SQUASH ignores it');
put('fat_density', 'Compression after the saturator, 0 to 1; in SQUASH it lifts quiet passages instead');
put('fat_transient', 'Sharpens (positive) or softens (negative) attacks above 100 Hz, -1 to +1, by up to 9 dB');
put('fat_body', 'Adds a low resonance that blooms under the sound, 0 to 1, tuned by mode from 45 to 80 Hz');
put('fat_mix', 'Equal-power dry/wet of the fat stage, 0 to 1');
put('fat_out', 'Output level of the fat stage, -12 to +12 dB');
put('fat_auto', 'ON keeps the output as loud as the input whatever the drive; OFF lets the drive raise the level');

// ---- Modulation effect ---------------------------------------------------------------------

put('modfx_on', 'Switches the modulation effect in or out');
put('modfx_mode', 'CHORUS (two swept taps per side), FLANGER (one short tap with feedback), PHASER (a chain of allpasses with feedback) or ENSEMBLE (a three-voice string ensemble of modelled bucket brigades)');
put('modfx_rate', 'Speed of the effect\'s LFO, 0.02 to 10 Hz');
put('modfx_depth', 'How far the LFO sweeps the delay or the phaser, 0 to 1');
put('modfx_feedback', 'Feedback of the flanger and phaser, -1 to +1 (negative inverts it); ENSEMBLE uses its size. CHORUS ignores it');
put('modfx_mix', 'Dry/wet of the modulation effect, 0 to 1');
put('modfx_spread', 'Offset between the left and right sweeps, 0 to 1; with SINE at 1 the right runs a quarter cycle ahead');
put('modfx_stages', 'Number of allpass stages in the phaser: 4, 6, 8 or 12, more giving more notches. Read only in PHASER mode');
put('modfx_lfo_shape', 'Shape of the effect\'s LFO: SINE, TRI, SAW UP, SAW DN, SQUARE, RANDOM, DRUNK, LORENZ or ROSSLER');
for (const [id, what] of [
  ['ens_on', 'switch'], ['ens_rate', 'rate'], ['ens_depth', 'depth'], ['ens_mix', 'mix'],
  ['ens_feedback', 'feedback'], ['ens_spread', 'spread'],
]) {
  put(id, `Retired and not drawn: the old ensemble's ${what}. The ensemble now runs as the modulation effect's ENSEMBLE mode; an older patch that switched it on is moved there`);
}

// ---- Delay -------------------------------------------------------------------------------

put('tape_on', 'Switches the delay in or out; off, its lines stop and keep their contents');
put('tape_mode', 'Which machine the delay is: TAPE (wow, flutter, head bump and a saturating record stage), DIGITAL (clean repeats, damping and a chorus), REVERSE (played backwards in grains) or MULTI (2 to 8 taps). Nine knobs take each mode\'s words');
put('tape_sync', 'FREE takes the delay time from Time; SYNC from Note against the tempo, gliding when the tempo moves, kept within 20 to 1500 ms');
put('tape_note', TAPE_NOTE_GLOSS);
put('tape_time', 'Time between repeats, 20 to 1500 ms, swayed by wow and flutter. Ignored while Sync is SYNC');
put('tape_feedback', 'How much of each repeat is recorded again, 0 to 0.92; the record stage saturates, so high settings compress rather than run away');
put('tape_mix', 'Dry/wet of the delay, 0 to 1; at 1, the default, only the repeats pass');
put('tape_speed', 'Tape speed, 3.75 to 15 ips: the head bump and the playback treble loss move up with it (8 kHz of treble at 7.5 ips), while the delay time stays on Time');
put('tape_drive', 'Record level into the saturating tape, 0.25 to 6; the saturation is asymmetric, and with Fbk every pass is driven again');
put('tape_wow', 'Slow pitch wobble of the tape, a 1 Hz sway of up to 0.3 per cent at full');
put('tape_flutter', 'Fast pitch wobble of the tape, an 8 Hz flutter of up to 0.15 per cent at full');
put('tape_pingpong', 'How far the repeats cross between the sides, 0 to 1: at 1 the input enters on the left and each repeat swaps side. Read only when the instrument renders in stereo');
put('tape_spread', 'The right head\'s time as a ratio of the left\'s, plus or minus half, kept within 20 to 1500 ms. Read only when the instrument renders in stereo');
put('tape_diffusion', 'Smears the repeats through four allpasses in the loop, 0 to 1; 0 takes them out');
put('tape_duck', 'How far the repeats duck under the dry signal, 0 to 1: at 1 they close completely once the input is 6 dB over Thresh. The dry path is never ducked');
put('tape_duck_thresh', 'Input level where ducking begins, -60 to 0 dB. Read only while Duck is above 0');
put('tape_duck_attack', 'How fast the repeats duck, 1 to 200 ms. Read only while Duck is above 0');
put('tape_duck_release', 'How fast the repeats come back, 20 to 2000 ms. Read only while Duck is above 0');

// ---- Reverb ------------------------------------------------------------------------------

put('plate_on', 'Switches the reverb in or out; off, its tail stops where it is and resumes when switched on again');
put('reverb_model', 'Retired and not drawn: nothing reads it. The reverb always runs the ten algorithms of Algorithm');
put('plate_decay', 'Time for the tail to fall by 60 dB, 0.15 to 10 s (below 0.2 s it acts as 0.2 s), shaped further by Bass and Treble');
put('plate_size', 'Size of the space, 0.75 to 1.5, scaling the reverb\'s delay lines; a change glides');
put('plate_damping', 'How fast the highs die away in the tail, 0 to 1');
put('plate_diffusion', 'How quickly the echoes smear into a smooth tail, 0 to 1');
put('plate_mix', 'Equal-power dry/wet of the reverb, 0 to 1; at 0 it fades to the dry signal in 10 ms while the tail keeps running');
put('plate_width', 'Stereo width of the reverb\'s wet signal, 0 (mono) to 1');
put('plate_velm_mode', 'The reverb algorithm: HALL, BLOOM, DEEP SPACE, CHORUS SPACE, PLATE, TAPE CHAMBER, AMBIENCE, GATED, REVERSE or ROOM. A change crossfades over 25 ms and starts a fresh tail');
put('plate_velm_predelay', 'Gap before the reverb starts, 0 to 250 ms. Ignored while Sync is SYNC');
put('plate_velm_predelay_sync', 'FREE takes the pre-delay from Pre-Dly, SYNC from Note against the tempo (at most 240 bpm)');
put('plate_velm_predelay_note', 'Pre-delay in beats of the tempo, 0.0625 to 2 beats (a 1/64 note to a half note). Read only while Sync is SYNC');
put('plate_velm_tone', 'Tilts the tail, -1 to +1: negative keeps the bass ringing longer, positive the treble');
put('plate_velm_early_late', 'Balance of early reflections against the tail, 0 to 1 (0 early only, 1 tail only), at equal power');
put('plate_velm_early_bypass', 'ON removes the early reflections, leaving the tail alone');
put('plate_velm_bass_decay', 'Decay time below Xover as a multiple of Decay, 0.25 to 2 x');
put('plate_velm_treble_decay', 'Decay time above Xover as a multiple of Decay, 0.25 to 2 x');
put('plate_velm_crossover', 'Split between the Bass and Treble decay bands, 100 to 4000 Hz');
put('plate_velm_low_cut', 'Low cut on the wet signal, 20 to 1000 Hz; off at 20 Hz');
put('plate_velm_high_cut', 'High cut on the wet signal, 1000 to 20000 Hz; off at 20000 Hz');
put('plate_velm_mod_depth', 'How deeply the tail\'s delay lines are swept, 0 to 1, to keep it from ringing metallic');
put('plate_velm_mod_rate', 'Speed of that sweep, 0.05 to 3 Hz');
put('plate_velm_randomness', 'Character of the sweep, 0 to 1: 0 a steady sine, 1 a random walk');
put('plate_velm_shimmer', 'Feeds pitch-shifted copies of the tail back into it, 0 to 1, for rising, glowing tails. Off while Freeze is on');
put('plate_velm_shim_pitch', 'Interval of the first shimmer voice, 1 to 12 st (an octave by default), snapped to Scale. Read only while Shimmer is above 0');
put('plate_velm_shim_pitch2', 'Interval of the second shimmer voice, -12 to +12 st, snapped to Scale; 0 switches it off. Read only while Shimmer is above 0');
put('plate_velm_shim_scale', 'Which intervals the shimmer voices snap to: CHROMATIC, MAJOR, MINOR, PENTATONIC or FIFTHS. Read only while Shimmer is above 0');
put('plate_velm_shim_tone', 'Low-pass on the shimmer path, 1000 to 12000 Hz, taming the brightness it builds. Read only while Shimmer is above 0');
put('plate_velm_shim_jitter', 'How far the shimmer grains jitter in position, 0 to 1, blurring the pitch shift. Read only while Shimmer is above 0');
put('plate_velm_shim_delay', 'Delay in the shimmer path, 0 to 500 ms. Ignored while Shim Sync is SYNC; read only while Shimmer is above 0');
put('plate_velm_shim_sync', 'FREE takes the shimmer delay from Shim Dly, SYNC from Shim Note against the tempo (at most 240 bpm)');
put('plate_velm_shim_note', 'Shimmer delay in beats of the tempo, 0.0625 to 2 beats. Read only while Shim Sync is SYNC');
put('plate_velm_freeze', 'ON holds the tail indefinitely and lets no new sound into it; the early reflections still follow the input');
put('plate_velm_drive', 'Saturates the reverb\'s input, 0 to 24 dB; 0 dB leaves it clean');
put('plate_velm_wet_gain', 'Level of the reverb\'s wet signal, -12 to +12 dB');
put('plate_velm_clarity', 'Shortens the tail while the input is loud, 0 to 1, so the reverb stays out of the way of what plays; it starts at Thresh and shares the ducker\'s times');
put('plate_velm_clarity_mode', 'How strongly Clarity shortens the tail: NATURAL, VOCAL (gentlest) or DIALOGUE (strongest). Read only while Clarity is above 0');
put('plate_velm_duck', 'How far the wet signal ducks while the input is loud, 0 to 24 dB; 0 dB never ducks');
put('plate_velm_duck_thresh', 'Input level where ducking and Clarity begin, -60 to 0 dB. Read only while Duck or Clarity is above 0');
put('plate_velm_duck_attack', 'How fast the ducking and Clarity close in, 1 to 500 ms. Read only while Duck or Clarity is above 0');
put('plate_velm_duck_release', 'How fast the ducking and Clarity let go, 50 to 2000 ms. Read only while Duck or Clarity is above 0');
put('plate_velm_duck_spectral', 'How much of the low band the ducking spares, 0 to 1, so the bass of the tail stays while the highs duck. Read only while Duck is above 0');
put('plate_velm_duck_freq', 'Split of the spectral ducking, 500 to 12000 Hz. Read only while Spectral is above 0');
put('plate_velm_duck_tail', 'ON ducks only the tail and adds the early reflections after the ducker');
put('plate_velm_output', 'Final level of the reverb slot, dry and wet together, -24 to +12 dB');
put('plate_velm_shape', 'Morphs the early reflections from the algorithm\'s own (0) to a modelled room, reached at 0.15, and on through four stored rooms up to 1');

export const FX_GLOSS = Object.freeze(gloss);
