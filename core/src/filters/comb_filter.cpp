/*
 * Runs a comb filter: the input is added to the delayed, allpassed and averaged feedback, the sum
 * passes through an antiderivative-averaged tanh, and the result is both the output and the next
 * sample in the delay line. Cutoff sets the loop length as whole samples plus a fraction, which
 * the allpass supplies. prepare must come first, since it sizes the line and binds the coefficient
 * table. A cutoff change only marks the coefficient stale; process recomputes it when next needed.
 */
#include "filters/comb_filter.h"

#include <algorithm>
#include <cmath>

#include "dsp/clean_state.h"
#include "dsp/tanh_log_cosh_table.h"
#include "filters/adaa_step.h"
#include "filters/filter_inputs.h"

namespace ov {
namespace {

// The loop's feedback at resonance 1: below 1, so the loop always decays.
constexpr double kFeedbackScale = 0.98;
// The allpass rows target fractional delays 0.2 + 0.225 r samples, r = 0..8.
constexpr double kMinFraction = 0.2;
constexpr double kMaxFraction = 2.0;

}  // namespace

int64_t Comb::lineLengthFor(double sampleRate) {
    // The same period formula as in updateCoefficient, taken at the lowest cutoff, so this bounds
    // the whole-sample delay read there.
    const int64_t longest = static_cast<int64_t>(std::floor(sampleRate / kFilterMinCutoffHz - 1.0));
    return std::max<int64_t>(longest - 1, 1) + 4;
}

void Comb::reserveForRate(double largestRate) {
    if (!(largestRate > 0.0) || !std::isfinite(largestRate)) return;
    line_.reserve(static_cast<std::size_t>(lineLengthFor(largestRate)));
}

void Comb::prepare(const double& sampleRate) {
    sampleRate_ = sampleRate > 0.0 && std::isfinite(sampleRate) ? sampleRate : kDefaultRate;
    lineLength_ = lineLengthFor(sampleRate_);
    const std::size_t length = static_cast<std::size_t>(lineLength_);
    // Room for the line at twice this rate, so the internal-rate switch finds it.
    if (length > line_.capacity()) line_.reserve(static_cast<std::size_t>(lineLengthFor(2.0 * sampleRate_)));
    // Must precede reset, which clears by the new size but still needs the old write index and
    // wrap flag.
    line_.resize(length, 0.0f);
    bindCalTable();
    reset();
}

void Comb::bindCalTable() {
    coefStale_ = true;
    fMax_ = kCalMaxFraction * sampleRate_;
    logMin_ = std::log(kCalMinHz);
    logSpan_ = std::log(fMax_) - logMin_;
    table_ = combCalTable(sampleRate_);
}

void Comb::reset() {
    // The line is written in order from index 0 after every reset, so only what lies below the
    // write index (all of it once the write has wrapped) can hold anything but zeros.
    const std::size_t written = lineWrapped_ ? line_.size() : std::min(line_.size(), static_cast<std::size_t>(writeIndex_));
    std::fill(line_.begin(), line_.begin() + static_cast<std::ptrdiff_t>(written), 0.0f);
    writeIndex_ = 0;
    lineWrapped_ = false;
    apIn_ = apOut_ = apOutPrev_ = 0.0;
    xPrev_ = 0.0;
    fPrevValid_ = false;
    lastOut_ = 0.0f;
}

// NaN is dropped because std::clamp would let it through.
void Comb::setCutoff(double hz) {
    if (hz != hz) return;
    cutoff_ = std::clamp(hz, 20.0, 20000.0);
    coefStale_ = true;
}

void Comb::setResonance(float r) {
    if (r == r) resonance_ = std::clamp(r, 0.0f, 1.0f);
}

void Comb::setDrive(float d) {
    if (d == d) drive_ = std::clamp(d, 0.1f, 100.0f);
}

void Comb::updateCoefficient(float octaves) {
    const double fc = modulatedCutoff(cutoff_, octaves, fMax_);
    const double period = sampleRate_ / fc - 1.0;
    // The period is one sample short of sampleRate / fc because the two-point average and the
    // tanh's averaging each add half a sample. At 48000 Hz and 1000 Hz: period 47, whole delay 46,
    // fraction 1, and 46 + 1 + 0.5 + 0.5 = 48. The floor of 1 keeps the read behind the write; a
    // period of 1.4 then leaves a fraction of 0.4.
    delayInt_ = static_cast<int32_t>(std::max(std::floor(period) - 1.0, 1.0));
    frac_ = period - delayInt_;
    // Bilinear over the table: rows by fractional delay, columns by log frequency.
    const double rho = (std::clamp(frac_, kMinFraction, kMaxFraction) - kMinFraction) / (kMaxFraction - kMinFraction) *
                       (CombCalTable::kRows - 1);
    // Stopping at the second-last row keeps r + 1 valid when the fraction reaches its maximum.
    const int r = std::clamp(static_cast<int>(rho), 0, CombCalTable::kRows - 2);
    const double rf = rho - r;
    const CalPosition c = calPosition(fc, kCalMinHz, fMax_, logMin_, logSpan_, CombCalTable::kColumns);
    const double lower = calInterpolate(table_->row(r), c);
    const double upper = calInterpolate(table_->row(r + 1), c);
    apCoef_ = lower * (1.0 - rf) + upper * rf;
    coefStale_ = false;
    coefOctaves_ = octaves;
}

// The source must be a Comb, as the cast is unchecked. Its coefficient is taken only if current
// and built from the same table, rate and cutoff.
void Comb::adoptCutoffWork(const FilterModel& source) {
    const Comb& s = static_cast<const Comb&>(source);
    if (s.coefStale_ || s.table_ != table_ || s.sampleRate_ != sampleRate_ || s.cutoff_ != cutoff_) return;
    if (!coefStale_ && coefOctaves_ == s.coefOctaves_) return;
    coefOctaves_ = s.coefOctaves_;
    frac_ = s.frac_;
    apCoef_ = s.apCoef_;
    delayInt_ = s.delayInt_;
    coefStale_ = false;
}

void Comb::process(const float* in, float* out) {
    if (lineLength_ == 0) {
        // Not prepared: there is no line to read.
        out[0] = lastOut_ = 0.0f;
        return;
    }
    // The offset is compared per sample, so a steady one costs no table lookup.
    if (coefStale_ || in[1] != coefOctaves_) updateCoefficient(in[1]);

    int64_t read = writeIndex_ - delayInt_;
    if (read < 0) read += lineLength_;
    const double d = line_[static_cast<std::size_t>(read)];
    const double y = apCoef_ * d + apIn_ - apCoef_ * apOut_;
    apIn_ = d;
    apOut_ = y;
    const double average = 0.5 * (y + apOutPrev_);
    apOutPrev_ = y;

    const double a = resonance_ * kFeedbackScale * average + drive_ * filterAudioInput(in[0]);
    double v;
    double fa = 0.0;
    bool fComputed = false;
    // The mean of tanh between the previous and current argument is the difference of log cosh
    // over the step: from 0 to 1 it is about 0.434. Tiny steps would divide rounding error by
    // almost nothing, so they use tanh at the midpoint.
    if (std::fabs(a - xPrev_) > kAdaaStepTolerance) {
        fa = logCosh(a);
        fComputed = true;
        const double fp = fPrevValid_ ? fPrev_ : logCosh(xPrev_);
        v = (fa - fp) / (a - xPrev_);
    } else {
        v = std::tanh(0.5 * (a + xPrev_));
    }
    xPrev_ = cleanState(a);
    // The carried log cosh is reusable only if it was computed here and cleaning left its argument
    // unchanged.
    fPrevValid_ = fComputed && xPrev_ == a;
    fPrev_ = fa;

    line_[static_cast<std::size_t>(writeIndex_)] = static_cast<float>(cleanState(v));
    if (++writeIndex_ == lineLength_) {
        writeIndex_ = 0;
        lineWrapped_ = true;
    }
    out[0] = lastOut_ = static_cast<float>(v);
}

void Comb::processRun(const float* audio, const float* offset, float* out, int32_t n) {
    runModelSamples(*this, audio, offset, out, n);
}

}  // namespace ov
