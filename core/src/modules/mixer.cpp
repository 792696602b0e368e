#include "modules/mixer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/clip_curves.h"
#include "modules/clean_sample.h"

namespace ov {

namespace {

// NaN reads as 0.
float unitClamp(float x) { return x > 0.0f ? std::min(x, 1.0f) : 0.0f; }

// Drive stage settings from p = 1 - (1 - drive)^1.7.
constexpr float kDriveKnee = 1.1f;
constexpr double kDriveAsymmetry = 0.3;   // negative ceiling shrinks to 0.7 of the positive
constexpr double kDriveBias = 0.32;
constexpr float kDriveEmphasisHz = 160.0f;
constexpr double kDriveToneHz = 96000.0;  // tone low-pass falls a decade to 9.6 kHz at full drive
constexpr double kDriveSlew = 0.35;
constexpr double kDriveDcHz = 20.0;       // envelope / DC tracking corner, at least 2 Hz
// Ceiling 0.55 x 5.4545455^((1 - drive)^1.7): 3.0 at the lightest drive, 0.55 at full drive.
constexpr double kDriveCeiling = 0.55;
constexpr double kDriveCeilingSpan = 5.4545455;
constexpr float kCompensationAmplitude = 1.25f;
// softClip3 tends to 5 and reaches it in float once tanh rounds to 1 (inputs beyond about 21):
// the largest float below 5 keeps the limiter's promise that magnitude 5 is never reached.
constexpr float kMixerOutputLimit = 4.9999995f;

float limit(float x) { return std::clamp(softClip3(x), -kMixerOutputLimit, kMixerOutputLimit); }

}  // namespace

Mixer::Mixer() = default;

void Mixer::prepare(const double& sampleRate) {
    saturator_.prepare(sampleRate, 0);
    // Re-apply the stored drive to the freshly prepared saturator.
    const float d = drive_;
    drive_ = -1.0f;
    setDrive(d);
    reset();
}

void Mixer::reset() {
    lastOutput_ = 0.0f;
    twinOutput_ = 0.0f;
    saturator_.reset();
}

void Mixer::updateEffectiveGains() {
    const float floor = leak_ != 0.0f ? kLeakGain * leak_ : 0.0f;
    openCount_ = 0;
    for (int32_t i = 0; i < kChannels; ++i) {
        effGain_[i] = std::max(gain_[i], floor);
        if (effGain_[i] != 0.0f) open_[openCount_++] = i;
    }
}

void Mixer::setGain(int32_t channel, float gain) {
    if (channel < 0 || channel >= kChannels) return;
    const float g = unitClamp(gain);
    // The effective gains and the open list follow the gains and the leak alone.
    if (g == gain_[channel]) return;
    gain_[channel] = g;
    updateEffectiveGains();
}

void Mixer::setLeak(float leak) {
    const float l = unitClamp(leak);
    if (l == leak_) return;
    leak_ = l;
    updateEffectiveGains();
}

void Mixer::setPans(bool on, const float pans[kFanChannels], float width) {
    const float w = std::isfinite(width) ? std::clamp(width, 0.0f, 1.0f) : 1.0f;
    bool anySide = false;
    for (int32_t i = 0; i < kFanChannels; ++i) {
        const float raw = on ? pans[i] : 0.0f;
        const double p = raw == raw ? std::clamp(raw, -1.0f, 1.0f) : 0.0f;
        // Constant-power pan: left = sqrt2 sin(a), right = sqrt2 cos(a), a = (p + 1) pi / 4.
        // Their half sum and half difference are cos(p pi / 4) and -sin(p pi / 4), written
        // directly so that a centred pan gives a side gain of exactly 0 (no rounding residue
        // that would keep the twin path running).
        const double q = p * std::numbers::pi / 4.0;
        mid_[i] = static_cast<float>(std::cos(q));
        side_[i] = static_cast<float>(-w * std::sin(q));
        anySide = anySide || side_[i] != 0.0f;
    }
    twinActive_ = on && anySide;
    if (!twinActive_) twinOutput_ = 0.0f;
}

void Mixer::setDrive(float x, const Mixer* same) {
    const float d = unitClamp(x);
    if (d == drive_) return;
    // A stage switched in starts from clean filters rather than from whatever it held when it
    // was last used.
    if (drive_ == 0.0f) saturator_.reset();
    drive_ = d;
    if (d == 0.0f) return;
    if (same != nullptr && same != this && same->drive_ == d) {
        saturator_.settings = same->saturator_.settings;
        saturator_.updateCoefficients();
        return;
    }
    const double q = std::pow(1.0 - static_cast<double>(d), 1.7);
    const double p = 1.0 - q;
    SaturatorSettings& s = saturator_.settings;
    s.knee = kDriveKnee;
    s.asymmetry = static_cast<float>(1.0 - kDriveAsymmetry * p);
    s.bias = static_cast<float>(kDriveBias * p);
    s.emphasisDb = 0.0f;
    s.emphasisHz = kDriveEmphasisHz;
    s.smoothHz = static_cast<float>(kDriveToneHz * std::pow(0.1, p));
    s.slew = static_cast<float>(kDriveSlew * p);
    s.dcHz = static_cast<float>(std::max(kDriveDcHz * p, 2.0));
    s.ceiling = static_cast<float>(std::max(0.0001, kDriveCeiling * std::pow(kDriveCeilingSpan, q)));
    saturator_.updateCoefficients();
    s.outputGain = saturator_.compensationGain(kCompensationAmplitude);
}

void Mixer::process(const float* in, float* out) {
    float s;
    if (!twinActive_) {
        s = sumOpen([in](int32_t c) { return in[c]; });
    } else {
        float main = 0.0f;
        float twin = 0.0f;
        for (int32_t i = 0; i < kFanChannels; ++i) {
            const float o = effGain_[i] * in[i];
            main += o * mid_[i];
            twin += o * side_[i];
        }
        for (int32_t i = kFanChannels; i < kChannels; ++i) main += effGain_[i] * in[i];
        s = main;
        twinOutput_ = limit(cleanSample(twin));
    }
    out[0] = finish(s);
}

float Mixer::finish(float s) {
    s = cleanSample(s);
    if (drive_ != 0.0f) s = saturator_.process(s);
    lastOutput_ = cleanSample(limit(s));
    return lastOutput_;
}

void Mixer::kernel(Module& module, const float* buffer, const int32_t* slots, int32_t, float* out) {
    Mixer& m = static_cast<Mixer&>(module);
    if (m.twinActive_) {
        float in[kChannels];
        for (int32_t c = 0; c < kChannels; ++c) in[c] = buffer[slots[c]];
        m.process(in, out);
        return;
    }
    out[0] = m.finish(m.sumOpen([buffer, slots](int32_t c) { return buffer[slots[c]]; }));
}

GraphKernel Mixer::graphKernel() const { return &kernel; }

void Mixer::run(Module& module, const float* base, const int32_t* offsets, float* out, int32_t n) {
    Mixer& m = static_cast<Mixer&>(module);
    if (m.twinActive_) {
        for (int32_t i = 0; i < n; ++i) kernel(m, base + i, offsets, kChannels, out + i);
        return;
    }
    // The same sum as sumOpen, channel by channel in the same order.
    const float* column[kChannels];
    float gain[kChannels];
    const int32_t open = m.openCount_;
    for (int32_t j = 0; j < open; ++j) {
        column[j] = base + offsets[m.open_[j]];
        gain[j] = m.effGain_[m.open_[j]];
    }
    if (m.drive_ != 0.0f) {
        for (int32_t i = 0; i < n; ++i) {
            float s = 0.0f;
            for (int32_t j = 0; j < open; ++j) s += gain[j] * column[j][i];
            out[i] = m.finish(s);
        }
        return;
    }
    // finish without the drive stage, a pass at a time over the run (each sample's sum still
    // adds its channels in order from 0). A cleaned sum within +-3 passes the limiter as it is,
    // so only a run that goes beyond takes the limiter, sample by sample.
    float* const y = out;
    for (int32_t i = 0; i < n; ++i) y[i] = 0.0f;
    for (int32_t j = 0; j < open; ++j) {
        const float* const c = column[j];
        const float g = gain[j];
        for (int32_t i = 0; i < n; ++i) y[i] += g * c[i];
    }
    for (int32_t i = 0; i < n; ++i) y[i] = cleanSample(y[i]);
    int32_t loud = 0;
    for (int32_t i = 0; i < n; ++i) loud |= std::fabs(y[i]) > 3.0f ? 1 : 0;
    if (loud != 0) {
        for (int32_t i = 0; i < n; ++i)
            if (std::fabs(y[i]) > 3.0f) y[i] = cleanSample(limit(y[i]));
    }
    if (n > 0) m.lastOutput_ = out[n - 1];
}

RunKernel Mixer::runKernel() const { return &run; }

}  // namespace ov
