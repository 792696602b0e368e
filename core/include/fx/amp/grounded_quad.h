#pragma once
// ov::GroundedQuad: the left and right channels' stage pairs (fx/amp/grounded_pair.h) solved in
// the four lanes of one 256-bit AVX register: lane 0 and 1 the left pair's two stages, lane 2
// and 3 the right pair's. Each lane takes exactly the operations its pair's lane takes (AVX
// alone, nothing fused, so the same bits), and one stream of instructions carries the four
// independent solves, where two pairs side by side would each fill the processor's window with
// their own. A sample on which any lane would leave the common path (a grid conducting now or
// before, a lane outside the tables, a supply outside the plain range) goes to the two pairs
// themselves, from the same state, before anything is written.
//
// Code compiled for AVX only (OV_WIDE_AVX), run only where the processor has it. The pairs
// must be able to run their lanes (GroundedPair::lanesRun) with a tier without the predictor;
// the quad keeps the four plate voltages and grid voltages in registers and gives the pairs
// theirs back whenever they solve.
#include "dsp/fir_dot.h"
#include "fx/amp/grounded_pair.h"

#if defined(OV_WIDE_AVX) && defined(OV_GROUNDED_PAIR_LANES)
#include <immintrin.h>
#define OV_GROUNDED_QUAD 1

namespace ov {

class GroundedQuad {
public:
    // Whether two pairs can run as one quad.
    static bool fits(const GroundedPair& left, const GroundedPair& right) {
        return left.lanes_ && right.lanes_ && left.plainRail_ && right.plainRail_ && !left.tier_.predictor &&
               !right.tier_.predictor;
    }

    OV_AVX_FUNCTION OV_FORCE_INLINE GroundedQuad(GroundedPair& left, GroundedPair& right) : left_(left), right_(right) {
        kp_ = join(left.kp_, right.kp_);
        kvb_ = join(left.kvb_, right.kvb_);
        inverseMu_ = join(left.inverseMu_, right.inverseMu_);
        ex_ = join(left.ex_, right.ex_);
        load_ = join(left.load_, right.load_);
        supply_ = join(left.supplyLanes_, right.supplyLanes_);
        hi_ = join(left.hi_, right.hi_);
        quiescentPlate_ = join(left.quiescentPlate_, right.quiescentPlate_);
        fixedBias_ = join(left.fixedBias_, right.fixedBias_);
        softplus_[0] = left.softplusA_;
        softplus_[1] = left.softplusB_;
        softplus_[2] = right.softplusA_;
        softplus_[3] = right.softplusB_;
        plateBlock_[0] = left.plateA_;
        plateBlock_[1] = left.plateB_;
        plateBlock_[2] = right.plateA_;
        plateBlock_[3] = right.plateB_;
        reload();
    }

    // One sample of the four stages: the left pair's a and b driven by leftA and leftB, the
    // right pair's by rightA and rightB, as left.solve and right.solve would.
    OV_AVX_FUNCTION OV_FORCE_INLINE void solve(double leftA, double leftB, double rightA, double rightB,
                                               StageStats& leftStats, StageStats& rightStats, StageOutput& outLeftA,
                                               StageOutput& outLeftB, StageOutput& outRightA, StageOutput& outRightB) {
        using namespace triode_detail;
        const __m256d conduction = _mm256_set1_pd(kGridConductionVolts);
        const __m256d target = _mm256_add_pd(_mm256_set_pd(rightB, rightA, leftB, leftA), fixedBias_);
        const __m256d conducts = _mm256_or_pd(_mm256_cmp_pd(target, conduction, _CMP_GT_OQ),
                                              _mm256_cmp_pd(grid_, conduction, _CMP_GT_OQ));
        // The grids as groundedStart leaves them without conduction, the plates where they were.
        const __m256d vg = clean(target);
        const __m256d vp = plate_;
        const __m256d f2 = _mm256_add_pd(kvb_, _mm256_mul_pd(vp, vp));
        const __m256d f = _mm256_sqrt_pd(f2);
        const __m256d one = _mm256_set1_pd(1.0);
        const __m256d e = _mm256_mul_pd(kp_, _mm256_add_pd(inverseMu_, _mm256_div_pd(vg, f)));
        const __m256d limit = _mm256_set1_pd(TriodeTables::kSoftplusLimit);
        const __m256d inTable = _mm256_and_pd(
            _mm256_and_pd(_mm256_cmp_pd(e, _mm256_sub_pd(_mm256_setzero_pd(), limit), _CMP_GT_OQ),
                          _mm256_cmp_pd(e, limit, _CMP_LT_OQ)),
            _mm256_and_pd(_mm256_cmp_pd(vp, _mm256_set1_pd(TriodeTables::kPlateLow), _CMP_GE_OQ),
                          _mm256_cmp_pd(vp, _mm256_set1_pd(TriodeTables::kPlateHigh), _CMP_LE_OQ)));
        if (_mm256_movemask_pd(conducts) != 0 || _mm256_movemask_pd(inTable) != 15) {
            solveByPairs(leftA, leftB, rightA, rightB, leftStats, rightStats, outLeftA, outLeftB, outRightA,
                         outRightB);
            return;
        }
        grid_ = vg;
        storeLanes(_mm256_castpd256_pd128(vg), left_.a_.gridVoltage, left_.b_.gridVoltage);
        storeLanes(_mm256_extractf128_pd(vg, 1), right_.a_.gridVoltage, right_.b_.gridVoltage);

        const __m256d se = _mm256_mul_pd(_mm256_add_pd(e, limit), _mm256_set1_pd(TriodeTables::kSoftplusPerUnit));
        const __m256d sv = _mm256_mul_pd(
            _mm256_sub_pd(vp, _mm256_set1_pd(TriodeTables::kPlateLow)),
            _mm256_set1_pd((TriodeTables::kPlateSize - 1) / (TriodeTables::kPlateHigh - TriodeTables::kPlateLow)));
        const __m128i je = _mm256_cvttpd_epi32(_mm256_min_pd(se, _mm256_set1_pd(TriodeTables::kSoftplusSize - 2)));
        const __m128i jv = _mm256_cvttpd_epi32(_mm256_min_pd(sv, _mm256_set1_pd(TriodeTables::kPlateSize - 2)));
        const __m256d te = _mm256_sub_pd(se, _mm256_cvtepi32_pd(je));
        const __m256d tv = _mm256_sub_pd(sv, _mm256_cvtepi32_pd(jv));
        // Each lane's four softplus floats and two plate floats, regrouped by kind (a transpose
        // of floats, exact) and widened to double as the pairs do.
        const __m128 s0 = _mm_loadu_ps(softplus_[0][_mm_cvtsi128_si32(je)]);
        const __m128 s1 = _mm_loadu_ps(softplus_[1][_mm_extract_epi32(je, 1)]);
        const __m128 s2 = _mm_loadu_ps(softplus_[2][_mm_extract_epi32(je, 2)]);
        const __m128 s3 = _mm_loadu_ps(softplus_[3][_mm_extract_epi32(je, 3)]);
        const __m128 low01 = _mm_unpacklo_ps(s0, s1);
        const __m128 low23 = _mm_unpacklo_ps(s2, s3);
        const __m128 high01 = _mm_unpackhi_ps(s0, s1);
        const __m128 high23 = _mm_unpackhi_ps(s2, s3);
        const __m256d pow0 = _mm256_cvtps_pd(_mm_movelh_ps(low01, low23));
        const __m256d ratio0 = _mm256_cvtps_pd(_mm_movehl_ps(low23, low01));
        const __m256d pow1 = _mm256_cvtps_pd(_mm_movelh_ps(high01, high23));
        const __m256d ratio1 = _mm256_cvtps_pd(_mm_movehl_ps(high23, high01));
        const __m128 p01 = _mm_unpacklo_ps(plateEntries(0, _mm_cvtsi128_si32(jv)), plateEntries(1, _mm_extract_epi32(jv, 1)));
        const __m128 p23 = _mm_unpacklo_ps(plateEntries(2, _mm_extract_epi32(jv, 2)), plateEntries(3, _mm_extract_epi32(jv, 3)));
        const __m256d plate0 = _mm256_cvtps_pd(_mm_movelh_ps(p01, p23));
        const __m256d plate1 = _mm256_cvtps_pd(_mm_movehl_ps(p23, p01));
        const __m256d powSoftplus = _mm256_add_pd(pow0, _mm256_mul_pd(te, _mm256_sub_pd(pow1, pow0)));
        const __m256d ratio = _mm256_add_pd(ratio0, _mm256_mul_pd(te, _mm256_sub_pd(ratio1, ratio0)));
        const __m256d plateFactor = _mm256_add_pd(plate0, _mm256_mul_pd(tv, _mm256_sub_pd(plate1, plate0)));
        const __m256d current = _mm256_mul_pd(plateFactor, powSoftplus);
        const __m256d exIp = _mm256_mul_pd(ex_, current);
        const __m256d bend =
            _mm256_mul_pd(_mm256_div_pd(_mm256_mul_pd(_mm256_mul_pd(kp_, vg), vp), _mm256_mul_pd(f2, f)), ratio);
        const __m256d dVp = _mm256_mul_pd(exIp, _mm256_sub_pd(_mm256_div_pd(one, vp), bend));
        const __m256d t = _mm256_div_pd(_mm256_sub_pd(_mm256_add_pd(_mm256_mul_pd(load_, current), vp), supply_),
                                        _mm256_add_pd(_mm256_mul_pd(load_, dVp), one));
        // The clamp to [0.5, 2 B] with the finish's floor, as the pairs do on a plain rail.
        // Every lane's step inside the bounds: the plates as they are (triode_detail::opaque).
        const __m256d moved = _mm256_sub_pd(vp, t);
        const __m256d lo = _mm256_set1_pd(kMinPlateVolts);
        const __m256d inside =
            _mm256_and_pd(_mm256_cmp_pd(moved, lo, _CMP_GE_OQ), _mm256_cmp_pd(moved, hi_, _CMP_LE_OQ));
        __m256d r = moved;
        if (__builtin_expect(_mm256_movemask_pd(inside) != 15, 0)) {
            __m256d held = moved;
            asm volatile("" : "+x"(held));
            r = _mm256_min_pd(hi_, _mm256_max_pd(held, lo));
        }
        const __m256d moving = _mm256_add_pd(current, _mm256_mul_pd(_mm256_sub_pd(r, vp), dVp));
        const __m256d largest = _mm256_set1_pd(std::numeric_limits<double>::max());
        const __m256d currentOut =
            _mm256_and_pd(_mm256_cmp_pd(_mm256_andnot_pd(_mm256_set1_pd(-0.0), moving), largest, _CMP_LE_OQ), moving);
        const __m256d out = _mm256_sub_pd(r, quiescentPlate_);
        plate_ = r;
        const __m128d rLeft = _mm256_castpd256_pd128(r);
        const __m128d rRight = _mm256_extractf128_pd(r, 1);
        storeLanes(rLeft, left_.a_.plateVoltage, left_.b_.plateVoltage);
        storeLanes(rRight, right_.a_.plateVoltage, right_.b_.plateVoltage);
        const int clipping = _mm256_movemask_pd(_mm256_or_pd(_mm256_cmp_pd(vg, conduction, _CMP_GT_OQ),
                                                             _mm256_cmp_pd(current, _mm256_setzero_pd(), _CMP_LE_OQ)));
        leftStats.solved += 2;
        leftStats.clipped += static_cast<uint32_t>((clipping & 1) + ((clipping >> 1) & 1));
        rightStats.solved += 2;
        rightStats.clipped += static_cast<uint32_t>(((clipping >> 2) & 1) + (clipping >> 3));
        const __m128d outLeft = _mm256_castpd256_pd128(out);
        const __m128d outRight = _mm256_extractf128_pd(out, 1);
        const __m128d currentLeft = _mm256_castpd256_pd128(currentOut);
        const __m128d currentRight = _mm256_extractf128_pd(currentOut, 1);
        outLeftA = {lane0(outLeft), lane0(currentLeft)};
        outLeftB = {lane1(outLeft), lane1(currentLeft)};
        outRightA = {lane0(outRight), lane0(currentRight)};
        outRightB = {lane1(outRight), lane1(currentRight)};
    }

private:
    OV_AVX_FUNCTION OV_FORCE_INLINE static __m256d join(__m128d low, __m128d high) {
        return _mm256_insertf128_pd(_mm256_castpd128_pd256(low), high, 1);
    }
    // cleanState per lane (cleanLanes in four lanes).
    OV_AVX_FUNCTION OV_FORCE_INLINE static __m256d clean(__m256d v) {
        const __m256d a = _mm256_andnot_pd(_mm256_set1_pd(-0.0), v);
        const __m256d keep =
            _mm256_and_pd(_mm256_cmp_pd(a, _mm256_set1_pd(kStateFloor), _CMP_GE_OQ),
                          _mm256_cmp_pd(a, _mm256_set1_pd(std::numeric_limits<double>::max()), _CMP_LE_OQ));
        return _mm256_and_pd(keep, v);
    }
    // Lane k's plate entries j and j + 1 in the low half.
    OV_AVX_FUNCTION OV_FORCE_INLINE __m128 plateEntries(int k, int j) const {
        return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(plateBlock_[k] + j)));
    }
    // The registers from the stages' states.
    OV_AVX_FUNCTION OV_FORCE_INLINE void reload() {
        plate_ = join(loadLanes(left_.a_.plateVoltage, left_.b_.plateVoltage),
                      loadLanes(right_.a_.plateVoltage, right_.b_.plateVoltage));
        grid_ = join(loadLanes(left_.a_.gridVoltage, left_.b_.gridVoltage),
                     loadLanes(right_.a_.gridVoltage, right_.b_.gridVoltage));
    }
    // The sample by the two pairs, which take their plate voltages from the quad and keep them.
    OV_AVX_FUNCTION void solveByPairs(double leftA, double leftB, double rightA, double rightB,
                                      StageStats& leftStats, StageStats& rightStats, StageOutput& outLeftA,
                                      StageOutput& outLeftB, StageOutput& outRightA, StageOutput& outRightB) {
        left_.plate_ = _mm256_castpd256_pd128(plate_);
        right_.plate_ = _mm256_extractf128_pd(plate_, 1);
        left_.solve(leftA, leftB, leftStats, outLeftA, outLeftB);
        right_.solve(rightA, rightB, rightStats, outRightA, outRightB);
        reload();
    }

    GroundedPair& left_;
    GroundedPair& right_;
    __m256d kp_, kvb_, inverseMu_, ex_, load_, supply_, hi_, quiescentPlate_, fixedBias_;
    __m256d plate_, grid_;
    const TriodeTables::SoftplusPair* softplus_[4];
    const float* plateBlock_[4];
};

}  // namespace ov
#endif
