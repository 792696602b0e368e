#pragma once
// ov::Ladder: the transistor-ladder low-pass, filter model 0 ("LADDER") and the model a new
// bank starts with. Zero-delay-feedback form: one tanh at the ladder's input (antiderivative
// anti-aliased), four linear trapezoidal one-pole stages, and negative feedback from the
// fourth stage, solved each sample by a Newton iteration on the fourth stage's output.
//
// Settings (clamped by the setters):
//   cutoff 20..20000 Hz; the offset input moves it by 2^offset, clamped to 20 Hz .. 0.45 x the
//     processing rate. The stages are tuned to a pre-warped design frequency that puts the
//     loop's -180 degree point (where it self-oscillates) on the cutoff, the anti-aliasing's
//     half-sample delay included.
//   resonance 0..4.2 (the feedback gain; the loop oscillates from about 4)
//   drive 0.1..100 (input gain into the tanh; below 1 the output is scaled back up by 1/drive)
//   poles 1..4 (which stage is the output), high-pass and band-pass mixes of the stage outputs
//     (band-pass wins over high-pass)
//   thickness 0..1 (written by the bank): restores the bass the feedback thins out as the
//     resonance rises, through a low-passed extra feedback and an input pre-emphasis
//   quality 0..4 (written by the engine's render-quality step through setQuality):
//     0 one evaluation per sample, no iteration; 1 Newton, coefficients kept through offset
//     changes under 1e-4 octave; 2 Newton; 3 Newton at 2x; 4 Newton at 4x (the cutoff limit
//     becomes 0.45 x the oversampled rate). The log-cosh grid replaces exp/log in the tanh
//     step whenever the drive exceeds 1 or oversampling is on.
//
// Output: the chosen mix times the output gain, clamped to +-4.9999995. States are doubles; a
// value that is not finite or below 1e-30 is stored as 0, so a NaN input cannot latch.
// 2 in (audio, cutoff offset in octaves), 1 out. Construction: 96000 Hz, cutoff 800 Hz,
// 4 poles, resonance 0, drive 1, thickness 0, quality 2.
// Cost per input sample: one core (quality 0..2), two (3) or four (4) cores plus the 23-tap
// resampling. A core starts its Newton iteration at the root of the loop with the tanh step
// linearised at the previous argument, so one step (one log-cosh evaluation, three divisions)
// nearly always meets the tolerance, and the final tanh step follows from that evaluation by a
// Taylor step when the step moved the argument by less than 2^-23 (otherwise the iteration
// goes on in full, as at quality 0, with one more evaluation at the end). While only the
// cutoff offset moves (an envelope on the cutoff), G is a table read from the cell of the
// previous sample and G^4 three multiplies; other changes (and every offset change with
// thickness active) redesign the whole set: up to five tangents, rational-form, and an
// arctangent.
#include <cstdint>

#include "filters/filter_model.h"
#include "filters/filter_resampler_2x.h"
#include "filters/ladder_stage_gain.h"
#include "filters/log_cosh_grid.h"

namespace ov {

// The ladder's per-sample state (doubles): the four stage states, the fourth stage's last output,
// the tanh step's previous argument with log cosh and tanh there, and the thickness filters.
struct LadderState {
    double s1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0;
    double y4 = 0.0;
    double xPrev = 0.0;
    double fPrev = 0.0;  // log cosh xPrev by the current method
    double tPrev = 0.0;  // its slope, tanh xPrev: where the Newton start is linearised
    double thick = 0.0;  // the thickness low-pass on the fourth stage
    double input = 0.0;  // the thickness input filter
};

// The ladder's per-setting coefficients (doubles).
struct LadderCoefs {
    double g = 0.0;           // one-pole gain G = t / (1 + t), t = tan(pi fd / rate)
    double g4 = 0.0;          // G^4
    double k = 0.0;           // feedback gain (resonance)
    double kThick = 0.0;      // feedback gain with thickness active, else k
    double driveGain = 1.0;   // input gain into the tanh
    double thickA = 0.0;      // one-pole gain of the thickness low-pass on the fourth stage
    double outGain = 1.0;     // 1/drive below drive 1, else 1
    double thickBoost = 0.0;  // input pre-emphasis amount
    double inputA = 0.0;      // one-pole gain of the thickness input filter
    bool thickActive = false;
};

class Ladder final : public FilterModel {
public:
    static constexpr double kDefaultRate = 96000.0;
    static constexpr float kMaxResonance = 4.2f;

    Ladder();
    void prepare(const double& sampleRate) override;
    void reset() override;
    void process(const float* in, float* out) override;
    void processRun(const float* audio, const float* offset, float* out, int32_t n) override;
    // Two ladders over their runs at once: a's n_a samples and b's n_b, the first min(n_a, n_b)
    // stepped together in the two lanes of packed doubles where both run in lanes (lanesWith),
    // the rest (and everything otherwise) by processRun. Each ladder's output and state are
    // those of its own processRun to the bit: the lanes take the scalar path's operations in
    // its order, and a lane whose sample leaves the usual one-step Newton path is finished by
    // the scalar full solve from the same start.
    static void processRunPair(Ladder& a, const float* audioA, const float* offsetA, float* outA, int32_t nA,
                               Ladder& b, const float* audioB, const float* offsetB, float* outB, int32_t nB);
    // Whether the two ladders' runs can share lanes: both without thickness acting, at the same
    // quality (1 and 2 run alike), with the same log-cosh method.
    bool lanesWith(const Ladder& other) const;

    void setCutoff(double hz) override;
    void setResonance(float r) override;
    void setDrive(float d) override;
    void setPoles(int32_t n) override;
    void setHighpass(bool on) override;
    float lastOutput() const override { return lastOut_; }

    void setBandpass(bool on);
    void setThickness(float t);
    // Quality tier 0..4 (clamped): invalidates the cached coefficients and refreshes the
    // nonlinearity method.
    void setQuality(int32_t q);
    // Chooses the exact or the grid log-cosh for the current drive and quality; when the
    // method changes, the cached antiderivative at the previous argument is re-evaluated.
    void updateNonlinearity();

    double sampleRate() const { return sampleRate_; }
    double cutoff() const { return cutoff_; }
    float resonance() const { return resonance_; }
    float drive() const { return drive_; }
    int32_t poles() const { return poles_; }
    bool highpass() const { return highpass_; }
    bool bandpass() const { return bandpass_; }
    float thickness() const { return thickness_; }
    int32_t quality() const { return quality_; }
    bool usesGrid() const { return useGrid_; }
    // The coefficients of the last processed sample.
    const LadderCoefs& coefs() const { return coef_; }
    // The per-sample state after the last processed sample.
    const LadderState& state() const { return st_; }
    // How many times the core ran since construction (one per sample at the processing rate).
    uint64_t coreRuns() const { return coreRuns_; }
    // How many of them ran in lanes beside another ladder (processRunPair).
    uint64_t laneRuns() const { return laneRuns_; }

private:
    // Which stage outputs make the output, from the pole count and the two mix switches.
    enum class Mix : uint8_t { kLow1, kLow2, kLow3, kLow4, kHigh1, kHigh2, kHigh3, kHigh4, kBand2, kBand4 };
    void updateMix();

    // Refreshes the coefficient set for this offset and processing rate unless it is current.
    void computeCoefs(double octaves, double rate);
    void designCoefs(double octaves, double rate);
    // G and G^4 for a new offset, the rest of the set kept (only without thickness).
    void retuneStages(double octaves, double rate);
    // Quality 3 and 4: the core at 2x or 4x between the resamplers.
    float processOversampled(double x, double octaves);
    float tick(double x);
    // process's body.
    inline float step(float audio, float offset);
    // processRun below the oversampled tiers, the method fixed: the state stays in locals over
    // the run.
    template <class Curve>
    void runWith(const float* audio, const float* offset, float* out, int32_t n, const Curve& curve);
    // processRunPair's lanes over n samples of both, this ladder in the low lane, b in the high;
    // Eco: both at quality 0.
    template <bool Eco, class Curve>
    void runLanes(Ladder& b, const float* audioA, const float* offsetA, float* outA, const float* audioB,
                  const float* offsetB, float* outB, int32_t n, const Curve& curve);
    // The state runs in lanes without the thickness filters.
    bool runsInLanes() const { return !(thickness_ > 0.0f && resonance_ > 0.0f); }
    // The core sample with the log-cosh method fixed (Curve: the exact or the grid evaluation),
    // so the Newton loop carries no method test and no call, on the state st.
    template <class Curve>
    float tickWith(double x, const Curve& curve, LadderState& st);
    // tickWith after the input stage: u is the driven input (with the thickness terms).
    template <class Curve>
    inline float stepCore(double u, const Curve& curve, LadderState& st);
    // One sample's loop: the fourth stage's output y satisfies y = g4 w(u - kf y) + p4, w the
    // antiderivative tanh step from xPrev_ to its argument.
    struct LoopEquation {
        double u;         // driven input plus the thickness feedback
        double kf;        // feedback gain
        double g4;        // G^4
        double p4;        // the fourth stage's output without the input's contribution
        double loopGain;  // kf g4
    };
    // Solves the loop and returns w, leaving xPrev, fPrev and tPrev at the final argument.
    // solveLoop takes the usual path (one Newton step from a linearised start that meets the
    // tolerance, the final step following from that evaluation) and hands every other case to
    // solveLoopInFull, Newton from y (quality 0: one evaluation at y).
    template <class Curve>
    double solveLoop(const LoopEquation& eq, const Curve& curve, LadderState& st);
    template <class Curve>
    double solveLoopInFull(const LoopEquation& eq, double y, const Curve& curve, LadderState& st);
    // The four stages driven by w (p4: the fourth stage's output without it), the thickness
    // low-pass and the output mix.
    inline float runStages(double w, double p4, LadderState& st) const;
    // The output mix of the stage outputs y1..y4 and the loop's w, scaled and clamped.
    inline float mixOutput(double w, double y1, double y2, double y3, double y4) const;
    // log cosh x and tanh x by the current method.
    LogCoshAndSlope logCosh(double x) const;

    double sampleRate_ = kDefaultRate;
    double cutoff_ = 800.0;
    int32_t poles_ = 4;
    bool highpass_ = false;
    bool bandpass_ = false;
    Mix mix_ = Mix::kLow4;
    float resonance_ = 0.0f;
    float drive_ = 1.0f;
    float thickness_ = 0.0f;
    // The cached coefficient set and the offset it was made for. The settings and the processing
    // rate it was made for are those in force: every change of one (setters, prepare,
    // setQuality) clears coefValid_.
    bool coefValid_ = false;
    double coefOctaves_ = 0.0;
    LadderCoefs coef_;
    int32_t quality_ = 2;
    LadderState st_;
    bool useGrid_ = false;
    float lastOut_ = 0.0f;
    // log2(cutoff / rate) and log2(20 Hz / rate) for the stage-gain lookup, taken by the last
    // design without thickness (for its cutoff and rate).
    double log2CutoffRatio_ = 0.0;
    double log2LowestRatio_ = 0.0;
    LadderStageGainTable::Cursor gainCursor_;  // the stage-gain cell of the last lookup
    // The shared read-only tables (built on first use), held so the sample path does not pass
    // their first-use guards.
    const LogCoshGrid* grid_;
    const LadderStageGainTable* stageGains_;
    FilterUpsampler2x<> up_[2];
    FilterDownsampler2x<> down_[2];
    uint64_t coreRuns_ = 0;
    uint64_t laneRuns_ = 0;
};

}  // namespace ov
