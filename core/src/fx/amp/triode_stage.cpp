#include "fx/amp/triode_stage.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "dsp/clean_state.h"
#include "fx/amp/grid_current.h"

namespace ov {

namespace {

constexpr int32_t kGridIterations = 8;
constexpr double kGridTolerance = 1e-9;
constexpr double kPlateTolerance = 1e-6;
constexpr double kCurrentTolerance = 1e-12;
constexpr double kMinPlateVolts = 0.5;

// v + Rg i(v) = a by Newton from the previous grid voltage, the current averaged over the step.
double solveGrid(double previous, double target, double rg) {
    double v = previous;
    for (int32_t i = 0; i < kGridIterations; ++i) {
        const GridCurrent g = gridCurrentOverStep(previous, v);
        const double step = (rg * g.current + v - target) / (rg * g.slope + 1.0);
        v -= step;
        if (!(std::fabs(step) >= kGridTolerance)) break;
    }
    return v;
}

// The grounded stage up to its plate solve: the grid voltage (solved when it conducts or did)
// and the plate solve's starting voltage.
[[gnu::always_inline]] inline double groundedStart(TriodeStage& s, double drive, double supply, const StageTier& tier) {
    const double target = drive + s.fixedBias;
    const double v = (target > kGridConductionVolts || s.gridVoltage > kGridConductionVolts)
                         ? solveGrid(s.gridVoltage, target, s.gridResistance)
                         : target;
    s.gridVoltage = cleanState(v);
    const double hi = 2.0 * supply;
    return tier.predictor ? std::clamp(s.plateVoltage + s.lastPlateStep, kMinPlateVolts, hi) : s.plateVoltage;
}

// The grounded stage after its plate solve: r the new plate voltage, ip the law evaluated at
// evaluatedAt.
[[gnu::always_inline]] inline StageOutput groundedFinish(TriodeStage& s, double r, double evaluatedAt, const TriodeCurrent& ip, const StageTier& tier,
                           StageStats& stats) {
    const double previous = s.plateVoltage;
    // A non-finite supply or drive leaves the plate at its floor rather than poisoning the state.
    if (!std::isfinite(r)) r = kMinPlateVolts;
    s.plateVoltage = r;
    if (tier.predictor) s.lastPlateStep = cleanState(r - previous);
    stats.add(s.gridVoltage > kGridConductionVolts || ip.current <= 0.0);

    const double current = ip.current + (r - evaluatedAt) * ip.dVp;
    return {r - s.quiescentPlate, std::isfinite(current) ? current : 0.0};
}

// The plate solve by Newton steps from r, then the stage's output.
StageOutput groundedPlate(TriodeStage& s, double r, double supply, const StageTier& tier, StageStats& stats) {
    const double hi = 2.0 * supply;
    double evaluatedAt = r;
    TriodeCurrent ip{0.0, 0.0, 0.0};
    for (int32_t i = 0; i < tier.plateIterations; ++i) {
        ip = s.current(s.gridVoltage, r);
        evaluatedAt = r;
        const double t = (s.plateResistance * ip.current + r - supply) / (s.plateResistance * ip.dVp + 1.0);
        r = std::clamp(r - t, kMinPlateVolts, hi);
        if (!(std::fabs(t) >= kPlateTolerance)) break;
    }
    return groundedFinish(s, r, evaluatedAt, ip, tier, stats);
}

}  // namespace

StageOutput stageGrounded(TriodeStage& s, double drive, double supply, const StageTier& tier, StageStats& stats) {
    if (s.cathodeResistance > 0.0) return stageCathode(s, drive, supply, tier, stats);
    return groundedPlate(s, groundedStart(s, drive, supply, tier), supply, tier, stats);
}

void stageGroundedPair(TriodeStage& a, double driveA, TriodeStage& b, double driveB, double supply,
                       const StageTier& tier, StageStats& stats, StageOutput& outA, StageOutput& outB) {
#if defined(__SSE2__) || defined(_M_X64)
    const bool paired = tier.plateIterations == 1 && !(a.cathodeResistance > 0.0) && !(b.cathodeResistance > 0.0) &&
                        !a.exact && !b.exact;
    if (paired) {
        const double ra = groundedStart(a, driveA, supply, tier);
        const double rb = groundedStart(b, driveB, supply, tier);
        const int setA = a.tube >= 0 && a.tube < kTriodeSetCount ? a.tube : 0;
        const int setB = b.tube >= 0 && b.tube < kTriodeSetCount ? b.tube : 0;
        const TriodeParams& pa = kTriodeSets[setA];
        const TriodeParams& pb = kTriodeSets[setB];
        // Lane 0 is stage a, lane 1 stage b; each lane takes the operations of the table lookup
        // and the Newton step in the order the single stage does.
        const __m128d vp = _mm_set_pd(rb, ra);
        const __m128d vg = _mm_set_pd(b.gridVoltage, a.gridVoltage);
        const __m128d kp = _mm_set_pd(pb.kp, pa.kp);
        const __m128d f2 = _mm_add_pd(_mm_set_pd(pb.kvb, pa.kvb), _mm_mul_pd(vp, vp));
        const __m128d f = _mm_sqrt_pd(f2);
        const __m128d one = _mm_set1_pd(1.0);
        const __m128d e =
            _mm_mul_pd(kp, _mm_add_pd(_mm_set_pd(kTriodeInverseMu[setB], kTriodeInverseMu[setA]), _mm_div_pd(vg, f)));
        // Both lanes inside the tables (a NaN fails every compare, as in the lookup).
        const __m128d limit = _mm_set1_pd(TriodeTables::kSoftplusLimit);
        const __m128d inTable =
            _mm_and_pd(_mm_and_pd(_mm_cmpgt_pd(e, _mm_sub_pd(_mm_setzero_pd(), limit)), _mm_cmplt_pd(e, limit)),
                       _mm_and_pd(_mm_cmpge_pd(vp, _mm_set1_pd(TriodeTables::kPlateLow)),
                                  _mm_cmple_pd(vp, _mm_set1_pd(TriodeTables::kPlateHigh))));
        if (_mm_movemask_pd(inTable) == 3) {
            const TriodeTables& tables = TriodeTables::get();
            const __m128d se = _mm_mul_pd(_mm_add_pd(e, limit), _mm_set1_pd(TriodeTables::kSoftplusPerUnit));
            const __m128d sv =
                _mm_mul_pd(_mm_sub_pd(vp, _mm_set1_pd(TriodeTables::kPlateLow)),
                           _mm_set1_pd((TriodeTables::kPlateSize - 1) / (TriodeTables::kPlateHigh - TriodeTables::kPlateLow)));
            // The positions' floors (both positive here, so truncation), kept below the last
            // entry: min(s, last) is s < last ? s : last, as the lookup chooses.
            const __m128i je = _mm_cvttpd_epi32(_mm_min_pd(se, _mm_set1_pd(TriodeTables::kSoftplusSize - 2)));
            const __m128i jv = _mm_cvttpd_epi32(_mm_min_pd(sv, _mm_set1_pd(TriodeTables::kPlateSize - 2)));
            const __m128d te = _mm_sub_pd(se, _mm_cvtepi32_pd(je));
            const __m128d tv = _mm_sub_pd(sv, _mm_cvtepi32_pd(jv));
            const int jeA = _mm_cvtsi128_si32(je);
            const int jeB = _mm_cvtsi128_si32(_mm_srli_si128(je, 4));
            const int jvA = _mm_cvtsi128_si32(jv);
            const int jvB = _mm_cvtsi128_si32(_mm_srli_si128(jv, 4));
            const float* sa = tables.softplusEntry(setA, jeA);
            const float* sb = tables.softplusEntry(setB, jeB);
            const __m128d pow0 = _mm_set_pd(sb[0], sa[0]);
            const __m128d ratio0 = _mm_set_pd(sb[1], sa[1]);
            const __m128d powSoftplus = _mm_add_pd(pow0, _mm_mul_pd(te, _mm_sub_pd(_mm_set_pd(sb[2], sa[2]), pow0)));
            const __m128d ratio = _mm_add_pd(ratio0, _mm_mul_pd(te, _mm_sub_pd(_mm_set_pd(sb[3], sa[3]), ratio0)));
            const __m128d plate0 = _mm_set_pd(tables.plateEntry(setB, jvB), tables.plateEntry(setA, jvA));
            const __m128d plate1 = _mm_set_pd(tables.plateEntry(setB, jvB + 1), tables.plateEntry(setA, jvA + 1));
            const __m128d plateFactor = _mm_add_pd(plate0, _mm_mul_pd(tv, _mm_sub_pd(plate1, plate0)));
            const __m128d current = _mm_mul_pd(plateFactor, powSoftplus);
            const __m128d exIp = _mm_mul_pd(_mm_set_pd(pb.ex, pa.ex), current);
            const __m128d bend = _mm_mul_pd(_mm_div_pd(_mm_mul_pd(_mm_mul_pd(kp, vg), vp), _mm_mul_pd(f2, f)), ratio);
            const __m128d dVp = _mm_mul_pd(exIp, _mm_sub_pd(_mm_div_pd(one, vp), bend));
            // The Newton step and the clamp to [0.5, 2 B], as std::clamp does it (a NaN passes).
            const __m128d load = _mm_set_pd(b.plateResistance, a.plateResistance);
            const __m128d t = _mm_div_pd(_mm_sub_pd(_mm_add_pd(_mm_mul_pd(load, current), vp), _mm_set1_pd(supply)),
                                         _mm_add_pd(_mm_mul_pd(load, dVp), one));
            const __m128d moved = _mm_sub_pd(vp, t);
            const __m128d lo = _mm_set1_pd(kMinPlateVolts);
            const __m128d hi = _mm_set1_pd(2.0 * supply);
            const __m128d below = _mm_cmplt_pd(moved, lo);
            const __m128d raised = _mm_or_pd(_mm_and_pd(below, lo), _mm_andnot_pd(below, moved));
            const __m128d above = _mm_cmplt_pd(hi, raised);
            const __m128d clamped = _mm_or_pd(_mm_and_pd(above, hi), _mm_andnot_pd(above, raised));
            alignas(16) double r[2];
            alignas(16) double ip[2];
            alignas(16) double slope[2];
            _mm_store_pd(r, clamped);
            _mm_store_pd(ip, current);
            _mm_store_pd(slope, dVp);
            outA = groundedFinish(a, r[0], ra, {ip[0], slope[0], 0.0}, tier, stats);
            outB = groundedFinish(b, r[1], rb, {ip[1], slope[1], 0.0}, tier, stats);
            return;
        }
        // A lane outside the tables (cut off, or the exact law's range): each stage alone, from
        // the same start.
        outA = groundedPlate(a, ra, supply, tier, stats);
        outB = groundedPlate(b, rb, supply, tier, stats);
        return;
    }
#endif
    outA = stageGrounded(a, driveA, supply, tier, stats);
    outB = stageGrounded(b, driveB, supply, tier, stats);
}

StageOutput stageCathode(TriodeStage& s, double drive, double supply, const StageTier& tier, StageStats& stats) {
    const double target = drive + s.gridDcOffset;
    const double previousGrid = s.gridVoltage;
    const double rk = s.cathodeResistance;
    const double rpk = s.plateResistance + rk;
    const double maxCurrent = supply > 0.0 ? supply / rpk : 0.0;
    double v = previousGrid;
    double ip = s.plateCurrent;
    TriodeCurrent law{0.0, 0.0, 0.0};
    for (int32_t i = 0; i < tier.cathodeIterations; ++i) {
        const GridCurrent g = gridCurrentOverStep(previousGrid, v);
        const double vpk = std::max(kMinPlateVolts, supply - ip * rpk);
        law = s.current(v, vpk);
        const double gridLoad = s.gridResistance * g.slope + 1.0;
        const double plateLoad = law.dVp * rpk + 1.0;
        const double residual = rk * ip + v + s.gridResistance * g.current - target;
        const double mismatch = ip - law.current;
        const double d = -law.dVg * rk - gridLoad * plateLoad;
        const double currentStep = (gridLoad * mismatch + residual * law.dVg) / d;
        const double gridStep = (residual * plateLoad - mismatch * rk) / d;
        ip = std::clamp(ip + currentStep, 0.0, maxCurrent);
        v += gridStep;
        if (!(std::fabs(currentStep) >= kCurrentTolerance) && !(std::fabs(gridStep) >= kGridTolerance)) break;
    }
    s.gridVoltage = cleanState(v);
    s.plateCurrent = std::isfinite(ip) ? cleanState(ip) : 0.0;
    stats.add(s.gridVoltage > kGridConductionVolts || s.plateCurrent <= 0.0);

    const double out = s.cathodeOutput ? s.plateCurrent * rk - s.quiescentCathode
                                       : supply - s.plateCurrent * s.plateResistance - s.quiescentPlate;
    return {std::isfinite(out) ? out : 0.0, s.plateCurrent};
}

}  // namespace ov
