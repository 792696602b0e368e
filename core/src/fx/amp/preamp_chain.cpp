// The preamp's stage chain over one block of oversampled samples, one instance per stage tier.
#include <cmath>

#include "dsp/clean_state.h"
#include "fx/amp/preamp.h"

namespace ov {

template <int32_t Tier>
void Preamp::run(float (&x)[kFactor], double supply, double& currentSum) {
    static constexpr StageTier kTier = kStageTiers[Tier];
    const AmpModel& m = *record_;
    const bool toneBetween = !m.toneAfterPreamp;
    for (int32_t i = 0; i < kFactor; ++i) {
        double in = x[i] * driveSpan_;
        if (feedbackAmount_ != 0.0) in -= feedbackAmount_ * feedbackState_;

        const StageOutput first = stageGrounded(stages_[0], in, supply, kTier, stats_);
        double y = first.output;
        double current = first.current;
        if (coupling_[0].active()) y = coupling_[0].process(y) * m.interstageGain[0];
        if (midBellOn_) y = midBell_.process(y);
        if (bassNetworkOn_) {
            y = bassNetwork_.process(y) * m.toneGain;
        } else if (toneBetween) {
            y = toneStack_.process(y) * m.toneGain;
            if (m.extraKind == 1) y = extra_.process(y);
        }

        const StageOutput second = stageGrounded(stages_[1], y, supply, kTier, stats_);
        y = second.output;
        current += second.current;
        if (m.extraKind == 2) y = extra_.process(y);

        if (stageCount_ == 3) {
            if (coupling_[1].active()) y = coupling_[1].process(y) * m.interstageGain[1];
            const StageOutput third = stageGrounded(stages_[2], y, supply, kTier, stats_);
            y = third.output;
            current += third.current;
        }

        if (feedbackAmount_ != 0.0)
            feedbackState_ = cleanState(feedbackState_ + (y - feedbackState_) * feedbackCoefficient_);
        if (outputHighPass_.active()) y = outputHighPass_.process(y);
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
