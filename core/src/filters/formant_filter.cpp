/*
 * Shapes sound into vowels: the driven input is saturated at twice the sample rate, brought back
 * down, and fed to parallel band-pass filters whose weighted sum is the output. The setters store
 * clamped values, and those that affect the bands mark them dirty; process recomputes coefficients
 * when something is dirty or the cutoff offset has moved. prepare loads the resampler taps, so it
 * comes before process.
 */
#include "filters/formant_filter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "dsp/clean_state.h"
#include "filters/adaa_step.h"
#include "filters/filter_inputs.h"
#include "filters/prewarp_tan.h"

namespace ov {
namespace {

constexpr double kResonanceNarrowing = 1.75;  // bandwidths / (1 + 1.75 resonance)
constexpr double kMinBandwidthHz = 0.05;

}  // namespace

Formant::Formant() : grid_(&LogCoshGrid::get()) {}

void Formant::prepare(const double& sampleRate) {
    sampleRate_ = sampleRate > 0.0 && std::isfinite(sampleRate) ? sampleRate : kDefaultRate;
    vowelDirty_ = true;
    const std::array<float, kFilterResamplerTaps> design = designFilterResampler();
    up_.setTaps(design);
    down_.setTaps(design);
    reset();
}

void Formant::reset() {
    for (int j = 0; j < kFormantCount; ++j) ic1_[j] = ic2_[j] = 0.0;
    satPrev_ = 0.0;
    // Makes the next saturate call evaluate log cosh at satPrev_ rather than read satPrevF_.
    satValid_ = false;
    lastOut_ = 0.0f;
    up_.reset();
    down_.reset();
    coefDirty_ = true;
}

void Formant::setCutoff(double hz) {
    // Only NaN differs from itself; it is dropped and the previous cutoff stays.
    if (hz != hz) return;
    cutoff_ = std::clamp(hz, 20.0, 20000.0);
    coefDirty_ = true;
}

void Formant::setResonance(float r) {
    if (r != r) return;
    resonance_ = std::clamp(r, 0.0f, kMaxResonance);
    coefDirty_ = true;
}

void Formant::setDrive(float d) {
    // Drive scales the input alone, so the coefficients stay valid.
    if (d == d) drive_ = std::clamp(d, 0.1f, 100.0f);
}

void Formant::setVowel(float v) {
    if (v != v) return;
    vowel_ = std::clamp(v, 0.0f, 1.0f);
    vowelDirty_ = true;
    coefDirty_ = true;
}

void Formant::interpolateVowel() {
    vowelDirty_ = false;
    const double p = 4.0 * std::clamp(static_cast<double>(vowel_), 0.0, 1.0);
    // The upper limit keeps r + 1 inside the table when the vowel is 1. For example, vowel 0.375
    // gives p = 1.5, so r = 1 and t = 0.5.
    const int r = std::clamp(static_cast<int>(p), 0, kFormantVowelCount - 2);
    const double t = std::clamp(p - r, 0.0, 1.0);
    const FormantVowel& from = kFormantVowels[r];
    const FormantVowel& to = kFormantVowels[r + 1];
    for (int j = 0; j < kFormantCount; ++j) {
        double levelDb;
        // At either end the table values are copied, free of the rounding of log and exp.
        if (t <= 0.0) {
            formantHz_[j] = from.hz[j];
            formantBw_[j] = from.bandwidthHz[j];
            levelDb = from.levelDb[j];
        } else if (t >= 1.0) {
            formantHz_[j] = to.hz[j];
            formantBw_[j] = to.bandwidthHz[j];
            levelDb = to.levelDb[j];
        } else {
            // Frequencies and bandwidths blend in the log domain, so equal moves of t are equal
            // musical intervals: halfway between 400 and 900 Hz is 600 Hz, not 650. Levels are
            // already logarithmic and blend linearly.
            formantHz_[j] = std::exp((1.0 - t) * std::log(from.hz[j]) + t * std::log(to.hz[j]));
            formantBw_[j] = std::exp((1.0 - t) * std::log(from.bandwidthHz[j]) + t * std::log(to.bandwidthHz[j]));
            levelDb = (1.0 - t) * from.levelDb[j] + t * to.levelDb[j];
        }
        formantGain_[j] = std::pow(10.0, levelDb / 20.0);
    }
}

void Formant::updateCoefficients(double octaves) {
    ++coefficientUpdates_;
    // The band loop below reads the interpolated formants, so they must be refreshed first.
    if (vowelDirty_) interpolateVowel();
    lastOffset_ = octaves;
    coefDirty_ = false;
    const double fc = modulatedCutoff(cutoff_, octaves, 20000.0);
    // The square root halves the movement in octaves: a cutoff at four times kNeutralCutoffHz
    // raises the formants by a factor of two.
    const double shift = std::sqrt(fc / kNeutralCutoffHz);
    const double q = 1.0 + kResonanceNarrowing * std::clamp(resonance_, 0.0f, kMaxResonance);
    const double top = 0.45 * sampleRate_;
    const double bwShift = shift / q;
    const double piOverRate = std::numbers::pi / sampleRate_;
    for (int j = 0; j < kFormantCount; ++j) {
        // Staying below half the sample rate keeps the tangent finite and positive.
        const double f = std::clamp(shift * formantHz_[j], 20.0, top);
        const double bw = std::max(kMinBandwidthHz, bwShift * formantBw_[j]);
        const double k = std::clamp(bw / f, 1e-6, 2.0);
        // g = tan(pi f / rate) = n / d: a1 = 1 / (1 + g (g + k)) = d^2 / (d^2 + n (n + k d)),
        // a2 = g a1, a3 = g a2, all over one denominator.
        const TanFraction g = prewarpTanFraction(piOverRate * f);
        const double inv = 1.0 / (g.den * g.den + g.num * (g.num + k * g.den));
        bandHz_[j] = f;
        bandBw_[j] = bw;
        bandK_[j] = k;
        svfA1_[j] = g.den * g.den * inv;
        svfA2_[j] = g.num * g.den * inv;
        svfA3_[j] = g.num * g.num * inv;
        // The band-pass output peaks at 1 / k, so the factor k makes the peak equal the formant's
        // gain whatever the bandwidth.
        bandGain_[j] = k * formantGain_[j];
    }
}

// Antiderivative tanh: the output is the mean of tanh between the previous argument and x, taken
// as the difference of log cosh over the step. For tiny steps that quotient loses its digits, so
// tanh at the midpoint is used.
double Formant::saturate(double x) {
    double y;
    bool computed = false;
    double fAtX = 0.0;
    if (std::fabs(x - satPrev_) > kAdaaStepTolerance) {
        const double fPrev = satValid_ ? satPrevF_ : grid_->evalExact(satPrev_).value;
        fAtX = grid_->evalExact(x).value;
        computed = true;
        y = (fAtX - fPrev) / (x - satPrev_);
    } else {
        y = grid_->evalExact(0.5 * (x + satPrev_)).slope;
    }
    satPrev_ = cleanState(x);
    satPrevF_ = computed ? fAtX : 0.0;
    // The cached log cosh belongs to x, so it counts only if cleanState kept x unchanged.
    satValid_ = computed && satPrev_ == x;
    return y;
}

// Copies the coefficients of another instance instead of recomputing them, provided they are
// current and made from the same rate, cutoff, resonance and vowel. Drive and the running state
// don't affect them, so they are neither compared nor copied. The source must be a Formant, as the
// cast is unchecked.
void Formant::adoptCutoffWork(const FilterModel& source) {
    const Formant& s = static_cast<const Formant&>(source);
    if (s.coefDirty_ || s.vowelDirty_ || s.sampleRate_ != sampleRate_ || s.cutoff_ != cutoff_ ||
        s.resonance_ != resonance_ || s.vowel_ != vowel_)
        return;
    // Already current at that offset (a NaN offset that stays NaN is as constant as any other).
    const bool sameOffset = s.lastOffset_ == lastOffset_ || (s.lastOffset_ != s.lastOffset_ && lastOffset_ != lastOffset_);
    if (!coefDirty_ && sameOffset) return;
    for (int j = 0; j < kFormantCount; ++j) {
        formantHz_[j] = s.formantHz_[j];
        formantBw_[j] = s.formantBw_[j];
        formantGain_[j] = s.formantGain_[j];
        bandHz_[j] = s.bandHz_[j];
        bandBw_[j] = s.bandBw_[j];
        bandK_[j] = s.bandK_[j];
        svfA1_[j] = s.svfA1_[j];
        svfA2_[j] = s.svfA2_[j];
        svfA3_[j] = s.svfA3_[j];
        bandGain_[j] = s.bandGain_[j];
    }
    lastOffset_ = s.lastOffset_;
    coefDirty_ = false;
    vowelDirty_ = false;
}

void Formant::process(const float* in, float* out) {
    const double octaves = in[1];
    // A NaN offset that stays NaN is as constant as any other.
    const bool offsetMoved = octaves != lastOffset_ && !(octaves != octaves && lastOffset_ != lastOffset_);
    if (coefDirty_ || offsetMoved) updateCoefficients(octaves);

    const float x = static_cast<float>(drive_ * filterAudioInput(in[0]));
    const FilterUpsampledPair pair = up_.process(x);
    // The pair must be saturated in time order, because each call leaves its argument for the
    // next.
    const float a = static_cast<float>(saturate(pair.first));
    const float b = static_cast<float>(saturate(pair.second));
    const double h = down_.process(a, b);

    double sum = 0.0;
    for (int j = 0; j < kFormantCount; ++j) {
        const double d = h - ic2_[j];
        // Both outputs need the old integrator states, so these are updated only afterwards.
        const double bp = svfA1_[j] * ic1_[j] + svfA2_[j] * d;
        const double lp = ic2_[j] + svfA2_[j] * ic1_[j] + svfA3_[j] * d;
        ic1_[j] = cleanState(2.0 * bp - ic1_[j]);
        ic2_[j] = cleanState(2.0 * lp - ic2_[j]);
        sum += bandGain_[j] * bp;
    }
    out[0] = lastOut_ = static_cast<float>(sum);
}

void Formant::processRun(const float* audio, const float* offset, float* out, int32_t n) {
    runModelSamples(*this, audio, offset, out, n);
}

}  // namespace ov
