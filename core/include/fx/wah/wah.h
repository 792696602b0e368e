#pragma once
// ov::Wah: the chain's wah (slot type 5), one instance; in stereo the chain runs both channels
// (0 left/mono, 1 right) through it with one shared follower and sweep.
//
// Seventeen models:
//   0      "WAH VOX"      the inductor wah circuit (fx/wah/vox_circuit.h), swept by its pot
//   1, 2   "WAH MU-TRON", "WAH MORLEY"  state-variable band filters over stored ranges
//          (fx/wah/wah_band_filter.h, fx/wah/wah_sweep_table.h)
//   3..16  "SYN ..."      the instrument's filter models (fx/wah/wah_synth_filters.h)
// The sweep position is the pedal (MANUAL) or the pedal plus the follower's envelope scaled by
// the sensitivity (ENV; a negative sensitivity closes the wah as the level rises). The position
// glides: the VOX pot in 6 ms, the band filters 2.5 ms up and 35 ms down, the SYN cutoff 6 ms.
// With both sweep offsets 0 each model keeps its own range; any non-zero offset stretches the
// sweep exponentially between heel (low offset) and toe (high offset), capped at 0.45 x rate.
//
// The chain's slot step: the input gain glides (12 ms) toward its target, the follower hears
// |x x gain|, y = process(channel, x x gain), out = y x levelGain x mix + (1 - mix) x x.
//
// Settings (the pull's record on every pull and after global modulation; setSettings): every
// raw field clamped, a NaN keeps the value held, a model change (modelChanges) jumps the sweep
// to its target. Ranges: pedal 0..1, reso 0..4.2, sens -1..1, attack 1..4000 ms, release
// 10..4000 ms, mix 0..1, level and input -24..24 dB, sweep low -1..2 oct, sweep high -2..2 oct.
// Output finite; states cleaned. Nothing allocates after prepare (the SYN banks hold their
// models from construction).
#include <cstdint>

#include "fx/fx_pull_settings.h"
#include "fx/wah/vox_circuit.h"
#include "fx/wah/wah_band_filter.h"
#include "fx/wah/wah_follower.h"
#include "fx/wah/wah_sweep_table.h"
#include "fx/wah/wah_synth_filters.h"

namespace ov {

class Wah {
public:
    static constexpr int32_t kVox = 0, kMuTron = 1, kMorley = 2, kFirstSynth = 3, kModelCount = 17;
    static constexpr int32_t kManual = 0, kEnv = 1;

    // Rate (48000 when not above 0), constants, tables, banks, glides; then reset.
    void prepare(double sampleRate);
    // Circuit, band and bank states, follower and glides to rest at their targets.
    void reset();

    // --- Settings ------------------------------------------------------------------------
    void setSettings(const WahSettings& s);
    void setMode(int32_t mode);
    void setModel(int32_t model);
    void setResponse(int32_t response);
    void setPedal(float pedal);
    void setSensitivity(float sens);
    void setAttack(float ms);
    void setRelease(float ms);
    void setMix(float mix);
    void setLevel(float dB);
    void setInput(float dB);
    void setResonance(float reso);
    void setSweepLow(float oct);
    void setSweepHigh(float oct);
    bool isOff() const { return off_; }
    void setOff(bool off) { off_ = off; }

    // --- Processing (the chain's slot step) ------------------------------------------------
    // One smoothing step of the input gain toward its target (snaps within 1e-12); returns it.
    float stepInputGain();
    // One follower step on a rectified level; moves the sweep.
    void follow(float level);
    // The filter of the current model for one channel.
    float process(int32_t channel, float x);
    // While the chain sleeps: the input gain, and the follower and sweep until they settle.
    void idleTick();
    // True when idleTick changes nothing: the input gain sits on its target and, when on, the
    // follower is quiet and the sweep has arrived.
    bool idleSettled() const;

    // --- Readings ------------------------------------------------------------------------
    // The slow envelope of the follower (linear, not limited to 1): the telemetry's envelope and
    // the voices' "Wah Follower" source. Always finite.
    float envelope() const { return static_cast<float>(follower_.envelope()); }
    // The frequency the filter sits on now, glide included.
    double peakHz() const;
    // The Q in use: VOX its effective voice resistance over (pi x corner), 0 without a corner;
    // the band filters and the SYN models the Q the resonance sets.
    double resonanceQ() const;
    float outputGain() const { return levelGain_; }
    float mix() const { return mix_; }
    double sampleRate() const { return sampleRate_; }
    int32_t model() const { return model_; }
    int32_t mode() const { return mode_; }
    int32_t response() const { return response_; }
    float resonance() const { return reso_; }
    double voiceOhms() const { return vox_.voiceOhms(); }
    double sweepPosition() const { return position_; }
    double sweepTarget() const { return positionTarget_; }
    double inputGain() const { return inputGain_; }
    const WahSynthFilters& synthFilters() const { return synth_; }

    // The voice resistance of a resonance r (0..4.2): 22 kohm at 0, exactly 33 kohm at 1.5 and
    // 100 kohm at 4.2, geometric on either side of 1.5.
    static double voiceOhmsFor(float reso);

private:
    bool sweepSettled() const;
    bool isSynth() const { return model_ >= kFirstSynth; }
    bool hasStretch() const { return sweepLowOct_ != 0.0f || sweepHighOct_ != 0.0f; }
    double stretchAt(double t) const { return sweepLowOct_ + (sweepHighOct_ - sweepLowOct_) * t; }
    void updateFollower();
    void updateQ();
    void updatePedal();
    void updateFilters();
    void applyModel();
    // One glide step of the sweep (VOX pot or position); returns whether it is at its target.
    bool stepSweep();
    void setModelNow(int32_t model);

    double sampleRate_ = 48000.0;
    bool off_ = true;
    int32_t mode_ = kManual;
    int32_t model_ = kVox;
    int32_t response_ = WahBandFilter::kBandpass;
    float reso_ = 1.5f;
    float pedal_ = 0.5f;
    float sens_ = 0.6f;
    float attackMs_ = 8.0f;
    float releaseMs_ = 160.0f;
    float mix_ = 1.0f;
    float levelDb_ = 0.0f;
    float levelGain_ = 1.0f;
    float inputDb_ = 0.0f;
    double inputGain_ = 1.0;
    double inputGainTarget_ = 1.0;
    double inputPole_ = 0.0;
    float sweepLowOct_ = 0.0f;
    float sweepHighOct_ = 0.0f;

    double position_ = 0.5;
    double positionTarget_ = 0.5;
    double riseCoef_ = 1.0;   // band filters, 2.5 ms
    double fallCoef_ = 1.0;   // band filters, 35 ms
    double synthCoef_ = 1.0;  // SYN cutoff, 6 ms
    double centreHz_ = 0.0;

    VoxCircuit vox_;
    WahBandFilter band_;
    WahFollower follower_;
    WahSweepTable muTron_, morley_, synthRange_;
    WahSynthFilters synth_;
};

}  // namespace ov
