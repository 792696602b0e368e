#pragma once
// ov::TapeDelay: the delay slot of the effects chain. One transport with two heads (left, right;
// mono runs the left only) and four modes on the same knobs:
//   TAPE     a modelled machine: wow (1 Hz) and flutter (8 Hz) on the read delay, 0.3 % and
//            0.15 % peak pitch deviation at full; a +4.5 dB head bump at 38.1 Hz x speed / 7.5
//            and a playback high cut at 8000 Hz x speed / 7.5 on the read; the loop recorded
//            through the saturating record head (fx/tape_record_head.h) with `drive`.
//   DIGITAL  a clean delay: chorus on the read time (depth wow x 2 ms, rate 0.1 x 50^flutter Hz),
//            damping at 9000 / drive Hz in the loop, a tone filter on the repeats (low-pass
//            20000 x 20^b Hz below 7.5 ips, high-pass 20 x 50^b Hz above, b = log2(speed / 7.5)).
//   REVERSE  the long line read backwards in two overlapping, faded grains per head, one window
//            (= the delay time) apart, at speed / 7.5 detuned by +-wow x 50 cents between heads.
//   MULTI    2..8 taps (lround(wow x 6) + 2) inside the time, spaced by 2^-b, the last at the
//            full time; -12 x flutter dB per tap; alternate taps leave the opposite side by
//            pingPong; the loop feeds back from the last tap.
// All modes share tempo sync (the synced time glides 0.0002 of the way per sample, a free time
// jumps), ping-pong, spread (right head's time x (1 + spread), 20..1500 ms), the in-loop allpass
// diffuser (read shortened by its length, so a repeat keeps its time) and a ducker on the wet
// return (closed fully 6 dB above the threshold at duck 1; the dry path is never ducked).
//
// Settings arrive only through setSettings (the engine's pull and, after it, global modulation),
// once per block; the raw fields (speed, drive, wow, flutter, ping-pong) are clamped here, every
// other one again for safety (a NaN reads as the low end). The record's counters restart state:
// a mode change clears the heads' filter and grain states (the lines keep their contents), a
// switch-off makes the next synced time jump and restarts the ducker and the diffuser clearing,
// a duck change recomputes the ducker's coefficients.
//
// The chain calls processTapeMono (TAPE) or processCleanMono (the others) and then applies
// duckGain and the mix itself in mono; processStereo is the whole stereo slot. While off nothing
// advances. Meter readings ("delay now", "loop level", "record saturation") are read and cleared
// once per meter period with takeMeterReadings.
//
// Memory: per head ceil(1.5 x rate) + ceil(5.151 x rate) + 512 floats of lines plus the diffuser
// (about 2.6 MB for both heads at 48 kHz); everything is allocated in prepare, nothing after.
// Cost: see bench/bench_tape_delay.cpp (tens of ns per sample and head).
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "dsp/force_inline.h"
#include "fx/fx_pull_settings.h"
#include "fx/fx_rate.h"
#include "fx/tape_head.h"

namespace ov {

class TapeDelay {
public:
    static constexpr int32_t kTape = 0, kDigital = 1, kReverse = 2, kMulti = 3;
    static constexpr int32_t kMaxTaps = 8;
    static constexpr int32_t kWindowSize = 4096;  // the fade window's intervals
    static constexpr double kMinTimeMs = 20.0, kMaxTimeMs = 1500.0;
    static constexpr double kSyncGlide = 0.0002;  // per sample, of the distance to the synced time

    // ceil(seconds x rate) + 256 samples per head.
    static int32_t mainLineLength(double sampleRate);
    static int32_t longLineLength(double sampleRate);

    TapeDelay();

    // Sizes both heads' lines and diffusers (right head's diffuser x 1.07), the window table,
    // the wow and flutter increments, every coefficient; then reset().
    void prepare(double sampleRate);
    // Clears both heads, the phases, the ducker, the glide (taken at once next: jumpTime) and
    // the meter accumulators.
    void reset();

    // --- Settings --------------------------------------------------------------------------
    void setSettings(const TapeSettings& s);
    void setSpeed(float ips);       // 3.75..15; speed filters and mode coefficients
    void setDrive(float drive);     // 0.25..6; mode coefficients
    void setWow(float wow);         // 0..1; wow depth and mode coefficients
    void setFlutter(float flutter); // 0..1; flutter depth and mode coefficients
    void setPingPong(float amount); // 0..1; mode coefficients
    void setOff(bool off) { off_ = off; }

    // --- Processing ------------------------------------------------------------------------
    float processTapeMono(float x);
    float processCleanMono(float x);
    // The ducker's gain for the wet signal; advances the ducker by one sample (mono: x twice).
    float duckGain(float dryL, float dryR);
    void processStereo(float& l, float& r);
    // n frames in place, to the bit what n processStereo calls give (TAPE mode a block at a
    // time: its transport first, then, where every read of the block lies behind the block's
    // writes, the heads' reads, then their records).
    void processStereoRun(float* l, float* r, int32_t n);

    // --- State -----------------------------------------------------------------------------
    bool isOff() const { return off_; }
    bool tapeCharacter() const { return mode_ == kTape; }
    bool ducking() const { return duck_ > 0.0f; }
    float mix() const { return mix_; }
    int32_t mode() const { return mode_; }
    double sampleRate() const { return sampleRate_; }
    double timeMs() const { return timeMs_; }
    float feedback() const { return feedback_; }
    double speedIps() const { return speedIps_; }
    float drive() const { return drive_; }
    float wow() const { return wow_; }
    float flutter() const { return flutter_; }
    float pingPong() const { return pingPong_; }
    float spread() const { return spread_; }
    double glidedTimeMs() const { return glidedTimeMs_; }
    double rightTimeMs() const { return std::clamp((1.0 + spread_) * glidedTimeMs_, kMinTimeMs, kMaxTimeMs); }
    int32_t tapCount() const { return tapCount_; }
    double tapPosition(int32_t i) const { return tapPosition_[i]; }
    float tapLevel(int32_t i) const { return tapLevel_[i]; }
    double duckEnvelope() const { return duckEnvelope_; }
    const TapeHead& head(int32_t side) const { return head_[side]; }
    size_t lineBytes() const { return head_[0].bytes() + head_[1].bytes(); }

    // --- Meter readings ----------------------------------------------------------------------
    // The read delay of the left head now, wow and flutter included, in ms.
    double currentDelayMs() const;
    // TAPE: saturated / all record evaluations of the period; DIGITAL: the chorus phase;
    // REVERSE: the left head's grain clock (0..1 through the window); MULTI: 0.
    double auxMotion() const;
    // aux[0] "delay now" (ms), aux[1] "loop level" (peak of the signal read from the loop this
    // period, linear), aux[2] "record saturation" (auxMotion); the period accumulators are cleared.
    void takeMeterReadings(float aux[3]);

private:
    double stepTime();
    OV_FORCE_INLINE double stepWowFlutter();
    double stepChorus();
    bool stepDiffusion();
    double window(double x) const;
    double delaySamples(double ms) const { return ms * 0.001 * sampleRate_; }
    // The main-line read of a head (shortened by the diffuser while it runs).
    OV_FORCE_INLINE float readShortened(const TapeHead& h, double delay, bool diffusing) const;
    OV_FORCE_INLINE float readTape(TapeHead& h, double delay, bool diffusing);
    float readDigital(TapeHead& h, double delay, bool diffusing);
    float tone(TapeHead& h, float x) const;
    float damp(TapeHead& h, float x) const;
    OV_FORCE_INLINE float recordTape(TapeHead& h, float x, bool metered);
    static constexpr int32_t kRunBlock = 64;
    void runTapeStereo(float* l, float* r, int32_t n);
    // A TAPE read: the main line (`ahead` samples from now), head bump, treble loss, diffuser.
    OV_FORCE_INLINE float readTapeAhead(TapeHead& h, double delay, bool diffusing, int32_t ahead);
    // A TAPE frame's records and output from its reads: ping-pong, record heads, meter, duck, mix.
    OV_FORCE_INLINE void finishTapeStereo(float& l, float& r, float wetL, float wetR);
    // A stereo frame's end from its dry and wet pairs: the wet meter, the ducker and the mix.
    OV_FORCE_INLINE void mixStereo(float& l, float& r, float dryL, float dryR, float wetL, float wetR);
    float grainSum(TapeHead& h, double windowSamples, int32_t side);
    float multiTaps(TapeHead& h, double windowSamples, bool diffusing, int32_t side, float& last);
    void meterWet(float magnitude);

    void updateSpeedFilters();
    void update();
    void updateDucking();
    void setMode(int32_t mode);

    TapeHead head_[2];
    double sampleRate_ = kFxDefaultRate;
    bool off_ = true;
    float mix_ = 1.0f;
    double timeMs_ = 350.0;
    float feedback_ = 0.35f;
    double speedIps_ = 7.5;
    float drive_ = 1.0f;
    float wow_ = 0.35f;
    float flutter_ = 0.35f;
    float pingPong_ = 1.0f;
    float spread_ = 0.0f;
    int32_t mode_ = kTape;
    bool sync_ = false;
    double syncedTimeMs_ = 500.0;
    double glidedTimeMs_ = 350.0;
    bool jumpTime_ = true;

    // Counters of the settings record last seen.
    uint32_t modeChanges_ = 0;
    uint32_t clearRequests_ = 0;
    uint32_t duckChanges_ = 0;

    float window_[kWindowSize + 1] = {};

    // Transport.
    // A sine of the phase (0..1) by rotating a sine/cosine pair one step per sample, taken
    // exactly from the phase again at every wrap, so rounding never accumulates past a cycle.
    struct TransportSine {
        double phase = 0.0, increment = 0.0;
        double sine = 0.0, cosine = 1.0, stepSine = 0.0, stepCosine = 1.0;
        void setIncrement(double cyclesPerSample);
        void reset();
        // sin(2 pi phase), then one step on.
        double next();
    };
    TransportSine wow1Hz_, flutter8Hz_;
    double wowDepthS_ = 0.0, flutterDepthS_ = 0.0;
    double bumpHz_ = 38.1, highCutHz_ = 8000.0;
    double highCutK_ = 0.0;

    // Mode coefficients (update()).
    double chorusDepthS_ = 0.0, chorusIncrement_ = 0.0, chorusPhase_ = 0.0;
    bool toneLowOn_ = false, toneHighOn_ = false;
    double toneLowK_ = 0.0, toneHighK_ = 0.0;
    bool dampingOn_ = false;
    double dampingK_ = 0.0;
    double reverseRate_[2] = {1.0, 1.0};
    double fadeShare_ = 0.0;
    bool antiAliasOn_[2] = {false, false};
    double antiAliasK_[2] = {0.0, 0.0};
    int32_t tapCount_ = 4;
    double tapPosition_[kMaxTaps] = {};
    float tapLevel_[kMaxTaps] = {};
    float tapGain_[2][kMaxTaps] = {};
    double reverseProgress_ = 0.0;

    // Ducker.
    float duck_ = 0.0f;
    double duckThresholdDb_ = -24.0, duckAttackMs_ = 10.0, duckReleaseMs_ = 250.0;
    double duckEnvelope_ = 0.0, duckGain_ = 1.0;
    bool duckActive_ = false;
    double c5_ = 0.0, c30_ = 0.0, duckAttack_ = 0.0, duckRelease_ = 0.0, inverseThreshold_ = 1.0;

    // Diffuser.
    float diffusion_ = 0.0f;
    float diffusionGain_ = 0.0f;  // 0.72 x diffusion
    bool diffusionCleared_ = false;

    // Meters (period accumulators; the record meters watch the left head only).
    double currentDelay_ = 0.0;  // samples
    float wetPeak_ = 0.0f;
    uint32_t saturationCount_ = 0;
    uint32_t saturationSamples_ = 0;
};

}  // namespace ov
