#include "modules/osc_va.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/clean_state.h"
#include "dsp/constants.h"
#include "dsp/force_inline.h"

namespace ov {
namespace {

constexpr double kMaxSlopeStep = 2.5;      // largest slope change one ramp residual may carry
constexpr double kJitterSpan = 4.5e-5;     // phase offset of full comparator jitter
constexpr double kSagMidpointSpan = 4e-4;  // turnaround wander of full sag (TRIANGLE core)
constexpr double kSagPitchSpan = 1.1e-4;   // relative pitch wander of full sag
constexpr double kSagCornerHz = 3.0;
constexpr double kRolloffSeconds = 40e-6;  // slew time of full rolloff
constexpr double kMinMidpoint = 0.2;
constexpr double kMaxMidpoint = 0.8;
// An event exactly at the start of the interval is placed just after it: the naive sample at
// the interval's start still holds the value from before the event.
constexpr double kEarliestEvent = 1e-12;

double frac(double x) { return x - std::floor(x); }

double tri(double x) { return 1.0 - 4.0 * std::abs(x - 0.5); }
double triSlope(double x) { return x < 0.5 ? 4.0 : -4.0; }

double clampSlope(double x) { return std::clamp(x, -kMaxSlopeStep, kMaxSlopeStep); }

double signOf(double x) { return x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0); }

// The oscillator's seed mixed with the splitmix64 finaliser's two multiply steps; the top word
// folded with the sign bit, read as a signed 32-bit value and scaled to [-1, 1).
double mixedSeed(uint64_t z) {
    z ^= z >> 30;
    z *= 0xbf58476d1ce4e5b9ull;
    z ^= z >> 27;
    z *= 0x94d049bb133111ebull;
    const auto v = static_cast<int32_t>(static_cast<uint32_t>((z >> 32) ^ (z >> 63)));
    return static_cast<double>(v) * 0x1p-31;
}

double midpointFrom(double e) {
    return std::clamp(0.5 + 0.05 * signOf(e) * (0.5 + 0.5 * std::abs(e)), kMinMidpoint, kMaxMidpoint);
}

}  // namespace

OscVA::OscVA() : residuals_(&residualTables()) { setSeed(0); }

void OscVA::prepare(const double& sampleRate) {
    sampleRate_ = sampleRate > 0.0 ? sampleRate : kDefaultRate;
    residuals_ = &residualTables();
    const double c = std::tan(std::numbers::pi * std::min(0.45 * sampleRate_, kSagCornerHz) / sampleRate_);
    sagCoefficient_ = c / (1.0 + c);
    updateRolloff();
    reset();
}

void OscVA::reset() {
    if (phaseMode_ != kPhaseFree) phase_ = 0.0;
    syncOut_ = 0.0;
    direction_ = 1.0;
    pullPhase_ = 0.0;
    ring_.clear();
    pwKnown_ = false;
    rng_.counter = 0;
    sagState_ = 0.0;
    jitterOffset_ = 0.0;
    previousPw_ = pw_;
    midpoint_ = baseMidpoint_;
    rolloffState_ = 0.0;
    shapeDirty_ = true;
}

// The tick's only copy: process takes its body inline (the graph calls process every sample),
// and the runs' samples that need the whole tick call process (not inlined into the run, which
// would copy the body).
[[gnu::noinline]] void OscVA::process(const float* in, float* out) {
    const double y = applyRolloff(tickCore(in[0], in[1]));
    out[0] = static_cast<float>(y);
    out[1] = static_cast<float>(syncOut_);
}

void OscVA::processRun(const float* fm, const float* sync, float* out, int32_t n) {
    int32_t i = 0;
    // A dirty shape is rebuilt by the first sample; nothing inside a run dirties it again.
    const auto whole = [&](int32_t k) {
        const float in[2] = {fm[k], sync[k]};
        float y[2];
        OscVA::process(in, y);
        out[k] = y[0];
        out[kRunLength + k] = y[1];
    };
    if (dirty() && n > 0) {
        whole(0);
        i = 1;
    }
    if (runsPlain()) {
        // The tick's own steps for a core that only its phase moves (see runsPlain).
        if (st_.shape == Shape::kSaw) {
            runPlainSaw(out, i, n);
        } else {
            runPlain(out, i, n, [this](double x) { return value(x); });
        }
        return;
    }
    for (; i < n; ++i) whole(i);
}

// Whether a run's samples take the tick's plain path whatever its inputs: no FM (a depth of 0
// makes every finite FM input a zero term, and the tick zeroes a non-finite one), no pull, sag,
// sync or rolloff, the phase running forward at a positive step, the shape built. The settings
// cannot change inside a run, and the forward path never turns the direction.
inline bool OscVA::runsPlain() const {
    return !dirty() && fmDepth_ == 0.0 && !(pull_ > 0.0) && !(sag_ > 0.0f) && syncMode_ == kSyncOff &&
           rolloff_ == 0.0f && !(detuneMode_ == kDetuneMultiply && detuneAmount_ == 0.0f) && direction_ > 0.0 &&
           std::isfinite(plainInc_) && plainInc_ > 0.0;
}

// runPlain for the plain saw, whose only breakpoint is the wrap: the phase and the sync output
// kept in locals (the wrap's residual is placed through forwardWrap as the tick places it).
inline void OscVA::runPlainSaw(float* out, int32_t i, int32_t n) {
    const double v = direction_ * plainInc_;
    previousPw_ = pw_;
    double phase = phase_;
    double sync = syncOut_;
    for (; i < n; ++i) {
        sync = 0.0;
        const double start = phase;
        const double y = 2.0 * start - 1.0;
        double end = start + v * 1.0;
        if (end >= 1.0) {
            const double mu = 0.0 + (1.0 - start) / v;
            forwardWrap(mu, v);
            sync = std::clamp(mu, kEarliestEvent, 1.0);
            end -= 1.0;
            if (end >= 1.0) end = frac(end);
        }
        phase = end;
        if (!(phase >= 0.0 && phase < 1.0)) phase = std::isfinite(phase) ? frac(phase) : 0.0;
        out[i] = ring_.push(static_cast<float>(y));
        out[kRunLength + i] = static_cast<float>(sync);
    }
    phase_ = phase;
    syncOut_ = sync;
}

template <class Value>
inline void OscVA::runPlain(float* out, int32_t i, int32_t n, Value wave) {
    const double v = direction_ * plainInc_;
    const bool pulse = st_.shape == Shape::kPulse;
    for (; i < n; ++i) {
        syncOut_ = 0.0;
        if (pulse) {
            pulseWidthMotion();
        } else {
            previousPw_ = pw_;
        }
        const double start = phase_;
        const double y = wave(start);
        phase_ = move(start, v, 0.0, 1.0, true);
        if (!(phase_ >= 0.0 && phase_ < 1.0)) phase_ = std::isfinite(phase_) ? frac(phase_) : 0.0;
        out[i] = ring_.push(static_cast<float>(y));
        out[kRunLength + i] = static_cast<float>(syncOut_);
    }
}

inline double OscVA::applyRolloff(double y) {
    if (rolloff_ == 0.0f) return y;
    // A slew limiter with a soft knee: small differences follow with gain g, large ones at most
    // maxSlope per sample.
    const double d = y - rolloffState_;
    const double kd = rolloffK_ * d;
    rolloffState_ = cleanState(rolloffState_ + rolloffG_ * d / std::sqrt(kd * kd + 1.0));
    return rolloffState_;
}

// --- Settings ------------------------------------------------------------------------------

void OscVA::setWave(int32_t wave) {
    wave_ = std::clamp<int32_t>(wave, kWaveSin, kWavePulse);
    shapeDirty_ = true;
}
void OscVA::setFreqLaw(int32_t mode, float amount) {
    freqMode_ = mode;
    freqAmount_ = amount;
}
void OscVA::setDetuneLaw(int32_t mode, float amount) {
    detuneMode_ = mode;
    detuneAmount_ = amount;
}
void OscVA::setResetTimeUs(double us) {
    resetTimeUs_ = std::isfinite(us) ? std::clamp(us, 0.0, 100.0) : 0.0;
    shapeDirty_ = true;
}
void OscVA::setResetTrim(double trim) {
    resetTrim_ = std::isfinite(trim) ? std::clamp(trim, 0.0, 1.0) : 0.0;
    shapeDirty_ = true;
}
void OscVA::setJitter(float amount) {
    jitter_ = std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.0f;
    shapeDirty_ = true;
}
void OscVA::setGrit(float amount) {
    rng_.amount = std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.0f;
    shapeDirty_ = true;
}
void OscVA::setSag(float amount) { sag_ = std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.0f; }
void OscVA::setCurve(float amount) {
    curve_ = std::isfinite(amount) ? std::clamp(amount, -1.0f, 1.0f) : 0.0f;
    shapeDirty_ = true;
}
void OscVA::setCore(int32_t core) {
    core_ = core != kCoreRamp ? kCoreTriangle : kCoreRamp;
    shapeDirty_ = true;
}
void OscVA::setCoreBias(double midpoint) {
    midpoint_ = std::isfinite(midpoint) ? std::clamp(midpoint, kMinMidpoint, kMaxMidpoint) : 0.5;
    shapeDirty_ = true;
}
void OscVA::setRolloff(float amount) {
    rolloff_ = std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.0f;
    updateRolloff();
}
void OscVA::setPull(double amount) { pull_ = std::isfinite(amount) ? std::clamp(amount, 0.0, 0.25) : 0.0; }
void OscVA::setPwDepth(float depth) {
    pwDepth_ = std::isfinite(depth) ? std::clamp(depth, 0.0f, 1.0f) : 0.0f;
    shapeDirty_ = true;
}
void OscVA::setPwMode(int32_t mode) {
    pwMode_ = mode == kPwSum ? kPwSum : kPwDiff;
    shapeDirty_ = true;
}
void OscVA::setPwDc(float amount) {
    pwDc_ = std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.0f;
    shapeDirty_ = true;
}
void OscVA::setSeed(uint32_t seed) {
    rng_.seed = seed;
    baseMidpoint_ = midpointFrom(mixedSeed(seed * 0x9e3779b97f4a7c15ull - 0x5db4512b69c11bf9ull));
    midpoint_ = baseMidpoint_;
    shapeDirty_ = true;
}
void OscVA::setSyncMode(int32_t mode) { syncMode_ = std::clamp<int32_t>(mode, kSyncOff, kSyncSoft); }
void OscVA::setPhaseMode(int32_t mode) { phaseMode_ = mode == kPhaseFree ? kPhaseFree : kPhaseKey; }
void OscVA::setPhase(double phase) { phase_ = std::isfinite(phase) ? frac(phase) : 0.0; }
void OscVA::setDirection(double direction) { direction_ = direction < 0.0 ? -1.0 : 1.0; }

void OscVA::updateRolloff() {
    if (!(rolloff_ > 0.0f)) {
        maxSlope_ = rolloffK_ = rolloffG_ = 0.0;
        return;
    }
    const double t = rolloff_ * kRolloffSeconds;
    maxSlope_ = 2.0 / (sampleRate_ * t);
    const double e = std::exp(-std::log(9.0) / (t * sampleRate_));
    rolloffG_ = 1.0 - e;
    rolloffK_ = rolloffG_ / maxSlope_;
}

double OscVA::drawCoreBias() const {
    uint64_t z = static_cast<uint64_t>(rng_.seed) * 0x9e3779b97f4a7c15ull;
    z ^= z >> 30;
    z *= 0xbf58476d1ce4e5b9ull;
    z ^= z >> 27;
    z *= 0x94d049bb133111ebull;
    z ^= z >> 31;
    const double u = static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(z >> 32))) * 0x1p-31;
    return midpointFrom(u);
}

// --- Event kernels ------------------------------------------------------------------------

void OscVA::addStep(double amplitude, double fraction) { ring_.add(residuals_->stepColumns, amplitude, fraction); }
void OscVA::addRamp(double amplitude, double fraction) { ring_.add(residuals_->rampColumns, amplitude, fraction); }
float OscVA::nextRandom() { return drawJitter(rng_); }
double OscVA::addGrit(double x) { return jitterStep(rng_, x); }

double OscVA::effectiveFrequency() const {
    double t = resetTimeUs_ * 1e-6;
    if (!(t > 0.0)) return frequency_;
    if (core_ == kCoreTriangle) t *= 2.0;  // the triangle core resets twice per period
    // Every period is lengthened by the reset time; the trim raises the target frequency so
    // that the lengthened period lands on it. The law is applied to |f|.
    const double sign = frequency_ < 0.0 ? -1.0 : 1.0;
    double f = std::abs(frequency_);
    if (resetTrim_ > 0.0 && 1.0 - t * f > 0.0) f = f / (1.0 - t * f) * resetTrim_ + (1.0 - resetTrim_) * f;
    f = f / (f * t + 1.0);
    return sign * f;
}

// --- Waveforms -----------------------------------------------------------------------------

// The bent ramp from -1 to +1 over y in [0, 1]: a straight line at curve 0, an S-bend with
// slope 2c at both ends otherwise.
double OscVA::curveH(double y) const {
    const double y2 = y * y;
    const double y3 = y2 * y;
    return 2.0 * (st_.c * (2.0 * y3 - 3.0 * y2 + y) + (3.0 * y2 - 2.0 * y3)) - 1.0;
}

double OscVA::curveSlope(double y) const {
    const double y2 = y * y;
    return 2.0 * (st_.c * (6.0 * y2 - 6.0 * y + 1.0) + (6.0 * y - 6.0 * y2));
}

void OscVA::refreshShape(double effectiveHz) {
    chooseShape(effectiveHz);
    const Shape k = st_.shape;
    shapeReadsPw_ = k == Shape::kSineWarp || k == Shape::kTriSum || k == Shape::kSawPw || k == Shape::kPulse ||
                    k == Shape::kTriCorePulse;
    bpCount_ = breakpoints(bp_);
}

// Only the frequency or the pulse width moved since the shape was built, and the shape reads the
// one that moved: its parts that read them are built again as chooseShape builds them. A saw of
// the ramp core reads the frequency alone (through its reset ramp) and stays a saw of the ramp
// core; the shapes that read the width read it alone and keep their kind.
void OscVA::refreshMoved(double effectiveHz) {
    switch (st_.shape) {
        case Shape::kSaw:
        case Shape::kSawReset:
        case Shape::kSawCurve:
        case Shape::kSawCurveReset:
            chooseSaw(effectiveHz);
            bpCount_ = breakpoints(bp_);
            return;
        // The width's shapes keep their kind: their breakpoints without the dispatch.
        case Shape::kPulse:
            st_.p = pw_;
            bpCount_ = breakpointsOf<Shape::kPulse>(bp_);
            return;
        case Shape::kTriCorePulse:
            st_.p = pw_;
            bpCount_ = breakpointsOf<Shape::kTriCorePulse>(bp_);
            return;
        case Shape::kSineWarp:
            st_.p = pw_;
            warpSine();
            bpCount_ = breakpointsOf<Shape::kSineWarp>(bp_);
            return;
        case Shape::kTriSum:
            st_.p = pw_;
            scaleTriSum();
            bpCount_ = breakpointsOf<Shape::kTriSum>(bp_);
            return;
        case Shape::kSawPw:
            st_.p = pw_;
            scaleSawPw();
            bpCount_ = breakpointsOf<Shape::kSawPw>(bp_);
            return;
        default:
            chooseShape(effectiveHz);
            bpCount_ = breakpoints(bp_);
            return;
    }
}

// The plain saw of the ramp core (no pulse-width depth): the reset ramp's share of the period
// at this frequency, and whether the comparator's timing bends it.
void OscVA::chooseSaw(double effectiveHz) {
    ShapeState& s = st_;
    const double t = resetTimeUs_ * 1e-6;
    // Below one sample of reset time the ramp is never drawn, whatever the frequency.
    shapeReadsHz_ = t * sampleRate_ >= 1.0;
    const double q = std::clamp(t * std::abs(effectiveHz), 0.0, 0.5);
    const bool resetRamp = q > 0.0 && t * sampleRate_ >= 1.0;
    const bool bent = jitter_ != 0.0f || rng_.amount != 0.0f || curve_ != 0.0f;
    s.fall = q;
    s.rise = 1.0 - q;
    if (resetRamp) {
        s.shape = bent ? Shape::kSawCurveReset : Shape::kSawReset;
    } else {
        s.shape = bent ? Shape::kSawCurve : Shape::kSaw;
    }
}

void OscVA::chooseShape(double effectiveHz) {
    ShapeState& s = st_;
    s.p = pw_;
    s.m = midpoint_;
    s.l = jitterOffset_;
    s.c = 1.0 + 0.45 * curve_;
    s.s = pwDepth_;
    s.g = (pwMode_ == kPwSum ? 1.0 : -1.0) * s.s;
    s.scale = 1.0;
    s.dc = 0.0;
    shapeReadsHz_ = false;
    if (core_ == kCoreTriangle && pwDepth_ == 0.0f) {
        static constexpr Shape kTriCore[4] = {Shape::kSine, Shape::kTriCoreTri, Shape::kTriCoreSaw, Shape::kTriCorePulse};
        s.shape = kTriCore[wave_];
        return;
    }
    const double depth = s.s;
    switch (wave_) {
        case kWaveSin:
            if (depth == 0.0) {
                s.shape = Shape::kSine;
            } else {
                s.shape = Shape::kSineWarp;
                warpSine();
            }
            break;
        case kWaveTri:
            if (depth == 0.0) {
                s.shape = Shape::kTri;
            } else {
                s.shape = Shape::kTriSum;
                scaleTriSum();
            }
            break;
        case kWaveSaw:
            if (depth != 0.0) {
                s.shape = Shape::kSawPw;
                scaleSawPw();
            } else {
                chooseSaw(effectiveHz);
            }
            break;
        default:
            s.shape = Shape::kPulse;
            break;
    }
}

// The parts of the width's shapes that read the width p and the depth.
void OscVA::warpSine() {
    // Phase distortion: the first half-cycle is squeezed into [0, p), the second stretched
    // over [p, 1); depth 0 is the plain sine.
    ShapeState& s = st_;
    const double p = s.p;
    const double depth = s.s;
    s.warpLo = depth / (2.0 * std::max(p, 1e-6)) + 1.0 - depth;
    s.warpHi = depth / (2.0 * std::max(1.0 - p, 1e-6)) + 1.0 - depth;
}

void OscVA::scaleTriSum() {
    ShapeState& s = st_;
    const double p = s.p;
    const double depth = s.s;
    const double tp = tri(p);
    const double peak = pwMode_ == kPwSum ? std::max(std::abs(tp - depth), std::abs(1.0 - depth * tp))
                                          : std::max(std::abs(tp + depth), std::abs(depth * tp + 1.0));
    s.scale = 1.0 / std::max(1.0, peak);
}

// The saw and a copy shifted by pw, subtracted (DIFF) or added (SUM). Without a DC term the
// offset stays the 0 chooseShape set.
void OscVA::scaleSawPw() {
    ShapeState& s = st_;
    const double p = s.p;
    const double depth = s.s;
    double a;
    if (pwDc_ == 0.0f || pwMode_ == kPwSum) {
        a = (2.0 * std::max(p, 1.0 - p) - 1.0) * depth + 1.0;
    } else {
        s.dc = pwDc_ * s.g * (2.0 * p - 1.0);
        const double u = 2.0 * p - 1.0 + s.dc;
        const double w = (1.0 - 2.0 * p) * s.g + s.dc;
        a = std::max({std::abs(u + s.g), std::abs(u - s.g), std::abs(w + 1.0), std::abs(w - 1.0)});
    }
    s.scale = 1.0 / std::max(1.0, a);
}

double OscVA::value(double x) const { return valueInline(x); }

OV_FORCE_INLINE double OscVA::valueInline(double x) const {
    const ShapeState& s = st_;
    switch (s.shape) {
        case Shape::kSine:
            return std::sin(kTwoPi * x);
        case Shape::kSineWarp: {
            const double theta = x < s.p ? x * s.warpLo : s.p * (1.0 - s.s) + 0.5 * s.s + (x - s.p) * s.warpHi;
            return std::sin(kTwoPi * theta);
        }
        case Shape::kTri:
            return tri(x);
        case Shape::kTriSum:
            return (tri(x) + s.g * tri(frac(x - s.p))) * s.scale;
        case Shape::kSaw:
            return 2.0 * x - 1.0;
        case Shape::kSawReset:
            return x < s.rise ? 2.0 * x / s.rise - 1.0 : 1.0 - 2.0 * (x - s.rise) / s.fall;
        case Shape::kSawCurve:
            return curveH(x + s.l);
        case Shape::kSawCurveReset:
            return x < s.rise ? curveH(x / s.rise + s.l) : 1.0 - 2.0 * (x - s.rise) / s.fall;
        case Shape::kSawPw:
            return (2.0 * x - 1.0 + s.g * (2.0 * frac(x - s.p) - 1.0) + s.dc) * s.scale;
        case Shape::kPulse:
            return x < s.p ? 1.0 : -1.0;
        case Shape::kTriCoreTri:
            return x < s.m ? curveH(x / s.m) : -curveH((x - s.m) / (1.0 - s.m));
        case Shape::kTriCoreSaw:
            return x < s.m ? 0.5 * (curveH(x / s.m) - 1.0) : 0.5 * (1.0 + curveH((x - s.m) / (1.0 - s.m)));
        case Shape::kTriCorePulse:
            return (x >= (1.0 - s.p) * s.m && x < s.m + (1.0 - s.m) * s.p) ? 1.0 : -1.0;
    }
    return 0.0;
}

double OscVA::slope(double x) const {
    const ShapeState& s = st_;
    switch (s.shape) {
        case Shape::kSine:
            return kTwoPi * std::cos(kTwoPi * x);
        case Shape::kSineWarp: {
            const bool lo = x < s.p;
            const double theta = lo ? x * s.warpLo : s.p * (1.0 - s.s) + 0.5 * s.s + (x - s.p) * s.warpHi;
            return (lo ? s.warpLo : s.warpHi) * kTwoPi * std::cos(kTwoPi * theta);
        }
        case Shape::kTri:
            return triSlope(x);
        case Shape::kTriSum:
            return (triSlope(x) + s.g * triSlope(frac(x - s.p))) * s.scale;
        case Shape::kSaw:
            return 2.0;
        case Shape::kSawReset:
            return x < s.rise ? 2.0 / s.rise : -2.0 / s.fall;
        case Shape::kSawCurve:
            return curveSlope(x + s.l);
        case Shape::kSawCurveReset:
            return x < s.rise ? curveSlope(x / s.rise + s.l) / s.rise : -2.0 / s.fall;
        case Shape::kSawPw:
            return (2.0 + 2.0 * s.g) * s.scale;
        case Shape::kPulse:
        case Shape::kTriCorePulse:
            return 0.0;
        case Shape::kTriCoreTri:
            return x < s.m ? curveSlope(x / s.m) / s.m : -curveSlope((x - s.m) / (1.0 - s.m)) / (1.0 - s.m);
        case Shape::kTriCoreSaw:
            return x < s.m ? 0.5 * curveSlope(x / s.m) / s.m : 0.5 * curveSlope((x - s.m) / (1.0 - s.m)) / (1.0 - s.m);
    }
    return 0.0;
}

// The breakpoints of shape K: the whole switch's case for K, so a caller that knows the shape
// (refreshMoved) takes it without the dispatch.
template <OscVA::Shape K>
OV_FORCE_INLINE int OscVA::breakpointsOf(Breakpoint* out) const {
    const ShapeState& s = st_;
    out[0] = {0.0, 0.0, 0.0, 0};
    int n = 1;
    // A breakpoint that lands on 0 (or 1) is part of the wrap.
    auto add = [&](double position, double jump, double slopeChange, int32_t grit) {
        const double pos = frac(position);
        if (pos == 0.0) {
            out[0].jump += jump;
            out[0].slope += slopeChange;
        } else {
            out[n++] = {pos, jump, slopeChange, grit};
        }
    };
    if constexpr (K == Shape::kSine) {
    } else if constexpr (K == Shape::kSineWarp) {
        out[0].slope = kTwoPi * (s.warpLo - s.warpHi);
        add(s.p, 0.0, kTwoPi * std::cos(kTwoPi * s.p * s.warpLo) * (s.warpHi - s.warpLo), 0);
    } else if constexpr (K == Shape::kTri) {
        out[0].slope = 8.0;
        add(0.5, 0.0, -8.0, 0);
    } else if constexpr (K == Shape::kTriSum) {
        out[0].slope = 8.0 * s.scale;
        add(0.5, 0.0, -8.0 * s.scale, 0);
        add(s.p, 0.0, 8.0 * s.g * s.scale, 0);
        add(s.p + 0.5, 0.0, -8.0 * s.g * s.scale, 0);
    } else if constexpr (K == Shape::kSaw) {
        out[0].jump = -2.0;
    } else if constexpr (K == Shape::kSawReset) {
        out[0].slope = 2.0 / s.rise + 2.0 / s.fall;
        add(s.rise, 0.0, -2.0 / s.fall - 2.0 / s.rise, 0);
    } else if constexpr (K == Shape::kSawCurve) {
        out[0].jump = curveH(s.l) - curveH(1.0 + s.l);
        out[0].grit = 1;
    } else if constexpr (K == Shape::kSawCurveReset) {
        out[0].slope = 2.0 * s.c / s.rise + 2.0 / s.fall;
        out[0].grit = 2;
        add(s.rise, 0.0, -2.0 / s.fall - 2.0 * s.c / s.rise, 2);
    } else if constexpr (K == Shape::kSawPw) {
        out[0].jump = -2.0 * s.scale;
        add(s.p, -2.0 * s.g * s.scale, 0.0, 0);
    } else if constexpr (K == Shape::kPulse) {
        out[0].jump = 2.0;
        add(s.p, -2.0, 0.0, 0);
    } else if constexpr (K == Shape::kTriCoreTri) {
        out[0].slope = 2.0 * s.c / s.m + 2.0 * s.c / (1.0 - s.m);
        out[0].grit = 2;
        add(s.m, 0.0, -2.0 * s.c / (1.0 - s.m) - 2.0 * s.c / s.m, 2);
    } else if constexpr (K == Shape::kTriCoreSaw) {
        out[0].jump = -2.0;
        out[0].slope = s.c / s.m - s.c / (1.0 - s.m);
        out[0].grit = 1;
        add(s.m, 0.0, s.c / (1.0 - s.m) - s.c / s.m, 0);
    } else if constexpr (K == Shape::kTriCorePulse) {
        add((1.0 - s.p) * s.m, 2.0, 0.0, 0);
        add(s.m + (1.0 - s.m) * s.p, -2.0, 0.0, 0);
    }
    (void)s;
    (void)add;
    return n;
}

int OscVA::breakpoints(Breakpoint* out) const {
    switch (st_.shape) {
        case Shape::kSine: return breakpointsOf<Shape::kSine>(out);
        case Shape::kSineWarp: return breakpointsOf<Shape::kSineWarp>(out);
        case Shape::kTri: return breakpointsOf<Shape::kTri>(out);
        case Shape::kTriSum: return breakpointsOf<Shape::kTriSum>(out);
        case Shape::kSaw: return breakpointsOf<Shape::kSaw>(out);
        case Shape::kSawReset: return breakpointsOf<Shape::kSawReset>(out);
        case Shape::kSawCurve: return breakpointsOf<Shape::kSawCurve>(out);
        case Shape::kSawCurveReset: return breakpointsOf<Shape::kSawCurveReset>(out);
        case Shape::kSawPw: return breakpointsOf<Shape::kSawPw>(out);
        case Shape::kPulse: return breakpointsOf<Shape::kPulse>(out);
        case Shape::kTriCoreTri: return breakpointsOf<Shape::kTriCoreTri>(out);
        case Shape::kTriCoreSaw: return breakpointsOf<Shape::kTriCoreSaw>(out);
        case Shape::kTriCorePulse: return breakpointsOf<Shape::kTriCorePulse>(out);
    }
    out[0] = {0.0, 0.0, 0.0, 0};
    return 1;
}

// --- Events --------------------------------------------------------------------------------

void OscVA::emit(const Breakpoint& bp, bool forward, double mu, double speed) {
    mu = std::max(mu, kEarliestEvent);
    double jump = forward ? bp.jump : -bp.jump;
    if (forward && bp.grit == 1) jump = addGrit(jump);
    if (jump != 0.0) addStep(jump, mu);
    // The slope change per sample is the same in both directions: crossing backwards swaps
    // the sides and negates the speed.
    double ramp = clampSlope(bp.slope * speed);
    if (forward && bp.grit == 2) ramp = addGrit(ramp);
    if (ramp != 0.0) addRamp(ramp, mu);
}

inline void OscVA::crossForward(double lo, double hi, double a, double v, double mu0) {
    for (int i = 1; i < bpCount_; ++i) {
        const Breakpoint& bp = bp_[i];
        if (bp.position > lo && bp.position <= hi) emit(bp, true, mu0 + (bp.position - a) / v, v);
    }
}

void OscVA::crossBackward(double lo, double hi, double a, double v, double mu0) {
    for (int i = bpCount_ - 1; i >= 1; --i) {
        const Breakpoint& bp = bp_[i];
        if (bp.position > lo && bp.position <= hi) emit(bp, false, mu0 + (a - bp.position) / -v, -v);
    }
}

void OscVA::forwardWrap(double mu, double speed) {
    ShapeState& s = st_;
    const bool triangleCore = s.shape == Shape::kTriCoreTri || s.shape == Shape::kTriCoreSaw ||
                              s.shape == Shape::kTriCorePulse;
    if (triangleCore) {
        // Each cycle the comparator turns around at a slightly different level.
        double m = baseMidpoint_;
        if (jitter_ > 0.0f) m += nextRandom() * jitter_ * kJitterSpan;
        if (sag_ > 0.0f) m += nextRandom() * sag_ * kSagMidpointSpan;
        midpoint_ = std::clamp(m, kMinMidpoint, kMaxMidpoint);
        s.m = midpoint_;
        bpCount_ = breakpoints(bp_);
    }
    if (s.shape == Shape::kSawCurve) {
        // The comparator fires a little early or late: the new cycle starts at a jittered
        // phase, and the jump carries the reset noise.
        const double l = jitter_ > 0.0f ? nextRandom() * jitter_ * kJitterSpan : 0.0;
        const double jump = addGrit(curveH(l) - curveH(1.0 + s.l));
        addStep(jump, std::max(mu, kEarliestEvent));
        jitterOffset_ = l;
        s.l = l;
        bpCount_ = breakpoints(bp_);
        return;
    }
    emit(bp_[0], true, mu, speed);
    if (s.shape == Shape::kSawCurveReset) {
        jitterOffset_ = jitter_ > 0.0f ? nextRandom() * jitter_ * kJitterSpan : 0.0;
        s.l = jitterOffset_;
    }
}

void OscVA::reverseDirection(double p, double mu, double from, double to, double speed) {
    const double change = clampSlope(slope(p) * speed * (to - from));
    if (change != 0.0) addRamp(change, std::max(mu, kEarliestEvent));
}

inline double OscVA::move(double a, double v, double mu0, double span, bool reportWrap) {
    if (v == 0.0 || !(span > 0.0)) return a;
    const double speed = std::abs(v);
    double end = a + v * span;
    if (v > 0.0) {
        crossForward(a, std::min(end, 1.0), a, v, mu0);
        if (end >= 1.0) {
            const double mu = mu0 + (1.0 - a) / v;
            forwardWrap(mu, speed);
            if (reportWrap) syncOut_ = std::clamp(mu, kEarliestEvent, 1.0);
            end -= 1.0;
            crossForward(0.0, end, a - 1.0, v, mu0);
            if (end >= 1.0) end = frac(end);
        }
        return end;
    }
    crossBackward(std::max(end, 0.0), a, a, v, mu0);
    if (end < 0.0) {
        const double mu = mu0 + a / speed;
        if (direction_ < 0.0) {
            // A reversed core bounces off the bottom and runs forward again.
            reverseDirection(0.0, mu, -1.0, 1.0, speed);
            direction_ = 1.0;
            end = -end;
            crossForward(0.0, std::min(end, 1.0), -a, speed, mu0);
            if (end >= 1.0) end = frac(end);
        } else {
            emit(bp_[0], false, mu, speed);
            end += 1.0;
            crossBackward(end, 1.0, a + 1.0, v, mu0);
            if (end < 0.0) end = frac(end);
        }
    }
    return end;
}

void OscVA::pulseWidthMotion() {
    // A pulse width that moves across the phase is an edge too. The previous sample was
    // drawn with the old width, this one with the new: the edge lies in the interval just
    // ended, at the point where the moving width met the phase.
    const double x = phase_;
    const double cur = pw_;
    if (pwKnown_ && cur != previousPw_) {
        const bool wasHigh = x < previousPw_;
        const bool isHigh = x < cur;
        if (wasHigh != isHigh) {
            const double at = std::clamp((x - previousPw_) / (cur - previousPw_), kEarliestEvent, 1.0);
            addStep(isHigh ? 2.0 : -2.0, at - 1.0);
        }
    }
    previousPw_ = cur;
    pwKnown_ = true;
}

OV_FORCE_INLINE double OscVA::tickCore(double fm, double sync) {
    syncOut_ = 0.0;
    if (!std::isfinite(fm)) fm = 0.0;
    if (!std::isfinite(sync)) sync = 0.0;
    // The waveform's shape, the frequency it plays and the plain phase step follow the
    // settings (every setter marks the shape dirty, the frequency and the pulse width their
    // own flags); they are rebuilt only after one changed. Everything else the shape reads is
    // a setting, or moves with its part of the shape (forwardWrap's midpoint and jitter): a
    // shape that reads neither the frequency nor the pulse width is the same after they move
    // (its stored width, unread, waits for the next build).
    if (dirty()) {
        if (shapeDirty_ || frequencyDirty_) {
            hz_ = effectiveFrequency();
            plainInc_ = hz_ / sampleRate_;
        }
        if (shapeDirty_) {
            refreshShape(hz_);
        } else if ((frequencyDirty_ && shapeReadsHz_) || (pulseWidthDirty_ && shapeReadsPw_)) {
            refreshMoved(hz_);
        }
        shapeDirty_ = false;
        frequencyDirty_ = false;
        pulseWidthDirty_ = false;
    }
    const double f = hz_;

    // MTPLY detune with amount 0 multiplies the frequency by 0: the core stands still and
    // only FM moves the read position.
    if (detuneMode_ == kDetuneMultiply && detuneAmount_ == 0.0f) return value(frac(fm * fmDepth_ + phase_));

    // Without FM or pull the step is (0 + 1) f / rate, which the cached plain step is exactly.
    const double fmTerm = fm * fmDepth_;
    double inc = plainInc_;
    if (fmTerm != 0.0 || pull_ > 0.0) {
        inc = (fmTerm + 1.0) * f;
        if (pull_ > 0.0) inc += std::sin(kTwoPi * (pullPhase_ - phase_)) * f * pull_;
        inc /= sampleRate_;
    }
    if (sag_ > 0.0f) {
        const double r = nextRandom();
        const double u = sagState_ + (r - sagState_) * sagCoefficient_;
        sagState_ = cleanState(u + (r - sagState_) * sagCoefficient_);
        inc *= 1.0 + sag_ * kSagPitchSpan * u;
    }
    if (!std::isfinite(inc)) inc = 0.0;

    if (st_.shape == Shape::kPulse) {
        pulseWidthMotion();
    } else {
        previousPw_ = pw_;
    }
    const double start = phase_;
    const double y = valueInline(start);  // a sample's value is the waveform before the advance
    const double v = direction_ * inc;

    if (syncMode_ == kSyncOff || !(sync > 0.0)) {
        phase_ = move(start, v, 0.0, 1.0, true);
    } else {
        const double n = std::min(sync, 1.0);
        const double p = move(start, v, 0.0, n, false);  // the phase at the master's wrap
        if (syncMode_ == kSyncHard) {
            const double jump = value(0.0) - value(p);
            if (jump != 0.0) addStep(jump, std::max(n, kEarliestEvent));
            const double bend = clampSlope(slope(0.0) * inc - slope(p) * direction_ * inc);
            if (bend != 0.0) addRamp(bend, std::max(n, kEarliestEvent));
            direction_ = 1.0;
            phase_ = move(0.0, inc, n, 1.0 - n, false);
        } else {
            const double from = direction_;
            direction_ = -direction_;
            reverseDirection(p, n, from, direction_, inc);
            phase_ = move(p, direction_ * inc, n, 1.0 - n, false);
        }
        syncOut_ = 0.0;
    }
    if (!(phase_ >= 0.0 && phase_ < 1.0)) phase_ = std::isfinite(phase_) ? frac(phase_) : 0.0;
    return ring_.push(static_cast<float>(y));
}

}  // namespace ov
