// The input envelope follower behind the "Env Follower" modulation source.
// Average-responding and calibrated to RMS: the rectifier is a softplus knee
// 0.6 mV wide, scaled by pi / (2 sqrt 2) so a sine reads its RMS value. Two
// stages follow it: a fast one with the player's attack and release, and a
// slow 0.5 s / 2 s one; the optical amount blends toward max(fast, slow)^0.7
// like a photocell's lag. Output clamped to 0..4. Per sample: one exp, one
// log and (with optical > 0) one pow. A silent sample takes the first silent
// sample's rectified value, a run of silence forms the output only once, and
// nothing at all is computed while the source is 0 and the state has settled
// (a zero sample left both stages unchanged, bit for bit), since every
// further zero sample would compute the same output.
#pragma once

#include <cstdint>

namespace ov {

class EnvelopeFollower {
public:
    // Input choice: 0 AUTO (external input when in use, else the synth's own
    // mix), 1 EXT, 2 SELF.
    enum InputMode : int32_t { kAuto = 0, kExt = 1, kSelf = 2 };

    // Coefficients from the follower rate (the host rate; 48000 when not a
    // positive finite number) and the attack / release times in seconds.
    void setTimes(double rate, float attackSeconds, float releaseSeconds);
    void setOptical(float amount) {
        optical_ = amount;
        settled_ = false;
    }

    // One sample of the source (a non-finite source counts as 0).
    float process(float source);
    // count samples of silence: afterwards output() and settled() are what count calls of
    // process(0) leave, to the bit, without the output's power on every sample (the tail
    // after the last note runs for minutes while nobody reads the output).
    void processSilence(int32_t count);

    float output() const { return output_; }
    // The voices read the "Env Follower" source through this pointer.
    const float* outputPtr() const { return &output_; }
    void reset() {
        env1_ = env2_ = output_ = 0.0f;
        settled_ = false;
    }
    // True while zero samples cost nothing.
    bool settled() const { return settled_; }

    float env1() const { return env1_; }
    float env2() const { return env2_; }

private:
    float rectify(float s);
    bool step(float r);
    void updateOutput();

    float attack1_ = 0.0f, release1_ = 0.0f;  // player's attack and release
    float attack2_ = 0.0f, release2_ = 0.0f;  // fixed 0.5 s and 2 s
    float optical_ = 1.0f;
    float env1_ = 0.0f, env2_ = 0.0f, output_ = 0.0f;
    bool settled_ = false;
    // The rectifier's value for a silent sample, once computed.
    float silentRectified_ = 0.0f;
    bool haveSilentRectified_ = false;
};

// The body-contact hum: a 50 Hz sine at the voices' rate, as if a finger
// touched the circuit.
struct ContactHum {
    double phase = 0.0;      // cycles, 0..1
    double increment = 0.0;  // cycles per internal sample
    void setRate(double internalRate) { increment = 50.0 / internalRate; phase = 0.0; }
    float next();
};

}  // namespace ov
