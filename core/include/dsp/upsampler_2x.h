#pragma once
// One 2x interpolation stage: each input sample becomes two output samples at twice the rate,
// through the two polyphase halves of a 31-tap low-pass (phase 0 = 2 h[2k], phase 1 = 2 h[2k - 1]
// with a leading 0). The factor 2 restores the level lost to the implied zero stuffing, so the
// stage passes the band below the design's cutoff at unity gain. Delay: 15 samples of the high rate.
//
// Each phase is the dependent chain of dsp/fir_dot.h (firDot16: the sum in increasing tap order
// from 0), and the chains run as the lanes of one vector register: lane 0 phase 0 and lane 1
// phase 1 over the window ending at the newest input, lanes 2 and 3 the same over the window one
// sample later. processTwo() takes two inputs at once and uses all four lanes (the second input's
// pair comes out of lanes 2 and 3); process() uses lanes 0 and 1. Every lane multiplies and adds
// exactly as the scalar chain does, so the results are the chain's bits.
//
// The history holds the last 17 inputs (a window of 16 and the input after it), each written as
// a pair (both lanes of a phase pair read it) at slot p and again at p + 17, so the windows of
// both inputs are contiguous and never wrap.
// Cost per input: 16 vector multiply-adds for process(), the same 16 for both inputs of
// processTwo(). setTaps() runs where the owner prepares; process() never allocates. Owners (the
// oversampling saturator) chain stages for 4x.
#include <array>
#include <cstdint>

namespace ov {

// The two high-rate samples made from one input, in time order.
struct UpsampledPair {
    float even;
    float odd;
};

class Upsampler2x {
public:
    static constexpr int kTaps = 31;
    static constexpr int kPhaseTaps = 16;
    static constexpr int kSlots = kPhaseTaps + 1;

    // Splits a 31-tap design into the two phases (design made elsewhere, e.g. designKaiserSinc31).
    void setTaps(const std::array<float, kTaps>& design);
    // Clears the history and write position; the taps stay.
    void reset();

    UpsampledPair process(float x) {
        write(x);
        float lanes[4];
        dots(history_ + 2 * windowStart(), lanes);
        return {lanes[0], lanes[1]};
    }

    // process(first) then process(second): the four high-rate samples in time order.
    void processTwo(float first, float second, float* out) {
        write(first);
        const int32_t start = windowStart();
        write(second);
        dots(history_ + 2 * start, out);
    }

    const float* phase0Taps() const { return phase0_; }
    const float* phase1Taps() const { return phase1_; }

private:
    void write(float x) {
        float* slot = history_ + 2 * position_;
        slot[0] = slot[1] = x;
        slot[2 * kSlots] = slot[2 * kSlots + 1] = x;
        position_ = position_ + 1 == kSlots ? 0 : position_ + 1;
    }
    // The oldest slot of the window ending at the newest input (16 slots back from the next write).
    int32_t windowStart() const { return position_ + 1 == kSlots ? 0 : position_ + 1; }
    // The four lanes' chains over the window whose oldest pair is at window[0].
    void dots(const float* window, float* out) const;

    float history_[4 * kSlots] = {};
    std::int32_t position_ = 0;
    float phase0_[kPhaseTaps] = {};
    float phase1_[kPhaseTaps] = {};
    alignas(16) float laneTaps_[4 * kPhaseTaps] = {};  // phase 0, phase 1, phase 0, phase 1 per tap
};

}  // namespace ov
