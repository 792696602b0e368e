/*
 * Runs four one-pole low-passes in a feedback loop behind a nonlinear drive stage, and mixes the
 * stage's output with the four pole outputs by a table of weights. process refreshes the pole gain
 * when the moved cutoff changes, then picks a curve for the drive character and hands it to loop.
 * loop solves the fourth pole's output by Newton's method, commits the states and returns the mix,
 * which process scales by the output gain. The curves return value, antiderivative and slope
 * together, so the one solver serves them all.
 */
#include "filters/xpander.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/clean_state.h"
#include "dsp/clip_curves.h"
#include "filters/adaa_step.h"
#include "filters/filter_inputs.h"
#include "filters/log_cosh_grid.h"
#include "filters/ota_curves.h"

namespace ov {
namespace {

// If the limit is reached, loop goes on with the last estimate.
constexpr int kXpanderMaxNewtonIterations = 8;
constexpr double kXpanderNewtonTolerance = 0.000244;
// Guarded characters: the Newton slope's floor and the largest step.
constexpr double kSlopeFloor = 1e-6;
constexpr double kStepLimit = 16.0;

// The drive characters as {f, F, f'} (clip_curves.h).
struct TubeCurve {
    // For the slope, x = 1 and x = -0.4 both give d = 2 and 0.25. Both sides reach 1 at zero, so
    // the slope has no jump there.
    CurvePoint operator()(double x) const {
        const double d = x >= 0.0 ? 1.0 + x : 1.0 - 2.5 * x;
        return {asymRationalClip(x), asymRationalClipAd1(x), 1.0 / (d * d)};
    }
};

struct TapeCurve {
    const LogCoshGrid& grid;
    CurvePoint operator()(double x) const { return tanhTriple(x, grid); }
};

struct DiodeCurve {
    // The negative side bends sooner: the slope is about 0.19 at x = 1 and 0.027 at x = -1.
    CurvePoint operator()(double x) const {
        const double a = x >= 0.0 ? 2.0 : 10.0;
        const double q = 1.0 + a * x * x;
        return {asymAlgebraicClip(x), asymAlgebraicClipAd1(x), 1.0 / (q * std::sqrt(q))};
    }
};

struct FoldCurve {
    CurvePoint operator()(double x) const {
        // Cosine is the derivative of the sine; past the fold limit the slope is taken as flat.
        const double slope = std::fabs(x) <= kFoldLimit ? std::cos(x) : 0.0;
        return {sineFold(x), sineFoldAd1(x), slope};
    }
};

struct CleanCurve {
    CurvePoint operator()(double x) const {
        const double ax = std::fabs(x);
        if (ax <= 0.6) return {x, 0.5 * x * x, 1.0};
        // The knee starts at slope 1, continuous with the linear part; at 0.8 it is 1 - tanh(1)^2,
        // about 0.42.
        const double t = std::tanh((ax - 0.6) / 0.2);
        return {kneeClip(x), kneeClipAd1(x), 1.0 - t * t};
    }
};

}  // namespace

// One sample of the loop with the drive stage `curve` (cache tag `tag`): solve, commit, mix.
template <class Curve>
double Xpander::loop(const Curve& curve, int32_t tag, bool guarded, double u0) {
    const double k = resonance_;
    const double G = poleGain_;
    const double oneMinusG = 1.0 - G;
    const double G2 = G * G;
    const double G4 = G2 * G2;
    double* s = stage_;
    // y4 = G^4 v + S: the fourth pole's output as the drive stage's output plus the states' part.
    const double S = oneMinusG * (G2 * G * s[0] + G2 * s[1] + G * s[2] + s[3]);
    // Each curve has its own antiderivative, so a cached F counts only for the same argument and
    // the same tag. After a change of character it is read again from the new curve.
    const double fPrev = (xPrev_ == cachedX_ && cacheTag_ == tag) ? cachedF_ : curve(xPrev_).F;

    double y4 = y4_;
    for (int iteration = 0; iteration < kXpanderMaxNewtonIterations; ++iteration) {
        ++newtonIterations_;
        const double u = u0 - k * y4;
        const AdaaStep v = adaaStep(curve, u, xPrev_, fPrev, 0.5);
        // Zero when y4 agrees with what the poles give for the drive output it causes. With G =
        // 0.5, G4 is 0.0625 and S is 0.5 * (0.125 s0 + 0.25 s1 + 0.5 s2 + s3).
        const double residual = y4 - G4 * v.value - S;
        double slope = 1.0 + k * G4 * v.slope;
        // Keeps the sign while holding the divisor away from zero, so the step stays finite where
        // a falling curve cancels the 1.
        if (guarded && std::fabs(slope) < kSlopeFloor) slope = slope < 0.0 ? -kSlopeFloor : kSlopeFloor;
        double step = residual / slope;
        if (guarded) step = std::clamp(step, -kStepLimit, kStepLimit);
        y4 -= step;
        if (std::fabs(step) < kXpanderNewtonTolerance) break;
    }

    y4 = cleanState(y4);
    // The solve ended with a step, so the drive stage is evaluated once more at the final y4
    // before anything is committed.
    const double u = u0 - k * y4;
    const AdaaStep driveStage = adaaStep(curve, u, xPrev_, fPrev, 0.5);
    const double v = driveStage.value;
    xPrev_ = cleanState(u);
    if (driveStage.atArgument && xPrev_ == u) {
        cachedX_ = u;
        cachedF_ = driveStage.F;
        cacheTag_ = tag;
    }

    double y[4];
    double previous = v;
    for (int i = 0; i < 4; ++i) {
        y[i] = oneMinusG * s[i] + G * previous;
        // Trapezoidal state update; it needs the old s[i], which y[i] has already used.
        s[i] = cleanState(2.0 * y[i] - s[i]);
        previous = y[i];
    }
    // Starting guess for the next sample, taken from the poles themselves rather than from the
    // solver.
    y4_ = cleanState(y[3]);

    const XpanderModeRow& row = kXpanderModes[mode_];
    return row.weight[0] * v + row.weight[1] * y[0] + row.weight[2] * y[1] + row.weight[3] * y[2] +
           row.weight[4] * y[3];
}

void Xpander::prepare(const double& sampleRate) {
    sampleRate_ = sampleRate > 0.0 && std::isfinite(sampleRate) ? sampleRate : kDefaultRate;
    // No moved cutoff is negative, so the next process call rebuilds poleGain_ for the new rate.
    coefFc_ = -1.0;
    reset();
}

void Xpander::reset() {
    for (double& s : stage_) s = 0.0;
    y4_ = 0.0;
    xPrev_ = 0.0;
    // NaN equals nothing, so the first sample after a reset cannot hit the cache.
    cachedX_ = std::numeric_limits<double>::quiet_NaN();
    lastOut_ = 0.0f;
}

void Xpander::setCutoff(double hz) {
    if (hz == hz) cutoff_ = std::clamp(hz, 20.0, 20000.0);
}

void Xpander::setResonance(float r) {
    if (r == r) resonance_ = std::clamp(r, 0.0f, kMaxResonance);
}

void Xpander::setDrive(float d) {
    if (d != d) return;
    drive_ = std::clamp(d, 0.1f, 100.0f);
    if (drive_ <= 1.0f) {
        cleanGain_ = 1.0;
        return;
    }
    // Rises from 1 towards 1.275 as the drive grows, so CLEAN's knee keeps some loudness.
    constexpr double kCleanRise = 1.275 - 1.0;
    // At drive 1 b is 1 and the gain is 1, joining the branch above; at drive 10 b is about 14.4
    // and the gain about 1.251.
    const double b = std::pow(static_cast<double>(drive_), 1.157);
    cleanGain_ = 1.0 + kCleanRise * (b - 1.0) / (b + kCleanRise);
}

// The clamp keeps mode_ a valid index into kXpanderModes.
void Xpander::setMode(int32_t mode) { mode_ = std::clamp(mode, 0, kXpanderModeCount - 1); }

double Xpander::outputGain() const {
    double gain = kXpanderModes[mode_].gain;
    // Undoes an attenuating drive: 0.5 halves the input and doubles the output. Drives above 1 are
    // not undone here.
    if (drive_ < 1.0f) gain /= drive_;
    if (driveChar_ == kClean) gain *= cleanGain_;
    return gain;
}

double Xpander::inputGain() const {
    // For small steady signals the loop divides by 1 + resonance, which compensated modes make up
    // for. Resonance 3 and drive 2 give a gain of 8.
    return (kXpanderModes[mode_].compensated != 0.0f ? 1.0 + resonance_ : 1.0) * drive_;
}

void Xpander::updateCoefficients(double fc) {
    coefFc_ = fc;
    static const double kTanQuarterTurn = std::tan(std::numbers::pi / 4.0);
    const double top = 0.45 * sampleRate_;
    // Each pole supplies a quarter of the loop's half turn, less the half-sample delay of the
    // anti-aliased drive stage; its cutoff is raised until it does at fc.
    const double phi = (std::numbers::pi - std::numbers::pi * fc / sampleRate_) / 4.0;
    // At 48 kHz and fc = 12 kHz, phi is 3 pi / 16 and fw about 17.96 kHz; at low fc, phi nears a
    // quarter turn and fw nears fc.
    const double fw = std::clamp(fc * kTanQuarterTurn / std::tan(phi), 20.0, top);
    const double g = std::tan(std::numbers::pi * fw / sampleRate_);
    poleGain_ = g / (1.0 + g);
}

void Xpander::adoptCutoffWork(const FilterModel& source) {
    const Xpander& s = static_cast<const Xpander&>(source);
    // poleGain_ depends on cutoff and rate alone, so resonance and drive may differ between the
    // two filters.
    if (s.sampleRate_ != sampleRate_) return;
    octaveFactor_ = s.octaveFactor_;
    coefFc_ = s.coefFc_;
    poleGain_ = s.poleGain_;
}

void Xpander::process(const float* in, float* out) {
    const double x = filterAudioInput(in[0]);
    const double fc = movedCutoff(cutoff_, octaveFactor_.of(in[1]), 0.45 * sampleRate_);
    // Has to precede loop, which reads poleGain_.
    if (fc != coefFc_) updateCoefficients(fc);
    const double u0 = inputGain() * x;
    double mix;
    switch (driveChar_) {
        case kTube: mix = loop(TubeCurve{}, kTube, true, u0); break;
        case kDiode: mix = loop(DiodeCurve{}, kDiode, true, u0); break;
        case kFold: mix = loop(FoldCurve{}, kFold, true, u0); break;
        case kClean: mix = loop(CleanCurve{}, kClean, true, u0); break;
        // tanh never falls, so the Newton slope stays at 1 or above and needs no guard. A
        // character not listed above also ends here.
        default: mix = loop(TapeCurve{LogCoshGrid::get()}, kTape, false, u0); break;
    }
    out[0] = lastOut_ = clampScaledInput(mix, outputGain());
}

void Xpander::processRun(const float* audio, const float* offset, float* out, int32_t n) {
    runModelSamples(*this, audio, offset, out, n);
}

}  // namespace ov
