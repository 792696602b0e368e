#pragma once
// ov::MultibandDetector: one channel of the compressor's three-band mode. The signal is split by
// Linkwitz-Riley pairs (two second-order Butterworth sections each) at f1 (40..800 Hz, 200 at
// construction) and f2 (800..12000 Hz, 2500), both limited to 0.45 x rate; the low band passes
// the all-pass at f2 so the three bands sum to a flat magnitude when nothing changes them.
//
// Per band, a level envelope in dB (attack and release, OPTO with its slow follower) drives two
// curves around the detector's own threshold T (dB): above T - 18 a 6:1 downward compression,
// below T - 42 an upward gain of at most +18 dB; between them nothing. The change is scaled by
// the depth (0..1) and added to the band's user gain (-24..24 dB). Output: the sum of the bands,
// each times 10^((user gain + change) / 20).
//
// Attack time clamp(attack x (FET ? 0.1 : 1), 0.1, 200) ms, release clamp(release, 5, 2000) ms.
// Levels and slow levels (double) start at -60 dB; filter states are cleaned (not finite or below 1e-30
// gives 0). Cost per sample: nine biquads (double), three logs and three exponentials.
#include <cstdint>

#include "dsp/biquad.h"

namespace ov {

class MultibandDetector {
public:
    static constexpr int32_t kBands = 3;
    static constexpr float kRestLevelDb = -60.0f;
    static constexpr float kDownwardOffsetDb = 18.0f;  // the downward curve starts at T - 18
    static constexpr float kUpwardOffsetDb = 42.0f;    // the upward curve starts at T - 42
    static constexpr float kMaxUpwardDb = 18.0f;

    MultibandDetector();

    // Stores the rate, sets the crossovers to 200 and 2500 Hz and resets.
    void prepare(double sampleRate);
    // f1 clamped 40..800 Hz, f2 800..12000 Hz, each then limited to 0.45 x rate.
    void setCrossovers(double f1, double f2);
    void setTimes(double attackMs, double releaseMs, int32_t model);
    void setThreshold(float dB) { thresholdDb_ = dB; }
    void setDepth(float depth) { depth_ = depth; }
    void setBandGain(int32_t band, float dB) {
        if (band >= 0 && band < kBands) userGainDb_[band] = dB;
    }

    // One sample in, the band-weighted sum out.
    float process(float x);
    // While the chain sleeps: with every filter state at 0 only the envelopes move (towards
    // -140 dB) and the changes follow; otherwise a sample of silence is processed.
    void idleTick();
    // Every filter state is exactly 0 and one envelope step towards -140 dB moves nothing.
    bool isQuiet() const;
    // Filter states 0, levels and slow levels -60 dB, changes 0.
    void reset();

    double crossoverLow() const { return f1_; }
    double crossoverHigh() const { return f2_; }
    double levelDb(int32_t band) const { return levelDb_[band]; }
    float changeDb(int32_t band) const { return changeDb_[band]; }
    float thresholdDb() const { return thresholdDb_; }
    float depth() const { return depth_; }
    float bandGainDb(int32_t band) const { return userGainDb_[band]; }
    double attackCoefficient() const { return attack_; }
    double releaseCoefficient() const { return release_; }
    // The highest band level, and the most negative of 0 and the band changes.
    float maxLevelDb() const;
    float maxReductionDb() const;

private:
    // Low-passes at f1 (low band), high-passes at f1 (the rest), low-passes at f2 on the rest
    // (mid band), high-passes at f2 on the rest (high band), the all-pass at f2 on the low band.
    enum Section { kLowA, kLowB, kRestA, kRestB, kMidA, kMidB, kHighA, kHighB, kAllPass, kSections };

    // Moves the band envelopes towards their levels and recomputes the changes.
    void follow(const double levels[kBands]);

    double sampleRate_ = 48000.0;
    double f1_ = 200.0;
    double f2_ = 2500.0;
    Biquad sections_[kSections];
    double levelDb_[kBands] = {kRestLevelDb, kRestLevelDb, kRestLevelDb};
    double slowDb_[kBands] = {kRestLevelDb, kRestLevelDb, kRestLevelDb};
    float changeDb_[kBands] = {};
    float userGainDb_[kBands] = {};
    float depth_ = 0.6f;
    float thresholdDb_ = 0.0f;
    int32_t model_ = 0;
    double attack_ = 0.01;
    double release_ = 0.001;
};

}  // namespace ov
