/*
 * Thickens a signal with one of four saturators and shapes its level, attack and low end. run()
 * takes a frame through a 25 Hz split, drive, the saturator of the mode, density, the transient
 * stage, body and the mix with the dry signal; at zero drive the split and the saturator drop out.
 * Each channel has its own filter states, but the channels of a frame share the level followers
 * and so get the same gain. The update methods turn settings into coefficients and need the rate
 * that prepare() stores. In silence idleTick() moves the followers on without the audio path.
 */
#include "fx/fat/fat.h"

#include <algorithm>
#include <cmath>

#include "dsp/clean_state.h"
#include "fx/cabinet/cabinet_filter_designs.h"
#include "fx/fat/fat_curves.h"
#include "fx/fx_rate.h"

namespace ov {
namespace {

constexpr double kEmphasisHz = 3500.0;
constexpr double kEmphasisGain = 2.5118864315095806;  // +8 dB
constexpr double kTiltHz = 1000.0;

// Only the coefficients are copied, so a colour change in mid-signal keeps the filter's state.
void setBiquad(Biquad& b, const BiquadCoefficients& c) {
    b.b0 = c.b0;
    b.b1 = c.b1;
    b.b2 = c.b2;
    b.a1 = c.a1;
    b.a2 = c.a2;
}

}  // namespace

void Fat::prepare(double sampleRate) {
    sampleRate_ = effectRate(sampleRate);
    c25_ = fatOnePoleCoef(25.0, sampleRate_);
    c150_ = fatOnePoleCoef(150.0, sampleRate_);
    c100_ = fatOnePoleCoef(100.0, sampleRate_);
    const double dcRetain = 1.0 - fatOnePoleCoef(5.0, sampleRate_);
    const BiquadCoefficients ironPeak = designPeak(45.0, 0.7, 2.0, sampleRate_);
    for (int32_t c = 0; c < kChannels; ++c) {
        setFatShelf(emphasis_[c], kEmphasisHz, 1.0, kEmphasisGain, sampleRate_);
        setFatShelf(deEmphasis_[c], kEmphasisHz, 1.0, 1.0 / kEmphasisGain, sampleRate_);
        dcBlock_[c].retain = dcRetain;
        setBiquad(ironResonance_[c], ironPeak);
        clipper_[c].design();
    }
    level_.prepare(sampleRate_);
    transient_.prepare(sampleRate_);
    autoGain_.prepare(sampleRate_);
    updateDrive();
    updateColor();
    updateMode();
    reset();
}

void Fat::reset() {
    for (int32_t c = 0; c < kChannels; ++c) {
        split_[c] = ironBass_[c] = hysteresis_[c] = driveLowpass_[c] = bodyState_[c] = transientLow_[c] = 0.0;
        preTilt_[c].reset();
        postTilt_[c].reset();
        emphasis_[c].reset();
        deEmphasis_[c].reset();
        dcBlock_[c].reset();
        ironResonance_[c].reset();
        squashColour_[c].reset();
    }
    resetOversampling();
    level_.reset();
    transient_.reset();
    autoGain_.reset();
    drivePeak_ = outputPeak_ = 0.0f;
}

void Fat::resetOversampling() {
    for (int32_t c = 0; c < kChannels; ++c) {
        clipper_[c].reset();
        for (float& v : dryRing_[c]) v = 0.0f;
    }
    ringIndex_ = 0;
}

// --- Laws ------------------------------------------------------------------------------------

void Fat::updateDrive() {
    // The drive in dB is 30 times drive_ to the power 1.5: 0.25 gives 3.75 dB and 1 gives 30. Zero
    // has to give exactly 1, since run() compares with 1.0 to skip the saturator.
    driveGain_ = drive_ == 0.0f ? 1.0 : std::pow(10.0, std::pow(static_cast<double>(drive_), 1.5) * 30.0 / 20.0);
    driveLowpassCoef_ = fatOnePoleCoef(18000.0 * std::pow(10.0, -drive_ / 2.0), sampleRate_);
}

void Fat::updateColor() {
    const double k = std::fabs(color_);
    // A color_ of -1 gives 800 Hz, 0 gives 2200 and +1 gives 6000, with the peak growing to 9 dB
    // at either end.
    const double hz = 2200.0 * std::pow(color_ < 0.0f ? 0.36363636363636365 : 2.727272727272727, k);
    const BiquadCoefficients peak = designPeak(hz, 1.0, 9.0 * k, sampleRate_);
    const double g = std::pow(10.0, 6.0 * color_ / 20.0);
    for (int32_t c = 0; c < kChannels; ++c) {
        setBiquad(squashColour_[c], peak);
        // The two tilts are reciprocal: at full color_ what the first changes by 6 dB the second
        // takes back, so it is mainly the distortion made between them that changes in tone.
        setFatShelf(preTilt_[c], kTiltHz, 1.0 / g, g, sampleRate_);
        setFatShelf(postTilt_[c], kTiltHz, g, 1.0 / g, sampleRate_);
    }
}

void Fat::updateMode() {
    const double hz = mode_ == kTape ? 45.0 : (mode_ == kIron ? 60.0 : 80.0);
    bodyCoef_ = fatOnePoleCoef(hz, sampleRate_);
    // The value at which b - c b^3 stops rising; past it the cubic term in run() would throw the
    // state back instead of holding it.
    bodyLimit_ = std::sqrt(1.0 / (3.0 * bodyCoef_));
}

// --- Processing ------------------------------------------------------------------------------

double Fat::saturate(int32_t c, double v) {
    double out;
    switch (mode_) {
        case kTape: {
            const double p = emphasis_[c].process(v);
            const double d = 0.3 * shape_ + 0.02;
            double& e = hysteresis_[c];
            // The state trails p by at most d and stands still inside that band. With shape_ at
            // 0.5, d is 0.17: p rising to 1 pulls e to 0.83, where it holds until p falls below
            // 0.66.
            e = cleanState(e < p - d ? p - d : std::min(e, p + d));
            const double curved = dcBlock_[c].process(deEmphasis_[c].process(0.5 * (softSaturate(p) + softSaturate(e))));
            double& lp = driveLowpass_[c];
            lp = cleanState(lp + (curved - lp) * driveLowpassCoef_);
            out = lp;
            break;
        }
        case kTube: {
            const double t = softSaturate(v);
            // The squared term adds even harmonics and also an offset, which the DC block takes
            // out.
            out = dcBlock_[c].process(t + 0.35 * shape_ * t * t);
            break;
        }
        case kIron: {
            double& l = ironBass_[c];
            l = cleanState(l + (v - l) * c150_);
            out = ironResonance_[c].process(ironFold(l * shape_ + v));
            break;
        }
        default: {  // SQUASH
            double s = v * level_.preGain();
            if (color_ != 0.0f) s = squashColour_[c].process(s);
            drivePeak_ = std::max(drivePeak_, static_cast<float>(std::fabs(s)));
            // SQUASH returns before the closing tilt because run() gives it no opening tilt.
            return oversample_ ? clipper_[c].process(static_cast<float>(s), shape_) : squashClip(s, shape_);
        }
    }
    return color_ != 0.0f ? postTilt_[c].process(out) : out;
}

template <int32_t N>
void Fat::run(float* x, const int32_t* channels) {
    constexpr double kShare = 1.0 / N;
    double in[N], v[N];
    // Bad input becomes 0 here, before it can reach states that carry over to later frames.
    for (int32_t i = 0; i < N; ++i) in[i] = std::isfinite(x[i]) ? x[i] : 0.0;
    auto meanSquare = [&v, kShare]() {
        double s = 0.0;
        for (int32_t i = 0; i < N; ++i) s += v[i] * v[i];
        return s * kShare;
    };

    const bool driven = driveGain_ != 1.0;
    if (driven) {
        double inPower = 0.0;
        for (int32_t i = 0; i < N; ++i) {
            const int32_t c = channels[i];
            split_[c] = cleanState(split_[c] + (in[i] - split_[c]) * c25_);
            const double h = in[i] - split_[c];
            inPower += h * h * kShare;
            v[i] = h * driveGain_;
            if (mode_ != kSquash && color_ != 0.0f) v[i] = preTilt_[c].process(v[i]);
            drivePeak_ = std::max(drivePeak_, static_cast<float>(std::fabs(v[i])));
        }
        // Comes before saturate(), which reads preGain() for this same frame.
        if (mode_ == kSquash) level_.squash(meanSquare(), density_);
        for (int32_t i = 0; i < N; ++i) v[i] = saturate(channels[i], v[i]);
        // Measured before density and post gain, so auto gain compares the saturator's output with
        // the split input before drive, and nothing else.
        if (autoGainOn_) autoGain_.step(inPower, meanSquare(), true);
        if (mode_ == kSquash) {
            for (int32_t i = 0; i < N; ++i) v[i] *= level_.postGain();
        } else if (density_ > 0.0f) {
            level_.densityStep(meanSquare(), density_);
            for (int32_t i = 0; i < N; ++i) v[i] *= level_.densityGain();
        }
    } else {
        if (autoGainOn_) autoGain_.step(0.0, 0.0, false);
        for (int32_t i = 0; i < N; ++i) v[i] = in[i];
        if (mode_ != kSquash && density_ > 0.0f) {
            level_.densityStep(meanSquare(), density_);
            for (int32_t i = 0; i < N; ++i) v[i] *= level_.densityGain();
        }
    }

    if (transientAmount_ != 0.0f) {
        const double g = transient_.step(std::sqrt(meanSquare()), transientAmount_);
        for (int32_t i = 0; i < N; ++i) {
            double& lp = transientLow_[channels[i]];
            lp = cleanState(lp + (v[i] - lp) * c100_);
            // Only the part above 100 Hz is scaled: a v of 1 with lp at 0.4 and g at 1.5 gives 0.4
            // + 0.6 x 1.5 = 1.3.
            v[i] = lp + (v[i] - lp) * g;
        }
    }

    if (body_ > 0.0f) {
        for (int32_t i = 0; i < N; ++i) {
            double& b = bodyState_[channels[i]];
            // A steady input settles where b + b^3 equals it: 2 gives a b of 1, so the added low
            // end grows ever less with level.
            b = std::clamp(cleanState(b + (v[i] - b) * bodyCoef_ - b * b * b * bodyCoef_), -bodyLimit_, bodyLimit_);
            v[i] += body_ * 0.5 * b;
        }
    }

    const bool delayDry = squashDelays();
    const double makeup = autoGainOn_ && autoGain_.gain() != 1.0 ? autoGain_.gain() : 1.0;
    for (int32_t i = 0; i < N; ++i) {
        outputPeak_ = std::max(outputPeak_, static_cast<float>(std::fabs(v[i])));
        double dry = in[i];
        float* ring = dryRing_[channels[i]];
        // The slot is read before it is overwritten, so it holds the input from kSquashLatency
        // steps back. It is written in every mode, so that past is there when the delay comes on.
        if (delayDry) dry = ring[ringIndex_];
        ring[ringIndex_] = static_cast<float>(in[i]);
        double w = v[i];
        if (mix_ < 1.0f) w = mix_ <= 0.0f ? dry : dry * dryGain_ + v[i] * wetGain_;
        const double y = w * makeup * outGain_;
        x[i] = std::isfinite(y) ? static_cast<float>(y) : 0.0f;
    }
    ringIndex_ = ringIndex_ + 1 == kSquashLatency ? 0 : ringIndex_ + 1;
}

float Fat::processChannel(int32_t channel, float x) {
    if (off_) return x;
    const int32_t c = std::clamp(channel, 0, kChannels - 1);
    run<1>(&x, &c);
    return x;
}

void Fat::processStereo(float& l, float& r) {
    if (off_) return;
    static constexpr int32_t kBoth[2] = {0, 1};
    float frame[2] = {l, r};
    run<2>(frame, kBoth);
    l = frame[0];
    r = frame[1];
}

void Fat::idleTick() {
    if (idleSettled()) return;
    if (mode_ == kSquash) level_.squash(0.0, density_);
    else if (density_ > 0.0f) level_.densityStep(0.0, density_);
    else level_.rest();
    if (transientAmount_ != 0.0f) transient_.step(0.0, transientAmount_);
    else transient_.reset();
    if (autoGainOn_) autoGain_.step(0.0, 0.0, driveGain_ != 1.0);
    else autoGain_.reset();
    // The body step of run() with an input of 0. Inside bodyLimit_ the cubic part is at most a
    // third of b, so the state shrinks without changing sign and needs no clamp.
    for (double& b : bodyState_) b = cleanState(b - (b * b * b * bodyCoef_ + bodyCoef_ * b));
}

FatMeterReading Fat::takeMeterReading() {
    FatMeterReading r{level_.meter().takeSwing(), drivePeak_, transient_.meter().takeLarger(), outputPeak_};
    // The peaks count from the last reading, so they are cleared only after r has copied them.
    drivePeak_ = outputPeak_ = 0.0f;
    return r;
}

}  // namespace ov
