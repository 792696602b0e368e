#include "filters/ladder_filter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <numbers>

#include "dsp/clean_state.h"
#include "dsp/double_lanes.h"
#include "filters/ladder_stage_gain.h"
#include "filters/log_cosh_grid.h"
#include "filters/prewarp_tan.h"

#if defined(OV_DOUBLE_LANES)
#define OV_LADDER_LANES 1
#else
#define OV_LADDER_LANES 0
#endif

// The lane step is one body called from each tier's loop, and the coefficient refresh is called
// from every run loop: inlined into each, their state stays in registers.
// The full redesign, rare, stays out of line.
#if defined(__GNUC__)
#define OV_LANE_INLINE __attribute__((always_inline))
#define OV_COLD __attribute__((noinline, cold))
#else
#define OV_LANE_INLINE
#define OV_COLD
#endif

namespace ov {
namespace {

constexpr double kPi = std::numbers::pi;
// Newton stops after an update below this (about 2^-12) or after kMaxNewtonSteps.
constexpr double kLadderNewtonTolerance = 0.000244;
constexpr int kMaxNewtonSteps = 8;
// Below this step between arguments the antiderivative quotient loses its digits: use the
// curve at the midpoint instead.
constexpr double kAdaaTolerance = 1e-6;
// The final tanh step reuses the last Newton evaluation when the argument moved less than
// this (2^-23) since: the step's linearisation is then exact to 2e-15, and the second-order
// Taylor series of log cosh to 3e-22.
constexpr double kReuseDistance = 0x1p-23;
// Quality 1 keeps its coefficients while the cutoff offset moves less than this (octaves).
constexpr double kOffsetHysteresis = 1e-4;

}  // namespace

Ladder::Ladder() : grid_(&LogCoshGrid::get()), stageGains_(&LadderStageGainTable::get()) {}

void Ladder::prepare(const double& sampleRate) {
    const double rate = sampleRate > 0.0 && std::isfinite(sampleRate) ? sampleRate : kDefaultRate;
    // The rate is an input of the coefficient set (quality changes clear it themselves).
    if (rate != sampleRate_) coefValid_ = false;
    sampleRate_ = rate;
    const auto design = designFilterResampler();
    for (auto& u : up_) u.setTaps(design);
    for (auto& d : down_) d.setTaps(design);
    reset();
}

void Ladder::reset() {
    st_ = LadderState{};
    useGrid_ = drive_ > 1.0f || quality_ >= 3;
    const LogCoshAndSlope f = logCosh(0.0);
    st_.fPrev = f.value;
    st_.tPrev = f.slope;
    lastOut_ = 0.0f;
    for (auto& u : up_) u.reset();
    for (auto& d : down_) d.reset();
}

// A setter that changes an input of the coefficient set clears coefValid_.
void Ladder::setCutoff(double hz) {
    if (hz != hz) return;
    const double clamped = std::clamp(hz, 20.0, 20000.0);
    if (clamped == cutoff_) return;
    cutoff_ = clamped;
    coefValid_ = false;
}

void Ladder::setResonance(float r) {
    if (r != r) return;
    const float clamped = std::clamp(r, 0.0f, kMaxResonance);
    if (clamped == resonance_) return;
    resonance_ = clamped;
    coefValid_ = false;
}

void Ladder::setDrive(float d) {
    if (d != d) return;
    const float clamped = std::clamp(d, 0.1f, 100.0f);
    if (clamped == drive_) return;
    drive_ = clamped;
    coefValid_ = false;
    updateNonlinearity();
}

void Ladder::setPoles(int32_t n) {
    poles_ = std::clamp(n, 1, 4);
    updateMix();
}

void Ladder::setHighpass(bool on) {
    highpass_ = on;
    updateMix();
}

void Ladder::setBandpass(bool on) {
    bandpass_ = on;
    updateMix();
}

void Ladder::updateMix() {
    // Band-pass wins over high-pass; it has a two-pole form and a four-pole one for every other
    // pole count.
    if (bandpass_) {
        mix_ = poles_ == 2 ? Mix::kBand2 : Mix::kBand4;
    } else {
        const int first = static_cast<int>(highpass_ ? Mix::kHigh1 : Mix::kLow1);
        mix_ = static_cast<Mix>(first + poles_ - 1);
    }
}

void Ladder::setThickness(float t) {
    if (t != t) return;
    const float clamped = std::clamp(t, 0.0f, 1.0f);
    if (clamped == thickness_) return;
    thickness_ = clamped;
    coefValid_ = false;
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
    const LogCoshAndSlope f = logCosh(st_.xPrev);
    st_.fPrev = f.value;
    st_.tPrev = f.slope;
}

LogCoshAndSlope Ladder::logCosh(double x) const { return useGrid_ ? grid_->eval(x) : grid_->evalExact(x); }

namespace {

// The two ways of evaluating log cosh with its slope from the log-cosh grid: to double
// precision (the quintic interpolant), or the grid's own cubic.
// Each also evaluates two arguments in lanes, with the same bits in each lane.
struct ExactCurve {
    const LogCoshGrid& grid;
    LogCoshAndSlope operator()(double x) const { return grid.evalExact(x); }
#if OV_LOG_COSH_LANES
    LogCoshLanes lanes(__m128d x) const { return grid.evalExactLanes(x); }
#endif
};

struct GridCurve {
    const LogCoshGrid& grid;
    LogCoshAndSlope operator()(double x) const { return grid.eval(x); }
#if OV_LOG_COSH_LANES
    LogCoshLanes lanes(__m128d x) const { return grid.evalLanes(x); }
#endif
};

// One antiderivative tanh step of the Newton iteration: the argument, log cosh and tanh there
// (unless midpoint), the step's value w and its slope dw/da.
struct LadderAdaaStep {
    double a = 0.0;
    double value = 0.0;
    double tanh = 0.0;
    double w = 0.0;
    double slope = 0.0;
    bool midpoint = true;
};

// cleanState without a branch: 0 unless kStateFloor <= |v| <= the largest double (NaN fails).
inline double cleanLadderState(double v) {
    const double a = std::fabs(v);
    const bool keep = (a >= kStateFloor) & (a <= std::numeric_limits<double>::max());
    return keep ? v : 0.0;
}

// cleanLadderState for a value that cannot be infinite: only the floor is left to apply (NaN
// still reads as 0). The stage states are such values: each stage is a stable one-pole
// (|state| stays below G / (1 - G) < 7 times its input's bound) driven by the tanh step, which
// is an average of tanh (|w| <= 1), so the four states stay below a few thousand.
inline double cleanFiniteState(double v) { return std::fabs(v) >= kStateFloor ? v : 0.0; }

// The four stage outputs y_n = p_n + G^n w (see runStages), for doubles or for lanes of them.
template <class T>
struct StageOutputs {
    T y1, y2, y3, y4;
};
template <class T>
inline StageOutputs<T> stageOutputs(T g, T h, T g4, T s1, T s2, T s3, T p4, T w) {
    const T q = s2 + g * s1;
    const T p1 = h * s1;
    const T p2 = h * q;
    const T p3 = h * (s3 + g * q);
    const T g2 = g * g;
    return {p1 + g * w, p2 + g2 * w, p3 + g2 * g * w, p4 + g4 * w};
}

}  // namespace

OV_LANE_INLINE inline void Ladder::computeCoefs(double octaves, double rate) {
    if (coefValid_) {
        if (octaves == coefOctaves_) return;
        if (quality_ == 1 && std::fabs(octaves - coefOctaves_) < kOffsetHysteresis) return;
        // Without thickness only G depends on the offset.
        if (!coef_.thickActive) return retuneStages(octaves, rate);
    }
    designCoefs(octaves, rate);
}

inline void Ladder::retuneStages(double octaves, double rate) {
    // G depends on fc/rate alone: read it in octaves from the stage-gain table, with the fc
    // clamp applied to log2(fc/rate). Only 20 Hz needs applying: the table holds G constant
    // from below 0.45 rate on (where the design frequency reaches its own clamp).
    const double log2Ratio = std::max(log2CutoffRatio_ + octaves, log2LowestRatio_);
    const double g = stageGains_->gain(log2Ratio, rate, gainCursor_);
    coef_.g = g;
    const double g2 = g * g;
    coef_.g4 = g2 * g2;
    coefOctaves_ = octaves;
}

OV_COLD void Ladder::designCoefs(double octaves, double rate) {
    LadderCoefs c;
    c.thickActive = thickness_ > 0.0f && resonance_ > 0.0f;
    c.k = resonance_;
    c.driveGain = drive_;
    c.outGain = drive_ < 1.0f ? 1.0 / drive_ : 1.0;
    if (!c.thickActive) {
        c.kThick = c.k;
        coef_ = c;
        coefValid_ = true;
        log2CutoffRatio_ = std::log2(cutoff_ / rate);
        log2LowestRatio_ = std::log2(20.0 / rate);
        retuneStages(octaves, rate);
        return;
    }
    const double fMax = 0.45 * rate;
    const double piOverRate = kPi / rate;
    const double fc = std::clamp(cutoff_ * std::exp2(octaves), 20.0, fMax);
    const double fth = std::clamp(0.35 * thickness_ * fc, 0.1, fMax);
    const double theta = std::atan(fth / fc);
    // Design frequency: each stage must contribute a quarter of the loop's -180 degrees at fc,
    // minus the half-sample delay of the anti-aliased tanh and the thickness low-pass's lag.
    // The tangents come as fractions so each formula spends one division.
    const double lambda = kPi - fc * piOverRate;
    const LadderStageDesign stage = designLadderStage(fc, theta, rate);
    const double fd = stage.fd;
    c.g = stage.g;
    c.g4 = c.g * c.g * c.g * c.g;
    const TanFraction tA = prewarpTanFraction(fth * piOverRate);
    c.thickA = tA.num / (tA.num + tA.den);
    const double ratio = fc / fd;
    const double tq = prewarpTan(lambda / 4.0) / kLadderQuarterTan;
    const double shape = (ratio * ratio + 1.0) / (tq * tq + 1.0);
    const double h = std::sqrt((fth / fc) * (fth / fc) + 1.0) * shape * shape;
    c.kThick = std::min(4.0, h) * (1.0 - c.thickA) * c.k;
    c.thickBoost = thickness_ * c.kThick / (1.0 - c.thickA);
    const TanFraction j = prewarpTanFraction(0.8 * fth * piOverRate);
    c.inputA = j.num / (j.num + j.den);
    coef_ = c;
    coefOctaves_ = octaves;
    coefValid_ = true;
}

template <class Curve>
double Ladder::solveLoop(const LoopEquation& eq, const Curve& curve, LadderState& st) {
    const double xPrev = st.xPrev;
    if (quality_ == 0) return solveLoopInFull(eq, st.y4, curve, st);
    // Newton on y, residual y - g4 w(u - kf y) - p4. It starts at the root of the loop with the
    // tanh step linearised at the previous argument, w ~ tanh(xPrev) + (1 - tanh^2(xPrev))
    // (a - xPrev) / 2, which is off only by the curvature of the tanh over one sample's move,
    // so the first step nearly always ends the iteration.
    const double t = st.tPrev;
    const double m = 0.5 * (1.0 - t * t);
    // (The reciprocal is taken before S is known: S comes last, from the previous sample's
    // stages.)
    const double reciprocal = 1.0 / (eq.loopGain * m + 1.0);
    const double start = (eq.g4 * (t + m * (eq.u - xPrev)) + eq.p4) * reciprocal;
    const double a0 = eq.u - eq.kf * start;
    const double d0 = a0 - xPrev;
    if (std::fabs(d0) > kAdaaTolerance) {
        // The antiderivative tanh step w = (F(a) - F(xPrev)) / (a - xPrev) and its slope
        // dw/da = (tanh(a) - w) / (a - xPrev).
        const LogCoshAndSlope f = curve(a0);
        const double inv = 1.0 / d0;
        const double w0 = (f.value - st.fPrev) * inv;
        const double slope = (f.slope - w0) * inv;
        const double step = (start - eq.g4 * w0 - eq.p4) / (eq.loopGain * slope + 1.0);
        const double moved = eq.kf * step;  // how far the step moves the argument
        if (std::fabs(step) < kLadderNewtonTolerance && std::fabs(moved) < kReuseDistance) {
            // The step moved the argument by a hair (often by nothing): the step's own
            // linearisation gives w there, and log cosh and tanh follow by their Taylor series,
            // so the final argument costs no evaluation. (The start and the step are finite here,
            // so y and a are.)
            const double y = cleanFiniteState(start - step);
            const double a = eq.u - eq.kf * y;
            const double da = a - a0;  // the move as taken, for log cosh at the stored argument
            if (std::fabs(a - xPrev) > kAdaaTolerance && std::fabs(a) >= kStateFloor) {
                const double curvature = 1.0 - f.slope * f.slope;
                st.xPrev = a;
                st.fPrev = f.value + da * (f.slope + 0.5 * da * curvature);
                st.tPrev = f.slope + da * curvature;
                return w0 + slope * moved;
            }
        }
    }
    // (Through a copy, so that a run's state, whose address goes nowhere else, stays in
    // registers on the usual path.)
    LadderState full = st;
    const double w = solveLoopInFull(eq, start, curve, full);
    st = full;
    return w;
}

template <class Curve>
double Ladder::solveLoopInFull(const LoopEquation& eq, double y, const Curve& curve, LadderState& st) {
    const double xPrev = st.xPrev;
    const double fPrev = st.fPrev;
    // The antiderivative tanh step from xPrev to a with its slope dw/da; the curve at the
    // midpoint when the two arguments are too close for the quotient.
    LadderAdaaStep last;
    auto evaluate = [&](double a) {
        const double d = a - xPrev;
        if (std::fabs(d) > kAdaaTolerance) {
            const LogCoshAndSlope f = curve(a);
            const double inv = 1.0 / d;
            const double w = (f.value - fPrev) * inv;
            last = {a, f.value, f.slope, w, (f.slope - w) * inv, false};
        } else {
            const double w = curve(0.5 * (a + xPrev)).slope;
            last = {a, 0.0, 0.0, w, 0.5 * (1.0 - w * w), true};
        }
    };
    double lastStep = 0.0;
    if (quality_ != 0) {
        for (int n = 0; n < kMaxNewtonSteps; ++n) {
            evaluate(eq.u - eq.kf * y);
            lastStep = (y - eq.g4 * last.w - eq.p4) / (eq.loopGain * last.slope + 1.0);
            y -= lastStep;
            if (std::fabs(lastStep) < kLadderNewtonTolerance) break;
        }
    } else {
        // One evaluation, no iteration.
        evaluate(eq.u - eq.kf * y);
        y = eq.g4 * last.w + eq.p4;
    }
    y = cleanLadderState(y);
    const double a = eq.u - eq.kf * y;
    const double d = a - xPrev;
    const double aKept = cleanLadderState(a);
    const double moved = a - last.a;
    double w;
    if (std::fabs(moved) < kReuseDistance && !last.midpoint && std::fabs(d) > kAdaaTolerance && aKept == a) {
        // As in solveLoop.
        const double curvature = 1.0 - last.tanh * last.tanh;
        w = last.w + last.slope * moved;
        st.fPrev = last.value + moved * (last.tanh + 0.5 * moved * curvature);
        st.tPrev = last.tanh + moved * curvature;
    } else if (std::fabs(d) > kAdaaTolerance) {
        const LogCoshAndSlope f = curve(a);
        w = (f.value - fPrev) / d;
        const LogCoshAndSlope kept = aKept == a ? f : curve(aKept);
        st.fPrev = kept.value;
        st.tPrev = kept.slope;
    } else {
        w = curve(0.5 * (a + xPrev)).slope;
        const LogCoshAndSlope kept = curve(aKept);
        st.fPrev = kept.value;
        st.tPrev = kept.slope;
    }
    st.xPrev = aKept;
    return w;
}

float Ladder::tick(double x) {
    // The setters of drive and quality keep the method current (updateNonlinearity), so the
    // choice is read here, once per sample, and the core runs with it fixed.
    return useGrid_ ? tickWith(x, GridCurve{*grid_}, st_) : tickWith(x, ExactCurve{*grid_}, st_);
}

template <class Curve>
float Ladder::tickWith(double x, const Curve& curve, LadderState& st) {
    const LadderCoefs& c = coef_;
    ++coreRuns_;
    // The tanh argument for a fourth-stage output y is u - kf y: the driven input (with
    // thickness: pre-emphasised, plus the low-passed extra feedback) and the ladder's negative
    // feedback (kThick is k without thickness).
    double u;
    if (c.thickActive) {
        const double old = st.input;
        const double v = (x - old) * c.inputA;
        st.input = cleanLadderState(old + 2.0 * v);
        const double emphasised = x + (1.0 - c.inputA) * (x - old) * c.thickBoost;
        u = emphasised * c.driveGain + c.kThick * st.thick;
    } else {
        u = x * c.driveGain;
    }
    return stepCore(u, curve, st);
}

template <class Curve>
inline float Ladder::stepCore(double u, const Curve& curve, LadderState& st) {
    const LadderCoefs& c = coef_;
    // The fourth stage's output without the input's contribution,
    // G^3 (1 - G) s1 + G^2 (1 - G) s2 + G (1 - G) s3 + (1 - G) s4, in pairs so that few steps
    // wait for G.
    const double g = c.g, h = 1.0 - g, gh = g * h;
    const double p4 = (h * st.s4 + gh * st.s3) + (g * g) * (h * st.s2 + gh * st.s1);
    const double kf = c.kThick;
    return runStages(solveLoop(LoopEquation{u, kf, c.g4, p4, kf * c.g4}, curve, st), p4, st);
}

float Ladder::runStages(double w, double p4, LadderState& st) const {
    const LadderCoefs& c = coef_;
    const double g = c.g;
    const double h = 1.0 - g;
    const double s1 = st.s1, s2 = st.s2, s3 = st.s3, s4 = st.s4;
    // The stages (trapezoidal one-poles): y_n = (1 - G) s_n + G y_(n-1), s_n <- 2 y_n - s_n.
    // Unrolled, y_n = p_n + G^n w with p_n the stage's output without the input's contribution
    // (p4 as the loop was solved with), so all four follow from w at once rather than one after
    // the other: the next sample's loop waits for the last of them.
    const auto [y1, y2, y3, y4] = stageOutputs(g, h, c.g4, s1, s2, s3, p4, w);
    st.s1 = cleanFiniteState(2.0 * y1 - s1);
    st.s2 = cleanFiniteState(2.0 * y2 - s2);
    st.s3 = cleanFiniteState(2.0 * y3 - s3);
    st.s4 = cleanFiniteState(2.0 * y4 - s4);
    st.y4 = y4;

    if (c.thickActive) st.thick = cleanLadderState(st.thick + 2.0 * (y4 - st.thick) * c.thickA);
    return mixOutput(w, y1, y2, y3, y4);
}

float Ladder::mixOutput(double w, double y1, double y2, double y3, double y4) const {
    double out = y4;
    switch (mix_) {
        case Mix::kLow1: out = y1; break;
        case Mix::kLow2: out = y2; break;
        case Mix::kLow3: out = y3; break;
        case Mix::kLow4: out = y4; break;
        case Mix::kHigh1: out = w - y1; break;
        case Mix::kHigh2: out = w - 2.0 * y1 + y2; break;
        case Mix::kHigh3: out = w - 3.0 * y1 + 3.0 * y2 - y3; break;
        case Mix::kHigh4: out = w - 4.0 * y1 + 6.0 * y2 - 4.0 * y3 + y4; break;
        case Mix::kBand2: out = 2.0 * (y1 - y2); break;
        case Mix::kBand4: out = 4.0 * (y2 - 2.0 * y3 + y4); break;
    }
    return clampScaledInput(out, coef_.outGain);
}

inline float Ladder::step(float audio, float offset) {
    // A non-finite sample reads as silence; a non-finite offset as no offset.
    const double x = std::isfinite(audio) ? audio : 0.0;
    const double octaves = std::isfinite(offset) ? offset : 0.0;
    float y;
    if (quality_ < 3) {
        computeCoefs(octaves, sampleRate_);
        y = tick(x);
    } else {
        y = processOversampled(x, octaves);
    }
    lastOut_ = y;
    return y;
}

void Ladder::process(const float* in, float* out) { out[0] = step(in[0], in[1]); }

void Ladder::processRun(const float* audio, const float* offset, float* out, int32_t n) {
    if (n <= 0) return;
    if (quality_ >= 3) {
        for (int32_t i = 0; i < n; ++i) out[i] = step(audio[i], offset[i]);
    } else if (useGrid_) {
        runWith(audio, offset, out, n, GridCurve{*grid_});
    } else {
        runWith(audio, offset, out, n, ExactCurve{*grid_});
    }
}

template <class Curve>
void Ladder::runWith(const float* audio, const float* offset, float* out, int32_t n, const Curve& curve) {
    // step's work sample by sample, with the state in a local that nothing else can reach.
    LadderState st = st_;
    const double rate = sampleRate_;
    if (thickness_ > 0.0f && resonance_ > 0.0f) {
        for (int32_t i = 0; i < n; ++i) {
            const double x = std::isfinite(audio[i]) ? audio[i] : 0.0;
            const double octaves = std::isfinite(offset[i]) ? offset[i] : 0.0;
            computeCoefs(octaves, rate);
            out[i] = tickWith(x, curve, st);
        }
    } else {
        // Without thickness (the coefficient set's thickActive is this same test) the input
        // is the driven sample alone.
        for (int32_t i = 0; i < n; ++i) {
            const double x = std::isfinite(audio[i]) ? audio[i] : 0.0;
            const double octaves = std::isfinite(offset[i]) ? offset[i] : 0.0;
            computeCoefs(octaves, rate);
            out[i] = stepCore(x * coef_.driveGain, curve, st);
        }
        coreRuns_ += static_cast<uint64_t>(n);
    }
    st_ = st;
    lastOut_ = out[n - 1];
}

bool Ladder::lanesWith(const Ladder& other) const {
    // Quality 1 and 2 differ only in when they redesign, which each lane does for itself.
    const bool alike = quality_ == other.quality_ || (quality_ >= 1 && quality_ <= 2 && other.quality_ >= 1 &&
                                                      other.quality_ <= 2);
    return runsInLanes() && other.runsInLanes() && alike && useGrid_ == other.useGrid_;
}

void Ladder::processRunPair(Ladder& a, const float* audioA, const float* offsetA, float* outA, int32_t nA, Ladder& b,
                            const float* audioB, const float* offsetB, float* outB, int32_t nB) {
#if OV_LADDER_LANES
    const int32_t n = std::min(nA, nB);
    if (n > 0 && &a != &b && a.lanesWith(b)) {
        // Quality 0 (both, or neither) has its own lane step; the run's loops are made for each.
        auto run = [&](auto eco, const auto& curve) {
            a.runLanes<decltype(eco)::value>(b, audioA, offsetA, outA, audioB, offsetB, outB, n, curve);
        };
        if (a.quality_ == 0)
            a.useGrid_ ? run(std::true_type{}, GridCurve{*a.grid_}) : run(std::true_type{}, ExactCurve{*a.grid_});
        else
            a.useGrid_ ? run(std::false_type{}, GridCurve{*a.grid_}) : run(std::false_type{}, ExactCurve{*a.grid_});
        a.processRun(audioA + n, offsetA + n, outA + n, nA - n);
        b.processRun(audioB + n, offsetB + n, outB + n, nB - n);
        return;
    }
#endif
    a.processRun(audioA, offsetA, outA, nA);
    b.processRun(audioB, offsetB, outB, nB);
}

#if OV_LADDER_LANES
namespace {

// Two doubles in one register: lane 0 the first ladder's, lane 1 the second's. Each operation
// rounds in each lane exactly as the scalar operation does.
struct Lanes {
    __m128d v;
};
inline Lanes lanes(double first, double second) { return {_mm_set_pd(second, first)}; }
inline Lanes both(double v) { return {_mm_set1_pd(v)}; }
inline double first(Lanes x) { return lane0(x.v); }
inline double second(Lanes x) { return lane1(x.v); }
inline Lanes operator+(Lanes x, Lanes y) { return {_mm_add_pd(x.v, y.v)}; }
inline Lanes operator-(Lanes x, Lanes y) { return {_mm_sub_pd(x.v, y.v)}; }
inline Lanes operator*(Lanes x, Lanes y) { return {_mm_mul_pd(x.v, y.v)}; }
inline Lanes operator/(Lanes x, Lanes y) { return {_mm_div_pd(x.v, y.v)}; }
inline Lanes operator&(Lanes x, Lanes y) { return {_mm_and_pd(x.v, y.v)}; }
inline Lanes operator<(Lanes x, Lanes y) { return {_mm_cmplt_pd(x.v, y.v)}; }
inline Lanes operator>(Lanes x, Lanes y) { return {_mm_cmpgt_pd(x.v, y.v)}; }
inline Lanes operator>=(Lanes x, Lanes y) { return {_mm_cmpge_pd(x.v, y.v)}; }
inline Lanes magnitude(Lanes x) { return {absLanes(x.v)}; }
// cleanFiniteState in both lanes (NaN fails the compare and reads as +0, as there).
inline Lanes cleanFiniteLanes(Lanes x) { return x & (magnitude(x) >= both(kStateFloor)); }
// cleanLadderState in both lanes.
inline Lanes cleanLadderLanes(Lanes x) { return {cleanLanes(x.v)}; }
// log cosh and tanh in lanes.
struct LaneCurve {
    Lanes value, slope;
};
// The antiderivative tanh step to an argument in lanes: log cosh and tanh there, w, dw/da, and
// the lanes (bits) where the argument is apart from the previous one, the others holding 0 and
// values that are not used.
struct LaneStep {
    Lanes value, slope, w, dw;
    int apart;
};
// Bit k set where lane k holds the mask.
inline int laneBits(Lanes mask) { return _mm_movemask_pd(mask.v); }

}  // namespace

template <bool Eco, class Curve>
void Ladder::runLanes(Ladder& b, const float* audioA, const float* offsetA, float* outA, const float* audioB,
                      const float* offsetB, float* outB, int32_t n, const Curve& curve) {
    // The core sample (tickWith without thickness: stepCore, solveLoop's usual path, runStages)
    // in two lanes, written as those are so each lane takes the same operations in the same
    // order; the tiers' sample (step) around it for each ladder.
    Ladder& a = *this;
    Lanes s1 = lanes(a.st_.s1, b.st_.s1), s2 = lanes(a.st_.s2, b.st_.s2);
    Lanes s3 = lanes(a.st_.s3, b.st_.s3), s4 = lanes(a.st_.s4, b.st_.s4);
    Lanes y4 = lanes(a.st_.y4, b.st_.y4);
    Lanes xPrev = lanes(a.st_.xPrev, b.st_.xPrev);
    Lanes fPrev = lanes(a.st_.fPrev, b.st_.fPrev);
    Lanes tPrev = lanes(a.st_.tPrev, b.st_.tPrev);
    const Lanes one = both(1.0), half = both(0.5), two = both(2.0);
    // The coefficients in lanes, taken again whenever either set may have moved.
    Lanes drive{}, g{}, g4{}, kf{}, outGain{};
    bool stale = true;
    auto refresh = [&](double octA, double rateA, double octB, double rateB) {
        // (computeCoefs returns at once for a valid set made for this offset.)
        if (!(a.coefValid_ && octA == a.coefOctaves_)) {
            a.computeCoefs(octA, rateA);
            stale = true;
        }
        if (!(b.coefValid_ && octB == b.coefOctaves_)) {
            b.computeCoefs(octB, rateB);
            stale = true;
        }
        if (!stale) return;
        const LadderCoefs& ca = a.coef_;
        const LadderCoefs& cb = b.coef_;
        drive = lanes(ca.driveGain, cb.driveGain);
        g = lanes(ca.g, cb.g);
        g4 = lanes(ca.g4, cb.g4);
        kf = lanes(ca.kThick, cb.kThick);
        outGain = lanes(ca.outGain, cb.outGain);
        stale = false;
    };
    // Both outputs are the fourth stage's: the output stage in lanes too.
    const bool lowpassBoth = a.mix_ == Mix::kLow4 && b.mix_ == Mix::kLow4;
    // log cosh and tanh at x where a lane of `bits` needs them: both lanes evaluated together
    // (what a lane outside `bits` holds is never used), or 0 in both when neither needs them.
    auto curveAt = [&curve](Lanes x, int bits) OV_LANE_INLINE {
        if (bits == 0) return LaneCurve{both(0.0), both(0.0)};
        const LogCoshLanes f = curve.lanes(x.v);
        return LaneCurve{{f.value}, {f.slope}};
    };
    // The antiderivative tanh step from xPrev to x where the two are apart (see solveLoop).
    auto stepTo = [&](Lanes x) OV_LANE_INLINE {
        const Lanes d = x - xPrev;
        const int apart = laneBits(magnitude(d) > both(kAdaaTolerance));
        const LaneCurve f = curveAt(x, apart);
        const Lanes inv = one / d;
        const Lanes w = (f.value - fPrev) * inv;
        return LaneStep{f.value, f.slope, w, (f.slope - w) * inv, apart};
    };
    auto core = [&](double xa, double xb, float& outputA, float& outputB) OV_LANE_INLINE {
        const Lanes u = lanes(xa, xb) * drive;
        const Lanes h = one - g, gh = g * h;
        const Lanes p4 = (h * s4 + gh * s3) + (g * g) * (h * s2 + gh * s1);
        const Lanes loopGain = kf * g4;

        // The solve leaves w and the tanh step's argument, log cosh and tanh there in the lanes
        // where it took the usual path (bits of `usual`); the others start the full solve from
        // `from`.
        Lanes w{}, nextX{}, nextF{}, nextT{}, from{};
        int usual = 0;
        if constexpr (Eco) {
            // One evaluation at the previous output, the output from it, then the tanh step to
            // the final argument: by the Taylor step from that evaluation where the argument
            // moved by a hair, else by a second evaluation (see solveLoopInFull).
            from = y4;
            const Lanes a1 = u - kf * y4;
            const auto [fv, fs, w1, slope, apart] = stepTo(a1);
            const Lanes y = cleanLadderLanes(g4 * w1 + p4);
            const Lanes arg = u - kf * y;
            const Lanes d = arg - xPrev;
            nextX = cleanLadderLanes(arg);
            const Lanes moved = arg - a1;
            const Lanes plain = (magnitude(d) > both(kAdaaTolerance)) & Lanes{_mm_cmpeq_pd(nextX.v, arg.v)};
            const int reuse = apart & laneBits(plain & (magnitude(moved) < both(kReuseDistance)));
            const int evaluated = apart & laneBits(plain) & ~reuse;
            usual = reuse | evaluated;
            const Lanes curvature = one - fs * fs;
            w = w1 + slope * moved;
            nextF = fv + moved * (fs + half * moved * curvature);
            nextT = fs + moved * curvature;
            if (evaluated != 0) {
                const auto [gv, gs] = curveAt(arg, evaluated);
                const Lanes we = (gv - fPrev) / d;
                auto pick = [evaluated](Lanes yes, Lanes no) {
                    return lanes((evaluated & 1) != 0 ? first(yes) : first(no),
                                 (evaluated & 2) != 0 ? second(yes) : second(no));
                };
                w = pick(we, w);
                nextF = pick(gv, nextF);
                nextT = pick(gs, nextT);
            }
        } else {
            // The Newton start and its one step (see solveLoop).
            const Lanes t = tPrev;
            const Lanes m = half * (one - t * t);
            const Lanes reciprocal = one / (loopGain * m + one);
            const Lanes start = (g4 * (t + m * (u - xPrev)) + p4) * reciprocal;
            from = start;
            const Lanes a0 = u - kf * start;
            const auto [fv, fs, w0, slope, apart] = stepTo(a0);
            const Lanes step = (start - g4 * w0 - p4) / (loopGain * slope + one);
            const Lanes moved = kf * step;
            const Lanes small =
                (magnitude(step) < both(kLadderNewtonTolerance)) & (magnitude(moved) < both(kReuseDistance));
            const Lanes y = cleanFiniteLanes(start - step);
            const Lanes arg = u - kf * y;
            const Lanes da = arg - a0;
            const Lanes stored =
                (magnitude(arg - xPrev) > both(kAdaaTolerance)) & (magnitude(arg) >= both(kStateFloor));
            usual = apart & laneBits(small & stored);
            const Lanes curvature = one - fs * fs;
            w = w0 + slope * moved;
            nextX = arg;
            nextF = fv + da * (fs + half * da * curvature);
            nextT = fs + da * curvature;
        }
        if (usual != 3) {
            // A lane off the usual path: the full solve from the same start on that lane's state.
            auto lane = [](Lanes v, int k) { return k == 0 ? first(v) : second(v); };
            double lw[2] = {first(w), second(w)}, lx[2] = {first(nextX), second(nextX)};
            double lf[2] = {first(nextF), second(nextF)}, lt[2] = {first(nextT), second(nextT)};
            for (int k = 0; k < 2; ++k) {
                if (((usual >> k) & 1) != 0) continue;
                LadderState full;
                full.xPrev = lane(xPrev, k);
                full.fPrev = lane(fPrev, k);
                const LoopEquation eq{lane(u, k), lane(kf, k), lane(g4, k), lane(p4, k), lane(loopGain, k)};
                lw[k] = (k == 0 ? a : b).solveLoopInFull(eq, lane(from, k), curve, full);
                lx[k] = full.xPrev;
                lf[k] = full.fPrev;
                lt[k] = full.tPrev;
            }
            w = lanes(lw[0], lw[1]);
            nextX = lanes(lx[0], lx[1]);
            nextF = lanes(lf[0], lf[1]);
            nextT = lanes(lt[0], lt[1]);
        }
        xPrev = nextX;
        fPrev = nextF;
        tPrev = nextT;

        // The stages (see runStages).
        const auto [y1, y2, y3, y4next] = stageOutputs(g, h, g4, s1, s2, s3, p4, w);
        y4 = y4next;
        s1 = cleanFiniteLanes(two * y1 - s1);
        s2 = cleanFiniteLanes(two * y2 - s2);
        s3 = cleanFiniteLanes(two * y3 - s3);
        s4 = cleanFiniteLanes(two * y4 - s4);
        if (lowpassBoth) {
            // clampScaledInput in lanes: the clamp (NaN leaves max and min as -limit) and NaN as 0.
            const Lanes v = y4 * outGain;
            const Lanes limit = both(kScaledInputLimit);
            const Lanes clamped = {_mm_min_pd(_mm_max_pd(v.v, _mm_sub_pd(_mm_setzero_pd(), limit.v)), limit.v)};
            const __m128 narrow = _mm_cvtpd_ps((clamped & Lanes{_mm_cmpord_pd(v.v, v.v)}).v);
            outputA = _mm_cvtss_f32(narrow);
            outputB = _mm_cvtss_f32(_mm_shuffle_ps(narrow, narrow, 1));
        } else {
            outputA = a.mixOutput(first(w), first(y1), first(y2), first(y3), first(y4));
            outputB = b.mixOutput(second(w), second(y1), second(y2), second(y3), second(y4));
        }
    };

    // step's input checks, then its tier: one core, or two or four between the resamplers (their
    // order among the cores is free: each resampler reads only its own ladder's core outputs).
    const int32_t cores = Eco || a.quality_ < 3 ? 1 : (a.quality_ == 3 ? 2 : 4);
    const double rateA = a.sampleRate_ * cores, rateB = b.sampleRate_ * cores;
    auto input = [&](int32_t i, double& xa, double& xb) OV_LANE_INLINE {
        xa = std::isfinite(audioA[i]) ? audioA[i] : 0.0;
        xb = std::isfinite(audioB[i]) ? audioB[i] : 0.0;
        refresh(std::isfinite(offsetA[i]) ? offsetA[i] : 0.0, rateA, std::isfinite(offsetB[i]) ? offsetB[i] : 0.0,
                rateB);
    };
    double xa = 0.0, xb = 0.0;
    for (int32_t i = 0; i < n && cores == 1; ++i) {
        input(i, xa, xb);
        core(xa, xb, outA[i], outB[i]);
    }
    for (int32_t i = 0; i < n && cores > 1; ++i) {
        const float xa = std::isfinite(audioA[i]) ? audioA[i] : 0.0f;
        const float xb = std::isfinite(audioB[i]) ? audioB[i] : 0.0f;
        refresh(std::isfinite(offsetA[i]) ? offsetA[i] : 0.0, rateA, std::isfinite(offsetB[i]) ? offsetB[i] : 0.0,
                rateB);
        float inA[4], inB[4];
        const FilterUpsampledPair pa = a.up_[0].process(xa);
        const FilterUpsampledPair pb = b.up_[0].process(xb);
        if (cores == 2) {
            inA[0] = pa.first, inA[1] = pa.second;
            inB[0] = pb.first, inB[1] = pb.second;
        } else {
            const FilterUpsampledPair qa0 = a.up_[1].process(pa.first);
            const FilterUpsampledPair qa1 = a.up_[1].process(pa.second);
            const FilterUpsampledPair qb0 = b.up_[1].process(pb.first);
            const FilterUpsampledPair qb1 = b.up_[1].process(pb.second);
            inA[0] = qa0.first, inA[1] = qa0.second, inA[2] = qa1.first, inA[3] = qa1.second;
            inB[0] = qb0.first, inB[1] = qb0.second, inB[2] = qb1.first, inB[3] = qb1.second;
        }
        float ya[4], yb[4];
        for (int32_t k = 0; k < cores; ++k) core(inA[k], inB[k], ya[k], yb[k]);
        if (cores == 2) {
            outA[i] = a.down_[0].process(ya[0], ya[1]);
            outB[i] = b.down_[0].process(yb[0], yb[1]);
        } else {
            const float da0 = a.down_[1].process(ya[0], ya[1]);
            const float da1 = a.down_[1].process(ya[2], ya[3]);
            const float db0 = b.down_[1].process(yb[0], yb[1]);
            const float db1 = b.down_[1].process(yb[2], yb[3]);
            outA[i] = a.down_[0].process(da0, da1);
            outB[i] = b.down_[0].process(db0, db1);
        }
    }
    auto keep = [](LadderState& st, double v1, double v2, double v3, double v4, double vy, double vx, double vf,
                   double vt) {
        st.s1 = v1;
        st.s2 = v2;
        st.s3 = v3;
        st.s4 = v4;
        st.y4 = vy;
        st.xPrev = vx;
        st.fPrev = vf;
        st.tPrev = vt;
    };
    keep(a.st_, first(s1), first(s2), first(s3), first(s4), first(y4), first(xPrev), first(fPrev), first(tPrev));
    keep(b.st_, second(s1), second(s2), second(s3), second(s4), second(y4), second(xPrev), second(fPrev),
         second(tPrev));
    const auto runs = static_cast<uint64_t>(n) * static_cast<uint64_t>(cores);
    a.coreRuns_ += runs;
    b.coreRuns_ += runs;
    a.laneRuns_ += runs;
    b.laneRuns_ += runs;
    a.lastOut_ = outA[n - 1];
    b.lastOut_ = outB[n - 1];
}
#endif

float Ladder::processOversampled(double x, double octaves) {
    // Quality 3 and 4 run the core at 2x and 4x through one and two resampling stages.
    if (quality_ == 3) {
        computeCoefs(octaves, 2.0 * sampleRate_);
        const FilterUpsampledPair p = up_[0].process(static_cast<float>(x));
        const float a = tick(p.first);
        const float b = tick(p.second);
        return down_[0].process(a, b);
    }
    computeCoefs(octaves, 4.0 * sampleRate_);
    const FilterUpsampledPair p = up_[0].process(static_cast<float>(x));
    const FilterUpsampledPair q0 = up_[1].process(p.first);
    const FilterUpsampledPair q1 = up_[1].process(p.second);
    const float a0 = tick(q0.first);
    const float a1 = tick(q0.second);
    const float d0 = down_[1].process(a0, a1);
    const float b0 = tick(q1.first);
    const float b1 = tick(q1.second);
    const float d1 = down_[1].process(b0, b1);
    return down_[0].process(d0, d1);
}

}  // namespace ov
