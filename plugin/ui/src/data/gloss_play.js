// Help sentences of the performance and circuit controls: the header band (voices, glide,
// transposition, character), tuning, transport, pitch bend and MPE, the quality tiers, the
// oscillator circuit details, the circuit bends, the stack tunings and the two arpeggiators
// with the step sequencer. ui_gloss.js joins this table into UI_GLOSS.

const gloss = Object.create(null);
const put = (id, text) => {
  gloss[id] = text;
};

// ---- Voices --------------------------------------------------------------------------------

put('volume', 'Master volume after the effects, 0 to 5.01: 1, the default, sits 14 dB below full scale to leave headroom, 5.01 is unity. The standalone player soft-clips what goes over');
put('poly', 'How many voices may be held at once, 1 to 32; stacked voices count one each. The next note beyond it takes a voice by Steal');
put('voice_mode', 'POLY plays chords; MONO plays one note and restarts the envelopes on each new key; LEGATO restarts them only after all keys are up; DUO plays the lowest held key on Osc 1 and 3 and the highest on Osc 2 and 4. Under an MPE zone DUO behaves as POLY');
put('note_priority', 'Which held key a mono voice plays: LAST pressed, LOW or HIGH; releasing it returns to the next one by the same rule. Read only in MONO and LEGATO (DUO always plays the lowest)');
put('steal_policy', 'Which sounding key gives way when Poly is full: OLD the oldest, QUIET the softest on Env 1, LO or HI the oldest while keeping the lowest or highest held key playing');
put('voice_pan', 'Pans every voice, -1 left to +1 right, before the VCA pans and routes are added. Does nothing on a mono output');
put('voice_spread', 'Fans the voices across the stereo field, 0 to 1: in POLY successive notes alternate left and right; in the mono modes (or at Poly 1) the sounding oscillators spread apart. Does nothing on a mono output');
put('stack', 'Voices started per note, 1 to 8, detuned across 10 cents (or tuned by Stack Tune) and each played at 1/sqrt(n) of full level. Capped by Poly; ignored while Divide is on');
for (let k = 1; k <= 8; k += 1) {
  put(`stack_tune_${k}`, `Tuning of stack voice ${k}, -24 to +24 st. Any Stack Tune other than 0 replaces the built-in 10-cent spread for every stacked voice, which then cycle through the eight entries`);
}
put('divide', 'Shares all Poly voices among the keys held: one key plays them all as a unison, two keys get half each, and the shares are redealt at every key. Stack is ignored; read only in POLY');
put('glide_mode', 'When the pitch glides to a new note: OFF never; ALWAYS from the pitch the voice last played (in POLY only when a sounding voice is reused); LEGATO only for notes played while another key is held, in the mono voice modes');
put('glide_time', 'Glide time, 0 to 10 s: the whole glide under Glide Law TIME, the time per octave under RATE. Does nothing while Glide Mode is OFF');
put('pitch_rand', 'Detunes every note by a random amount drawn at its start and held for the note, up to this many cents either way, 0 to 50 ct');
put('slop', 'Slow analog drift of the oscillators\' pitch, 0 to 50 ct: each oscillator wanders on its own walk plus one the voice shares. It also drives the Drift source and the LFOs\' Drift');
put('analog_larger', 'Makes the whole instrument older in one move, 0 to 1: pushes Drift, Pitch Rand, Filter Drift, Analog, Jitter, Grit, Sag and Reset up, Curve further from its centre and Reset Trim down, from wherever they stand');
put('character_analog', 'Component tolerance per voice, 0 to 1: each voice gets its own fixed offsets of filter cutoff (up to 6 per cent), resonance and drive, so chords sound less identical');
put('character_warmth', 'Analog saturation at three places at once, 0 to 1: each voice\'s mixer, the input of the effects rack and the final output. It stays in the path with FX On off; 0 takes all three out');
put('character_air', 'An exciter at the input of the effects rack, 0 to 1: lifts the top by up to about 10 dB and adds even harmonics of the band above 3.4 kHz. It stays in the path with FX On off');
put('character_width', 'Widens the band above 1.1 kHz at the output of the effects rack, 0 to 1; the mono sum is left as it was. Does nothing on a mono output');

// ---- Tuning, transport, bend and MPE ---------------------------------------------------------

put('tuning_octaves', 'Transposes the whole instrument in octaves, -4 to +4, on top of the scale in use. Key Follow follows it');
put('tuning_semis', 'Transposes the whole instrument in semitones, -12 to +12 st, on top of the scale in use. Key Follow follows it');
put('tuning_scale', 'The tuning of the keyboard: 12-TET (equal temperament), eleven built-in scales from JUST to PELOG, or FILE for a tuning loaded from a .scl or .tun file. Transpose and Fine act on top');
put('tempo', 'The instrument\'s own tempo, 20 to 999 bpm, for the synced LFO and oscillator rates, the arpeggiators, the delay and the reverb\'s synced times (which stop at 240 bpm). Under Tempo Source HOST the host\'s tempo overwrites it');
put('tempo_source', 'Where the tempo comes from: HOST follows the host\'s tempo and writes it into Tempo, MANUAL uses the Tempo knob');
put('pitch_bend_range', 'How far the pitch wheel bends, 0 to 24 st each way; under MPE the master channel\'s range. An RPN from the controller overrides it');
put('mpe_zone', 'Turns on MPE: LOWER takes channel 1 as the master and the channels above it as members, UPPER takes channel 16 and those below; each member channel carries one note\'s bend, pressure and Timbre. OFF plays every channel alike');
put('mpe_members', 'How many member channels the MPE zone uses, 1 to 15 ch. Read only while MPE Zone is not OFF');
put('mpe_bend_range', 'Per-note bend range of the MPE member channels, 0 to 96 st (48 by default). Read only while MPE Zone is not OFF; an RPN from the controller overrides it');

// ---- Quality -----------------------------------------------------------------------------

put('render_quality', 'Trades CPU for fidelity: ECO runs the voices at the host rate on the cheapest solvers; the higher tiers run them at twice a host rate below 96 kHz (MASTER always) with better filter and shaper solvers. A change of rate waits until every voice is silent');
put('filter1_quality', 'Solver and oversampling of Filter 1 (1x, 2x or 4x) by tier; FOLLOW takes Render Quality. Read only while Filter 1 Model is LADDER');
put('filter2_quality', 'Solver and oversampling of Filter 2 (1x, 2x or 4x) by tier; FOLLOW takes Render Quality. Read only while Filter 2 Model is LADDER');
put('shaper_quality', 'Quality of both voice shapers; FOLLOW takes Render Quality. ECO to STUDIO use antiderivative anti-aliasing, MASTER LITE and MASTER oversample; crossing between the two crossfades over 96 samples');
put('amp_quality', 'Quality of the amp effect; FOLLOW takes Render Quality. ECO runs its cheaper economy stages, every other tier the full valve stages');
put('stomp_quality', 'Retired and not drawn: the stomp always runs its circuits oversampled, whatever this says');
put('solver', 'Retired and not drawn. Filter 1\'s old solver choice: when an older patch sets it while Filter 1 Quality is still FOLLOW, the choice is copied into Filter 1 Quality');
put('solver2', 'Retired and not drawn. Filter 2\'s old solver choice: when an older patch sets it while Filter 2 Quality is still FOLLOW, the choice is copied into Filter 2 Quality');

// ---- Oscillator circuit ------------------------------------------------------------------

put('osc_reset_us', 'Time the VA oscillators take to reset at the end of each cycle, 0 to 100 us, drawn a little differently per voice; it rounds the saw\'s edge and flattens high notes unless Reset Trim compensates. The WAVETABLE model ignores it');
put('osc_reset_trim', 'How much of the pitch drop caused by Reset is corrected, 0 to 1 (1, the default, corrects it fully). Does nothing while Reset is 0');
put('osc_jitter', 'Timing noise of the VA oscillators\' comparators, 0 to 1: each cycle ends a hair early or late, roughening the tone');
put('osc_grit', 'Noise added at each reset of the VA oscillators, 0 to 1, a gritty edge on every cycle');
put('osc_sag', 'Supply sag of the VA oscillators, 0 to 1: a faint random pitch wander, and turnaround noise in the TRIANGLE core');
put('osc_curve', 'Bends the ramp of the VA oscillators, -1 to +1, so the saw and the derived waves bow instead of rising straight');

// ---- Circuit bends -----------------------------------------------------------------------

put('bend_crosstalk', 'Lets every mixer input bleed into the mix, 0 to 1: even oscillators, noise and channels at level 0 leak through faintly');
put('bend_glitch', 'Random dropouts of each voice\'s output, 0 to 1: rare and short at low settings, more frequent and longer as it rises');
put('bend_cap_fail', 'A failing capacitor in the oscillators, 0 to 1: raises Sag and Jitter, cuts Reset Trim and lengthens Reset, beyond what their knobs say');
put('bend_clock', 'Pulls the keyboard\'s pitch toward A4, 0 to 1: A4 stays in tune while notes above go flat and notes below sharp, up to 300 ct per octave away at full');
put('bend_sing', 'ON: a new note starts each envelope\'s attack from where it is and overshoots the peak on a retrigger, up to 1.28. OFF: every attack starts from silence');
put('bend_starve', 'Starves the voice\'s supply, 0 to 1: at full the pitch drops 150 ct, the output falls to 40 per cent, the envelopes run 3 times slower and the cutoff sinks 1.5 octaves');
put('bend_contact', 'A finger on the circuit, 0 to 1: a 50 Hz hum, stronger with aftertouch, leaks into the point Node picks');
put('bend_contact_node', 'Where Body Contact touches: OSC wobbles the pitch, FILTER the cutoff, VCA leaks a hum-modulated copy of the filter signal into the output. Does nothing while Body Contact is 0');
put('bend_pull', 'Couples Osc 1, 2 and 3 each to the phase of the oscillator above it, 0 to 1, so detuned oscillators drag toward locking');
put('bend_bridge', 'A solder bridge from the voice output to the mixer bus, 0 to 1: adds their product to the output, a rough ring-modulated edge');
put('bend_feedback', 'ON lets the audio patch points take sources later in the signal path, one sample late, for feedback patches. OFF refuses such patches');

// ---- Arpeggiators and sequencer ---------------------------------------------------------------

function arp(p, name, isA) {
  const runs = isA ? '' : ' Arp B runs only while Pair is not SINGLE.';
  put(`${p}on`, isA
    ? 'Switches arpeggiator A on: held keys play as a pattern instead of sounding directly. With both arps off the keys go back to the voices'
    : 'Switches Arp B on. It runs only while Pair is not SINGLE, sharing the keys with arp A as Pair says');
  put(`${p}mode`, `The order ${name} walks the held notes: UP, DOWN, the bouncing and converging orders, AS PLAYED or PLAYED REV, RANDOM, or CHORD, every note at once on each step.${runs}`.replace(/\.$/, ''));
  put(`${p}rate_mode`, `How ${name}'s steps are timed: SYNC by Rate against the tempo, FREE by Free at a fixed speed`);
  put(`${p}rate`, `Step length of ${name} against the tempo: 1/4 to 1/32, triplets included. Read only while Clock is SYNC`);
  put(`${p}hz`, `Steps per second of ${name}, 0.1 to 40 Hz. Read only while Clock is FREE`);
  put(`${p}octaves`, `How many octaves ${name} spreads the held notes over, 1 to 4`);
  put(`${p}oct_mode`, `The order ${name} visits its octaves: UP, DOWN or ALTERNATE. Read only while Octaves is more than 1`);
  put(`${p}gate`, `How long each ${name} note is held, 0.1 to 1 of a step; 1 plays legato`);
  put(`${p}swing`, `Lengthens ${name}'s even steps and shortens the odd ones, 0 to 1; at 1 each pair of steps splits 3:1`);
  put(`${p}ratchet`, `Repeats each ${name} note within its step: OFF, 2, 3 or 4 times, or RANDOM 1 to 4 times`);
  put(`${p}chance`, `Probability that a step of ${name} sounds, 0 to 1; a silent step still moves the pattern on`);
  put(`${p}steps`, `Pattern length of ${name}: AUTO plays every held note in every octave once, 1 to 16 fixes the count and wraps round the notes. Ignored in CHORD mode`);
  put(`${p}latch`, `ON keeps ${name} playing after the keys are released; the next key pressed after all are up starts a new chord`);
  put(`${p}grace`, `With Latch on, lets a new chord take over ${name} legato: press it while the old keys are still down and release them within this time, 0 to 80 ms, and the new chord replaces the old instead of joining it. Read only while Latch is ON`);
}
arp('arp_', 'the arp', true);
arp('arp_b_', 'Arp B', false);
// Arp A's gate, ratchet and chance give way to the matrix step's own while the sequencer runs.
gloss.arp_chance = 'Probability that an arp step sounds, 0 to 1; a silent step still moves the pattern on. While the sequencer runs, each matrix step\'s own Chance is used instead';
gloss.arp_gate = 'How long each arp note is held, 0.1 to 1 of a step; 1 plays legato. While the sequencer runs, each matrix step\'s own Gate is used instead';
gloss.arp_ratchet = 'Repeats each arp note within its step: OFF, 2, 3 or 4 times, or RANDOM 1 to 4 times. While the sequencer runs, a matrix step set above 1x uses its own Ratchet instead';
put('arp_dual_mode', 'How the two arps share the keys while both are on: SINGLE runs arp A alone, LAYER gives every key to both, SPLIT sends keys below Split Key to arp A and the rest to Arp B, PING-PONG deals keys to them in turn');
put('arp_split_key', 'The note, 0 to 127 (60 is middle C), from which keys go to Arp B. Read only while Pair is SPLIT');
put('arp_seq_mode', 'The 16-step sequencer inside arp A: ARP+SEQ transposes and shapes each arp step by the matrix; SEQ ONLY plays all held notes together at every step, transposed by the matrix. Needs Arp ON; OFF leaves the matrix and the Arp Mod source at rest');
put('arp_seq_length', 'How many matrix steps the sequencer walks before it starts over, 1 to 16. Read only while Seq is not OFF');

export const PLAY_GLOSS = Object.freeze(gloss);
