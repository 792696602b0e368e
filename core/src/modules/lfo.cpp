#include "modules/lfo.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/clean_state.h"
#include "dsp/constants.h"
#include "dsp/mix64.h"
#include "modules/clean_sample.h"

namespace ov {

namespace {

// Stream keys above every draw counter a running LFO can reach: the analog duty skew and the
// two attractor placements take their own values of the seed's stream.
constexpr uint32_t kAnalogKey = 0xffffffffu;
constexpr uint32_t kLorenzKey = 0xfffffffeu;
constexpr uint32_t kRosslerKey = 0xfffffffdu;
constexpr double kMaxDutySkew = 0.05;
constexpr double kAnalogSeconds = 0.002;  // slew time at full analog amount
constexpr double kDrunkStep = 0.5;

uint64_t hashOf(uint32_t seed, uint32_t n) { return mix64((static_cast<uint64_t>(seed) << 32) | n); }

// Top 32 bits as a fraction of one, in [0, 1).
double unitOf(uint64_t h) { return static_cast<double>(h >> 32) * 0x1p-32; }

// Two-sample polynomial band-limited step at a phase edge: t the phase since the edge, dt the
// phase step. Only for 0 < dt < 0.5; at higher steps the edge cannot be smoothed.
double blep(double t, double dt) {
    if (!(dt > 0.0 && dt < 0.5)) return 0.0;
    if (t < dt) {
        const double u = t / dt;
        return 2.0 * u - u * u - 1.0;
    }
    if (t > 1.0 - dt) {
        const double u = (t - 1.0) / dt;
        return u * u + 2.0 * u + 1.0;
    }
    return 0.0;
}

double wrapUnit(double x) {
    if (!std::isfinite(x)) return 0.0;
    x -= std::floor(x);
    return x < 1.0 ? x : 0.0;
}

}  // namespace

void Lfo::prepare(const double& sampleRate) {
    sampleRate_ = sampleRate > 0.0 ? sampleRate : kDefaultRate;
    updateAnalog();
    reset();
}

void Lfo::reset() {
    pending_ = false;
    updateCountdown_ = kUpdateSamples;
    drawCounter_ = 1;
    rateScale_ = 1.0;
    updateIncrement();  // and prepare's new sample rate
    phase_ = 0.0;
    lastOutput_ = 0.0f;
    randomTarget_ = randomOutput_ = streamValue(0);
    reseedChaos();
    analogSlewState_ = 0.0;
    analogSmoothState_ = 0.0;
    segmentValue_ = 0.0;
    segmentSlope_ = 0.0;
}

double Lfo::streamValue(uint32_t n) const {
    return static_cast<double>(hashOf(seed_, n) >> 40) * 0x1p-23 - 1.0;
}

double Lfo::draw() { return streamValue(drawCounter_++); }

void Lfo::seed(uint32_t seed) {
    seed_ = seed;
    drawCounter_ = 1;
    randomTarget_ = randomOutput_ = streamValue(0);
    reseedChaos();
    updateAnalog();
}

void Lfo::updateAnalog() {
    if (pending_) settle();  // evaluated with the duty it was processed under
    if (!(analog_ > 0.0f)) {
        analogSlew_ = 0.0;
        duty_ = dutyRest_ = 0.5;
        analogCoef_ = 0.0;
        return;
    }
    const double a = analog_;
    const double r = static_cast<double>(hashOf(seed_, kAnalogKey) >> 32) * 0x1p-31 - 1.0;
    duty_ = 0.5 + r * a * kMaxDutySkew;
    dutyRest_ = 1.0 - duty_;
    const double t = kAnalogSeconds * a;
    analogSlew_ = 2.0 / (sampleRate_ * t);
    analogCoef_ = std::min(1.0 - std::exp(-1.0 / (0.25 * t * sampleRate_)), 1.0);
}

void Lfo::reseedChaos() {
    placeLorenz(lorenz_.x, lorenz_.y, lorenz_.z, kLorenzOrbit, unitOf(hashOf(seed_, kLorenzKey)));
    placeRossler(rossler_.x, rossler_.y, rossler_.z, kRosslerOrbit, unitOf(hashOf(seed_, kRosslerKey)));
}

void Lfo::setShape(int32_t shape) {
    const int32_t s = shape >= 0 && shape < kShapeCount ? shape : kSine;
    if (s == shape_) return;
    if (pending_) settle();
    shape_ = s;
    updateCountdown_ = kUpdateSamples;
}

void Lfo::setPhase(double phase) {
    phase_ = wrapUnit(phase);
    updateCountdown_ = kUpdateSamples;
}

void Lfo::setPhaseOffset(double offset) {
    const double v = wrapUnit(offset);
    if (v == phaseOffset_) return;
    phaseOffset_ = v;
    updateCountdown_ = kUpdateSamples;
}

void Lfo::setSmooth(float smooth) {
    smooth_ = smooth > 0.0f ? std::min(smooth, 1.0f) : 0.0f;
    smoothRate_ = smooth_ > 0.0f ? 2.0 / smooth_ : 0.0;
}

void Lfo::setAnalog(float amount) {
    analog_ = amount > 0.0f ? std::min(amount, 1.0f) : 0.0f;
    updateAnalog();
}

inline double Lfo::outputPhase() const {
    double p = phase_;
    if (phaseOffset_ != 0.0) {
        p += phaseOffset_;
        if (p >= 1.0) p -= 1.0;
    }
    return p;
}

// Advances the running phase; true when it wrapped.
inline bool Lfo::advancePhase(double inc) {
    phase_ += inc;
    if (phase_ >= 1.0 || phase_ < 0.0) {
        phase_ = wrapUnit(phase_);
        return true;
    }
    return false;
}

inline double Lfo::warp(double x) const {
    if (duty_ == 0.5) return x;
    return x < duty_ ? 0.5 * x / duty_ : 0.5 + 0.5 * (x - duty_) / dutyRest_;
}

double Lfo::slewRandom(double inc) {
    if (smooth_ > 0.0f) {
        const double step = std::fabs(inc) * smoothRate_;
        const double d = randomTarget_ - randomOutput_;
        if (d > step) {
            randomOutput_ += step;
        } else if (d < -step) {
            randomOutput_ -= step;
        } else {
            randomOutput_ = randomTarget_;
        }
    } else {
        randomOutput_ = randomTarget_;
    }
    return randomOutput_;
}

double Lfo::advanceChaos(ChaosState& s, double inc, bool lorenz) {
    if (lorenz) {
        advanceLorenz(s, inc);
    } else {
        advanceRossler(s, inc);
    }
    // A diverged or non-finite trajectory starts again from the seed's placement.
    if (chaosRunaway(s)) reseedChaos();
    return lorenz ? lorenzOutput(s) : rosslerOutput(s);
}

double Lfo::periodicValue(double p, double inc) const {
    switch (shape_) {
        case kTri: {
            const double w = warp(p);
            return w < 0.5 ? 4.0 * w - 1.0 : 3.0 - 4.0 * w;
        }
        case kSawUp: return 2.0 * p - 1.0 - blep(p, inc);
        case kSawDown: return 1.0 - 2.0 * p + blep(p, inc);
        case kSquare: {
            const bool high = p < duty_;
            const double q = high ? p + dutyRest_ : p - duty_;
            return blep(p, inc) + (high ? 1.0 : -1.0) - blep(q, inc);
        }
        default: return std::sin(kTwoPi * warp(p));
    }
}

void Lfo::settle() const {
    lastOutput_ = cleanSample(static_cast<float>(periodicValue(pendingPhase_, pendingInc_)));
    pending_ = false;
}

double Lfo::evaluate(double p, double inc, bool wrapped) {
    switch (shape_) {
        case kRandom:
            if (wrapped) randomTarget_ = draw();
            return slewRandom(inc);
        case kDrunk:
            if (wrapped) {
                // A step of up to +-0.5, folded back into -1..1 (the walk reflects at the walls).
                double h = kDrunkStep * draw() + randomTarget_ + 1.0;
                h -= 4.0 * std::floor(h / 4.0);
                randomTarget_ = (h > 2.0 ? 4.0 - h : h) - 1.0;
            }
            return slewRandom(inc);
        case kLorenz: return advanceChaos(lorenz_, inc, true);
        case kRossler: return advanceChaos(rossler_, inc, false);
        default: return periodicValue(p, inc);
    }
}

void Lfo::process(const float*, float* out) {
    const double p = outputPhase();
    const double inc = phaseIncrement();
    const bool wrapped = advancePhase(inc);
    updateCountdown_ = kUpdateSamples;
    if (deferred_ && shape_ <= kSquare && !(analog_ > 0.0f)) {
        pendingPhase_ = p;
        pendingInc_ = inc;
        pending_ = true;
        out[0] = 0.0f;
        return;
    }
    pending_ = false;
    double y = evaluate(p, inc, wrapped);
    if (analog_ > 0.0f && shape_ <= kSquare) {
        // Analog stage: a slew limit (a full swing takes at least 2 ms x amount) and a one-pole.
        const double g = std::clamp(y, analogSlewState_ - analogSlew_, analogSlewState_ + analogSlew_);
        analogSlewState_ = g;
        analogSmoothState_ = cleanState(analogSmoothState_ + (g - analogSmoothState_) * analogCoef_);
        y = analogSmoothState_;
    }
    lastOutput_ = cleanSample(static_cast<float>(y));
    out[0] = lastOutput_;
}

GraphKernel Lfo::graphKernel() const { return &directKernel<Lfo>; }

void Lfo::run(Module& module, const float* base, const int32_t* offsets, float* out, int32_t n) {
    Lfo& l = static_cast<Lfo&>(module);
    if (n <= 0 || !(l.deferred_ && l.shape_ <= kSquare && !(l.analog_ > 0.0f)))
        return directRunKernel<Lfo>(module, base, offsets, out, n);
    // process's deferred branch sample by sample: the phase steps (by the same increment every
    // sample: nothing moves the rate inside a run), the output waits to be read (at the last
    // sample's phase and step).
    const double inc = l.phaseIncrement();
    double phase = l.phase_;
    double last = phase;
    for (int32_t i = 0; i < n; ++i) {
        last = phase;
        phase += inc;
        if (phase >= 1.0 || phase < 0.0) phase = wrapUnit(phase);
    }
    std::fill_n(out, n, 0.0f);
    l.phase_ = last;
    l.pendingPhase_ = l.outputPhase();
    l.phase_ = phase;
    l.updateCountdown_ = kUpdateSamples;
    l.pendingInc_ = inc;
    l.pending_ = true;
}

float Lfo::tickControlRate() {
    const double inc = phaseIncrement();
    if (shape_ != kSine || analog_ > 0.0f || !(std::fabs(inc) * kUpdateSamples <= kControlRateMaxSegment)) {
        float out = 0.0f;
        process(nullptr, &out);
        return lastOutput();
    }
    pending_ = false;
    if (updateCountdown_ <= 0 || updateCountdown_ >= kUpdateSamples) {
        // One sine pair per segment: the start and the end of the next 8 samples.
        const double p0 = outputPhase();
        const double s0 = std::sin(kTwoPi * p0);
        const double s8 = std::sin(kTwoPi * (p0 + kUpdateSamples * inc));
        segmentValue_ = s0;
        segmentSlope_ = (s8 - s0) / kUpdateSamples;
        updateCountdown_ = kUpdateSamples;
    }
    const double y = segmentValue_;
    segmentValue_ += segmentSlope_;
    updateCountdown_ -= 1;
    advancePhase(inc);
    lastOutput_ = cleanSample(static_cast<float>(y));
    return lastOutput_;
}

}  // namespace ov
