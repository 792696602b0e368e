#pragma once
// ov::Adsr: the envelope generator of the voice (Env 1 amplifier, Env 2 filters, Env 3 free).
// Times in seconds, sustain a level 0..1; the output is the contour times `gain`, 0..1.28
// before the gain (a singing retrigger overshoots 1). 0 in, 1 out.
//
// Two personalities:
//   ANALOG  an RC contour: the attack charges toward a virtual target 1.3 and stops at its
//           peak (ln(1.3/0.3) = 1.466 time constants from 0), the decay and release are
//           one-poles toward sustain and 0; an ANALOG decay only approaches sustain and stays
//           in the decay stage while the key is held.
//   SNAP    sample-counted segments that land exactly: a straight attack, an optional hold,
//           a cubic decay and a cubic release (level x (1 - k/n)^3).
// Punch (-1..1) bends the attack and decay of both: toward straight lines and ease-in below 0,
// toward a harder, faster start above 0; the peak, the stage lengths and the landing stay.
// Loop repeats attack, hold and decay while the key is down. Fast release (set by the engine on
// a cut note, and the voice manager's damped re-pedal release) releases with a fixed 30 ms time
// constant. Stage lengths are max(1, round(seconds x timeScale x sampleRate)) samples.
// The retrigger dip (the voice's hard restart of a sounding envelope) falls linearly to 0 over
// 6 ms and then attacks from silence without overshoot.
//
// Stages: 0 idle, 1 attack, 2 hold, 3 decay, 4 sustain, 5 release. Idle below 0.0001 in release.
// Construction: 48000 Hz, attack 0.01 s, decay 0.1 s, sustain 0.7, release 0.05 s, dip 96
// samples, time scale 1, gain 1, singing on, idle.
// Cost: a few multiplies per sample; ANALOG punch adds two pow calls, SNAP punch one.
#include <cstdint>

#include "modules/module.h"

namespace ov {

class Adsr final : public Module {
public:
    static constexpr double kDefaultRate = 48000.0;
    enum Stage : int32_t { kIdle = 0, kAttack, kHold, kDecay, kSustain, kRelease };

    // Stage-time floors the setters apply (seconds) and the ceiling that keeps every stage
    // length countable at any rate.
    static constexpr float kMinAttack = 0.0005f;
    static constexpr float kMinDecay = 0.001f;
    static constexpr float kMinRelease = 0.001f;
    static constexpr float kMaxTime = 3600.0f;

    Adsr() = default;

    void prepare(const double& sampleRate) override;
    void reset() override;
    static constexpr int32_t kInputs = 0;
    int32_t numInputs() const override { return kInputs; }
    int32_t numOutputs() const override { return 1; }
    void process(const float* in, float* out) override;
    GraphKernel graphKernel() const override;
    RunKernel runKernel() const override;

    // --- Gate ----------------------------------------------------------------------------
    // Attack start: from the current output when fromLevel, else from 0; with sing the peak
    // overshoots by a quarter of the start level (capped at 1.28). Clears fast release.
    void gateOn(bool fromLevel, bool sing);
    // Release from the current output (restarts a release already running).
    void noteOff();
    // Hard restart of a sounding envelope: from idle or a level at most 1e-6 the attack starts
    // from 0 at once; otherwise the retrigger dip runs first. Clears fast release.
    void retrigger();
    // Decay from the current output.
    void enterDecay();
    // Release toward 0 with the fixed 30 ms time constant instead of the release time.
    void setFastRelease(bool on) { fastRelease_ = on; }

    // --- Settings (coefficients follow at once) ----------------------------------------------
    void setAttack(float seconds);   // floored at 0.0005 s
    void setDecay(float seconds);    // floored at 0.001 s
    void setSustain(float level);    // clamped to 0..1
    void setRelease(float seconds);  // floored at 0.001 s
    void setTimeScale(double scale);  // velocity time scale, at least 0.05; recomputes all
    void setGain(double gain) { gain_ = gain == gain ? gain : 0.0; }
    void setSnap(bool snap) { snap_ = snap; }  // false ANALOG, true SNAP
    void setPunch(float punch);                // clamped to -1..1
    void setLoop(bool loop) { loop_ = loop; }
    void setHold(float seconds);               // at least 0; SNAP only
    void setSing(bool sing);
    // Writes the stage from outside (0..5); the next sample continues from the current output.
    void setStage(int32_t stage);
    // Recomputes the per-sample coefficients from the times, the time scale and the rate.
    void updateCoefficients();
    // Joins another envelope in flight: copies its whole running state (not its settings).
    void copyRunningState(const Adsr& leader);
    // How many of the next `limit` samples the envelope steps before it is idle, if nothing
    // from outside moves it meanwhile (a gate, a setting): `limit` unless a release ends within
    // them; -1 when it cannot tell without stepping (a stage change from outside is pending).
    int32_t samplesBeforeIdle(int32_t limit) const;

    // min(1.28, 1 + 0.25 x retrigger level) after a singing gate, else 1.
    double attackPeak() const;

    double sampleRate() const { return sampleRate_; }
    float attack() const { return attack_; }
    float decay() const { return decay_; }
    float sustain() const { return sustain_; }
    float release() const { return release_; }
    float punch() const { return punch_; }
    float hold() const { return hold_; }
    bool loop() const { return loop_; }
    bool snap() const { return snap_; }
    bool sing() const { return sing_; }
    bool fastRelease() const { return fastRelease_; }
    double timeScale() const { return timeScale_; }
    double gain() const { return gain_; }
    int32_t stage() const { return stage_; }
    double level() const { return level_; }
    double output() const { return output_; }  // contour before the gain
    int32_t loopCount() const { return loopCount_; }
    int32_t stageCount() const { return stageCount_; }
    int32_t attackSamples() const { return attackSamples_; }
    int32_t holdSamples() const { return holdSamples_; }
    int32_t decaySamples() const { return decaySamples_; }
    int32_t releaseSamples() const { return releaseSamples_; }
    int32_t dipCount() const { return dipCount_; }
    int32_t dipLength() const { return dipLength_; }
    double attackStart() const { return attackStart_; }
    double decayStart() const { return decayStart_; }
    double releaseStart() const { return releaseStart_; }
    double retriggerLevel() const { return retriggerLevel_; }

private:
    int32_t stageSamples(float seconds) const;
    double timeConstantSamples(float seconds) const;
    void computeAttackNorm();
    // The per-sample steps are inline (defined in adsr.cpp, the only place that calls them), so
    // process runs the common stages without a call.
    inline void markSeen();
    inline void step(const float* in, float* out);  // process's body, also the graph kernel's
    static void run(Module& module, const float* base, const int32_t* offsets, float* out, int32_t n);
    // The samples of a run spent in a stage that holds its course (an ANALOG decay without
    // punch, sustain, a plain release, idle), in one loop; returns how many it took (at most n).
    inline int32_t runSteadyStage(float* out, int32_t n);
    void resynchronise();
    void tickAttack();
    void tickSnapAttack();
    void tickAnalogAttack();
    double shapeAnalogAttack(double peak) const;
    void tickHold();
    inline void tickDecay();
    void tickSnapDecay();
    inline void tickAnalogDecay();
    inline void tickRelease();
    void restartLoop();
    void goIdle();

    double sampleRate_ = kDefaultRate;
    float attack_ = 0.01f;
    float decay_ = 0.1f;
    float sustain_ = 0.7f;
    float release_ = 0.05f;
    double attackCoef_ = 0.0;
    double decayCoef_ = 0.0;
    double releaseCoef_ = 0.0;
    double fastReleaseCoef_ = 0.0;
    int32_t dipCount_ = 0;
    double dipStep_ = 0.0;
    int32_t dipLength_ = 96;
    double timeScale_ = 1.0;
    double gain_ = 1.0;
    double level_ = 0.0;
    int32_t stage_ = kIdle;
    bool fastRelease_ = false;
    int32_t seenStage_ = kIdle;
    bool seenSnap_ = false;
    bool snap_ = false;
    float punch_ = 0.0f;
    bool loop_ = false;
    float hold_ = 0.0f;
    int32_t loopCount_ = 0;
    int32_t stageCount_ = 0;
    int32_t attackSamples_ = 1;
    int32_t holdSamples_ = 0;
    int32_t decaySamples_ = 1;
    int32_t releaseSamples_ = 1;
    double attackStart_ = 0.0;
    double decayStart_ = 0.0;
    double releaseStart_ = 0.0;
    bool sing_ = true;
    double retriggerLevel_ = 0.0;
    double output_ = 0.0;
    double attackStep_ = 0.0;
    double decayStep_ = 0.0;
    double attackY_ = 0.0;
    double attackNorm_ = 1.0;
    double decayY_ = 0.0;
    double decayD_ = 1.0;
    double decaySpan_ = 0.0;
};

}  // namespace ov
