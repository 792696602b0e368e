#pragma once
// ov::Plate: the reverb slot of the effects chain (slot type 9). It owns one reverb engine
// (fx/reverb/reverb_engine.h), built by prepare at the chain's rate, and runs it one stereo frame
// at a time for the chain's dispatcher; the dispatcher blends the engine's output with the dry
// input by the slot's 10 ms bypass fade (toward 1 at plate_mix 0, toward 0 at any other mix) and
// feeds the slot's wet meter. The slot's on/off flag is also the chain's tail test (a reverb that
// is on keeps the chain awake).
//
// The engine is built from the slot's settings record: the constructed values of every field with
// the six classic parameters (decay, size, damping, diffusion, mix, width) at their slot values;
// plate_mix reaches the engine's mix. The prepare allocates the engine (about 20 MB at 48 kHz);
// nothing else here allocates. One instance per chain.
#include <cstdint>
#include <memory>

#include "fx/reverb/reverb_engine.h"

namespace ov {

// The wet meter's accumulators for one meter period: the wet contribution d = out - in, and the
// residue of d above a 2 kHz one-pole follower. Read and cleared by the telemetry.
struct PlateWetMeter {
    float peak = 0.0f;
    double sumSquares = 0.0;
    uint64_t count = 0;
    double follower = 0.0;
    float residuePeak = 0.0f;
    double residueSumSquares = 0.0;
    uint64_t residueCount = 0;
};

class Plate {
public:
    // Rate at least 1000 Hz; fade step 1 / (0.01 x rate); wet-meter coefficient
    // 1 - exp(-2 pi 2000 / rate); meter cleared; a new engine at that rate from the slot's
    // settings, reset; fade at 1 when the mix is 0, else 0.
    void prepare(double sampleRate);
    void reset() {}

    void clearJustPrepared() { justPrepared_ = false; }
    // One stereo frame of the reverb engine (dry and wet mixed by the engine); false when no
    // engine is present (before the first prepare).
    bool renderEngine(float inL, float inR, float& outL, float& outR);
    // Moves the bypass fade one step toward its target and returns it (0..1).
    float stepBypassFade();
    void meterWet(float in, float out);
    // The wet meter's readings of the period; clears them for the next (the follower runs on).
    PlateWetMeter takeWetMeter();

    // Clamps to 0..1 (NaN reads 0); a new value goes into the engine's settings.
    void setMix(float mix);
    float mix() const { return mix_; }
    float bypassFade() const { return bypassFade_; }
    bool justPrepared() const { return justPrepared_; }
    const PlateWetMeter& wetMeter() const { return wetMeter_; }
    bool isOff() const { return off_; }
    void setOff(bool off) { off_ = off; }
    double sampleRate() const { return sampleRate_; }
    // The engine (null before the first prepare) and the settings it was built from.
    const ReverbEngine* engine() const { return engine_.get(); }
    const ReverbSettings& builtSettings() const { return builtSettings_; }
    const ReverbSettings& pendingSettings() const { return pendingSettings_; }

private:
    // Hands the pending settings to the engine (which clamps them).
    void commitSettings();
    // A new engine at engineRate_ from the settings; the previous one is deleted.
    void rebuildEngine(const ReverbSettings& settings);

    double sampleRate_ = 48000.0;
    float mix_ = 0.0f;
    float bypassFade_ = 1.0f;
    float fadeStep_ = 1.0f / 480.0f;
    double wetCoef_ = 0.0;
    PlateWetMeter wetMeter_;
    bool justPrepared_ = true;
    bool off_ = true;
    // The six classic parameters' last applied values.
    float decay_ = 2.2f, size_ = 1.0f, damping_ = 0.35f, diffusion_ = 0.75f, width_ = 1.0f;
    std::unique_ptr<ReverbEngine> engine_;
    ReverbSettings builtSettings_;
    double engineRate_ = 48000.0;
    ReverbSettings pendingSettings_;
};

}  // namespace ov
