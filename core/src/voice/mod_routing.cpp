// The depth scale of every modulation destination: span / 15, so that a depth of +-15
// spans the destination's range in its own unit. The spans are written out so each entry
// can be checked against the destination it scales.
#include "voice/mod_routing.h"

namespace ov {

namespace {

constexpr float span(double unitsAtFullDepth) { return static_cast<float>(unitsAtFullDepth / 15.0); }

// Octave spans of the ratio-law destinations (frequencies and times moved by powers of two).
constexpr double kLog2Of12 = 3.584962500721156;
constexpr double kLog2Of20 = 4.321928094887363;
constexpr double kLog2Of24 = 4.584962500721156;
constexpr double kLog2Of40 = 5.321928094887363;
constexpr double kLog2Of50 = 5.643856189774724;
constexpr double kLog2Of60 = 5.906890595608519;
constexpr double kLog2Of80 = 6.321928094887363;
constexpr double kLog2Of100 = 6.643856189774724;
constexpr double kLog2Of400 = 8.643856189774725;
constexpr double kLog2Of500 = 8.965784284662087;
constexpr double kLog2Of1000 = 9.965784284662087;
constexpr double kLog2Of2000 = 10.965784284662087;
constexpr double kLog2Of4000 = 11.965784284662087;
constexpr double kLog2Of5000 = 12.287712379549449;
constexpr double kLog2Of10000 = 13.287712379549449;
constexpr double kLog2Of500000 = 18.931568569324174;
constexpr double kLog2Of100000Over22000 = 2.1844245711374275;  // wah voice: 22 kHz .. 100 kHz
constexpr double kLog2Of20Over0003 = 12.702749878828293;       // ramp fall: 3 ms .. 20 s

}  // namespace

// Tape feedback (52) and plate decay (54) are stored as the seven-digit values 0.06133334 and
// 0.6566666, one float step away from their spans 0.92 and 9.85 divided by 15.
const float kModDestScale[kModDestinationCount] = {
    span(15),  // 0 Cutoff
    span(0.9),  // 1 Osc 1 PW
    span(0.9),  // 2 Osc 2 PW
    span(0.9),  // 3 Osc 3 PW
    span(0.9),  // 4 Osc 4 PW
    span(10),  // 5 Osc 1 FM
    span(10),  // 6 Osc 2 FM
    span(10),  // 7 Osc 3 FM
    span(2),  // 8 Pan
    span(15),  // 9 Cutoff 2
    span(1),  // 10 Amp Level
    span(24),  // 11 Osc 1 Pitch
    span(24),  // 12 Osc 2 Pitch
    span(24),  // 13 Osc 3 Pitch
    span(24),  // 14 Osc 4 Pitch
    span(4.2),  // 15 Resonance
    span(4.2),  // 16 Resonance 2
    span(kLog2Of1000),  // 17 Filter Drive
    span(kLog2Of1000),  // 18 Filter 2 Drive
    span(1),  // 19 Filter Morph
    span(1),  // 20 Filter 2 Morph
    span(1),  // 21 Filter Balance
    span(kLog2Of100),  // 22 Shape 1 Drive
    span(1),  // 23 Shape 1 Mix
    span(kLog2Of100),  // 24 Shape 2 Drive
    span(1),  // 25 Shape 2 Mix
    span(1),  // 26 Osc 1 Level
    span(1),  // 27 Osc 2 Level
    span(1),  // 28 Osc 3 Level
    span(1),  // 29 Osc 4 Level
    span(15),  // 30 Env 1 Attack
    span(15),  // 31 Env 1 Decay
    span(1),  // 32 Env 1 Sustain
    span(15),  // 33 Env 1 Release
    span(15),  // 34 Env 2 Attack
    span(15),  // 35 Env 2 Decay
    span(1),  // 36 Env 2 Sustain
    span(15),  // 37 Env 2 Release
    span(15),  // 38 Env 3 Attack
    span(15),  // 39 Env 3 Decay
    span(1),  // 40 Env 3 Sustain
    span(15),  // 41 Env 3 Release
    span(kLog2Of5000),  // 42 Stomp Drive
    span(1),  // 43 Stomp Mix
    span(1),  // 44 Amp Drive
    span(8),  // 45 Amp Level
    span(4),  // 46 Cab Size
    span(1),  // 47 Comp Mix
    span(9.98),  // 48 Ens Rate
    span(1),  // 49 Ens Depth
    span(1),  // 50 Ens Mix
    span(1480),  // 51 Tape Time
    0.06133334f,  // 52 Tape Feedback
    span(1),  // 53 Tape Mix
    0.6566666f,  // 54 Plate Decay
    span(0.75),  // 55 Plate Size
    span(1),  // 56 Plate Mix
    span(4),  // 57 FX Out
    span(1),  // 58 Wah Pedal
    span(2),  // 59 Wah Sens
    span(kLog2Of500000),  // 60 LFO 1 Rate
    span(kLog2Of500000),  // 61 LFO 2 Rate
    span(1),  // 62 CV Amp 1 Gain
    span(1),  // 63 CV Amp 2 Gain
    span(1),  // 64 Ring Mix
    span(1),  // 65 Comb Blend
    span(kLog2Of10000),  // 66 S&H Rate
    span(1),  // 67 Vowel
    span(1),  // 68 Vowel 2
    span(20),  // 69 Env>Cutoff
    span(20),  // 70 Env>Cutoff 2
    span(10),  // 71 Osc 4 FM
    span(1),  // 72 Noise Level
    span(1),  // 73 Feedback
    span(1),  // 74 Ext Level
    span(1),  // 75 Spare Level
    span(kLog2Of50),  // 76 EQ Low Freq
    span(30),  // 77 EQ Low Gain
    span(kLog2Of80),  // 78 EQ Mid Freq
    span(30),  // 79 EQ Mid Gain
    span(3.7),  // 80 EQ Mid Q
    span(4),  // 81 EQ High Freq
    span(30),  // 82 EQ High Gain
    span(120),  // 83 Stomp Input
    span(1),  // 84 Stomp Tone
    span(1),  // 85 Stomp Cleanup
    span(36),  // 86 Stomp Output
    span(60),  // 87 Amp Input
    span(1),  // 88 Amp Bass
    span(1),  // 89 Amp Mid
    span(1),  // 90 Amp Treble
    span(1),  // 91 Amp Sag
    span(4),  // 92 Cab Level
    span(1),  // 93 Cab Reso
    span(2),  // 94 Cab Room
    span(1),  // 95 Cab Mic Dist
    span(60),  // 96 Comp Threshold
    span(19),  // 97 Comp Ratio
    span(kLog2Of2000),  // 98 Comp Attack
    span(kLog2Of400),  // 99 Comp Release
    span(36),  // 100 Comp Makeup
    span(1),  // 101 Comp Depth
    span(48),  // 102 Comp Low
    span(48),  // 103 Comp Mid
    span(48),  // 104 Comp High
    span(kLog2Of500),  // 105 ModFX Rate
    span(1),  // 106 ModFX Depth
    span(2),  // 107 ModFX Feedback
    span(1),  // 108 ModFX Mix
    span(1),  // 109 ModFX Spread
    span(1),  // 110 Ens Feedback
    span(1),  // 111 Ens Spread
    span(2),  // 112 Tape Speed
    span(kLog2Of24),  // 113 Tape Drive
    span(1),  // 114 Tape Wow
    span(1),  // 115 Tape Flutter
    span(1),  // 116 Tape Ping-Pong
    span(1),  // 117 Tape Spread
    span(1),  // 118 Plate Damping
    span(1),  // 119 Plate Diffusion
    span(1),  // 120 Plate Width
    span(kLog2Of100000Over22000),  // 121 Wah Voice
    span(kLog2Of4000),  // 122 Wah Attack
    span(kLog2Of400),  // 123 Wah Release
    span(1),  // 124 Wah Mix
    span(48),  // 125 Wah Level
    span(250),  // 126 Velm Pre-Delay
    span(1),  // 127 Velm Shimmer
    span(24),  // 128 Velm Drive
    span(2),  // 129 Velm Tone
    span(1),  // 130 Velm Early/Late
    span(3),  // 131 Velm Bass Decay
    span(kLog2Of40),  // 132 Velm Crossover
    span(3),  // 133 Velm Treble Decay
    span(kLog2Of50),  // 134 Velm Low Cut
    span(kLog2Of20),  // 135 Velm High Cut
    span(11),  // 136 Velm Shimmer Pitch
    span(24),  // 137 Velm Shimmer Pitch 2
    span(kLog2Of12),  // 138 Velm Shimmer Tone
    span(1),  // 139 Velm Shimmer Jitter
    span(500),  // 140 Velm Shimmer Delay
    span(1),  // 141 Velm Mod Depth
    span(kLog2Of60),  // 142 Velm Mod Rate
    span(1),  // 143 Velm Randomness
    span(1),  // 144 Velm Clarity
    span(24),  // 145 Velm Ducking
    span(60),  // 146 Velm Duck Threshold
    span(kLog2Of500),  // 147 Velm Duck Attack
    span(kLog2Of40),  // 148 Velm Duck Release
    span(1),  // 149 Velm Duck Spectral
    span(kLog2Of24),  // 150 Velm Duck Frequency
    span(24),  // 151 Velm Wet Gain
    span(36),  // 152 Velm Output
    span(2),  // 153 Env 1 Punch
    span(8),  // 154 Env 1 Hold
    span(2),  // 155 Env 2 Punch
    span(8),  // 156 Env 2 Hold
    span(2),  // 157 Env 3 Punch
    span(8),  // 158 Env 3 Hold
    span(2),  // 159 Osc 1 PWM Depth
    span(1),  // 160 Osc 1 PW Amount
    span(2),  // 161 Osc 2 PWM Depth
    span(1),  // 162 Osc 2 PW Amount
    span(2),  // 163 Osc 3 PWM Depth
    span(1),  // 164 Osc 3 PW Amount
    span(2),  // 165 Osc 4 PWM Depth
    span(1),  // 166 Osc 4 PW Amount
    span(1),  // 167 LFO 1 Smooth
    span(1),  // 168 LFO 1 Analog
    span(1),  // 169 LFO 1 Spread
    span(1),  // 170 LFO 2 Smooth
    span(1),  // 171 LFO 2 Analog
    span(1),  // 172 LFO 2 Spread
    span(kLog2Of10000),  // 173 Ramp 1 Up
    span(20),  // 174 Ramp 1 Hold
    span(kLog2Of20Over0003),  // 175 Ramp 1 Down
    span(15),  // 176 Ramp 1 Rest
    span(kLog2Of10000),  // 177 Ramp 2 Up
    span(20),  // 178 Ramp 2 Hold
    span(kLog2Of20Over0003),  // 179 Ramp 2 Down
    span(15),  // 180 Ramp 2 Rest
    span(2),  // 181 Lag 1 Rise
    span(2),  // 182 Lag 1 Fall
    span(2),  // 183 Lag 2 Rise
    span(2),  // 184 Lag 2 Fall
    span(10),  // 185 S&H Droop
    span(1),  // 186 Ring AM Blend
    span(1),  // 187 Ring Imbalance
    span(400),  // 188 Ring Transformer
    span(2),  // 189 Comb A Amount
    span(2),  // 190 Comb B Amount
    span(1),  // 191 Tone Air
    span(1),  // 192 Tone Saturation
    span(1),  // 193 Tone Width
    span(1),  // 194 VCA 2 Volume
    span(1),  // 195 Fat Drive
    span(2),  // 196 Fat Color
    span(1),  // 197 Fat Density
    span(1),  // 198 Fat Mix
    span(1),  // 199 Velm Room Shape
    span(1),  // 200 Cab Room Shape
    span(4.2),  // 201 Wah Reso
    span(3),  // 202 Wah Low
    span(4),  // 203 Wah High
    span(2),  // 204 VCA 1 Pan
    span(2),  // 205 VCA 2 Pan
    span(1),  // 206 CV Amp 1 CV
    span(1),  // 207 CV Amp 2 CV
    span(24),  // 208 Pitch
    span(48),  // 209 Wah Input
    span(1),  // 210 Delay Duck
    span(1),  // 211 Delay Diffusion
    span(kLog2Of500000),  // 212 LFO 3 Rate
    span(1),  // 213 LFO 3 Smooth
    span(1),  // 214 LFO 3 Analog
    span(1),  // 215 LFO 3 Spread
};

}  // namespace ov
