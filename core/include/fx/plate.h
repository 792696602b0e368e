#pragma once
// ov::Plate -- LEAST FORM (the effects chain's frame only). The reverb slot as the chain's
// dispatcher uses it: prepare, the just-prepared mark, one rendered wet frame from the reverb
// engine, the slot's 10 ms bypass fade toward 1 (plate_mix 0) or 0 (any other mix), the wet
// meter, and the on/off flag the tail test reads (a reverb that is on keeps the chain awake).
// One instance per chain.
//
// Built here: the bypass fade, the mix and the wet meter, which belong to the slot's frame.
// NOT BUILT YET: the reverb engine and its settings. renderEngine() reports that no engine is
// present, so the dispatcher passes the input as the wet signal; the reverb work replaces this
// file.
#include <cstdint>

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
    // 1 - exp(-2 pi 2000 / rate); meter cleared; fade at 1 when the mix is 0, else 0.
    void prepare(double sampleRate);
    void reset() {}

    void clearJustPrepared() { justPrepared_ = false; }
    // One stereo frame of the reverb engine; false when no engine is present (always, for now).
    bool renderEngine(float, float, float&, float&) { return false; }
    // Moves the bypass fade one step toward its target and returns it (0..1).
    float stepBypassFade();
    void meterWet(float in, float out);
    // The wet meter's readings of the period; clears them for the next (the follower runs on).
    PlateWetMeter takeWetMeter();

    // Clamps to 0..1 (NaN reads 0).
    void setMix(float mix);
    float mix() const { return mix_; }
    float bypassFade() const { return bypassFade_; }
    bool justPrepared() const { return justPrepared_; }
    const PlateWetMeter& wetMeter() const { return wetMeter_; }
    bool isOff() const { return off_; }
    void setOff(bool off) { off_ = off; }
    double sampleRate() const { return sampleRate_; }

private:
    double sampleRate_ = 48000.0;
    float mix_ = 0.0f;
    float bypassFade_ = 1.0f;
    float fadeStep_ = 1.0f / 480.0f;
    double wetCoef_ = 0.0;
    PlateWetMeter wetMeter_;
    bool justPrepared_ = true;
    bool off_ = true;
};

}  // namespace ov
