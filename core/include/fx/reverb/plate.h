#pragma once
// ov::Plate: the reverb slot of the effects chain (slot type 9; parameter prefix plate_). It owns
// one reverb engine (reverb_engine.h), translates the 45 reverb parameters into the engine's
// settings record (plate_settings_map.h), runs the engine one frame at a time for the chain, and
// blends dry and wet by its own 10 ms fade: toward the dry input at plate_mix 0 (the engine keeps
// running), toward the engine's output otherwise. Switched off, it passes audio unchanged and the
// engine stands still with its tail, which resumes when it is switched on.
//
// Settings reach the slot as the pull's PlateSettings record, on every pull and after global
// modulation (setSettings); they are committed to the engine only when the record's commit count
// moved. Right after a prepare (until the first frame) a commit that changes a structural field
// (pre-delay, mix, wet gain, width, output, size, algorithm, shape) re-initialises the engine
// from the new settings, so a patch loaded with the prepare starts from exactly its own sound;
// later changes glide, and an algorithm change crossfades over 25 ms in the engine.
//
// prepare allocates the engine (about 9 MB at 48 kHz); nothing else here allocates, the fresh
// rebuild included (the engine re-initialises in place). The slot's on/off flag is also the
// chain's tail test (a reverb that is on keeps the chain awake). One instance per chain.
#include <cstdint>
#include <memory>

#include "fx/fx_pull_settings.h"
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
    // Rate at least 1000 Hz; fade step 1 / (0.01 x rate); wet meter cleared; the six classic
    // values into the pending settings; a new engine at that rate from them, reset; the fresh
    // window opened; fade at 1 when the mix is 0, else 0.
    void prepare(double sampleRate);
    void reset() {}

    // The pull's record: on/off and mix always; everything else only when record.commits moved.
    void setSettings(const PlateSettings& record);

    // The classic parameters, clamped to their registry ranges (a value that is not a number
    // keeps the last one), stored and committed.
    void setDecay(float seconds);   // 0.15..10 (the engine reads at least 0.2)
    void setSize(float size);       // 0.75..1.5
    void setDamping(float damping); // 0..1
    void setDiffusion(float diffusion);
    void setWidth(float width);     // 0..1
    // 0..1 (NaN reads 0), committed when it moved; just after a prepare or while off, the fade
    // jumps to its end (dry at mix 0, else the engine) instead of gliding.
    void setMix(float mix);
    void setOff(bool off) { off_ = off; }

    // One frame in place / one mono sample; both feed the wet meter.
    void processStereo(float& l, float& r);
    float processMono(float x);
    // n frames in place, to the bit what n processStereo calls give (the engine takes them a
    // block at a time).
    void processStereoRun(float* l, float* r, int32_t n);

    void meterWet(float in, float out);
    // The wet meter's readings of the period; clears them for the next (the follower runs on).
    PlateWetMeter takeWetMeter();

    float mix() const { return mix_; }
    float bypassFade() const { return fade_; }
    bool justPrepared() const { return justPrepared_; }
    bool freshWindow() const { return builtFresh_ && rebuiltFresh_; }
    const PlateWetMeter& wetMeter() const { return wetMeter_; }
    bool isOff() const { return off_; }
    double sampleRate() const { return sampleRate_; }
    // The engine (null before the first prepare) and the settings it was (re)built from.
    const ReverbEngine* engine() const { return engine_.get(); }
    const ReverbSettings& builtSettings() const { return builtSettings_; }
    const ReverbSettings& pendingSettings() const { return pendingSettings_; }
    // Commits handed to the engine, and in-place rebuilds, since construction.
    uint32_t engineCommits() const { return engineCommits_; }
    uint32_t rebuilds() const { return rebuilds_; }

private:
    // Hands the pending settings to the engine (which clamps them); in the fresh window a
    // structural change re-initialises the engine from them.
    void commitSettings();
    // One frame of the engine, faded against the dry input; the engine stays still while off.
    void frame(float inL, float inR, float& outL, float& outR);
    // n frames of the engine at once (n at most kRunBlock).
    void frames(const float* inL, const float* inR, float* outL, float* outR, int32_t n);
    static constexpr int32_t kRunBlock = 64;
    float stepFade();
    // The mix clamped and stored (and the fade's jump in the fresh window or while off); true
    // when the pending mix moved and wants a commit.
    bool storeMix(float mix);
    // A classic value clamped (NaN keeps the last), held and stored into its pending field.
    void setClassic(float value, float lo, float hi, float& held, double ReverbSettings::*field);

    bool off_ = true;
    double sampleRate_ = 48000.0;
    float fade_ = 0.0f;
    float fadeStep_ = 1.0f / 480.0f;
    double wetCoef_ = 0.0;
    PlateWetMeter wetMeter_;
    // The six classic parameters' last applied values.
    float decay_ = 2.2f, size_ = 1.0f, damping_ = 0.35f, diffusion_ = 0.75f, mix_ = 0.35f, width_ = 1.0f;
    bool justPrepared_ = false;
    std::unique_ptr<ReverbEngine> engine_;
    ReverbSettings builtSettings_;
    double engineRate_ = 48000.0;
    ReverbSettings pendingSettings_;
    bool builtFresh_ = false, rebuiltFresh_ = false;
    uint32_t seenCommits_ = 0;
    uint32_t engineCommits_ = 0;
    uint32_t rebuilds_ = 0;
};

}  // namespace ov
