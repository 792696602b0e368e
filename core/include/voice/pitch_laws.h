#pragma once
// The frequency laws of a voice's oscillators and LFOs, applied to the pitch that reaches them
// (all in Hz; tempo in bpm, clamped to 20..999):
//   freqLaw    the first of the two-step Freq/Detune settings: 0 SEMI f x 2^(a/12),
//              1 PARTIAL (a + 1) f, 2 SUBHRM f / (a + 1), 3 HERTZ a, 4 SYNC a x tempo / 240;
//              a clamped to 0..24; other modes pass f.
//   detuneLaw  the second step: 0 CENTS f x 2^(2a/1200) (+-100 cents at the ends), 1 HZ5
//              f + a/10, 2 BEATS f + a x tempo / 240, 3 MTPLY (0 at a = 0; |a| f up to 1, a f
//              above 1, f / |a| below -1); a clamped to -50..50; other modes pass f.
//   tuneLaw    the one-step tune law: 0 PITCH f x 2^(a/12), 1 PART/SUB (a + 1) f or f / (1 - a),
//              2 HERTZ the precomputed fixed frequency, 3 HZ OFFSET f + a/10, 4 SYNC
//              a x tempo / 240, 5 BEAT OFFSET f + a x tempo / 240; a clamped to -50..50.
//   hertzFromAmount  the HERTZ frequency of a tune amount: sign(x) 0.01 (e^(ln(2000001)
//              min(|x|, 50)/50) - 1), 0 at 0 and 20000 Hz at +-50.
// Pure functions; a few flops each. A caller that applies a law every sample passes an
// Exp2Memo for the law's power of two, which depends on the amount alone.
#include <cstdint>

#include "dsp/exp2_memo.h"

namespace ov {

double freqLaw(int32_t mode, float amount, double hz, double tempoBpm, Exp2Memo* power = nullptr);
double detuneLaw(int32_t mode, float amount, double hz, double tempoBpm, Exp2Memo* power = nullptr);
double tuneLaw(int32_t mode, float amount, double hz, double fixedHz, double tempoBpm, Exp2Memo* power = nullptr);
double hertzFromAmount(double amount);
inline double hzFromTuneAmount(double amount) { return hertzFromAmount(amount); }

}  // namespace ov
