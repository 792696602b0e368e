// The preamp's stage chain over one block of oversampled samples, one instance per stage tier.
#include <algorithm>
#include <cmath>

#include "dsp/clean_state.h"
#include "dsp/fir_dot.h"
#include "dsp/force_inline.h"
#include "fx/amp/grounded_pair.h"
#include "fx/amp/grounded_quad.h"
#include "fx/amp/preamp.h"

namespace ov {

// The first stage's output through the network before the second stage.
OV_FORCE_INLINE double Preamp::betweenStages(double y) {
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
OV_FORCE_INLINE double Preamp::afterSecondStage(double y, double& current) {
    static constexpr StageTier kTier = kStageTiers[Tier];
    const AmpModel& m = *record_;
    if (m.extraKind == 2) y = extra_.process(y);

    if (stageCount_ == 3) {
        if (coupling_[1].active()) y = coupling_[1].process(y) * m.interstageGain[1];
        const StageOutput third = stageGroundedInline(stages_[2], y, supply_, kTier, stats_);
        y = third.output;
        current += third.current;
    }

    if (feedbackAmount_ != 0.0)
        feedbackState_ = cleanState(feedbackState_ + (y - feedbackState_) * feedbackCoefficient_);
    if (outputHighPass_.active()) y = outputHighPass_.process(y);
    return y;
}

// Without the global feedback and with one plate step per sample, the first stage's next sample
// does not wait for this sample's output, so it is solved together with this sample's second
// stage: the two plate solves are independent chains (fx/amp/grounded_pair.h). Every filter and
// stage still sees its samples in order, and the currents are summed in sample order.
template <int32_t Tier>
bool Preamp::pairsStages() const {
    return feedbackAmount_ == 0.0 && kStageTiers[Tier].plateIterations == 1;
}

// Sample i of a paired block: `first` holds the first stage's sample i and leaves with its
// sample i + 1. Bare: the chain has nothing but its two stages (bare_), so the networks, which
// would pass the samples and the current unchanged, are not visited.
template <int32_t Tier, bool Bare>
OV_FORCE_INLINE void Preamp::pairedStep(GroundedPair& pair, StageOutput& first, float (&x)[kFactor],
                                                      int32_t i, double& currentSum) {
    static constexpr StageTier kTier = kStageTiers[Tier];
    const double between = Bare ? first.output : betweenStages(first.output);
    const double firstCurrent = first.current;
    StageOutput second;
    if (i + 1 < kFactor) {
        pair.solve(x[i + 1] * driveSpan_, between, stats_, first, second);
    } else {
        second = stageGroundedInline(stages_[1], between, supply_, kTier, stats_);
    }
    pairedFinish<Tier, Bare>(second, firstCurrent, x, i, currentSum);
}

// The end of a paired sample i: the second stage's output through what follows it, the
// currents summed.
template <int32_t Tier, bool Bare>
OV_FORCE_INLINE void Preamp::pairedFinish(const StageOutput& second, double firstCurrent, float (&x)[kFactor],
                                          int32_t i, double& currentSum) {
    double current = firstCurrent + second.current;
    const double y = Bare ? second.output : afterSecondStage<Tier>(second.output, current);
    x[i] = static_cast<float>(y);
    currentSum += current;
}

// Sample i with the stages one after the other (the feedback taken from the previous sample).
template <int32_t Tier>
OV_FORCE_INLINE void Preamp::serialStep(float (&x)[kFactor], int32_t i, double& currentSum) {
    static constexpr StageTier kTier = kStageTiers[Tier];
    double in = x[i] * driveSpan_;
    if (feedbackAmount_ != 0.0) in -= feedbackAmount_ * feedbackState_;

    const StageOutput first = stageGroundedInline(stages_[0], in, supply_, kTier, stats_);
    double current = first.current;
    const StageOutput second = stageGroundedInline(stages_[1], betweenStages(first.output), supply_, kTier, stats_);
    current += second.current;
    const double y = afterSecondStage<Tier>(second.output, current);
    x[i] = static_cast<float>(y);
    currentSum += current;
}

template <int32_t Tier, typename After>
OV_FORCE_INLINE void Preamp::run(float (&x)[kFactor], double supply, double& currentSum, After after) {
    static constexpr StageTier kTier = kStageTiers[Tier];
    supply_ = supply;
    if (pairsStages<Tier>()) {
        // The pair is made after the first stage's first sample, whose plate voltage it takes.
        StageOutput first = stageGroundedInline(stages_[0], x[0] * driveSpan_, supply, kTier, stats_);
        GroundedPair pair(stages_[0], stages_[1], supply, kTier);
        if (bare_) {
            for (int32_t i = 0; i < kFactor; ++i) {
                pairedStep<Tier, true>(pair, first, x, i, currentSum);
                after(i);
            }
        } else {
            for (int32_t i = 0; i < kFactor; ++i) {
                pairedStep<Tier, false>(pair, first, x, i, currentSum);
                after(i);
            }
        }
        pair.flush(stats_);
        return;
    }
    for (int32_t i = 0; i < kFactor; ++i) {
        serialStep<Tier>(x, i, currentSum);
        after(i);
    }
}

// Two preamps a sample at a time: each runs exactly its own block's operations, and the two
// chains of solves, independent, overlap in the processor.
template <int32_t Tier>
OV_FORCE_INLINE void Preamp::runTogether(Preamp& a, float (&xa)[kFactor], double supplyA, double& sumA, Preamp& b,
                         float (&xb)[kFactor], double supplyB, double& sumB) {
    static constexpr StageTier kTier = kStageTiers[Tier];
    const bool pairedA = a.pairsStages<Tier>();
    if (pairedA != b.pairsStages<Tier>()) {
        a.run<Tier>(xa, supplyA, sumA);
        b.run<Tier>(xb, supplyB, sumB);
        return;
    }
    a.supply_ = supplyA;
    b.supply_ = supplyB;
    if (pairedA) {
        StageOutput firstA = stageGroundedInline(a.stages_[0], xa[0] * a.driveSpan_, supplyA, kTier, a.stats_);
        StageOutput firstB = stageGroundedInline(b.stages_[0], xb[0] * b.driveSpan_, supplyB, kTier, b.stats_);
        GroundedPair pairA(a.stages_[0], a.stages_[1], supplyA, kTier);
        GroundedPair pairB(b.stages_[0], b.stages_[1], supplyB, kTier);
        pairsTogether<Tier>(a, pairA, firstA, xa, sumA, b, pairB, firstB, xb, sumB);
        pairA.flush(a.stats_);
        pairB.flush(b.stats_);
        return;
    }
    for (int32_t i = 0; i < kFactor; ++i) {
        a.serialStep<Tier>(xa, i, sumA);
        b.serialStep<Tier>(xb, i, sumB);
    }
}

// The paired blocks of two preamps a sample at a time, their first stages' first samples solved.
template <int32_t Tier>
OV_FORCE_INLINE void Preamp::pairsTogether(Preamp& a, GroundedPair& pairA, StageOutput& firstA, float (&xa)[kFactor],
                                           double& sumA, Preamp& b, GroundedPair& pairB, StageOutput& firstB,
                                           float (&xb)[kFactor], double& sumB) {
    if (a.bare_ && b.bare_) {
        for (int32_t i = 0; i < kFactor; ++i) {
            a.pairedStep<Tier, true>(pairA, firstA, xa, i, sumA);
            b.pairedStep<Tier, true>(pairB, firstB, xb, i, sumB);
        }
    } else {
        for (int32_t i = 0; i < kFactor; ++i) {
            a.pairedStep<Tier, false>(pairA, firstA, xa, i, sumA);
            b.pairedStep<Tier, false>(pairB, firstB, xb, i, sumB);
        }
    }
}

#if defined(OV_WIDE_AVX)
template <int32_t Tier>
OV_AVX_FUNCTION OV_FORCE_INLINE void Preamp::runTogetherQuad(Preamp& a, float (&xa)[kFactor], double supplyA,
                                                             double& sumA, Preamp& b, float (&xb)[kFactor],
                                                             double supplyB, double& sumB) {
#if defined(OV_GROUNDED_QUAD)
    static constexpr StageTier kTier = kStageTiers[Tier];
    if constexpr (kTier.plateIterations == 1 && !kTier.predictor) {
        if (a.pairsStages<Tier>() && b.pairsStages<Tier>()) {
            a.supply_ = supplyA;
            b.supply_ = supplyB;
            StageOutput firstA = stageGroundedInline(a.stages_[0], xa[0] * a.driveSpan_, supplyA, kTier, a.stats_);
            StageOutput firstB = stageGroundedInline(b.stages_[0], xb[0] * b.driveSpan_, supplyB, kTier, b.stats_);
            GroundedPair pairA(a.stages_[0], a.stages_[1], supplyA, kTier);
            GroundedPair pairB(b.stages_[0], b.stages_[1], supplyB, kTier);
            if (!GroundedQuad::fits(pairA, pairB)) {
                pairsTogether<Tier>(a, pairA, firstA, xa, sumA, b, pairB, firstB, xb, sumB);
                pairA.flush(a.stats_);
                pairB.flush(b.stats_);
                return;
            }
            GroundedQuad quad(pairA, pairB);
            for (int32_t i = 0; i < kFactor; ++i) {
                const bool bare = a.bare_ && b.bare_;
                const double betweenA = bare ? firstA.output : a.betweenStages(firstA.output);
                const double betweenB = bare ? firstB.output : b.betweenStages(firstB.output);
                const double firstCurrentA = firstA.current;
                const double firstCurrentB = firstB.current;
                StageOutput secondA;
                StageOutput secondB;
                if (i + 1 < kFactor) {
                    quad.solve(xa[i + 1] * a.driveSpan_, betweenA, xb[i + 1] * b.driveSpan_, betweenB, a.stats_,
                               b.stats_, firstA, secondA, firstB, secondB);
                } else {
                    secondA = stageGroundedInline(a.stages_[1], betweenA, supplyA, kTier, a.stats_);
                    secondB = stageGroundedInline(b.stages_[1], betweenB, supplyB, kTier, b.stats_);
                }
                if (bare) {
                    a.pairedFinish<Tier, true>(secondA, firstCurrentA, xa, i, sumA);
                    b.pairedFinish<Tier, true>(secondB, firstCurrentB, xb, i, sumB);
                } else {
                    a.pairedFinish<Tier, false>(secondA, firstCurrentA, xa, i, sumA);
                    b.pairedFinish<Tier, false>(secondB, firstCurrentB, xb, i, sumB);
                }
            }
            // (The quad solves a sample by the two pairs where it must.)
            pairA.flush(a.stats_);
            pairB.flush(b.stats_);
            return;
        }
    }
#endif
    runTogether<Tier>(a, xa, supplyA, sumA, b, xb, supplyB, sumB);
}
#endif

// The blocks' entry points. Each tier's loop is compiled into the entry that runs it, once for
// the baseline instruction set and, where the build can, once for AVX: the same operations on
// the same values, in the three-operand forms (fewer register copies, constants and table rows
// read as operands), so the same bits.
#define OV_PREAMP_TIER_SWITCH(tier, call) \
    switch (tier) {                       \
        case 0:                           \
            call(0);                      \
            return;                       \
        case 1:                           \
            call(1);                      \
            return;                       \
        case 2:                           \
            call(2);                      \
            return;                       \
        case 3:                           \
            call(3);                      \
            return;                       \
        default:                          \
            call(4);                      \
            return;                       \
    }

#define OV_PREAMP_RUN(t) p.run<t>(x, supply, currentSum)
#define OV_PREAMP_TOGETHER(t) runTogether<t>(a, xa, supplyA, sumA, b, xb, supplyB, sumB)
#define OV_PREAMP_QUAD(t) runTogetherQuad<t>(a, xa, supplyA, sumA, b, xb, supplyB, sumB)

#define OV_PREAMP_RUN_RESAMPLED(t) p.run<t>(x, supply, currentSum, hook)

#if defined(OV_WIDE_AVX)
namespace {

// The way down after each fast sample (AmpResampler::afterFastWide).
struct DownHook {
    AmpResampler& resampler;
    const float (&x)[Preamp::kFactor];
    AmpResampler::DownPieces& down;
    OV_AVX_FUNCTION void operator()(int32_t i) const { resampler.afterFastWide(x, i, down); }
};

}  // namespace

OV_AVX_FUNCTION float Preamp::runBlockResampledWide(Preamp& p, float v, float (&x)[kFactor], double supply,
                                                    int32_t tier, double& currentSum, AmpResampler& resampler) {
    resampler.upsample(v, x);
    AmpResampler::DownPieces down;
    const DownHook hook{resampler, x, down};
    switch (tier) {
        case 0:
            OV_PREAMP_RUN_RESAMPLED(0);
            break;
        case 1:
            OV_PREAMP_RUN_RESAMPLED(1);
            break;
        case 2:
            OV_PREAMP_RUN_RESAMPLED(2);
            break;
        case 3:
            OV_PREAMP_RUN_RESAMPLED(3);
            break;
        default:
            OV_PREAMP_RUN_RESAMPLED(4);
            break;
    }
    return down.out;
}

// Blocks one after the other as runPipelined describes. Block k's way up was taken during block
// k - 1 (into the other half of `fast`); its first stage's first sample was solved right after
// block k - 1's supply step.
template <int32_t Tier, bool Bare>
OV_AVX_FUNCTION OV_FORCE_INLINE void Preamp::pipelinedBlocks(const float* v, float* u, int32_t m,
                                                             AmpResampler& resampler, SupplySag& sag,
                                                             double sagAmount, float& railLow) {
    static constexpr StageTier kTier = kStageTiers[Tier];
    float fast[2][kFactor];
    resampler.upsample(v[0], fast[0]);
    double supply = supplyVolts() * sag.rail;
    supply_ = supply;
    StageOutput first = stageGroundedInline(stages_[0], fast[0][0] * driveSpan_, supply, kTier, stats_);
    // The pair's constants are gathered once for the run; each block takes a copy rebased on
    // its supply, bias and plates (a pair kept across blocks would live in memory, and its plate
    // voltages' round trip through it would lengthen every solve's chain).
    const GroundedPair runPair(stages_[0], stages_[1], supply, kTier);
#if defined(OV_GROUNDED_PAIR_LANES)
    // A block's last sample and the next block's first share the lanes where the supply's step
    // leaves the first stage's bias as it is.
    const bool splits = runPair.splits() && !sag.shifts();
    GroundedPair::Split split{};
#endif
    for (int32_t k = 0; k < m; ++k) {
        float(&x)[kFactor] = fast[k & 1];
        float(&next)[kFactor] = fast[(k + 1) & 1];
        const bool more = k + 1 < m;
        GroundedPair pair = runPair;
#if defined(OV_GROUNDED_PAIR_LANES)
        if (k > 0 && splits)
            pair.rebase(supply, split);
        else if (k > 0)
            pair.rebase(supply);
#else
        if (k > 0) pair.rebase(supply);
#endif
        AmpResampler::DownPieces down;
        AmpResampler::UpPieces up;
        double currentSum = 0.0;
        for (int32_t i = 0; i + 1 < kFactor; ++i) {
            pairedStep<Tier, Bare>(pair, first, x, i, currentSum);
            resampler.afterFastWide(x, i, down);
            if (more) resampler.upPieceWide(v[k + 1], i, up, next);
        }
#if defined(OV_GROUNDED_PAIR_LANES)
        if (more && splits) {
            // The second stage's last sample and the first stage's first of the next block in
            // the pair's lanes: the latter needs the supply only for its plate step's end, so
            // the supply's step below is all that stands between the two.
            const double between = Bare ? first.output : betweenStages(first.output);
            const double firstCurrent = first.current;
            StageOutput second;
            split = pair.splitFirst(next[0] * driveSpan_, between, stats_, second);
            pairedFinish<Tier, Bare>(second, firstCurrent, x, kFactor - 1, currentSum);
            sag.update(currentSum / kFactor - quiescentCurrent_, sagAmount);
            railLow = std::min(railLow, static_cast<float>(sag.rail));
            supply = supplyVolts() * sag.rail;
            supply_ = supply;
            first = pair.splitSecond(split, supply, stats_);
            pair.flush(stats_);
            resampler.afterFastWide(x, kFactor - 1, down);
            u[k] = down.out;
            continue;
        }
#endif
        pairedStep<Tier, Bare>(pair, first, x, kFactor - 1, currentSum);
        pair.flush(stats_);
        sag.update(currentSum / kFactor - quiescentCurrent_, sagAmount);
        railLow = std::min(railLow, static_cast<float>(sag.rail));
        if (more) {
            if (sag.shifts()) setBiasShift(sag.biasShift);
            supply = supplyVolts() * sag.rail;
            supply_ = supply;
            first = stageGroundedInline(stages_[0], next[0] * driveSpan_, supply, kTier, stats_);
        }
        resampler.afterFastWide(x, kFactor - 1, down);
        u[k] = down.out;
    }
}

template <int32_t Tier>
OV_AVX_FUNCTION OV_FORCE_INLINE void Preamp::pipelined(const float* v, float* u, int32_t m, AmpResampler& resampler,
                                                       SupplySag& sag, double sagAmount, float& railLow) {
    if (bare_)
        pipelinedBlocks<Tier, true>(v, u, m, resampler, sag, sagAmount, railLow);
    else
        pipelinedBlocks<Tier, false>(v, u, m, resampler, sag, sagAmount, railLow);
}

// Tiers 0 to 2, the ones with one plate step (runsPipelined).
OV_AVX_FUNCTION void Preamp::runPipelinedWide(Preamp& p, const float* v, float* u, int32_t m, int32_t tier,
                                              AmpResampler& resampler, SupplySag& sag, double sagAmount,
                                              float& railLow) {
    static_assert(kStageTiers[0].plateIterations == 1 && kStageTiers[1].plateIterations == 1 &&
                  kStageTiers[2].plateIterations == 1 && kStageTiers[3].plateIterations != 1 &&
                  kStageTiers[4].plateIterations != 1);
    switch (tier) {
        case 0:
            p.pipelined<0>(v, u, m, resampler, sag, sagAmount, railLow);
            return;
        case 1:
            p.pipelined<1>(v, u, m, resampler, sag, sagAmount, railLow);
            return;
        default:
            p.pipelined<2>(v, u, m, resampler, sag, sagAmount, railLow);
            return;
    }
}

OV_AVX_FUNCTION void Preamp::runBlockWide(Preamp& p, float (&x)[kFactor], double supply, int32_t tier,
                                                         double& currentSum) {
    OV_PREAMP_TIER_SWITCH(tier, OV_PREAMP_RUN)
}

OV_AVX_FUNCTION void Preamp::runTogetherWide(int32_t tier, Preamp& a, float (&xa)[kFactor],
                                                            double supplyA, double& sumA, Preamp& b,
                                                            float (&xb)[kFactor], double supplyB, double& sumB) {
    OV_PREAMP_TIER_SWITCH(tier, OV_PREAMP_QUAD)
}
#endif

void Preamp::runBlock(float (&x)[kFactor], double supply, int32_t tier, double& currentSum) {
#if defined(OV_WIDE_AVX)
    if (wide_) {
        runBlockWide(*this, x, supply, tier, currentSum);
        return;
    }
#endif
    Preamp& p = *this;
    OV_PREAMP_TIER_SWITCH(tier, OV_PREAMP_RUN)
}

float Preamp::runBlockResampled(float v, float (&x)[kFactor], double supply, int32_t tier, double& currentSum,
                                AmpResampler& resampler) {
#if defined(OV_WIDE_AVX)
    if (wide_ && resampler.wide()) return runBlockResampledWide(*this, v, x, supply, tier, currentSum, resampler);
#endif
    resampler.upsample(v, x);
    runBlock(x, supply, tier, currentSum);
    return resampler.downsample(x);
}

bool Preamp::runsPipelined(int32_t tier) const {
#if defined(OV_WIDE_AVX)
    return wide_ && tier >= 0 && tier < kStageTierCount && feedbackAmount_ == 0.0 &&
           kStageTiers[tier].plateIterations == 1;
#else
    (void)tier;
    return false;
#endif
}

void Preamp::runPipelined(const float* v, float* u, int32_t m, int32_t tier, AmpResampler& resampler, SupplySag& sag,
                          double sagAmount, float& railLow) {
#if defined(OV_WIDE_AVX)
    if (m > 0) runPipelinedWide(*this, v, u, m, tier, resampler, sag, sagAmount, railLow);
#else
    (void)v, (void)u, (void)m, (void)tier, (void)resampler, (void)sag, (void)sagAmount, (void)railLow;
#endif
}

void Preamp::runBlocks(Preamp& a, float (&xa)[kFactor], double supplyA, int32_t tierA, double& sumA, Preamp& b,
                       float (&xb)[kFactor], double supplyB, int32_t tierB, double& sumB) {
    // The tier each block's runBlock would run.
    const auto tierRun = [](int32_t t) { return t >= 0 && t < kStageTierCount ? t : kStageTierCount - 1; };
    const int32_t tier = tierRun(tierA);
    if (tier != tierRun(tierB) || a.wide_ != b.wide_) {
        a.runBlock(xa, supplyA, tierA, sumA);
        b.runBlock(xb, supplyB, tierB, sumB);
        return;
    }
#if defined(OV_WIDE_AVX)
    if (a.wide_) {
        runTogetherWide(tier, a, xa, supplyA, sumA, b, xb, supplyB, sumB);
        return;
    }
#endif
    OV_PREAMP_TIER_SWITCH(tier, OV_PREAMP_TOGETHER)
}

#undef OV_PREAMP_TOGETHER
#undef OV_PREAMP_QUAD
#undef OV_PREAMP_RUN
#undef OV_PREAMP_RUN_RESAMPLED
#undef OV_PREAMP_TIER_SWITCH

}  // namespace ov
