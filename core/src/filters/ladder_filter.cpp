#include "filters/ladder_filter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "dsp/clean_state.h"
#include "filters/ladder_stage_gain.h"
#include "filters/log_cosh_grid.h"
#include "filters/prewarp_tan.h"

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
// log2 of the highest cutoff, 0.45 of the processing rate.
const double kLog2HighestRatio = std::log2(0.45);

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
    const LogCoshGrid& grid = LogCoshGrid::get();
    return useGrid_ ? grid.value(x) : grid.evalExact(x).value;
}

namespace {

// The two ways of evaluating log cosh with its slope from the log-cosh grid: to double
// precision (the quintic interpolant), or the grid's own cubic.
struct ExactCurve {
    const LogCoshGrid& grid;
    LogCoshAndSlope operator()(double x) const { return grid.evalExact(x); }
};

struct GridCurve {
    const LogCoshGrid& grid;
    LogCoshAndSlope operator()(double x) const { return grid.eval(x); }
};

// cleanState without a branch: 0 unless kStateFloor <= |v| <= the largest double (NaN fails).
inline double cleanLadderState(double v) {
    const double a = std::fabs(v);
    const bool keep = (a >= kStateFloor) & (a <= std::numeric_limits<double>::max());
    return keep ? v : 0.0;
}

}  // namespace

bool Ladder::coefsCurrent(double octaves, double rate) const {
    if (!(coefValid_ && rate == coefKey_.rate && cutoff_ == coefKey_.cutoff && drive_ == coefKey_.drive &&
          resonance_ == coefKey_.resonance && thickness_ == coefKey_.thickness))
        return false;
    return quality_ == 1 ? std::fabs(octaves - coefKey_.octaves) < kOffsetHysteresis : octaves == coefKey_.octaves;
}

void Ladder::computeCoefs(double octaves, double rate) {
    if (!coefsCurrent(octaves, rate)) designCoefs(octaves, rate);
}

void Ladder::designCoefs(double octaves, double rate) {
    LadderCoefs c;
    c.thickActive = thickness_ > 0.0f && resonance_ > 0.0f;
    c.k = resonance_;
    c.driveGain = drive_;
    c.outGain = drive_ < 1.0f ? 1.0 / drive_ : 1.0;
    const double fMax = 0.45 * rate;
    if (!c.thickActive) {
        // G depends on fc/rate alone: read it in octaves from the stage-gain table, with the
        // fc clamp (20 Hz .. 0.45 rate) applied to log2(fc/rate).
        if (cutoff_ != ratioKeyCutoff_ || rate != ratioKeyRate_) {
            ratioKeyCutoff_ = cutoff_;
            ratioKeyRate_ = rate;
            log2CutoffRatio_ = std::log2(cutoff_ / rate);
            log2LowestRatio_ = std::log2(20.0 / rate);
        }
        const double log2Ratio = std::clamp(log2CutoffRatio_ + octaves, log2LowestRatio_, kLog2HighestRatio);
        c.g = LadderStageGainTable::get().gain(log2Ratio, rate);
        c.g4 = c.g * c.g * c.g * c.g;
        c.thickA = 0.0;
        c.kThick = c.k;
        c.thickBoost = 0.0;
        c.inputA = 0.0;
    } else {
        const double piOverRate = kPi / rate;
        const double fc = std::clamp(cutoff_ * std::exp2(octaves), 20.0, fMax);
        const double fth = std::clamp(0.35 * thickness_ * fc, 0.1, fMax);
        const double theta = std::atan(fth / fc);
        // Design frequency: each stage must contribute a quarter of the loop's -180 degrees at
        // fc, minus the half-sample delay of the anti-aliased tanh and the thickness low-pass's
        // lag. The tangents come as fractions so each formula spends one division.
        const double lambda = kPi - fc * piOverRate;
        const TanFraction quarter = prewarpTanFraction((lambda + theta) / 4.0);
        const double fd = std::clamp(fc * kQuarterTan * quarter.den / quarter.num, 20.0, fMax);
        const TanFraction t = prewarpTanFraction(fd * piOverRate);
        c.g = t.num / (t.num + t.den);  // t / (1 + t)
        c.g4 = c.g * c.g * c.g * c.g;
        const TanFraction tA = prewarpTanFraction(fth * piOverRate);
        c.thickA = tA.num / (tA.num + tA.den);
        const double ratio = fc / fd;
        const double tq = prewarpTan(lambda / 4.0) / kQuarterTan;
        const double shape = (ratio * ratio + 1.0) / (tq * tq + 1.0);
        const double h = std::sqrt((fth / fc) * (fth / fc) + 1.0) * shape * shape;
        c.kThick = std::min(4.0, h) * (1.0 - c.thickA) * c.k;
        c.thickBoost = thickness_ * c.kThick / (1.0 - c.thickA);
        const TanFraction j = prewarpTanFraction(0.8 * fth * piOverRate);
        c.inputA = j.num / (j.num + j.den);
    }
    coef_ = c;
    coefKey_ = {octaves, rate, cutoff_, drive_, resonance_, thickness_};
    coefValid_ = true;
}

double Ladder::tick(double x) {
    // The setters of drive and quality keep the method current (updateNonlinearity), so the
    // choice is read here, once per sample, and the core runs with it fixed.
    const LogCoshGrid& grid = LogCoshGrid::get();
    return useGrid_ ? tickWith(x, GridCurve{grid}) : tickWith(x, ExactCurve{grid});
}

template <class Curve>
double Ladder::tickWith(double x, const Curve& curve) {
    const LadderCoefs& c = coef_;
    ++coreRuns_;
    double e = 0.0;
    if (c.thickActive) {
        e = c.kThick * thickState_;
        const double old = inputState_;
        const double v = (x - old) * c.inputA;
        inputState_ = cleanLadderState(old + 2.0 * v);
        x = x + (1.0 - c.inputA) * (x - old) * c.thickBoost;
    }
    const double g = c.g;
    const double h = 1.0 - g;
    const double s1 = s1_, s2 = s2_, s3 = s3_, s4 = s4_;
    // The fourth stage's output without the input's contribution.
    const double s = g * g * g * h * s1 + g * g * h * s2 + g * h * s3 + h * s4;

    const double u0 = x * c.driveGain;
    const double kf = c.thickActive ? c.kThick : c.k;
    const double xPrev = xPrev_;
    const double fPrev = fPrev_;
    const double g4 = c.g4;
    const double loopGain = c.kThick * g4;

    // Antiderivative tanh from xPrev to a: (F(a) - F(xPrev)) / (a - xPrev), or the curve at the
    // midpoint when the two arguments are too close for the quotient.
    double y = y4_;
    if (quality_ != 0) {
        for (int n = 0; n < kMaxNewtonSteps; ++n) {
            const double a = u0 - kf * y + e;
            const double d = a - xPrev;
            double w, slope;
            if (std::fabs(d) > kAdaaTolerance) {
                const LogCoshAndSlope f = curve(a);
                const double inv = 1.0 / d;
                w = (f.value - fPrev) * inv;
                slope = (f.slope - w) * inv;  // = (tanh(a) d - (F(a) - F(xPrev))) / d^2
            } else {
                w = curve(0.5 * (a + xPrev)).slope;
                slope = 0.5 * (1.0 - w * w);
            }
            const double step = (y - g4 * w - s) / (loopGain * slope + 1.0);
            y -= step;
            if (std::fabs(step) < kNewtonTolerance) break;
        }
    } else {
        const double a = u0 - kf * y + e;
        const double d = a - xPrev;
        const double w = std::fabs(d) > kAdaaTolerance ? (curve(a).value - fPrev) / d : curve(0.5 * (a + xPrev)).slope;
        y = g4 * w + s;
    }
    y = cleanLadderState(y);
    const double a = u0 - kf * y + e;
    const double d = a - xPrev;
    const double aKept = cleanLadderState(a);
    double w;
    if (std::fabs(d) > kAdaaTolerance) {
        const double fa = curve(a).value;
        w = (fa - fPrev) / d;
        fPrev_ = aKept == a ? fa : curve(aKept).value;
    } else {
        w = curve(0.5 * (a + xPrev)).slope;
        fPrev_ = curve(aKept).value;
    }
    xPrev_ = aKept;

    const double y1 = h * s1 + g * w;
    s1_ = cleanLadderState(2.0 * y1 - s1);
    const double y2 = h * s2 + g * y1;
    s2_ = cleanLadderState(2.0 * y2 - s2);
    const double y3 = h * s3 + g * y2;
    s3_ = cleanLadderState(2.0 * y3 - s3);
    const double y4 = h * s4 + g * y3;
    s4_ = cleanLadderState(2.0 * y4 - s4);
    y4_ = cleanLadderState(y4);

    if (c.thickActive) thickState_ = cleanLadderState(thickState_ + 2.0 * (y4 - thickState_) * c.thickA);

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
    float y;
    if (quality_ < 3) {
        computeCoefs(octaves, sampleRate_);
        y = static_cast<float>(tick(x));
    } else if (quality_ == 3) {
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
