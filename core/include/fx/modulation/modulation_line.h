#pragma once
// ov::ModulationLine: one side (left or right) of the modulation slot. A float ring buffer whose
// length is a power of two (at least 64 and ceil(0.03 x rate) + 8), read at fractional delays by
// four-point Lagrange interpolation, and the three circuits that run on it:
//   CHORUS   two taps 17.5 ms +- 12.5 ms x depth apart in their LFOs, averaged; no feedback.
//   FLANGER  one tap at 5.05 ms + 4.95 ms x depth x LFO (0.1 .. 10 ms at full depth), the read
//            fed back by feedback x 0.92 into the line.
//   PHASER   4, 6, 8 or 12 first-order all-passes at 447.2 Hz x 20^(depth x LFO / 2)
//            (100 .. 2000 Hz at full depth), the chain's output fed back by feedback x 0.85;
//            the ring buffer is not used.
// Delays are in samples, clamped to 2 .. length - 8, so every interpolation point lies inside
// the written past. Every value written or kept in state that is not finite or below 1e-30 in
// magnitude is stored as 0; `silentRun` counts consecutive zero writes up to the length, so the
// owner knows when the line has emptied. Cost: CHORUS two reads, FLANGER one, PHASER a tangent
// and two multiply-adds per stage.
#include <cstdint>
#include <vector>

namespace ov {

class ModulationLine {
public:
    static constexpr int32_t kMaxStages = 12;
    static constexpr int32_t kStageCounts[4] = {4, 6, 8, 12};

    // Power of two, >= 64 and >= ceil(0.03 x rate) + 8.
    static int32_t lengthFor(double sampleRate);

    // Sizes the buffer (the only allocation) and clears everything.
    void prepare(double sampleRate);
    // Buffer zeroed, write index 0, lastOut, phaserOut, the all-passes and the display values 0,
    // silentRun at the length (an empty line is drained).
    void clear();
    // The all-pass states and phaserOut only (a new stage count).
    void clearAllpasses();

    // One sample of each circuit; `depth` is the smoothed depth 0..1, `feedback` the smoothed
    // feedback -1..1, p and q the line's two LFO values -1..1.
    double chorus(double a, double p, double q, bool sine, double depth);
    double flanger(double a, double p, double depth, double feedback);
    double phaser(double a, double p, double depth, double feedback, int32_t stages);

    // The fractional read at `delay` samples behind the next write (clamped as above).
    double read(double delay) const;

    int32_t length() const { return static_cast<int32_t>(buffer_.size()); }
    int32_t silentRun() const { return silentRun_; }
    double delaySamples() const { return delaySamples_; }
    double phaserHz() const { return phaserHz_; }
    double lastOut() const { return lastOut_; }
    double phaserOut() const { return phaserOut_; }
    double allpassState(int32_t k) const { return allpass_[k]; }
    // Nothing left to ring: the buffer silent for its whole length and every state exactly 0.
    bool drained() const;

private:
    void write(double v);
    double clampDelay(double d) const;

    std::vector<float> buffer_;
    uint32_t mask_ = 0;
    uint32_t write_ = 0;
    double sampleRate_ = 48000.0;
    double lastOut_ = 0.0;    // the flanger's delayed sample
    double phaserOut_ = 0.0;  // the all-pass chain's last output
    double allpass_[kMaxStages] = {};
    double delaySamples_ = 0.0;  // the delay in use (first tap)
    double phaserHz_ = 0.0;
    int32_t silentRun_ = 0;
};

}  // namespace ov
