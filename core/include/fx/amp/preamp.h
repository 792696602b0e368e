#pragma once
// ov::Preamp: the amplifier's valve preamp at eight times the base rate. Two or three triode
// stages (fx/amp/triode_stage.h) in cascade with the model's coupling high-passes and
// interstage gains, its tone network between the first two stages (the passive stack, the
// extra network, or the bass models' mid bell and active network), a global negative feedback
// loop and a final low-cut.
//
// Per oversampled sample (runBlock, 8 at a time): x x drive span - feedback amount x feedback
// follower; stage 1; coupling 1 x gain 1; mid bell; bass network or between-stage stack (each
// x the insertion gain), extra network of kind 1; stage 2; extra network of kind 2; with three
// stages coupling 2 x gain 2 and stage 3; the feedback follower (a one-pole at the model's
// corner) takes the output; the final low-cut. The stages' plate currents are summed for the
// supply's sag.
//
// applyModel loads one of the ten records (fx/amp/amp_models.h): each stage's resistors, bias,
// tube set and output tap; the DC operating points (fx/amp/operating_point.h); the feedback
// amount, negated when an odd number of stages invert; the coefficients at the rates they run
// at; the tone sections. Resistances in ohms, voltages in volts, currents in amperes.
//
// The block runs with one of the stage tiers of fx/amp/triode_stage.h; the Amp picks it. Nothing
// allocates; states are cleaned (non-finite or below 1e-30 stored as 0).
#include <cstdint>

#include "fx/amp/amp_models.h"
#include "fx/amp/amp_resampler.h"
#include "fx/amp/bass_network.h"
#include "fx/amp/coupling_high_pass.h"
#include "fx/amp/extra_network.h"
#include "fx/amp/grounded_pair.h"
#include "fx/amp/mid_bell.h"
#include "fx/amp/supply_sag.h"
#include "fx/amp/tone_stack.h"
#include "fx/amp/triode_stage.h"

namespace ov {

class Preamp {
public:
    static constexpr int32_t kFactor = 8;

    Preamp();

    // The base rate (48000 when not above 0 or not finite); the model is loaded again for it.
    void setRate(double baseRate);
    double baseRate() const { return baseRate_; }

    // Loads model m (clamped to 0..9) and solves its operating points; the circuit state is
    // put back on them (resetState).
    void applyModel(int32_t model);
    // Stages back on their operating points; every filter, the feedback follower cleared.
    void resetState();

    // The tone knobs (0..1): the between-stage stack, the extra network of kind 1, the mid bell
    // and the bass network.
    void setTone(double bass, double mid, double treble);
    // `amp_drive` (0..1): the drive span's value multiplies the preamp's input.
    void setDrive(double drive);
    // The fixed-bias stages' grid bias = the model's bias + shift (V).
    void setBiasShift(double shift);

    // 8 oversampled samples in place at supply voltage `supply` (V) with stage tier 0..4; adds the
    // stages' plate currents (A) of every sample to currentSum.
    void runBlock(float (&x)[kFactor], double supply, int32_t tier, double& currentSum);
    // The base-rate sample v (after the input trim) through the resampler and the preamp:
    // resampler.upsample(v, x), runBlock, then resampler.downsample(x), whose sample it
    // returns; the same bits. On the AVX path the way down is taken pair by pair between the
    // solves (AmpResampler::afterFastWide).
    float runBlockResampled(float v, float (&x)[kFactor], double supply, int32_t tier, double& currentSum,
                            AmpResampler& resampler);
    // Whether runPipelined takes blocks at stage tier `tier`: the AVX code, and the first stage
    // paired with the second (no global feedback, one plate step per sample).
    bool runsPipelined(int32_t tier) const;
    // m base-rate samples v (after the input trim) at one stage tier, each exactly as
    // runBlockResampled at the supply's rail followed by the supply's step (sag.update with the
    // block's mean current above the quiescent sum, `sagAmount`, railLow lowered to the rail, and
    // the fixed-bias stages given the new bias shift before the next block): the same bits and
    // states. Their way-down samples go to u. The next sample's way up runs between this one's
    // solves, and the next block's first solve follows the supply's step at once, ahead of this
    // block's way down, so that it overlaps this block's last solve. Only where runsPipelined.
    void runPipelined(const float* v, float* u, int32_t m, int32_t tier, AmpResampler& resampler, SupplySag& sag,
                      double sagAmount, float& railLow);
    // Two preamps' blocks (the left and right channels) stepped a sample at a time, each exactly
    // as its runBlock would run it, so that their independent solves overlap; preamps at
    // different tiers or in different stage forms run one block after the other.
    static void runBlocks(Preamp& a, float (&xa)[kFactor], double supplyA, int32_t tierA, double& sumA, Preamp& b,
                          float (&xb)[kFactor], double supplyB, int32_t tierB, double& sumB);

    // --- Readings ------------------------------------------------------------------------
    int32_t model() const { return model_; }
    const AmpModel& record() const { return *record_; }
    int32_t stageCount() const { return stageCount_; }
    int32_t invertingStages() const { return invertingStages_; }
    const TriodeStage& stage(int32_t i) const { return stages_[i]; }
    double quiescentCurrent() const { return quiescentCurrent_; }
    double feedbackAmount() const { return feedbackAmount_; }
    double driveSpan() const { return driveSpan_; }
    double supplyVolts() const { return record_->supplyVolts; }
    bool toneAfterPreamp() const { return record_->toneAfterPreamp; }
    bool bassNetworkOn() const { return bassNetworkOn_; }
    StageStats& stats() { return stats_; }
    const ToneStack& toneStack() const { return toneStack_; }
    const BassNetwork& bassNetwork() const { return bassNetwork_; }
    // Every stage evaluates the triode law instead of its table.
    void setExactTriode(bool exact);
    // Whether the blocks run as code built for AVX (the same operations in the same order, in
    // three-operand form, so the same bits); setWide(true) takes it only where the processor
    // has it. On by default where it does.
    bool wide() const { return wide_; }
    void setWide(bool wide);

private:
    static void runBlockWide(Preamp& p, float (&x)[kFactor], double supply, int32_t tier, double& currentSum);
    static void runPipelinedWide(Preamp& p, const float* v, float* u, int32_t m, int32_t tier,
                                 AmpResampler& resampler, SupplySag& sag, double sagAmount, float& railLow);
    static float runBlockResampledWide(Preamp& p, float v, float (&x)[kFactor], double supply, int32_t tier,
                                       double& currentSum, AmpResampler& resampler);
    static void runTogetherWide(int32_t tier, Preamp& a, float (&xa)[kFactor], double supplyA, double& sumA, Preamp& b,
                                float (&xb)[kFactor], double supplyB, double& sumB);
    // What run does after each fast sample i it writes: nothing, or the resampler's way down
    // (DownHook, in preamp_chain.cpp).
    struct NoHook {
        void operator()(int32_t) const {}
    };
    template <int32_t Tier, typename After = NoHook>
    void run(float (&x)[kFactor], double supply, double& currentSum, After after = {});
    template <int32_t Tier>
    void pipelined(const float* v, float* u, int32_t m, AmpResampler& resampler, SupplySag& sag, double sagAmount,
                   float& railLow);
    template <int32_t Tier, bool Bare>
    void pipelinedBlocks(const float* v, float* u, int32_t m, AmpResampler& resampler, SupplySag& sag,
                         double sagAmount, float& railLow);
    template <int32_t Tier>
    static void runTogether(Preamp& a, float (&xa)[kFactor], double supplyA, double& sumA, Preamp& b,
                            float (&xb)[kFactor], double supplyB, double& sumB);
    // runTogether with the two channels' stage pairs as one four-lane register where they can
    // (fx/amp/grounded_quad.h); for the AVX entry only.
    template <int32_t Tier>
    static void runTogetherQuad(Preamp& a, float (&xa)[kFactor], double supplyA, double& sumA, Preamp& b,
                                float (&xb)[kFactor], double supplyB, double& sumB);
    template <int32_t Tier>
    static void pairsTogether(Preamp& a, GroundedPair& pairA, StageOutput& firstA, float (&xa)[kFactor], double& sumA,
                              Preamp& b, GroundedPair& pairB, StageOutput& firstB, float (&xb)[kFactor],
                              double& sumB);
    template <int32_t Tier>
    bool pairsStages() const;
    template <int32_t Tier, bool Bare>
    void pairedStep(GroundedPair& pair, StageOutput& first, float (&x)[kFactor], int32_t i, double& currentSum);
    template <int32_t Tier, bool Bare>
    void pairedFinish(const StageOutput& second, double firstCurrent, float (&x)[kFactor], int32_t i,
                      double& currentSum);
    template <int32_t Tier>
    void serialStep(float (&x)[kFactor], int32_t i, double& currentSum);
    double betweenStages(double y);
    template <int32_t Tier>
    double afterSecondStage(double y, double& current);

    TriodeStage stages_[kAmpStages];
    const AmpModel* record_ = &kAmpModels[0];
    int32_t model_ = 0;
    double baseRate_ = 48000.0;
    int32_t stageCount_ = 2;
    int32_t invertingStages_ = 2;
    double quiescentCurrent_ = 0.0;
    double feedbackAmount_ = 0.0;
    double feedbackCoefficient_ = 0.0;
    double feedbackState_ = 0.0;
    double driveSpan_ = 1.0;
    double drive_ = 0.5;
    double bass_ = 0.5, mid_ = 0.5, treble_ = 0.5;
    bool exact_ = false;
    bool wide_ = false;
    double supply_ = 0.0;  // the supply of the block being run

    CouplingHighPass coupling_[2];
    CouplingHighPass outputHighPass_;
    ToneStack toneStack_;
    ExtraNetwork extra_;
    MidBell midBell_;
    BassNetwork bassNetwork_;
    bool midBellOn_ = false;
    bool bassNetworkOn_ = false;
    // Two stages with nothing between them or after them: no coupling high-pass, mid bell, bass
    // network, stack or extra network in the chain, no global feedback, no final low-cut.
    bool bare_ = false;
    StageStats stats_;
};

}  // namespace ov
