#pragma once
// The fat stage's detectors, each fed once per sample (a stereo frame feeds the mean of the two
// channels' squares, or their RMS):
//   FatLevelDetector  one power envelope shared by two laws:
//                     squash  1 ms / 80 ms; above -1 dB the pre-gain pulls down 0.75 dB per dB;
//                             below -24 dB (with density) the post-gain lifts 0.5 dB per dB, at
//                             most 12 x density dB
//                     density 2 ms / 120 ms; level + 12 dB above 0 turns down by 2/3 per dB, at
//                             most 12 x density dB, blended in by density
//   TransientTracker  fast (0.5 / 20 ms) and slow (5 / 200 ms) level followers; their ratio in
//                     octaves (clamped +-1) times transient x 9 dB is the gain on the attack
//   FatAutoGain       input and output powers (50 ms) set a gain sqrt(in / out) within +-30 dB,
//                     reached with the same 50 ms and snapped within 1e-6
// Every detector keeps the extreme gains (dB) of the meter period; takeMeter clears them.
// Coefficients from fatCoef(ms, rate) = 1 - exp(-1 / max(1, ms x 0.001 x rate)). States cleaned.
namespace ov {

double fatCoef(double ms, double sampleRate);

// The extremes of a gain in dB over a meter period.
struct GainExtremes {
    float minDb = 0.0f;
    float maxDb = 0.0f;
    void take(double dB) {
        const float v = static_cast<float>(dB);
        if (v < minDb) minDb = v;
        if (v > maxDb) maxDb = v;
    }
    // The reduction when there was one, else the largest lift; then cleared.
    float takeSwing() {
        const float v = minDb < 0.0f ? minDb : maxDb;
        minDb = maxDb = 0.0f;
        return v;
    }
    // The extreme with the larger magnitude (the reduction when it is larger); then cleared.
    float takeLarger() {
        const float v = -minDb > maxDb ? minDb : maxDb;
        minDb = maxDb = 0.0f;
        return v;
    }
};

class FatLevelDetector {
public:
    void prepare(double sampleRate);
    void reset();
    // SQUASH: sets the pre-gain and post-gain.
    void squash(double power, double density);
    // The other modes: sets the density gain.
    void densityStep(double power, double density);
    // Envelope 0, every gain 1.
    void rest();

    double envelope() const { return env_; }
    double preGain() const { return preGain_; }
    double postGain() const { return postGain_; }
    double densityGain() const { return densityGain_; }
    GainExtremes& meter() { return meter_; }

private:
    double squashAttack_ = 1.0, squashRelease_ = 1.0;
    double densityAttack_ = 1.0, densityRelease_ = 1.0;
    double env_ = 0.0;
    double preGain_ = 1.0, postGain_ = 1.0, densityGain_ = 1.0;
    GainExtremes meter_;
};

class TransientTracker {
public:
    void prepare(double sampleRate);
    void reset();
    // One step on a level; returns the gain for the transient amount (1 at 0 dB).
    double step(double level, double transient);
    double gain() const { return gain_; }
    bool quiet() const { return fast_ <= 1e-6 && slow_ <= 1e-6; }
    GainExtremes& meter() { return meter_; }

private:
    double fastAttack_ = 1.0, fastRelease_ = 1.0, slowAttack_ = 1.0, slowRelease_ = 1.0;
    double fast_ = 0.0, slow_ = 0.0;
    double gain_ = 1.0;
    GainExtremes meter_;
};

class FatAutoGain {
public:
    static constexpr double kMinGain = 0.03162278;  // -30 dB
    static constexpr double kMaxGain = 31.622778;   // +30 dB

    void prepare(double sampleRate);
    // Gain 1, powers 0.
    void reset();
    // One step on the input and output powers; driven says whether the drive is above 0.
    void step(double inPower, double outPower, bool driven);
    double gain() const { return gain_; }

private:
    double coef_ = 1.0;
    double inPower_ = 0.0, outPower_ = 0.0;
    double gain_ = 1.0;
};

}  // namespace ov
