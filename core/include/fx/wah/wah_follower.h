#pragma once
// The wah's level follower and its time law. Two envelopes follow the rectified input: a fast
// one that jumps to every peak and falls with the release, and the slow one (the envelope the
// pedal law, the telemetry and the voices' "Wah Follower" source read) that rises toward the
// fast one with the attack and falls with the release. Both land on exact 0: below 1e-30 always,
// and below -90 dB once the input is exactly silent, so a sleeping chain stops following.
//
// wahCoef(ms, rate) = 1 - exp(-1 / max(1, ms x 0.001 x rate)): the one coefficient form of the
// wah's glides and envelopes. wahEnvelopeSweep maps the slow envelope onto a pedal offset:
// sens x e / (e + 0.2), half the sensitivity at -14 dB of input.
// Input: a linear amplitude (non-finite reads 0). Cost: two compares and two multiply-adds.
#include <cstdint>

namespace ov {

double wahCoef(double ms, double sampleRate);

class WahFollower {
public:
    static constexpr double kSilentLevel = 3.1622778e-5;  // -90 dB
    static constexpr int32_t kPedalInterval = 16;

    void setTimes(double attackMs, double releaseMs, double sampleRate);
    void reset();
    // One step; returns true on every 16th step (the pedal law's refresh in ENV mode).
    bool follow(double x);

    double envelope() const { return slow_; }
    double fast() const { return fast_; }
    // Both envelopes at or below -90 dB.
    bool quiet() const { return slow_ <= kSilentLevel && fast_ <= kSilentLevel; }
    double attackCoef() const { return attack_; }
    double releaseCoef() const { return release_; }

private:
    double fast_ = 0.0;
    double slow_ = 0.0;
    double attack_ = 1.0;
    double release_ = 1.0;
    int32_t counter_ = 0;
};

// The pedal offset of the envelope e for a sensitivity sens (-1..1); 0 when e is not above 0.
double wahEnvelopeSweep(double sens, double e);

}  // namespace ov
