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
// Pure functions; a few flops each, inline for the pitch refresh that applies them every
// sample. Such a caller passes an Exp2Memo for the law's power of two, which depends on the
// amount alone.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "dsp/exp2_memo.h"

namespace ov {

namespace pitch_law_detail {

inline double beatHz(double amount, double tempoBpm) {
    // One beat per 4 quarter notes: amount x tempo / 240 Hz.
    return amount * std::clamp(tempoBpm, 20.0, 999.0) / 240.0;
}

inline double power2(double x, Exp2Memo* memo) { return memo != nullptr ? (*memo)(x) : std::exp2(x); }

}  // namespace pitch_law_detail

inline double freqLaw(int32_t mode, float amount, double hz, double tempoBpm, Exp2Memo* power = nullptr) {
    using namespace pitch_law_detail;
    const double a = std::clamp(static_cast<double>(amount), 0.0, 24.0);
    switch (mode) {
        case 0: return hz * power2(a / 12.0, power);
        case 1: return (a + 1.0) * hz;
        case 2: return hz / (a + 1.0);
        case 3: return a;
        case 4: return beatHz(a, tempoBpm);
        default: return hz;
    }
}

inline double detuneLaw(int32_t mode, float amount, double hz, double tempoBpm, Exp2Memo* power = nullptr) {
    using namespace pitch_law_detail;
    const double a = std::clamp(static_cast<double>(amount), -50.0, 50.0);
    switch (mode) {
        case 0: return hz * power2(2.0 * a / 1200.0, power);
        case 1: return hz + a / 10.0;
        case 2: return hz + beatHz(a, tempoBpm);
        case 3:
            if (a == 0.0) return 0.0;
            if (std::abs(a) <= 1.0) return std::abs(a) * hz;
            return a > 1.0 ? a * hz : hz / std::abs(a);
        default: return hz;
    }
}

inline double tuneLaw(int32_t mode, float amount, double hz, double fixedHz, double tempoBpm, Exp2Memo* power = nullptr) {
    using namespace pitch_law_detail;
    const double a = std::clamp(static_cast<double>(amount), -50.0, 50.0);
    switch (mode) {
        case 0: return hz * power2(a / 12.0, power);
        case 1: return a >= 0.0 ? (a + 1.0) * hz : hz / (1.0 - a);
        case 2: return fixedHz;
        case 3: return hz + a / 10.0;
        case 4: return beatHz(a, tempoBpm);
        case 5: return hz + beatHz(a, tempoBpm);
        default: return hz;
    }
}

// A law as one operation on the pitch it is applied to, for a caller that applies the same law
// to a moving pitch every sample: mode, amount and tempo folded into k once. apply gives bit
// for bit what the law gives, being the same operation on the same two operands.
struct PitchLawStep {
    enum Op : int32_t { kPass, kMultiply, kDivide, kAdd, kFixed };
    Op op = kPass;
    double k = 0.0;
    double apply(double hz) const {
        switch (op) {
            case kMultiply: return hz * k;
            case kDivide: return hz / k;
            case kAdd: return hz + k;
            case kFixed: return k;
            default: return hz;
        }
    }
};

inline PitchLawStep freqLawStep(int32_t mode, float amount, double tempoBpm) {
    using namespace pitch_law_detail;
    const double a = std::clamp(static_cast<double>(amount), 0.0, 24.0);
    switch (mode) {
        case 0: return {PitchLawStep::kMultiply, std::exp2(a / 12.0)};
        case 1: return {PitchLawStep::kMultiply, a + 1.0};
        case 2: return {PitchLawStep::kDivide, a + 1.0};
        case 3: return {PitchLawStep::kFixed, a};
        case 4: return {PitchLawStep::kFixed, beatHz(a, tempoBpm)};
        default: return {};
    }
}

inline PitchLawStep detuneLawStep(int32_t mode, float amount, double tempoBpm) {
    using namespace pitch_law_detail;
    const double a = std::clamp(static_cast<double>(amount), -50.0, 50.0);
    switch (mode) {
        case 0: return {PitchLawStep::kMultiply, std::exp2(2.0 * a / 1200.0)};
        case 1: return {PitchLawStep::kAdd, a / 10.0};
        case 2: return {PitchLawStep::kAdd, beatHz(a, tempoBpm)};
        case 3:
            if (a == 0.0) return {PitchLawStep::kFixed, 0.0};
            if (std::abs(a) <= 1.0) return {PitchLawStep::kMultiply, std::abs(a)};
            return a > 1.0 ? PitchLawStep{PitchLawStep::kMultiply, a} : PitchLawStep{PitchLawStep::kDivide, std::abs(a)};
        default: return {};
    }
}

inline PitchLawStep tuneLawStep(int32_t mode, float amount, double fixedHz, double tempoBpm) {
    using namespace pitch_law_detail;
    const double a = std::clamp(static_cast<double>(amount), -50.0, 50.0);
    switch (mode) {
        case 0: return {PitchLawStep::kMultiply, std::exp2(a / 12.0)};
        case 1: return a >= 0.0 ? PitchLawStep{PitchLawStep::kMultiply, a + 1.0} : PitchLawStep{PitchLawStep::kDivide, 1.0 - a};
        case 2: return {PitchLawStep::kFixed, fixedHz};
        case 3: return {PitchLawStep::kAdd, a / 10.0};
        case 4: return {PitchLawStep::kFixed, beatHz(a, tempoBpm)};
        case 5: return {PitchLawStep::kAdd, beatHz(a, tempoBpm)};
        default: return {};
    }
}

double hertzFromAmount(double amount);
inline double hzFromTuneAmount(double amount) { return hertzFromAmount(amount); }

}  // namespace ov
