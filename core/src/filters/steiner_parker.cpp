/*
 * Solves a two-node filter with sinh-shaped couplings and a tanh feedback amplifier, whose output
 * is also the filter's output. The input is shared among three injection points according to the
 * blend. For each sample, process() refreshes the coefficients if the cutoff moved, runs a
 * two-variable Newton iteration from the last node values, then commits the states and the curves'
 * previous arguments. Those arguments stay fixed during the iteration because the averaged curves
 * measure their step from them.
 */
#include "filters/steiner_parker.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/clean_state.h"
#include "filters/adaa_step.h"
#include "filters/diode_pair_curve.h"
#include "filters/filter_inputs.h"
#include "filters/ota_curves.h"

namespace ov {
namespace {

constexpr int kSteinerMaxNewtonIterations = 8;
constexpr double kSteinerNewtonTolerance = 0.000244;
constexpr double kDeterminantFloor = 0.001;
constexpr double kFeedbackKnee = 2.0;  // feedback amplifier 2 tanh(x / 2)

}  // namespace

// The three weights sum to 1. A blend of 0.25 gives half low-pass and half band-pass, 0.75 half
// band-pass and half high-pass; both branches meet at pure band-pass at 0.5.
SteinerParker::NodeInputs SteinerParker::splitInput(double t, float blend) {
    const double b = blend;
    if (b <= 0.5) return {(1.0 - 2.0 * b) * t, 2.0 * b * t, 0.0};
    return {0.0, (2.0 - 2.0 * b) * t, (2.0 * b - 1.0) * t};
}

SteinerParker::SteinerParker() : grid_(&LogCoshGrid::get()) {}

void SteinerParker::prepare(const double& sampleRate) {
    sampleRate_ = sampleRate > 0.0 && std::isfinite(sampleRate) ? sampleRate : kDefaultRate;
    reset();
}

void SteinerParker::reset() {
    coefFc_ = -1.0;
    coefA_ = coefB_ = 0.0;
    stage_[0] = stage_[1] = 0.0;
    node_[0] = node_[1] = 0.0;
    prevH_ = prevI_ = prevT_ = 0.0;
    prevFT_ = 0.0;  // FT(0)
    lastOut_ = 0.0f;
}

void SteinerParker::setCutoff(double hz) {
    if (hz == hz) cutoff_ = std::clamp(hz, 20.0, 20000.0);
}

void SteinerParker::setResonance(float r) {
    if (r == r) resonance_ = std::clamp(r, 0.0f, kMaxResonance);
}

void SteinerParker::setDrive(float d) {
    if (d == d) drive_ = std::clamp(d, 0.1f, 100.0f);
}

void SteinerParker::setInputBlend(float b) {
    if (b == b) inputBlend_ = std::clamp(b, 0.0f, 1.0f);
}

void SteinerParker::adoptCutoffWork(const FilterModel& source) {
    const SteinerParker& s = static_cast<const SteinerParker&>(source);
    // The coefficients depend on the ratio of cutoff to sample rate, so they are taken only at an
    // equal rate.
    if (s.sampleRate_ != sampleRate_) return;
    octaveFactor_ = s.octaveFactor_;
    coefFc_ = s.coefFc_;
    coefA_ = s.coefA_;
    coefB_ = s.coefB_;
}

void SteinerParker::process(const float* in, float* out) {
    const double top = 0.45 * sampleRate_;
    // A constant cutoff costs no power of two and keeps its coefficients.
    const double fc =
        in[1] == 0.0f ? std::clamp(cutoff_, kFilterMinCutoffHz, top) : movedCutoff(cutoff_, octaveFactor_.of(in[1]), top);
    if (fc != coefFc_) {
        coefFc_ = fc;
        const double s = std::sin(std::numbers::pi * fc / sampleRate_);
        const double l = 2.0 / (std::sqrt(s * s + 4.0) + 3.0 * s);
        // At a sixth of the sample rate s is 0.5, l about 0.562, coefA_ about 1.187 and coefB_
        // about 2.438. The 0.45 limit keeps s below 1, so the divisor stays above 0.
        coefA_ = s / ((1.0 - s * s) * l);
        coefB_ = (1.0 - l * l) / (s * l);
    }
    const double A = coefA_;
    // Resonance 0 gives a gain of exactly 1. With coefB_ = 2.438, resonance 2 gives about 2.079.
    const double kq = 1.0 + 1.5 * (coefB_ - 1.0) * resonance_ / 4.0;
    kq_ = kq;
    const NodeInputs x = splitInput(drive_ * filterAudioInput(in[0]), inputBlend_);

    const auto feedbackCurve = [this](double a) { return scaledTanhTriple(a, kFeedbackKnee, *grid_); };
    const double fPrevH = sinhCurve(prevH_).F;
    const double fPrevI = sinhCurve(prevI_).F;
    const double s1 = stage_[0], s2 = stage_[1];
    double n1 = node_[0], n2 = node_[1];
    for (int iteration = 0; iteration < kSteinerMaxNewtonIterations; ++iteration) {
        ++newtonIterations_;
        const AdaaStep e = adaaStep(feedbackCurve, kq * (n2 + x.highpass), prevT_, prevFT_, 0.5);
        // How fast the feedback e follows n2; the second Jacobian column needs it because e
        // appears in both sinh arguments.
        const double K = kq * e.slope;
        const AdaaStep p = adaaStep(sinhCurve, x.lowpass - n1 - e.value - x.bandpass, prevH_, fPrevH, 0.5);
        const AdaaStep q = adaaStep(sinhCurve, e.value + n1 + x.bandpass - n2 - x.highpass, prevI_, fPrevI, 0.5);
        // p feeds the first node and q carries on from it to the second, so q is subtracted here
        // and added in r2.
        const double r1 = n1 - s1 - A * (p.value - q.value);
        const double r2 = n2 - s2 - A * q.value;
        const double j11 = 1.0 + A * (p.slope + q.slope);
        const double j12 = A * (p.slope * K + q.slope * (K - 1.0));
        const double j21 = -A * q.slope;
        const double j22 = 1.0 - A * q.slope * (K - 1.0);
        double det = j11 * j22 - j12 * j21;
        // Keeps the sign while bounding the division for a nearly singular system.
        if (std::fabs(det) < kDeterminantFloor) det = det < 0.0 ? -kDeterminantFloor : kDeterminantFloor;
        const double d1 = (j22 * r1 - j12 * r2) / det;
        const double d2 = (j11 * r2 - j21 * r1) / det;
        n1 -= d1;
        n2 -= d2;
        if (std::fabs(d1) < kSteinerNewtonTolerance && std::fabs(d2) < kSteinerNewtonTolerance) break;
    }

    n1 = cleanState(n1);
    n2 = cleanState(n2);
    const double T = kq * (n2 + x.highpass);
    // The loop's e was evaluated before its last update, so the output is read again at the final
    // nodes.
    const AdaaStep e = adaaStep(feedbackCurve, T, prevT_, prevFT_, 0.5);
    const double H = x.lowpass - n1 - e.value - x.bandpass;
    const double I = e.value + n1 + x.bandpass - n2 - x.highpass;
    stage_[0] = cleanState(2.0 * n1 - s1);
    stage_[1] = cleanState(2.0 * n2 - s2);
    prevH_ = cleanState(H);
    prevI_ = cleanState(I);
    prevT_ = cleanState(T);
    // The stored F must belong to prevT_. It is reused only if the step evaluated the curve at T
    // and cleaning left T unchanged.
    prevFT_ = e.atArgument && prevT_ == T ? e.F : feedbackCurve(prevT_).F;
    // The next sample's iteration starts from these nodes.
    node_[0] = n1;
    node_[1] = n2;
    out[0] = lastOut_ = static_cast<float>(e.value);
}

void SteinerParker::processRun(const float* audio, const float* offset, float* out, int32_t n) {
    runModelSamples(*this, audio, offset, out, n);
}

}  // namespace ov
