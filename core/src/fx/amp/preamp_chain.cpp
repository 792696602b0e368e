// The preamp's stage chain over one block of oversampled samples, one instance per stage tier.
#include <cmath>

#include "dsp/clean_state.h"
#include "fx/amp/grounded_pair.h"
#include "fx/amp/preamp.h"

namespace ov {

// The first stage's output through the network before the second stage.
[[gnu::always_inline]] inline double Preamp::betweenStages(double y) {
    const AmpModel& m = *record_;
    if (coupling_[0].active()) y = coupling_[0].process(y) * m.interstageGain[0];
    if (midBellOn_) y = midBell_.process(y);
    if (bassNetworkOn_) {
        y = bassNetwork_.process(y) * m.toneGain;
    } else if (!m.toneAfterPreamp) {
        y = toneStack_.process(y) * m.toneGain;
        if (m.extraKind == 1) y = extra_.process(y);
    }
    return y;
}

// The second stage's output to the preamp's output: the extra network of kind 2, the third
// stage, the feedback follower and the final low-cut; adds the third stage's current.
template <int32_t Tier>
[[gnu::always_inline]] inline double Preamp::afterSecondStage(double y, double& current) {
    static constexpr StageTier kTier = kStageTiers[Tier];
    const AmpModel& m = *record_;
    if (m.extraKind == 2) y = extra_.process(y);

    if (stageCount_ == 3) {
        if (coupling_[1].active()) y = coupling_[1].process(y) * m.interstageGain[1];
        const StageOutput third = stageGrounded(stages_[2], y, supply_, kTier, stats_);
        y = third.output;
        current += third.current;
    }

    if (feedbackAmount_ != 0.0)
        feedbackState_ = cleanState(feedbackState_ + (y - feedbackState_) * feedbackCoefficient_);
    if (outputHighPass_.active()) y = outputHighPass_.process(y);
    return y;
}

template <int32_t Tier>
void Preamp::run(float (&x)[kFactor], double supply, double& currentSum) {
    static constexpr StageTier kTier = kStageTiers[Tier];
    supply_ = supply;
    if (feedbackAmount_ == 0.0 && kTier.plateIterations == 1) {
        // Without the global feedback the first stage's next sample does not wait for this
        // sample's output, so it is solved together with this sample's second stage: the two
        // plate solves are independent chains (fx/amp/grounded_pair.h). Every filter and stage
        // still sees its samples in order, and the currents are summed in sample order.
        GroundedPair pair(stages_[0], stages_[1], supply, kTier);
        StageOutput first = stageGrounded(stages_[0], x[0] * driveSpan_, supply, kTier, stats_);
        for (int32_t i = 0; i < kFactor; ++i) {
            const double between = betweenStages(first.output);
            const double firstCurrent = first.current;
            StageOutput second;
            if (i + 1 < kFactor) {
                pair.solve(x[i + 1] * driveSpan_, between, stats_, first, second);
            } else {
                second = stageGrounded(stages_[1], between, supply, kTier, stats_);
            }
            double current = firstCurrent + second.current;
            const double y = afterSecondStage<Tier>(second.output, current);
            x[i] = static_cast<float>(y);
            currentSum += current;
        }
        return;
    }
    for (int32_t i = 0; i < kFactor; ++i) {
        double in = x[i] * driveSpan_;
        if (feedbackAmount_ != 0.0) in -= feedbackAmount_ * feedbackState_;

        const StageOutput first = stageGrounded(stages_[0], in, supply, kTier, stats_);
        double current = first.current;
        const StageOutput second = stageGrounded(stages_[1], betweenStages(first.output), supply, kTier, stats_);
        current += second.current;
        const double y = afterSecondStage<Tier>(second.output, current);
        x[i] = static_cast<float>(y);
        currentSum += current;
    }
}

void Preamp::runBlock(float (&x)[kFactor], double supply, int32_t tier, double& currentSum) {
    switch (tier) {
        case 0:
            run<0>(x, supply, currentSum);
            return;
        case 1:
            run<1>(x, supply, currentSum);
            return;
        case 2:
            run<2>(x, supply, currentSum);
            return;
        case 3:
            run<3>(x, supply, currentSum);
            return;
        default:
            run<4>(x, supply, currentSum);
            return;
    }
}

}  // namespace ov
