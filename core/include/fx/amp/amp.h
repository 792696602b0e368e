#pragma once
// ov::Amp: the valve preamp slot of the effects chain (two instances, left/mono and right,
// always given the same settings). Ten models (fx/amp/amp_models.h), each two or three triode
// stages at eight times the rate (fx/amp/preamp.h).
//
// Per sample (process): off returns the input bit for bit. Otherwise v = x x input gain; v up to
// eight samples (three 2x stages of the 95-tap design at cutoff 0.2375, beta 9; fx/amp/
// amp_resampler.h); the preamp at
// supply x rail; back down to u; the supply's sag and bias shift follow the stages' current
// (fx/amp/supply_sag.h); y = u x output scale; the post-preamp tone stack (models whose stack
// sits after the preamp) at the base rate; the presence shelf (fx/amp/presence_shelf.h) above
// 1e-4; y x `amp_level`.
//
// Stage paths. A peak follower of v (20 ms release) drives a loud flag that turns on above
// 0.03162277489900589 (-30 dB) and off below 0.02238721214234829 (-33 dB). Each sample runs one
// path, and each path one stage tier (fx/amp/triode_stage.h):
//
//   economy    `amp_quality` tier 0                            tier 0
//   full       loud, or no voice sounding but input not 0     the quality tier (1..4)
//   low-level  voices sounding, below the loud threshold      min(quality tier, 2)
//   quiet      no voice sounding and input 0                  tier 0
//
// Loudness across models: the output scale is the model's scale x r, r = 1 at `amp_input` 0 dB
// or on "CLEAN", else the model's loudness curve over "CLEAN"'s at the same input gain and
// drive, kept in [0.02, 64].
//
// Settings arrive as the pull's whole record (setSettings, every pull and after global
// modulation): the stages are rebuilt and the circuit reset only when the model moved; the
// drive, tone, presence setters recompute only what changed (a NaN keeps the value held). A NaN
// or infinite input sample is taken as 0 (its magnitude is limited to 1e6).
//
// Meters (left instance, per meter period, cleared when read): the peak after the input trim,
// the share of stage evaluations with grid current or the tube cut off, and the lowest supply
// rail (1.0 at rest).
//
// Delay: the resampling pair's 81.375 samples (the processor reports 81). Cost: see the
// benchmarks; 8 x 2 or 3 stage solves per sample plus 7 interpolator and 7 decimator dot
// products. Nothing allocates after prepare.
#include <cstdint>

#include "fx/amp/amp_resampler.h"
#include "fx/amp/presence_shelf.h"
#include "fx/amp/preamp.h"
#include "fx/amp/supply_sag.h"
#include "fx/amp/tone_stack.h"
#include "fx/fx_pull_settings.h"
#include "fx/fx_rate.h"

namespace ov {

// The three aux values of the amp slot for one meter period.
struct AmpMeterReading {
    float preampLevel;  // peak after the input trim (linear)
    float clipping;     // stage evaluations with grid current or cut off / all, 0..1
    float railDroop;    // the lowest supply rail of the period, 1.0 at rest
};

class Amp {
public:
    static constexpr double kLoudOn = 0.03162277489900589;
    static constexpr double kLoudOff = 0.02238721214234829;
    static constexpr double kReleaseSeconds = 0.02;
    static constexpr double kOversamplerCutoff = 0.2375;
    static constexpr double kInputLimit = 1e6;
    static constexpr float kMinRatio = 0.02f;
    static constexpr float kMaxRatio = 64.0f;

    enum class Path : int32_t { Economy = 0, Full, LowLevel, Quiet };

    Amp();

    // Rate (48000 when not above 0 or not finite), the no-voice mark cleared, release, the model's
    // stages for that rate, the resampling filters, the tone stack and presence; then reset().
    void prepare(double sampleRate);
    // Stages on their operating points, rail 1, bias shift 0, follower and loud flag off, every
    // filter and resampling history cleared, meters cleared. Settings stay.
    void reset();

    float process(float x);
    // n samples, each exactly as process (the same bits and states; in and out may be the same
    // buffer). Where the preamp pairs its stages on the AVX code, consecutive samples at one
    // stage tier overlap: the next sample's way up runs between this one's solves, and its first
    // solve starts as soon as the supply has stepped (Preamp::runPipelined).
    void processRun(const float* in, float* out, int32_t n);
    // The left and right instances one sample each, exactly as process(l) and process(r) (the
    // same bits and states), their preamps stepped together so that the two channels' solves
    // overlap (fx/amp/preamp.h, Preamp::runBlocks).
    static void processPair(Amp& left, Amp& right, float& l, float& r);

    bool isOff() const { return off_; }
    void setOff(bool off) { off_ = off; }
    // The render's mark of a block in which no voice sounds.
    void setSilentInput(bool silent) { silentInput_ = silent; }
    bool silentInput() const { return silentInput_; }
    // The render-mode step writes the amplifier's tier and its preamp's tier byte together.
    void setQualityTier(uint8_t tier) {
        quality_ = tier;
        preampQuality_ = tier;
    }
    uint8_t qualityTier() const { return quality_; }
    // Whether the resampling pair and the preamp run their AVX code (on by default where the
    // processor has it; the same bits either way).
    void setWideLanes(bool wide) {
        oversampler_.setWide(wide);
        preamp_.setWide(wide);
    }
    uint8_t preampQualityTier() const { return preampQuality_; }
    double sampleRate() const { return sampleRate_; }

    // --- Settings ------------------------------------------------------------------------
    void setSettings(const AmpSettings& s);
    const AmpSettings& settings() const { return settings_; }
    // A new model (clamped to 0..9): its stages and the circuit reset, the tone stack set up.
    void selectModel(int32_t model);
    // `amp_input` in dB, clamped to [-60, 0]; the drive update when it moved.
    void setInputGain(float dB);
    void setDrive(float drive);
    void setTone(float bass, float mid, float treble);
    void setPresence(float presence);
    void setSag(float sag);
    void setLevel(float level);
    // Drive span and output scale from the drive, the input gain and the model.
    void updateDrive();
    // Both tone stacks (and the bass models' sections) from the knobs.
    void updateToneStack();
    void updatePresence();

    // --- Readings ------------------------------------------------------------------------
    AmpMeterReading takeMeterReading();
    int32_t model() const { return model_; }
    const Preamp& preamp() const { return preamp_; }
    Preamp& preamp() { return preamp_; }
    double outputScale() const { return outputScale_; }
    double inputGain() const { return inputGain_; }
    const SupplySag& supply() const { return sag_; }
    bool loud() const { return loud_; }
    Path lastPath() const { return lastPath_; }
    // The stage tier a path runs at the current quality.
    int32_t tierFor(Path path) const;
    // Times the stages were rebuilt (model loads), for the tests of the pull's hand-over.
    uint32_t modelLoads() const { return modelLoads_; }

private:
    Path choosePath(double v) const;
    float beginSample(float x);
    // beginSample after its bias shift: the trim, the follower, the path and the input peak.
    float trimInput(float x);
    void applyBiasShift() {
        if (sag_.shifts()) preamp_.setBiasShift(sag_.biasShift);
    }
    float finishSample(double u, double currentSum);
    // finishSample's first part, the supply's step, and the rest, the output networks.
    void supplyStep(double currentSum);
    float finishOutput(double u);
    // The preamp's supply for this sample (V): the model's rail after the sag.
    double railVolts() const { return preamp_.supplyVolts() * sag_.rail; }
    void configureSag();

    // processRun takes up to this many samples at a time.
    static constexpr int32_t kRunChunk = 64;

    double sampleRate_ = kFxDefaultRate;
    bool off_ = true;
    bool silentInput_ = false;
    uint8_t quality_ = 4;
    uint8_t preampQuality_ = 4;
    AmpSettings settings_;

    int32_t model_ = 0;
    float inputDb_ = -36.0f;
    double inputGain_ = 0.015848931924611134;
    float drive_ = 0.5f;
    float bass_ = 0.5f, mid_ = 0.5f, treble_ = 0.5f;
    float presence_ = 0.0f;
    float sagAmount_ = 0.5f;
    float level_ = 1.0f;
    double outputScale_ = 0.01;

    Preamp preamp_;
    AmpResampler oversampler_;
    SupplySag sag_;
    ToneStack postTone_;
    PresenceShelf presenceShelf_;
    double release_ = 0.0;
    double envelope_ = 0.0;
    bool loud_ = false;
    Path lastPath_ = Path::Quiet;
    uint32_t modelLoads_ = 0;

    // Meter accumulators of the current period.
    float inputPeak_ = 0.0f;
    float railLow_ = 1.0f;
};

}  // namespace ov
