/*
 * Brightens, saturates and widens a mono or stereo signal sample by sample. The air path lifts the
 * treble with two shelves and blends in even harmonics made from the high band; the warmth path
 * follows it with a saturator; either is skipped while its amount is 0. widen() is a separate step
 * that the process methods here do not call. prepare() must run before audio, since it sets the
 * rate the setters design for, and the input and output peaks gather until takePeaks() collects
 * them.
 */
#include "fx/character_stage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/butterworth.h"
#include "dsp/clean_state.h"
#include "fx/fx_rate.h"
#include "modules/shaper_kernels.h"

namespace ov {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kAllPassHz[CharacterStage::kAllPassCount] = {60.0, 250.0, 700.0, 2000.0, 6000.0, 14000.0};
constexpr double kEmphasisGain = 3.1622776601683795;  // 10^0.5, +10 dB
// The exciter's shapers: the diode curve (asymmetric, so its even part is non-zero) at drive 4.
constexpr float kShaperDrive = 4.0f;

// Keeps a corner below half the rate, where the tangent in prepare() would blow up: 14000 Hz at a
// rate of 22050 becomes 9922.5.
double corner(double hz, double rate) { return std::min(0.45 * rate, hz); }

void setButterworthHighpass(Biquad& b, double hz, double rate) { designButterworthHighpass(b, corner(hz, rate), rate); }

float clampUnit(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

}  // namespace

CharacterStage::CharacterStage() {
    for (Channel& ch : channels_) {
        ch.highpass1.b0 = 1.0;
        ch.highpass2.b0 = 1.0;
    }
    widthHighpass_.b0 = 1.0;
}

void CharacterStage::prepare(double rate) {
    sampleRate_ = effectRate(rate);
    const double fs = sampleRate_;
    for (Channel& ch : channels_) {
        // Set here as well as in updateAir(), which returns early at air 0 and would leave the
        // shelves at the former rate.
        const double g = std::pow(10.0, air_ * 10.0 / 40.0);
        ch.airShelf1.setHighShelf(corner(kAirLowHz, fs), g, fs);
        ch.airShelf2.setHighShelf(corner(kAirHighHz, fs), g, fs);
        ch.emphasis.setHighShelf(corner(kEmphasisHz, fs), kEmphasisGain, fs);
        setButterworthHighpass(ch.highpass1, kExciterBandHz, fs);
        setButterworthHighpass(ch.highpass2, kExciterBandHz, fs);
        ch.saturator.prepare(fs, 2);
        ch.outputSaturator.prepare(fs, 2);
        for (Shaper* s : {&ch.push, &ch.pull}) {
            s->prepare(fs);
            s->setCurve(ShaperKernels::kDiode);
            s->setDrive(kShaperDrive);
            s->setMix(1.0f);
        }
    }
    setButterworthHighpass(widthHighpass_, kWidthBandHz, fs);
    for (int32_t k = 0; k < kAllPassCount; ++k) {
        // First-order all-pass coefficient. The cap in corner() holds c between -1 and 0.73, which
        // keeps the recursion in widen() stable; 60 Hz at 48 kHz gives t = 0.00393 and c = -0.992.
        const double t = std::tan(kPi * corner(kAllPassHz[k], fs) / fs);
        allPass_[k].c = (t - 1.0) / (t + 1.0);
    }
    updateAir();
    updateSaturation();
    reset();
}

void CharacterStage::Channel::reset() {
    airShelf1.reset();
    airShelf2.reset();
    emphasis.reset();
    highpass1.reset();
    highpass2.reset();
    push.reset();
    pull.reset();
    saturator.reset();
    outputSaturator.reset();
}

// Clears filter memory only: settings, peaks and counts stay.
void CharacterStage::reset() {
    for (Channel& ch : channels_) ch.reset();
    widthHighpass_.reset();
    for (AllPass& a : allPass_) a.x1 = a.y1 = 0.0;
}

void CharacterStage::setAir(float air) {
    air = clampUnit(air);
    if (air == air_) return;
    air_ = air;
    updateAir();
}

void CharacterStage::setWarmth(float warmth) {
    warmth = clampUnit(warmth);
    if (warmth == warmth_) return;
    warmth_ = warmth;
    updateSaturation();
}

void CharacterStage::setWidth(float width) { width_ = clampUnit(width); }

// At air 0 only the blend is cleared: the shelves keep their last coefficients (the air path is
// skipped anyway), and resume from their last states when air returns.
void CharacterStage::updateAir() {
    if (air_ == 0.0f) {
        blend_ = 0.0f;
        return;
    }
    // Two shelves in series share the lift: at air 1 each gets 10^0.25 = 1.778, together 10^0.5 =
    // 3.162, or +10 dB.
    const double g = std::pow(10.0, air_ * 10.0 / 40.0);
    for (Channel& ch : channels_) {
        ch.airShelf1.setHighShelf(corner(kAirLowHz, sampleRate_), g, sampleRate_);
        ch.airShelf2.setHighShelf(corner(kAirHighHz, sampleRate_), g, sampleRate_);
    }
    blend_ = 0.15f * air_;
}

void CharacterStage::updateSaturation() {
    // The saturators keep their last settings at warmth 0, as processing goes round them;
    // setWarmth() configures them as soon as it leaves 0.
    if (warmth_ == 0.0f) return;
    for (Channel& ch : channels_) {
        configureSaturator(ch.saturator);
        configureSaturator(ch.outputSaturator);
    }
}

// p = 1 - (1 - w)^1.7 shapes every setting; the threshold falls from 2.0 to 0.09 along
// 0.09 x 22.222221^((1 - w)^1.7).
void CharacterStage::configureSaturator(OversamplingSaturator& s) const {
    const double w = std::clamp(static_cast<double>(warmth_), 0.0, 1.0);
    // At w = 0.5, q = 0.308 and p = 0.692, so the bias is 0.346, the emphasis 5.5 dB and the
    // threshold 0.09 x 22.222221^0.308 = 0.234.
    const double q = std::pow(1.0 - w, 1.7);
    const double p = 1.0 - q;
    SaturatorSettings& st = s.settings;
    st.knee = 2.2f;
    st.asymmetry = static_cast<float>(1.0 - 0.32 * p);
    st.bias = static_cast<float>(0.5 * p);
    st.emphasisDb = static_cast<float>(8.0 * p);
    st.emphasisHz = 260.0f;
    st.smoothHz = static_cast<float>(96000.0 * std::pow(0.055, p));
    st.slew = static_cast<float>(std::max(22.0 * p, 2.0));
    st.dcHz = static_cast<float>(0.6 * p);
    st.ceiling = static_cast<float>(std::max(1e-4, 0.09 * std::pow(22.222221, q)));
    s.updateCoefficients();
    // Comes last because the saturator is asked for this gain as it now stands, with the new
    // settings and coefficients in place.
    st.outputGain = s.compensationGain(kCompensationAmplitude);
}

float CharacterStage::Channel::airFront(float x, double& shelved) {
    shelved = airShelf2.process(airShelf1.process(x));
    return static_cast<float>(highpass1.process(shelved));
}

// Both shapers share one curve f, so (f(c) + f(-c)) / 2 keeps only its even part.
float CharacterStage::Channel::airBack(const CharacterStage& stage, double shelved, float pushed, float pulled) {
    // The even part carries a constant offset along with its harmonics; this second highpass takes
    // it out before the blend.
    const double d = highpass2.process(0.5 * (static_cast<double>(pushed) + pulled));
    return static_cast<float>(shelved + stage.blend_ * emphasis.process(d));
}

float CharacterStage::Channel::process(const CharacterStage& stage, float xIn, float& meterValue) {
    float x = xIn;
    if (stage.air_ != 0.0f) {
        double b;
        const float c = airFront(x, b);
        float pushed = 0.0f;
        float pulled = 0.0f;
        push.processMirrored(c, pull, pushed, pulled);
        x = airBack(stage, b, pushed, pulled);
    }
    // The meter reads between air and warmth, so the input peak shows what enters the saturator.
    meterValue = x;
    return stage.warmth_ != 0.0f ? saturator.process(x) : x;
}

float CharacterStage::processMono(float x) {
    float y = x;
    float meter = x;
    if (air_ != 0.0f || warmth_ != 0.0f) y = channels_[0].process(*this, x, meter);
    // With the peak as first argument, std::max keeps it when the sample is NaN, so one bad sample
    // cannot stick in the meter.
    inPeak_ = std::max(inPeak_, std::fabs(meter));
    outPeak_ = std::max(outPeak_, std::fabs(y));
    ++inCount_;
    ++outCount_;
    return y;
}

void CharacterStage::processMonoRun(const float* x, float* y, int32_t n) {
    // Also keeps a negative n from wrapping when it is cast to uint64_t below.
    if (n <= 0) return;
    if (air_ != 0.0f || warmth_ != 0.0f) {
        for (int32_t k = 0; k < n; ++k) y[k] = processMono(x[k]);
        return;
    }
    // No air or warmth: the input passes, and both peaks take its magnitudes in turn.
    float in = inPeak_;
    float out = outPeak_;
    for (int32_t k = 0; k < n; ++k) {
        const float a = std::fabs(x[k]);
        in = std::max(in, a);
        out = std::max(out, a);
        y[k] = x[k];
    }
    inPeak_ = in;
    outPeak_ = out;
    inCount_ += static_cast<uint64_t>(n);
    outCount_ += static_cast<uint64_t>(n);
}

void CharacterStage::processStereo(float& l, float& r) {
    float meterL = l;
    float meterR = r;
    if (air_ != 0.0f || warmth_ != 0.0f) processPair(l, r, meterL, meterR);
    // The meters take the mono sum, so l = 1 with r = -1 reads 0, and a frame counts once.
    inPeak_ = std::max(inPeak_, std::fabs(0.5f * (meterL + meterR)));
    outPeak_ = std::max(outPeak_, std::fabs(0.5f * (l + r)));
    ++inCount_;
    ++outCount_;
}

// Channel::process on both channels, the two taken step by step in turn (each channel's steps in
// their own order, so the same bits): the channels' dependent chains overlap.
void CharacterStage::processPair(float& l, float& r, float& meterL, float& meterR) {
    Channel& a = channels_[0];
    Channel& b = channels_[1];
    if (air_ != 0.0f) {
        double bl;
        double br;
        const float cl = a.airFront(l, bl);
        const float cr = b.airFront(r, br);
        float shaped[4];  // pushed and pulled, left then right
        Shaper::processMirroredTwo(a.push, a.pull, cl, b.push, b.pull, cr, shaped);
        l = a.airBack(*this, bl, shaped[0], shaped[1]);
        r = b.airBack(*this, br, shaped[2], shaped[3]);
    }
    meterL = l;
    meterR = r;
    if (warmth_ != 0.0f) OversamplingSaturator::processPair(a.saturator, b.saturator, l, r);
}

void CharacterStage::widen(float& l, float& r) {
    // The filters run at width 0 too, so their state is current when the width is raised.
    double m = widthHighpass_.process(0.5 * (static_cast<double>(l) + r));
    for (AllPass& a : allPass_) {
        const double y = a.c * m + a.x1 - a.c * a.y1;
        a.x1 = cleanState(m);
        a.y1 = cleanState(y);
        // A non-finite value goes on as 0, so it reaches neither the next all-pass nor s.
        m = std::isfinite(y) ? y : 0.0;
    }
    const double s = width_ * m;
    // Adding to one side and subtracting from the other leaves l + r as it was, up to rounding:
    // 0.5 and 0.5 with s = 0.1 give 0.6 and 0.4.
    l = static_cast<float>(l + s);
    r = static_cast<float>(r - s);
}

void CharacterStage::takePeaks(float& inPeak, float& outPeak) {
    inPeak = inPeak_;
    outPeak = outPeak_;
    inPeak_ = 0.0f;
    outPeak_ = 0.0f;
}

}  // namespace ov
