/*
 * Multiplies a bus signal by a carrier through a diode-lattice model, or an exact product in ideal
 * mode. Each sample, process folds the two inputs into the lattice drives a and b, raises both to
 * four times the rate, runs the lattice on the four sub-samples and decimates the result back to
 * one. An optional carrier-dependent high-pass, a limiter and the dry/wet mix follow. The lattice,
 * the resampling stages and the high-pass all carry history from one sample to the next, so
 * sub-samples must pass through in time order. prepare loads the filter taps and follower rates,
 * while the setters keep the derived gains and knee values current.
 */
#include "modules/ring_mod.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <numbers>

#include "dsp/clean_state.h"
#include "dsp/force_inline.h"
#include "dsp/fir_design.h"

namespace ov {
namespace {

constexpr double kResampleCutoff = 0.18;
constexpr double kResampleBeta = 9.0;
// Keeps the knee width above zero, since the diode curve and its antiderivative divide by it.
constexpr double kMinKnee = 1e-6;
constexpr double kAdaaTolerance = 1e-6;
constexpr double kFollowerAttackSeconds = 0.005;
constexpr double kFollowerReleaseSeconds = 0.2;
constexpr double kQuietCarrier = 1e-4;
constexpr double kCornerExponent = 1.585;
constexpr double kMaxCornerRise = 8.0;
constexpr int32_t kCornerUpdateInterval = 32;
constexpr double kRingOutputLimit = 5.0;

double finiteOr0(double x) { return std::isfinite(x) ? x : 0.0; }

// A lattice product of two tiny inputs can fall below the float range's normal numbers.
float flushTiny(double x) { return std::abs(x) < 1e-30 ? 0.0f : static_cast<float>(x); }

// One stage step in the portable or the AVX form (the same bits).
template <bool Avx, class Stage>
OV_FORCE_INLINE HalfbandPair upStep(Stage& stage, float x) {
#if defined(OV_WIDE_AVX)
    if constexpr (Avx) return stage.processAvx(x);
#endif
    return stage.process(x);
}

template <bool Avx, class Stage>
OV_FORCE_INLINE float downStep(Stage& stage, float first, float second) {
#if defined(OV_WIDE_AVX)
    if constexpr (Avx) return stage.processAvx(first, second);
#endif
    return stage.process(first, second);
}

}  // namespace

bool ringStagesTakeAvx() {
#if defined(OV_WIDE_AVX)
    return hasWideLanes();
#else
    return false;
#endif
}

// Designed once, on the first call; prepare makes that call, so the design cost falls there and
// not in process.
const std::array<float, 39>& ringDownsampleTaps() {
    static const std::array<float, 39> taps = designKaiserSinc39(kResampleCutoff, kResampleBeta);
    return taps;
}

const HalfbandInterpolator<39, WideFirDot>& ringUpsampleTaps() {
    static const HalfbandInterpolator<39, WideFirDot> stage = [] {
        HalfbandInterpolator<39, WideFirDot> s;
        HalfbandOversampler::splitPhases<39>(s, ringDownsampleTaps());
        return s;
    }();
    return stage;
}

template <int I, int O>
void RingModT<I, O>::prepare(const double& sampleRate) {
    // The comparison is false for NaN as well, so a NaN rate also falls back to the default.
    sampleRate_ = sampleRate > 0.0 ? sampleRate : kDefaultRate;
    const HalfbandInterpolator<39, WideFirDot>& up = ringUpsampleTaps();
    for (HalfbandInterpolator<39, WideFirDot>* stage : {&upA_[0], &upA_[1], &upB_[0], &upB_[1]}) {
        std::copy(std::begin(up.phaseA), std::end(up.phaseA), stage->phaseA);
        std::copy(std::begin(up.phaseB), std::end(up.phaseB), stage->phaseB);
    }
    for (HalfbandDecimator<39, WideFirDot>& stage : down_) stage.setTaps(ringDownsampleTaps());
    // One-pole smoothing factors per sample: at 48 kHz the attack is 1 - exp(-1/240), about
    // 0.0042, and the release 1 - exp(-1/9600), about 0.0001.
    attack_ = 1.0 - std::exp(-1.0 / (kFollowerAttackSeconds * sampleRate_));
    release_ = 1.0 - std::exp(-1.0 / (kFollowerReleaseSeconds * sampleRate_));
    updateDiodeGains();
    reset();
}

template <int I, int O>
void RingModT<I, O>::reset() {
    for (auto& stage : upA_) stage.reset();
    for (auto& stage : upB_) stage.reset();
    for (auto& stage : down_) stage.reset();
    previousA_ = previousB_ = 0.0;
    // The history inputs were just set to 0, so antiderivatives stored for older inputs must not
    // be paired with them.
    previousAdKnownA_ = previousAdKnownB_ = false;
    transformerIn_ = transformerOut_ = 0.0;
    level_ = 0.0;
    transformerCoefficient_ = 1.0;
    // Zero makes the next transformer pass compute its coefficient before using it, replacing the
    // placeholder of 1.
    countdown_ = 0;
}

template <int I, int O>
void RingModT<I, O>::setMix(float mix) { mix_ = std::isfinite(mix) ? std::clamp(mix, 0.0f, 1.0f) : 0.0f; }
template <int I, int O>
void RingModT<I, O>::setAmBlend(float amount) { amBlend_ = std::isfinite(amount) ? amount : 0.0f; }
template <int I, int O>
void RingModT<I, O>::setImbalance(float amount) {
    imbalance_ = std::isfinite(amount) ? std::max(amount, 0.0f) : 0.0f;
    updateDiodeGains();
}
template <int I, int O>
void RingModT<I, O>::setDiodeVb(float volts) {
    diodeVb_ = std::isfinite(volts) ? std::max(volts, 0.0f) : 0.0f;
    updateKnee();
    // The stored antiderivatives belong to the old curve; mixing old and new in one difference
    // would give a spike after division by a small step.
    previousAdKnownA_ = previousAdKnownB_ = false;
}
template <int I, int O>
void RingModT<I, O>::setDiodeVl(float volts) {
    diodeVl_ = std::isfinite(volts) ? std::max(volts, 0.0f) : 0.0f;
    updateKnee();
    previousAdKnownA_ = previousAdKnownB_ = false;
}
// The slope scales the lattice gains outside the diode curve, so stored antiderivatives stay valid
// here.
template <int I, int O>
void RingModT<I, O>::setDiodeSlope(float slope) {
    diodeSlope_ = std::isfinite(slope) ? std::max(slope, 0.0f) : 0.0f;
    updateDiodeGains();
}
template <int I, int O>
void RingModT<I, O>::setTransformerHz(float hz) { transformerHz_ = std::isfinite(hz) ? hz : 0.0f; }

template <int I, int O>
void RingModT<I, O>::updateDiodeGains() {
    // An imbalance of 1 gives arm gains of 1.05 and 0.95 times the slope; 0 makes the arms equal
    // and removes both leaks.
    gainPlus_ = (1.0 + 0.05 * imbalance_) * diodeSlope_;
    gainMinus_ = (1.0 - 0.05 * imbalance_) * diodeSlope_;
    leakSum_ = 0.01 * imbalance_;
    leakDifference_ = 0.005 * imbalance_;
}

template <int I, int O>
double RingModT<I, O>::kneeWidth() const {
    // When vl is at or below vb, the knee shrinks to the minimum width, almost a hard corner.
    return std::max(static_cast<double>(diodeVl_) - diodeVb_, kMinKnee);
}

template <int I, int O>
void RingModT<I, O>::updateKnee() {
    kneeStart_ = diodeVb_;
    kneeWidth_ = kneeWidth();
    kneeEnd_ = kneeStart_ + kneeWidth_;
    kneeHalf_ = 0.5 * kneeWidth_;
    kneeSix_ = 6.0 * kneeWidth_;
    kneeSquareSixth_ = kneeWidth_ * kneeWidth_ / 6.0;
}

// Diode current: nothing below the breakpoint, a square-law knee up to vl, then a straight
// line of unit slope (the lattice gains carry the diode slope).
template <int I, int O>
double RingModT<I, O>::diodeCurrent(double x) const {
    const double a = kneeStart_;
    if (x <= a) return 0.0;
    if (x <= kneeEnd_) return (x - a) * (x - a) / (2.0 * kneeWidth_);
    // Meets the knee without a jump: at its end both forms give half the width, and both have
    // slope 1.
    return x - kneeEnd_ + kneeHalf_;
}

// Integral of diodeCurrent from the breakpoint up, so the two must change together. The constant,
// width squared over 6, is the cubic's value at the knee end and keeps the pieces joined.
template <int I, int O>
double RingModT<I, O>::diodeAd1Inline(double x) const {
    const double a = kneeStart_;
    if (x <= a) return 0.0;
    if (x <= kneeEnd_) return (x - a) * (x - a) * (x - a) / kneeSix_;
    const double r = x - kneeEnd_;
    return 0.5 * r * r + kneeSquareSixth_ + kneeHalf_ * r;
}

template <int I, int O>
double RingModT<I, O>::diodeAd1(double x) const {
    return diodeAd1Inline(x);
}

// Odd mirroring makes the derivative g(|u|) on both sides of zero, so a step that crosses zero
// still averages correctly.
template <int I, int O>
double RingModT<I, O>::oddAntiderivative(double u) const {
    return u < 0.0 ? -diodeAd1Inline(-u) : diodeAd1Inline(u);
}

template <int I, int O>
double RingModT<I, O>::lattice(double a, double b) {
    return latticeStep(a, b);
}

template <int I, int O>
double RingModT<I, O>::latticeStep(double a, double b) {
    // With a = e + c and b = c - e this equals 2ec, the plain product. For bus 0.6, carrier 0.5
    // and no blend, a = 0.8 and b = 0.2 give 0.5 * (0.64 - 0.04) = 0.3. The history is left
    // untouched.
    if (mode_ == kIdeal) return 0.5 * (a * a - b * b);
    // Each arm conducts g(|u|); its average over the sample's path from the previous input
    // (antiderivative difference) stands in for the instantaneous value.
    // The antiderivatives at the previous inputs come from the last step when it computed them
    // (a pure function of the input and the diode curve: the same bits either way).
    const double da = a - previousA_;
    const double db = b - previousB_;
    const bool stepA = std::abs(da) > kAdaaTolerance;
    const bool stepB = std::abs(db) > kAdaaTolerance;
    double adA = 0.0, adB = 0.0, dA = 0.0, dB = 0.0;
    if (stepA) {
        adA = oddAntiderivative(a);
        dA = (adA - (previousAdKnownA_ ? previousAdA_ : oddAntiderivative(previousA_))) / da;
    } else {
        // For a tiny step the quotient would be mostly rounding error, so the curve is read at the
        // midpoint instead.
        dA = diodeCurrent(std::abs(0.5 * (a + previousA_)));
    }
    if (stepB) {
        adB = oddAntiderivative(b);
        dB = (adB - (previousAdKnownB_ ? previousAdB_ : oddAntiderivative(previousB_))) / db;
    } else {
        dB = diodeCurrent(std::abs(0.5 * (b + previousB_)));
    }
    previousA_ = cleanState(a);
    previousB_ = cleanState(b);
    previousAdA_ = adA;
    previousAdB_ = adB;
    // Reuse is allowed only if an antiderivative was computed and cleanState left the input's bits
    // unchanged; otherwise the stored value would belong to a different point.
    previousAdKnownA_ = stepA && std::bit_cast<uint64_t>(previousA_) == std::bit_cast<uint64_t>(a);
    previousAdKnownB_ = stepB && std::bit_cast<uint64_t>(previousB_) == std::bit_cast<uint64_t>(b);
    return dA * gainPlus_ - dB * gainMinus_ + 0.5 * (a + b) * leakSum_ + (a - b) * leakDifference_;
}

template <int I, int O>
template <bool Avx>
double RingModT<I, O>::oversampled(float a, float b) {
    const HalfbandPair a1 = upStep<Avx>(upA_[0], a);
    const HalfbandPair b1 = upStep<Avx>(upB_[0], b);
    const HalfbandPair a2 = upStep<Avx>(upA_[1], a1.even);
    const HalfbandPair b2 = upStep<Avx>(upB_[1], b1.even);
    // The second stage runs twice per input sample, and the even half must go first because the
    // stage keeps history.
    const HalfbandPair a3 = upStep<Avx>(upA_[1], a1.odd);
    const HalfbandPair b3 = upStep<Avx>(upB_[1], b1.odd);
    const float r0 = flushTiny(latticeStep(a2.even, b2.even));
    const float r1 = flushTiny(latticeStep(a2.odd, b2.odd));
    const float r2 = flushTiny(latticeStep(a3.even, b3.even));
    const float r3 = flushTiny(latticeStep(a3.odd, b3.odd));
    const float z0 = downStep<Avx>(down_[0], r0, r1);
    const float z1 = downStep<Avx>(down_[0], r2, r3);
    return downStep<Avx>(down_[1], z0, z1);
}

#if defined(OV_WIDE_AVX)
template <int I, int O>
OV_AVX_FUNCTION double RingModT<I, O>::oversampledAvx(float a, float b) {
    return oversampled<true>(a, b);
}
#endif

template <int I, int O>
void RingModT<I, O>::process(const float* in, float* out) {
    const float x = in[0];
    // A bypass returns the raw input and freezes the filters, follower and lattice history where
    // they are.
    if (!(mix_ > 0.0f)) {
        out[0] = x;
        return;
    }
    const double bus = finiteOr0(x);
    const double c = finiteOr0(in[1]);
    // The blend offsets the bus: at 0 the ideal product is bus times carrier, at 1 it is (1 + bus)
    // times carrier, which lets the carrier through.
    const double e = 0.5 * (amBlend_ + bus);
    const float a = static_cast<float>(e + c);
    const float b = static_cast<float>(c - e);
#if defined(OV_WIDE_AVX)
    double y = avx_ ? oversampledAvx(a, b) : oversampled<false>(a, b);
#else
    double y = oversampled<false>(a, b);
#endif

    if (mode_ == kDiode && transformerHz_ > 0.0f) {
        // The transformer's low end follows the carrier: a quiet carrier magnetises the core
        // less and the corner rises, up to 8 times.
        const double magnitude = std::abs(c);
        level_ = cleanState(level_ + (magnitude - level_) * (magnitude > level_ ? attack_ : release_));
        if (countdown_ == 0) {
            // The corner multiplier is 1 at a level of 1 or more, about 3 at 0.5, and reaches its
            // cap of 8 near 0.27. The floor on the level prevents a division by zero.
            const double rise = std::clamp(std::pow(1.0 / std::max(kQuietCarrier, level_), kCornerExponent), 1.0, kMaxCornerRise);
            transformerCoefficient_ = std::exp(-2.0 * std::numbers::pi * transformerHz_ * rise / sampleRate_);
            // The pow and exp run once per 32 samples, so a new corner setting can take that long
            // to be heard.
            countdown_ = kCornerUpdateInterval;
        }
        --countdown_;
        // One-pole high-pass: only changes in y enter, and a constant input decays to zero.
        const double high = (y + transformerOut_ - transformerIn_) * transformerCoefficient_;
        transformerIn_ = cleanState(y);
        transformerOut_ = cleanState(high);
        y = high;
    }
    // Non-finite values are replaced first because clamp would let NaN through. The limit applies
    // to the wet signal only.
    y = std::clamp(finiteOr0(y), -kRingOutputLimit, kRingOutputLimit);
    out[0] = flushTiny(mix_ < 1.0f ? bus + (y - bus) * mix_ : y);
}

template <int I, int O>
GraphKernel RingModT<I, O>::graphKernel() const {
    return &directKernel<RingModT<I, O>>;
}

// The member templates are defined in this source file, so another channel layout needs its own
// instantiation here to link.
template class RingModT<2, 1>;

}  // namespace ov
