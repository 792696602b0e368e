#pragma once
// The swept band filters of "WAH MU-TRON" and "WAH MORLEY": one trapezoidal state-variable
// filter per channel with a shared tuning g = tan(pi f / rate) and damping k = 1 / Q.
//   MU-TRON  output k x (low-pass, band-pass or high-pass), so the band-pass peaks at unity;
//   MORLEY   a peaking blend (k (d - 1) bp + x) / d: the dry signal with the band lifted by d,
//            all scaled back by d, so the peak stands d times above the rest of the band.
// Q from the resonance r (0..4.2): b = r / 4.2, Q = 11.4 b + 0.6 (0.6..12); for MORLEY
// d = 18.5 b + 1.5 and Q = d / 4.
// States are doubles, cleaned (not finite or below 1e-30 -> 0). Cost: 6 multiplies. Plain data.
#include <cstdint>

namespace ov {

class WahBandFilter {
public:
    static constexpr int32_t kChannels = 2;
    enum Response : int32_t { kLowpass = 0, kBandpass = 1, kHighpass = 2 };

    // Q (and MORLEY's lift) from the resonance.
    void setResonance(double reso, bool morley);
    // The tuning term tan(pi f / rate), already warped by the caller.
    void setTuning(double g);
    void reset();

    double processMuTron(int32_t channel, double x, int32_t response);
    double processMorley(int32_t channel, double x);

    double q() const { return q_; }
    double tuning() const { return g_; }
    double lift() const { return 1.0 / invLift_; }

private:
    // One trapezoidal step; returns the three outputs.
    struct Taps {
        double lp, bp, hp;
    };
    Taps step(int32_t channel, double x);
    void updateNorm() { norm_ = 1.0 / (g_ * k_ + 1.0 + g_ * g_); }

    double g_ = 0.0;
    double k_ = 1.0;
    double q_ = 1.0;
    double norm_ = 1.0;
    double liftLessOne_ = 0.0;  // d - 1 (MORLEY), else 0
    double invLift_ = 1.0;      // 1 / d (MORLEY), else 1
    double s1_[kChannels] = {};
    double s2_[kChannels] = {};
};

}  // namespace ov
