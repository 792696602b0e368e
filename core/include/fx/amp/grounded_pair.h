#pragma once
// ov::GroundedPair: two grounded triode stages solved side by side over a run of samples, each
// exactly as stageGrounded would solve it (the same operations in the same order, so the same
// bits). With one plate step per sample and both stages on their tables, the two plate solves
// run in the two lanes of vector registers, which halves the latency of two independent chains
// (the preamp pairs a stage's next sample with the following stage's current one). The lanes'
// constants (tube law, load, supply, limits) are gathered once when the pair is made, not on
// every sample. Any other case, and a sample on which a lane leaves the tables, solves the two
// stages one after the other.
//
// The stages are held by reference; their settings (load, tube, bias) must not change while
// the pair is in use, and their plate voltages only through the pair (it keeps a copy of them);
// a new supply or grid bias is taken by rebase. The lanes' solves are counted in the pair and
// reach the caller's stats at flush. A block's last sample of the second stage and the next
// block's first of the first stage may share the lanes although the supply steps between them
// (splitFirst, splitSecond).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "dsp/force_inline.h"
#include "dsp/clean_state.h"
#include "dsp/double_lanes.h"
#include "fx/amp/grid_current.h"
#include "fx/amp/triode_stage.h"

#ifdef OV_DOUBLE_LANES
#define OV_GROUNDED_PAIR_LANES 1
#endif

namespace ov {

namespace triode_detail {

inline constexpr double kMinPlateVolts = 0.5;

// The solvers test whether a step lands inside its bounds and take it as it is when it does (the
// usual case), by a branch: the next step then does not wait on the compares and the clamp. The
// rare arm passes its value through opaque, which the optimiser must treat as unknown, so that it
// keeps the branch rather than merging both arms into a select.
OV_FORCE_INLINE double opaque(double v) {
    asm volatile("" : "+x"(v));
    return v;
}
#ifdef OV_DOUBLE_LANES
OV_FORCE_INLINE __m128d opaque(__m128d v) {
    asm volatile("" : "+x"(v));
    return v;
}
#endif

// v + Rg i(v) = a by Newton from the previous grid voltage, the current averaged over the step.
double solveGrid(double previous, double target, double rg);

// The grounded stage up to its plate solve: the grid voltage (solved when it conducts or did)
// and the plate solve's starting voltage.
OV_FORCE_INLINE double groundedStart(TriodeStage& s, double drive, double supply, const StageTier& tier) {
    const double target = drive + s.fixedBias;
    const double v = (target > kGridConductionVolts || s.gridVoltage > kGridConductionVolts)
                         ? solveGrid(s.gridVoltage, target, s.gridResistance)
                         : target;
    s.gridVoltage = cleanState(v);
    const double hi = 2.0 * supply;
    return tier.predictor ? std::clamp(s.plateVoltage + s.lastPlateStep, kMinPlateVolts, hi) : s.plateVoltage;
}

// groundedFinish for a plate voltage r known to be finite.
OV_FORCE_INLINE StageOutput groundedFinishFinite(TriodeStage& s, double r, double evaluatedAt,
                                                 const TriodeCurrent& ip, const StageTier& tier, StageStats& stats) {
    const double previous = s.plateVoltage;
    s.plateVoltage = r;
    if (tier.predictor) s.lastPlateStep = cleanState(r - previous);
    stats.add(s.gridVoltage > kGridConductionVolts || ip.current <= 0.0);

    const double current = ip.current + (r - evaluatedAt) * ip.dVp;
    return {r - s.quiescentPlate, std::isfinite(current) ? current : 0.0};
}

// The grounded stage after its plate solve: r the new plate voltage, ip the law evaluated at
// evaluatedAt.
OV_FORCE_INLINE StageOutput groundedFinish(TriodeStage& s, double r, double evaluatedAt, const TriodeCurrent& ip,
                                           const StageTier& tier, StageStats& stats) {
    // A non-finite supply or drive leaves the plate at its floor rather than poisoning the state.
    if (!std::isfinite(r)) r = kMinPlateVolts;
    return groundedFinishFinite(s, r, evaluatedAt, ip, tier, stats);
}

inline constexpr double kPlateTolerance = 1e-6;
inline constexpr double kGridTolerance = 1e-9;
inline constexpr double kCurrentTolerance = 1e-12;

// The plate solve's Newton steps from r, then the stage's output. Each step is clamped to
// [0.5, 2 B]: by std::clamp, the finish then taking a plate that is not finite to its floor, or
// (Plain, for 2 B finite and at least 0.5) by max then min, which also takes a NaN step to 0.5:
// the same plate, known finite, so the finish tests nothing on the way to the next solve.
template <bool Plain>
OV_FORCE_INLINE StageOutput groundedPlateSteps(TriodeStage& s, double r, double supply, const StageTier& tier,
                                               StageStats& stats) {
    const double hi = 2.0 * supply;
    double evaluatedAt = r;
    TriodeCurrent ip{0.0, 0.0, 0.0};
    for (int32_t i = 0; i < tier.plateIterations; ++i) {
        ip = s.current(s.gridVoltage, r);
        evaluatedAt = r;
        const double t = (s.plateResistance * ip.current + r - supply) / (s.plateResistance * ip.dVp + 1.0);
        if constexpr (Plain) {
            // A step inside the bounds is the plate as it is (see opaque).
            const double moved = r - t;
            if (__builtin_expect(moved > kMinPlateVolts && moved < hi, 1)) {
                r = moved;
            } else {
                const double raised = opaque(moved) > kMinPlateVolts ? moved : kMinPlateVolts;
                r = raised < hi ? raised : hi;
            }
        } else {
            r = std::clamp(r - t, kMinPlateVolts, hi);
        }
        if (!(std::fabs(t) >= kPlateTolerance)) break;
    }
    if constexpr (Plain) return groundedFinishFinite(s, r, evaluatedAt, ip, tier, stats);
    return groundedFinish(s, r, evaluatedAt, ip, tier, stats);
}

// groundedPlateSteps<false> as a call, for a rail that is not finite or below 0.25 V.
StageOutput groundedPlateAnyRail(TriodeStage& s, double r, double supply, const StageTier& tier, StageStats& stats);

// The plate solve by Newton steps from r, then the stage's output (inline, for the block loops
// that know the tier when they are compiled; groundedPlate is the same as a call).
OV_FORCE_INLINE StageOutput groundedPlateInline(TriodeStage& s, double r, double supply, const StageTier& tier,
                                                StageStats& stats) {
    const double hi = 2.0 * supply;
    if (!(hi >= kMinPlateVolts && hi <= std::numeric_limits<double>::max()))
        return groundedPlateAnyRail(s, r, supply, tier, stats);
    return groundedPlateSteps<true>(s, r, supply, tier, stats);
}

StageOutput groundedPlate(TriodeStage& s, double r, double supply, const StageTier& tier, StageStats& stats);

// stageCathode's body. Plain, for a supply finite and above 0: the current is held in [0,
// B / (Rp + Rk)], so the output is finite and leaves untested.
template <bool Plain>
OV_FORCE_INLINE StageOutput stageCathodeSteps(TriodeStage& s, double drive, double supply, const StageTier& tier,
                                              StageStats& stats) {
    const double target = drive + s.gridDcOffset;
    const double previousGrid = s.gridVoltage;
    const double rk = s.cathodeResistance;
    const double rpk = s.plateResistance + rk;
    const double maxCurrent = supply > 0.0 ? supply / rpk : 0.0;
    double v = previousGrid;
    double ip = s.plateCurrent;
    TriodeCurrent law{0.0, 0.0, 0.0};
    for (int32_t i = 0; i < tier.cathodeIterations; ++i) {
        // With the grid below conduction at both ends of the step, no grid current flows: the
        // average over the step is a zero either way, and a signed zero changes none of the
        // sums below (v is at most -0.5 there, so rk ip + v is never -0).
        const GridCurrent g = previousGrid <= kGridConductionVolts && v <= kGridConductionVolts
                                  ? GridCurrent{0.0, 0.0}
                                  : gridCurrentOverStep(previousGrid, v);
        // max(0.5, plate) and, below, the current's clamp: a value inside its bounds is taken
        // as it is (see opaque).
        const double plate = supply - ip * rpk;
        const double vpk =
            __builtin_expect(plate > kMinPlateVolts, 1) ? plate : std::max(kMinPlateVolts, opaque(plate));
        law = s.current(v, vpk);
        const double gridLoad = s.gridResistance * g.slope + 1.0;
        const double plateLoad = law.dVp * rpk + 1.0;
        const double residual = rk * ip + v + s.gridResistance * g.current - target;
        const double mismatch = ip - law.current;
        const double d = -law.dVg * rk - gridLoad * plateLoad;
        const double currentStep = (gridLoad * mismatch + residual * law.dVg) / d;
        const double gridStep = (residual * plateLoad - mismatch * rk) / d;
        const double moved = ip + currentStep;
        ip = __builtin_expect(moved > 0.0 && moved < maxCurrent, 1) ? moved
                                                                     : std::clamp(opaque(moved), 0.0, maxCurrent);
        v += gridStep;
        if (!(std::fabs(currentStep) >= kCurrentTolerance) && !(std::fabs(gridStep) >= kGridTolerance)) break;
    }
    s.gridVoltage = cleanState(v);
    // (cleanState takes a current that is not finite to 0 as well.)
    s.plateCurrent = cleanState(ip);
    stats.add(s.gridVoltage > kGridConductionVolts || s.plateCurrent <= 0.0);

    const double out = s.cathodeOutput ? s.plateCurrent * rk - s.quiescentCathode
                                       : supply - s.plateCurrent * s.plateResistance - s.quiescentPlate;
    if constexpr (Plain) return {out, s.plateCurrent};
    return {std::isfinite(out) ? out : 0.0, s.plateCurrent};
}

// stageCathodeSteps<false> as a call, for a supply that is not finite or not above 0.
StageOutput stageCathodeAnyRail(TriodeStage& s, double drive, double supply, const StageTier& tier, StageStats& stats);

// stageCathode's body, inline for the block loops.
OV_FORCE_INLINE StageOutput stageCathodeInline(TriodeStage& s, double drive, double supply, const StageTier& tier,
                                               StageStats& stats) {
    if (!(supply > 0.0 && supply <= std::numeric_limits<double>::max()))
        return stageCathodeAnyRail(s, drive, supply, tier, stats);
    return stageCathodeSteps<true>(s, drive, supply, tier, stats);
}

}  // namespace triode_detail

// stageGrounded inline.
OV_FORCE_INLINE StageOutput stageGroundedInline(TriodeStage& s, double drive, double supply,
                                                              const StageTier& tier, StageStats& stats) {
    if (s.cathodeResistance > 0.0) return triode_detail::stageCathodeInline(s, drive, supply, tier, stats);
    return triode_detail::groundedPlateInline(s, triode_detail::groundedStart(s, drive, supply, tier), supply, tier,
                                              stats);
}

class GroundedPair {
    friend class GroundedQuad;  // fx/amp/grounded_quad.h: two pairs in one AVX register

public:
    GroundedPair(TriodeStage& a, TriodeStage& b, double supply, const StageTier& tier)
        : a_(a), b_(b), supply_(supply), tier_(tier) {
#ifdef OV_GROUNDED_PAIR_LANES
        lanes_ = tier.plateIterations == 1 && !(a.cathodeResistance > 0.0) && !(b.cathodeResistance > 0.0) &&
                 !a.exact && !b.exact;
        if (!lanes_) return;
        setA_ = a.tube >= 0 && a.tube < kTriodeSetCount ? a.tube : 0;
        setB_ = b.tube >= 0 && b.tube < kTriodeSetCount ? b.tube : 0;
        const TriodeParams& pa = kTriodeSets[setA_];
        const TriodeParams& pb = kTriodeSets[setB_];
        kp_ = _mm_set_pd(pb.kp, pa.kp);
        kvb_ = _mm_set_pd(pb.kvb, pa.kvb);
        inverseMu_ = _mm_set_pd(kTriodeInverseMu[setB_], kTriodeInverseMu[setA_]);
        ex_ = _mm_set_pd(pb.ex, pa.ex);
        load_ = _mm_set_pd(b.plateResistance, a.plateResistance);
        quiescentPlate_ = _mm_set_pd(b.quiescentPlate, a.quiescentPlate);
        const TriodeTables& tables = TriodeTables::get();
        softplusA_ = tables.softplusBlock(setA_);
        softplusB_ = tables.softplusBlock(setB_);
        plateA_ = tables.plateEntries(setA_, 0);
        plateB_ = tables.plateEntries(setB_, 0);
        rebase(supply);
#endif
    }

    // The pair made again for a new supply, as the constructor would make it now: the supply,
    // the stages' grid bias and their plate voltages read again (the stages' loads, tubes and
    // forms unchanged). A run of blocks makes one pair and rebases a copy of it for each block.
    OV_FORCE_INLINE void rebase(double supply) {
        supply_ = supply;
#ifdef OV_GROUNDED_PAIR_LANES
        if (!lanes_) return;
        rebaseSupply(supply);
        plate_ = loadLanes(a_.plateVoltage, b_.plateVoltage);
#endif
    }

    // Adds the lanes' solves and clipping counts, held in registers since the last flush, to
    // stats (solve counts them there, not in its stats argument). Call it before the counts are
    // read and before the pair goes.
    OV_FORCE_INLINE void flush(StageStats& stats) {
#ifdef OV_GROUNDED_PAIR_LANES
        if (laneSolves_ == 0) return;
        stats.solved += 2 * laneSolves_;
        alignas(16) uint64_t clipped[2];
        _mm_store_si128(reinterpret_cast<__m128i*>(clipped), laneClipped_);
        stats.clipped += static_cast<uint32_t>(clipped[0] + clipped[1]);
        laneSolves_ = 0;
        laneClipped_ = _mm_setzero_si128();
#else
        (void)stats;
#endif
    }

    // One sample of each stage: a driven by driveA, b by driveB. Solves in the lanes are counted
    // in the pair until flush; the others go to stats at once.
    OV_FORCE_INLINE void solve(double driveA, double driveB, StageStats& stats, StageOutput& outA,
                                      StageOutput& outB) {
#ifdef OV_GROUNDED_PAIR_LANES
        if (lanes_) {
            solveLanes(driveA, driveB, stats, outA, outB);
            return;
        }
#endif
        outA = stageGrounded(a_, driveA, supply_, tier_, stats);
        outB = stageGrounded(b_, driveB, supply_, tier_, stats);
    }

#ifdef OV_GROUNDED_PAIR_LANES
    // The lanes' solve up to the plate step's supply: each plate's start, the law there and the
    // Newton step's numerator before the supply is taken off it (Rp Ip + Vp) and its
    // denominator (Rp dIp/dVp + 1).
    struct LaneStart {
        __m128d vp, current, dVp, numerator, denominator;
    };
    // A split sample (splitFirst): its lanes' start, or false where a lane left the tables; in
    // the lanes, the two plates it leaves (b's after splitFirst, a's after splitSecond).
    struct Split {
        LaneStart start;
        bool inLanes;
        __m128d plates;
    };

    // rebase after a split sample, its plates taken from the split rather than read back from
    // the stages that were just given them.
    OV_FORCE_INLINE void rebase(double supply, const Split& split) {
        supply_ = supply;
        if (!lanes_) return;
        rebaseSupply(supply);
        plate_ = split.inLanes ? split.plates : loadLanes(a_.plateVoltage, b_.plateVoltage);
    }

    // Whether splitFirst and splitSecond may be used: the lanes on, without the predictor (whose
    // start reads the supply).
    bool splits() const { return lanes_ && !tier_.predictor; }

    // Stage b's sample at the pair's supply together with stage a's next sample, whose supply is
    // not known yet (it follows from b's current): the plate step takes the supply only at its
    // end, so everything before it runs in the lanes for both. b's sample is finished here
    // (outB); a's by splitSecond once its supply is known. Each is solved exactly as
    // stageGrounded would solve it at its supply; a's grid bias must already be its own. Only
    // where splits(); the pair is rebased before its next solve.
    OV_FORCE_INLINE Split splitFirst(double driveA, double driveB, StageStats& stats, StageOutput& outB) {
        Split split;
        split.inLanes = startLanes(driveA, driveB, split.start);
        if (!split.inLanes) {
            outB = triode_detail::groundedPlate(b_, lane1(split.start.vp), supply_, tier_, stats);
            return split;
        }
        const __m128d r = stepLanes(split.start, supplyLanes_, hi_, plainRail_);
        // b's finish alone, as groundedFinishFinite (the same operations as its lane): the supply's
        // step waits on its current, which a branch on the usual finite value hands on at once.
        const double plate = lane1(r);
        const double moving = lane1(split.start.current) + (plate - lane1(split.start.vp)) * lane1(split.start.dVp);
        b_.plateVoltage = plate;
        split.plates = r;
        outB = {plate - b_.quiescentPlate, std::isfinite(moving) ? moving : 0.0};
        return split;
    }

    // Stage a's sample of splitFirst at supply B.
    OV_FORCE_INLINE StageOutput splitSecond(Split& split, double supply, StageStats& stats) {
        using namespace triode_detail;
        if (!split.inLanes) return groundedPlate(a_, lane0(split.start.vp), supply, tier_, stats);
        const double hi = 2.0 * supply;
        const bool plain = hi >= kMinPlateVolts && hi <= std::numeric_limits<double>::max();
        const __m128d r = stepLanes(split.start, _mm_set1_pd(supply), _mm_set1_pd(hi), plain);
        __m128d out;
        __m128d currentOut;
        finishLanes(split.start, r, out, currentOut);
        a_.plateVoltage = lane0(r);
        split.plates = _mm_move_sd(split.plates, r);
        return {lane0(out), lane0(currentOut)};
    }
#endif

private:
#ifdef OV_GROUNDED_PAIR_LANES
    // The supply's lanes, bound and rail test, and the stages' grid bias, for a new supply.
    OV_FORCE_INLINE void rebaseSupply(double supply) {
        supplyLanes_ = _mm_set1_pd(supply);
        hi_ = _mm_set1_pd(2.0 * supply);
        fixedBias_ = _mm_set_pd(b_.fixedBias, a_.fixedBias);
        plainRail_ = 2.0 * supply >= triode_detail::kMinPlateVolts && 2.0 * supply <= std::numeric_limits<double>::max();
    }

    // Two consecutive floats widened to the two lanes of a double register.
    OV_FORCE_INLINE static __m128d widenTwo(const float* p) {
        return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
    }

    // The lanes' solve up to the plate step's supply (LaneStart); the grids are solved and
    // stored, the lanes' clipping counted. False where a lane leaves the tables (cut off, or the exact law's range): the grids are
    // solved, and each stage's plate solve is left to groundedPlate from lane0(s.vp), lane1(s.vp).
    OV_FORCE_INLINE bool startLanes(double driveA, double driveB, LaneStart& s) {
        using namespace triode_detail;
        TriodeStage& a = a_;
        TriodeStage& b = b_;
        // Lane 0 is stage a, lane 1 stage b; each lane takes the operations of the stage's start,
        // the table lookup, the Newton step and the finish in the order the single stage does.
        __m128d vp;
        __m128d vg;
        const __m128d conduction = _mm_set1_pd(kGridConductionVolts);
        const __m128d target = _mm_add_pd(_mm_set_pd(driveB, driveA), fixedBias_);
        const __m128d conducts = _mm_or_pd(_mm_cmpgt_pd(target, conduction),
                                           _mm_cmpgt_pd(loadLanes(a.gridVoltage, b.gridVoltage), conduction));
        if (!tier_.predictor && _mm_movemask_pd(conducts) == 0) {
            // Neither grid conducts nor did: each grid takes its drive plus bias, cleaned
            // (groundedStart in both lanes), and the plate starts from where it was.
            vg = cleanLanes(target);
            storeLanes(vg, a.gridVoltage, b.gridVoltage);
            vp = plate_;
        } else {
            const double ra = groundedStart(a, driveA, supply_, tier_);
            const double rb = groundedStart(b, driveB, supply_, tier_);
            vp = _mm_set_pd(rb, ra);
            vg = loadLanes(a.gridVoltage, b.gridVoltage);
        }
        s.vp = vp;
        const __m128d f2 = _mm_add_pd(kvb_, _mm_mul_pd(vp, vp));
        const __m128d f = _mm_sqrt_pd(f2);
        const __m128d one = _mm_set1_pd(1.0);
        const __m128d e = _mm_mul_pd(kp_, _mm_add_pd(inverseMu_, _mm_div_pd(vg, f)));
        // Both lanes inside the tables (a NaN fails every compare, as in the lookup).
        const __m128d limit = _mm_set1_pd(TriodeTables::kSoftplusLimit);
        const __m128d inTable =
            _mm_and_pd(_mm_and_pd(_mm_cmpgt_pd(e, _mm_sub_pd(_mm_setzero_pd(), limit)), _mm_cmplt_pd(e, limit)),
                       _mm_and_pd(_mm_cmpge_pd(vp, _mm_set1_pd(TriodeTables::kPlateLow)),
                                  _mm_cmple_pd(vp, _mm_set1_pd(TriodeTables::kPlateHigh))));
        if (_mm_movemask_pd(inTable) != 3) return false;
        const __m128d se = _mm_mul_pd(_mm_add_pd(e, limit), _mm_set1_pd(TriodeTables::kSoftplusPerUnit));
        const __m128d sv =
            _mm_mul_pd(_mm_sub_pd(vp, _mm_set1_pd(TriodeTables::kPlateLow)),
                       _mm_set1_pd((TriodeTables::kPlateSize - 1) / (TriodeTables::kPlateHigh - TriodeTables::kPlateLow)));
        // The positions' floors (both positive here, so truncation), kept below the last entry:
        // min(s, last) is s < last ? s : last, as the lookup chooses.
        const __m128d seLast = _mm_min_pd(se, _mm_set1_pd(TriodeTables::kSoftplusSize - 2));
        const __m128i je = _mm_cvttpd_epi32(seLast);
        const __m128i jv = _mm_cvttpd_epi32(_mm_min_pd(sv, _mm_set1_pd(TriodeTables::kPlateSize - 2)));
        const __m128d te = _mm_sub_pd(se, _mm_cvtepi32_pd(je));
        const __m128d tv = _mm_sub_pd(sv, _mm_cvtepi32_pd(jv));
        // The softplus addresses wait on nothing else: each lane's floor is truncated straight to
        // a 64-bit index (the same integer), not moved out of the vector and widened.
        const int64_t jeA = _mm_cvttsd_si64(seLast);
        const int64_t jeB = _mm_cvttsd_si64(_mm_unpackhi_pd(seLast, seLast));
        const int jvA = _mm_cvtsi128_si32(jv);
        const int jvB = _mm_cvtsi128_si32(_mm_srli_si128(jv, 4));
        // Each lane's four softplus floats (its entry and the next, read as two halves so that
        // neither waits on the other) and two plate floats, widened to double as the scalar
        // lookup does, then regrouped by lane.
        const __m128d softA01 = widenTwo(softplusA_[jeA]);
        const __m128d softB01 = widenTwo(softplusB_[jeB]);
        const __m128d softA23 = widenTwo(softplusA_[jeA + 1]);
        const __m128d softB23 = widenTwo(softplusB_[jeB + 1]);
        const __m128d plateA = widenTwo(plateA_ + jvA);
        const __m128d plateB = widenTwo(plateB_ + jvB);
        const __m128d pow0 = _mm_unpacklo_pd(softA01, softB01);
        const __m128d ratio0 = _mm_unpackhi_pd(softA01, softB01);
        const __m128d powSoftplus = _mm_add_pd(pow0, _mm_mul_pd(te, _mm_sub_pd(_mm_unpacklo_pd(softA23, softB23), pow0)));
        const __m128d ratio = _mm_add_pd(ratio0, _mm_mul_pd(te, _mm_sub_pd(_mm_unpackhi_pd(softA23, softB23), ratio0)));
        const __m128d plate0 = _mm_unpacklo_pd(plateA, plateB);
        const __m128d plate1 = _mm_unpackhi_pd(plateA, plateB);
        const __m128d plateFactor = _mm_add_pd(plate0, _mm_mul_pd(tv, _mm_sub_pd(plate1, plate0)));
        const __m128d current = _mm_mul_pd(plateFactor, powSoftplus);
        const __m128d exIp = _mm_mul_pd(ex_, current);
        const __m128d bend = _mm_mul_pd(_mm_div_pd(_mm_mul_pd(_mm_mul_pd(kp_, vg), vp), _mm_mul_pd(f2, f)), ratio);
        const __m128d dVp = _mm_mul_pd(exIp, _mm_sub_pd(_mm_div_pd(one, vp), bend));
        s.current = current;
        s.dVp = dVp;
        // The Newton step's parts: t = (numerator - B) / denominator.
        s.numerator = _mm_add_pd(_mm_mul_pd(load_, current), vp);
        s.denominator = _mm_add_pd(_mm_mul_pd(load_, dVp), one);
        // A stage clips when its grid conducts or the tube is cut off: each lane's all-ones mask
        // (-1) counted in that lane until flush.
        const __m128d clipping =
            _mm_or_pd(_mm_cmpgt_pd(vg, _mm_set1_pd(kGridConductionVolts)), _mm_cmple_pd(current, _mm_setzero_pd()));
        laneClipped_ = _mm_sub_epi64(laneClipped_, _mm_castpd_si128(clipping));
        ++laneSolves_;
        return true;
    }

    // The Newton step at supply B (both lanes B, hi 2 B; plain: 2 B finite and at least the plate
    // floor) and its clamp to [0.5, 2 B], as std::clamp does it (a NaN passes), followed by the
    // finish's floor for a plate that is not finite: the new plates.
    OV_FORCE_INLINE static __m128d stepLanes(const LaneStart& s, __m128d supply, __m128d hi, bool plain) {
        using namespace triode_detail;
        const __m128d t = _mm_div_pd(_mm_sub_pd(s.numerator, supply), s.denominator);
        const __m128d moved = _mm_sub_pd(s.vp, t);
        const __m128d lo = _mm_set1_pd(kMinPlateVolts);
        __m128d r;
        if (plain) {
            // With 2 B finite and at least 0.5, max(moved, 0.5) then min(2 B, .) is the clamp
            // followed by the finish's floor for a non-finite plate, bit for bit (a NaN step
            // lands on 0.5, an infinite one on its bound), in two operations.
            // Both lanes' steps inside the bounds: the plates as they are (see opaque).
            const __m128d inside = _mm_and_pd(_mm_cmpge_pd(moved, lo), _mm_cmple_pd(moved, hi));
            r = moved;
            if (__builtin_expect(_mm_movemask_pd(inside) != 3, 0)) r = _mm_min_pd(hi, _mm_max_pd(opaque(moved), lo));
        } else {
            // Raised to 0.5 first, then lowered to 2 B (clampLanes tests the two bounds the other
            // way round, which differs when 2 B is below 0.5).
            const __m128d raised = selectLanes(_mm_cmplt_pd(moved, lo), lo, moved);
            const __m128d clamped = selectLanes(_mm_cmplt_pd(hi, raised), hi, raised);
            // groundedFinish's floor: a non-finite plate goes to 0.5.
            r = selectLanes(_mm_cmple_pd(absLanes(clamped), _mm_set1_pd(std::numeric_limits<double>::max())), clamped,
                            lo);
        }
        return r;
    }

    // groundedFinish in both lanes for the new plates r: the current at r (0 when not finite)
    // and the output without the quiescent voltage.
    OV_FORCE_INLINE void finishLanes(const LaneStart& s, __m128d r, __m128d& out, __m128d& currentOut) const {
        const __m128d moving = _mm_add_pd(s.current, _mm_mul_pd(_mm_sub_pd(r, s.vp), s.dVp));
        const __m128d currentFinite = _mm_cmple_pd(absLanes(moving), _mm_set1_pd(std::numeric_limits<double>::max()));
        currentOut = _mm_and_pd(currentFinite, moving);
        out = _mm_sub_pd(r, quiescentPlate_);
    }

    OV_FORCE_INLINE void solveLanes(double driveA, double driveB, StageStats& stats, StageOutput& outA,
                                    StageOutput& outB) {
        using namespace triode_detail;
        TriodeStage& a = a_;
        TriodeStage& b = b_;
        LaneStart s;
        if (!startLanes(driveA, driveB, s)) {
            // Each stage alone, from the same start.
            outA = groundedPlate(a, lane0(s.vp), supply_, tier_, stats);
            outB = groundedPlate(b, lane1(s.vp), supply_, tier_, stats);
            plate_ = loadLanes(a.plateVoltage, b.plateVoltage);
            return;
        }
        const __m128d r = stepLanes(s, supplyLanes_, hi_, plainRail_);
        __m128d out;
        __m128d currentOut;
        finishLanes(s, r, out, currentOut);
        const double r0 = lane0(r);
        const double r1 = lane1(r);
        if (tier_.predictor) {
            a.lastPlateStep = cleanState(r0 - a.plateVoltage);
            b.lastPlateStep = cleanState(r1 - b.plateVoltage);
        }
        a.plateVoltage = r0;
        b.plateVoltage = r1;
        plate_ = r;
        outA = {lane0(out), lane0(currentOut)};
        outB = {lane1(out), lane1(currentOut)};
    }
#endif

    TriodeStage& a_;
    TriodeStage& b_;
    double supply_;
    // The tier the pair was made with (a constant of the caller's, so that its fields fold where
    // the caller's tier is known when it is compiled).
    const StageTier& tier_;
#ifdef OV_GROUNDED_PAIR_LANES
    bool lanes_ = false;
    bool plainRail_ = false;  // 2 B finite and at least the plate floor
    int setA_ = 0;
    int setB_ = 0;
    __m128d kp_ = _mm_setzero_pd(), kvb_ = _mm_setzero_pd(), inverseMu_ = _mm_setzero_pd(), ex_ = _mm_setzero_pd();
    __m128d load_ = _mm_setzero_pd(), supplyLanes_ = _mm_setzero_pd(), hi_ = _mm_setzero_pd();
    __m128d quiescentPlate_ = _mm_setzero_pd(), fixedBias_ = _mm_setzero_pd();
    // The two plate voltages as the stages hold them, kept in a register from one sample to the
    // next: read back from the stages, the next solve would wait for the stores it just made.
    __m128d plate_ = _mm_setzero_pd();
    // Each lane's softplus block and plate block (entry 0) in the shared tables.
    const TriodeTables::SoftplusPair* softplusA_ = nullptr;
    const TriodeTables::SoftplusPair* softplusB_ = nullptr;
    const float* plateA_ = nullptr;
    const float* plateB_ = nullptr;
    // Lane solves and each lane's clipping count since the last flush.
    uint32_t laneSolves_ = 0;
    __m128i laneClipped_ = _mm_setzero_si128();
#endif
};

}  // namespace ov
