#pragma once
// The filter models' 2x resampling pair: FilterUpsampler2x (polyphase interpolator) and
// FilterDownsampler2x (decimator), both from one 23-tap Kaiser-windowed sinc low-pass
// (cutoff 0.2375 of the doubled rate, window parameter 9, unit DC gain; designFilterResampler).
// Models that oversample (the ladder at quality 3 and 4, and the cascade, Wasp, formant and
// PRO 3 models) chain one pair per factor of 2. The structure is the one of the shared dsp
// stages (dsp/upsampler_2x.h) at the models' shorter length: doubled histories so every
// window is contiguous, polyphase halves 2 (h0, h2, .., h22) and 2 (0, h21, h19, .., h1).
// Delay: 11 samples of the high rate per stage.
// Dot chooses the dot products' order of summation (dsp/fir_dot.h): the dependent chain
// (SerialFirDot, the default) or eight interleaved sums (WideFirDot, for the formant model),
// which run as vector lanes at about half the instructions; the histories and taps are padded
// so either reads whole blocks. The two orders round differently, and the resonant models'
// solvers (ladder, Wasp, cascade, PRO 3) can carry a last-bit difference far when they ring
// at extreme settings, so they keep the chain; the formant model has no feedback loop.
// prime(x) fills a history with x, as if x had been held for as long as the filter remembers:
// a path that starts in mid-signal starts from there instead of rising from silence.
// SwitchedResampler2x runs a model's core at twice the rate only while the model asks for it
// (the cascade and PRO 3 when driven hard), switching sample by sample: on entry the
// interpolator is primed with the input and the decimator with the model's last output.
// Cost: two 12-tap dot products per input sample up, one 23-tap dot product per output down.
#include <algorithm>
#include <array>
#include <cstdint>

#include "dsp/fir_dot.h"

namespace ov {

inline constexpr int kFilterResamplerTaps = 23;
std::array<float, kFilterResamplerTaps> designFilterResampler();

struct FilterUpsampledPair {
    float first;
    float second;
};

template <class Dot = SerialFirDot>
class FilterUpsampler2x {
public:
    static constexpr int kPhaseTaps = 12;

    void setTaps(const std::array<float, kFilterResamplerTaps>& design) {
        for (int k = 0; k < kPhaseTaps; ++k) {
            phaseA_[k] = 2.0f * design[2 * k];
            // By symmetry design[23 - 2k] equals design[2k - 1]: the odd phase, oldest first.
            phaseB_[k] = k == 0 ? 0.0f : 2.0f * design[kFilterResamplerTaps - 2 * k];
        }
    }
    void reset() { prime(0.0f); }
    // The pad past the doubled history stays 0.
    void prime(float x) {
        std::fill(history_, history_ + 2 * kPhaseTaps, x);
        index_ = 0;
    }

    FilterUpsampledPair process(float x) {
        history_[index_] = x;
        history_[index_ + kPhaseTaps] = x;
        index_ = index_ + 1 == kPhaseTaps ? 0 : index_ + 1;
        const float* window = history_ + index_;  // oldest first
        FilterUpsampledPair out;
        Dot::template dotPairPadded<kPhaseTaps>(phaseA_, phaseB_, window, out.first, out.second);
        return out;
    }

private:
    float history_[2 * kPhaseTaps + kFirWidePad] = {};
    int32_t index_ = 0;
    float phaseA_[kPhaseTaps + kFirWidePad] = {};  // the pads stay 0
    float phaseB_[kPhaseTaps + kFirWidePad] = {};
};

template <class Dot = SerialFirDot>
class FilterDownsampler2x {
public:
    void setTaps(const std::array<float, kFilterResamplerTaps>& design) {
        std::copy(design.begin(), design.end(), taps_);
    }
    void reset() { prime(0.0f); }
    // The pad past the doubled history stays 0.
    void prime(float x) {
        std::fill(history_, history_ + 2 * kFilterResamplerTaps, x);
        index_ = 0;
    }

    // first and second are consecutive high-rate samples, first the earlier one.
    float process(float first, float second) {
        write(first);
        write(second);
        return Dot::template dotPadded<kFilterResamplerTaps>(taps_, history_ + index_);
    }

private:
    void write(float x) {
        history_[index_] = x;
        history_[index_ + kFilterResamplerTaps] = x;
        index_ = index_ + 1 == kFilterResamplerTaps ? 0 : index_ + 1;
    }

    float history_[2 * kFilterResamplerTaps + kFirWidePad] = {};
    int32_t index_ = 0;
    float taps_[kFilterResamplerTaps + kFirWidePad] = {};  // the pad stays 0
};

template <class Dot = SerialFirDot>
class SwitchedResampler2x {
public:
    void setTaps(const std::array<float, kFilterResamplerTaps>& design) {
        up_.setTaps(design);
        down_.setTaps(design);
    }
    void reset() {
        up_.reset();
        down_.reset();
        active_ = false;
    }
    // True when the previous sample ran at twice the rate.
    bool active() const { return active_; }

    // One input sample x. With oversample false: core(x, false). Otherwise (priming on entry,
    // lastOut being the model's previous output) the two interpolated samples each go through
    // core(v, true) and the decimator returns one sample. core: (double, bool) -> double.
    template <class Core>
    double process(float x, bool oversample, float lastOut, Core&& core) {
        if (!oversample) {
            active_ = false;
            return core(static_cast<double>(x), false);
        }
        if (!active_) {
            up_.prime(x);
            down_.prime(lastOut);
            active_ = true;
        }
        const FilterUpsampledPair p = up_.process(x);
        const float a = static_cast<float>(core(static_cast<double>(p.first), true));
        const float b = static_cast<float>(core(static_cast<double>(p.second), true));
        return down_.process(a, b);
    }

private:
    FilterUpsampler2x<Dot> up_;
    FilterDownsampler2x<Dot> down_;
    bool active_ = false;
};

}  // namespace ov
