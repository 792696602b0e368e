#include "filters/ladder_filter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/clean_state.h"
#include "dsp/tanh_log_cosh_table.h"
#include "filters/log_cosh_grid.h"

namespace ov {
namespace {

constexpr double kPi = std::numbers::pi;
// Newton stops after an update below this (about 2^-12) or after kMaxNewtonSteps.
constexpr double kNewtonTolerance = 0.000244;
constexpr int kMaxNewtonSteps = 8;
// Below this step between arguments the antiderivative quotient loses its digits: use the
// curve at the midpoint instead.
constexpr double kAdaaTolerance = 1e-6;
// Quality 1 keeps its coefficients while the cutoff offset moves less than this (octaves).
constexpr double kOffsetHysteresis = 1e-4;

// tan(pi/4) as the machine computes it: the design formula's reference slope.
const double kQuarterTan = std::tan(kPi / 4.0);

}  // namespace

void Ladder::prepare(const double& sampleRate) {
    sampleRate_ = sampleRate > 0.0 && std::isfinite(sampleRate) ? sampleRate : kDefaultRate;
    LogCoshGrid::get();
    const auto design = designFilterResampler();
    for (auto& u : up_) u.setTaps(design);
    for (auto& d : down_) d.setTaps(design);
    reset();
}

void Ladder::reset() {
    s1_ = s2_ = s3_ = s4_ = 0.0;
    y4_ = 0.0;
    xPrev_ = 0.0;
    useGrid_ = drive_ > 1.0f || quality_ >= 3;
    fPrev_ = logCosh(0.0);
    thickState_ = 0.0;
    inputState_ = 0.0;
    lastOut_ = 0.0f;
    for (auto& u : up_) u.reset();
    for (auto& d : down_) d.reset();
}

void Ladder::setCutoff(double hz) {
    if (hz == hz) cutoff_ = std::clamp(hz, 20.0, 20000.0);
}

void Ladder::setResonance(float r) {
    if (r == r) resonance_ = std::clamp(r, 0.0f, kMaxResonance);
}

void Ladder::setDrive(float d) {
    if (d != d) return;
    const float clamped = std::clamp(d, 0.1f, 100.0f);
    if (clamped == drive_) return;
    drive_ = clamped;
    updateNonlinearity();
}

void Ladder::setPoles(int32_t n) { poles_ = std::clamp(n, 1, 4); }

void Ladder::setThickness(float t) {
    if (t == t) thickness_ = std::clamp(t, 0.0f, 1.0f);
}

void Ladder::setQuality(int32_t q) {
    quality_ = std::clamp(q, 0, 4);
    coefValid_ = false;
    updateNonlinearity();
}

void Ladder::updateNonlinearity() {
    const bool wanted = drive_ > 1.0f || quality_ >= 3;
    if (wanted == useGrid_) return;
    useGrid_ = wanted;
    fPrev_ = logCosh(xPrev_);
}

double Ladder::logCosh(double x) const {
    if (useGrid_) return LogCoshGrid::get().value(x);
    const double ax = std::fabs(x);
    return ax >= LogCoshGrid::kLimit ? ax - std::numbers::ln2 : ov::logCosh(x);
}

void Ladder::tanhStep(double a, double& value, double& slope, double& fa, bool& fComputed) const {
    const double d = a - xPrev_;
    if (std::fabs(d) > kAdaaTolerance) {
        double tanhA;
        if (useGrid_) {
            const LogCoshAndSlope e = LogCoshGrid::get().eval(a);
            fa = e.value;
            tanhA = e.slope;
        } else {
            // log cosh and tanh from one exponential: with e = exp(-2|a|),
            // log cosh a = log1p(e) + |a| - ln 2 and tanh |a| = (1 - e) / (1 + e).
            const double ax = std::fabs(a);
            const double e = std::exp(-2.0 * ax);
            fa = std::log1p(e) + ax - std::numbers::ln2;
            tanhA = std::copysign((1.0 - e) / (1.0 + e), a);
        }
        const double df = fa - fPrev_;
        const double inv = 1.0 / d;
        value = df * inv;
        slope = (tanhA - value) * inv;  // = (tanh(a) d - df) / d^2
        fComputed = true;
        return;
    }
    const double mid = 0.5 * (a + xPrev_);
    value = useGrid_ ? LogCoshGrid::get().eval(mid).slope : std::tanh(mid);
    slope = 0.5 * (1.0 - value * value);
    fComputed = false;
}

void Ladder::computeCoefs(double octaves, double rate) {
    if (coefValid_ && rate == coefKey_.rate && cutoff_ == coefKey_.cutoff && drive_ == coefKey_.drive &&
        resonance_ == coefKey_.resonance && thickness_ == coefKey_.thickness) {
        const bool sameOffset = quality_ == 1 ? std::fabs(octaves - coefKey_.octaves) < kOffsetHysteresis
                                              : octaves == coefKey_.octaves;
        if (sameOffset) return;
    }
    const double fMax = 0.45 * rate;
    const double fc = std::clamp(cutoff_ * std::exp2(octaves), 20.0, fMax);

    LadderCoefs c;
    c.thickActive = thickness_ > 0.0f && resonance_ > 0.0f;
    double fth = 0.0;
    double theta = 0.0;
    if (c.thickActive) {
        fth = std::clamp(0.35 * thickness_ * fc, 0.1, fMax);
        theta = std::atan(fth / fc);
    }
    // Design frequency: each stage must contribute a quarter of the loop's -180 degrees at fc,
    // minus the half-sample delay of the anti-aliased tanh (and the thickness low-pass's lag).
    const double lambda = kPi - kPi * fc / rate;
    const double fd = std::clamp(fc * kQuarterTan / std::tan((lambda + theta) / 4.0), 20.0, fMax);

    const double t = std::tan(kPi * fd / rate);
    c.g = t / (1.0 + t);
    c.g4 = c.g * c.g * c.g * c.g;
    c.k = resonance_;
    c.driveGain = drive_;
    c.outGain = drive_ < 1.0f ? 1.0 / drive_ : 1.0;
    if (c.thickActive) {
        const double tA = std::tan(kPi * fth / rate);
        c.thickA = tA / (1.0 + tA);
        const double ratio = fc / fd;
        const double tq = std::tan(lambda / 4.0) / kQuarterTan;
        const double shape = (ratio * ratio + 1.0) / (tq * tq + 1.0);
        const double h = std::sqrt((fth / fc) * (fth / fc) + 1.0) * shape * shape;
        c.kThick = std::min(4.0, h) * (1.0 - c.thickA) * c.k;
        c.thickBoost = thickness_ * c.kThick / (1.0 - c.thickA);
        const double j = std::tan(0.8 * kPi * fth / rate);
        c.inputA = j / (j + 1.0);
    } else {
        c.thickA = 0.0;
        c.kThick = c.k;
        c.thickBoost = 0.0;
        c.inputA = 0.0;
    }
    coef_ = c;
    coefKey_ = {octaves, rate, cutoff_, drive_, resonance_, thickness_};
    coefValid_ = true;
}

double Ladder::tick(double x) {
    const LadderCoefs& c = coef_;
    ++coreRuns_;
    double e = 0.0;
    if (c.thickActive) {
        e = c.kThick * thickState_;
        const double old = inputState_;
        const double v = (x - old) * c.inputA;
        inputState_ = cleanState(old + 2.0 * v);
        x = x + (1.0 - c.inputA) * (x - old) * c.thickBoost;
    }
    const double g = c.g;
    const double h = 1.0 - g;
    // The fourth stage's output without the input's contribution.
    const double s = g * g * g * h * s1_ + g * g * h * s2_ + g * h * s3_ + h * s4_;

    updateNonlinearity();
    const double u0 = x * c.driveGain;
    const double kf = c.thickActive ? c.kThick : c.k;
    auto argument = [&](double y) { return u0 - kf * y + e; };

    double w, slope, fa;
    bool fComputed;
    double y = y4_;
    if (quality_ != 0) {
        for (int n = 0; n < kMaxNewtonSteps; ++n) {
            tanhStep(argument(y), w, slope, fa, fComputed);
            const double step = (y - c.g4 * w - s) / (c.kThick * c.g4 * slope + 1.0);
            y -= step;
            if (std::fabs(step) < kNewtonTolerance) break;
        }
    } else {
        tanhStep(argument(y), w, slope, fa, fComputed);
        y = c.g4 * w + s;
    }
    y = cleanState(y);
    const double a = argument(y);
    tanhStep(a, w, slope, fa, fComputed);
    xPrev_ = cleanState(a);
    fPrev_ = fComputed && xPrev_ == a ? fa : logCosh(xPrev_);

    const double y1 = h * s1_ + g * w;
    s1_ = cleanState(2.0 * y1 - s1_);
    const double y2 = h * s2_ + g * y1;
    s2_ = cleanState(2.0 * y2 - s2_);
    const double y3 = h * s3_ + g * y2;
    s3_ = cleanState(2.0 * y3 - s3_);
    const double y4 = h * s4_ + g * y3;
    s4_ = cleanState(2.0 * y4 - s4_);
    y4_ = cleanState(y4);

    if (c.thickActive) thickState_ = cleanState(thickState_ + 2.0 * (y4 - thickState_) * c.thickA);

    double out;
    if (bandpass_) {
        out = poles_ == 2 ? 2.0 * (y1 - y2) : 4.0 * (y2 - 2.0 * y3 + y4);
    } else if (highpass_) {
        switch (poles_) {
            case 1: out = w - y1; break;
            case 2: out = w - 2.0 * y1 + y2; break;
            case 3: out = w - 3.0 * y1 + 3.0 * y2 - y3; break;
            default: out = w - 4.0 * y1 + 6.0 * y2 - 4.0 * y3 + y4; break;
        }
    } else {
        switch (poles_) {
            case 1: out = y1; break;
            case 2: out = y2; break;
            case 3: out = y3; break;
            default: out = y4; break;
        }
    }
    return clampScaledInput(out, c.outGain);
}

void Ladder::process(const float* in, float* out) {
    // A non-finite sample reads as silence; a non-finite offset as no offset.
    const double x = std::isfinite(in[0]) ? in[0] : 0.0;
    const double octaves = std::isfinite(in[1]) ? in[1] : 0.0;
    const int stages = quality_ == 4 ? 2 : (quality_ == 3 ? 1 : 0);
    float y;
    if (stages == 0) {
        computeCoefs(octaves, sampleRate_);
        y = static_cast<float>(tick(x));
    } else if (stages == 1) {
        computeCoefs(octaves, 2.0 * sampleRate_);
        const FilterUpsampledPair p = up_[0].process(static_cast<float>(x));
        const float a = static_cast<float>(tick(p.first));
        const float b = static_cast<float>(tick(p.second));
        y = down_[0].process(a, b);
    } else {
        computeCoefs(octaves, 4.0 * sampleRate_);
        const FilterUpsampledPair p = up_[0].process(static_cast<float>(x));
        const FilterUpsampledPair q0 = up_[1].process(p.first);
        const FilterUpsampledPair q1 = up_[1].process(p.second);
        const float a0 = static_cast<float>(tick(q0.first));
        const float a1 = static_cast<float>(tick(q0.second));
        const float d0 = down_[1].process(a0, a1);
        const float b0 = static_cast<float>(tick(q1.first));
        const float b1 = static_cast<float>(tick(q1.second));
        const float d1 = down_[1].process(b0, b1);
        y = down_[0].process(d0, d1);
    }
    out[0] = lastOut_ = y;
}

}  // namespace ov
