#pragma once
// Plate current of a triode (Koren's model) by table, for the amplifier's stage solvers.
//
// Koren's law: with E = kp (1/mu + Vg / sqrt(kvb + Vp^2)) and softplus(E) = ln(1 + e^E),
//   Ip = [2 Vp^ex / (kp^ex kg1)] * softplus(E)^ex      (amperes; Vg, Vp in volts)
// The two factors are tabulated per parameter set, in float:
//   - softplus block: 16385 pairs over E = j/256 - 32 (E in [-32, 32]):
//       (softplus(E)^ex, sigmoid(E) / softplus(E)); the second turns Ip into its derivatives;
//   - plate block: 16001 values over Vp = 0.5 + j * 799.5/16000 (Vp in [0.5, 800] V):
//       2 / (kp^ex kg1) * Vp^ex.
// Lookups interpolate both linearly. E <= -32 gives 0 (cut off); E >= 32 or Vp outside
// [0.5, 800] falls back to the exact model. Relative accuracy of current and slopes 1e-5 for
// Vp >= 10 V, 3e-4 below, where the plate factor bends most.
//
// Built once when the library loads, read-only afterwards from any thread. Size 570 KiB.
// Cost per lookup: one sqrt, one divide, two floors, three lerps.
#include <cmath>
#include <cstdint>

#include "dsp/force_inline.h"

namespace ov {

// One triode's Koren parameters: amplification mu, kp, kvb, kg1 and exponent ex.
struct TriodeParams {
    double mu;
    double kp;
    double kvb;
    double kg1;
    double ex;
};

inline constexpr int kTriodeSetCount = 3;
inline constexpr TriodeParams kTriodeSets[kTriodeSetCount] = {
    {100.0, 600.0, 300.0, 1060.0, 1.4},
    {41.7794590897682, 328.825557514402, 2847.72219152647, 1283.6566442837, 1.18296637295072},
    {21.5, 84.0, 300.0, 1180.0, 1.3},
};
// 1 / mu of each set, folded at compile time (the same double a division at run time gives).
inline constexpr double kTriodeInverseMu[kTriodeSetCount] = {
    1.0 / kTriodeSets[0].mu, 1.0 / kTriodeSets[1].mu, 1.0 / kTriodeSets[2].mu};

// Plate current (A) with its derivatives by plate and by grid voltage (A/V).
struct TriodeCurrent {
    double current;
    double dVp;
    double dVg;
};

// The model evaluated directly (log1p, exp, pow); the tables' reference and fall-back.
// Vp <= 0 gives no current.
TriodeCurrent triodePlateCurrentExact(const TriodeParams& p, double vg, double vp);

class TriodeTables {
public:
    static constexpr int kSoftplusSize = 16385;  // E = j/256 - 32
    static constexpr int kSoftplusPerUnit = 256;
    static constexpr double kSoftplusLimit = 32.0;
    static constexpr int kPlateSize = 16001;  // Vp = 0.5 + j * 799.5/16000
    static constexpr double kPlateLow = 0.5;
    static constexpr double kPlateHigh = 800.0;
    static constexpr double kPlateStep = (kPlateHigh - kPlateLow) / (kPlateSize - 1);

    static const TriodeTables& get() {
        static const TriodeTables tables;
        return tables;
    }

    // Plate current of parameter set `set` (0..2; any other index uses set 0).
    OV_FORCE_INLINE TriodeCurrent plateCurrent(int set, double vg, double vp) const;

    // Entry j of a set's softplus block: {softplus^ex, sigmoid/softplus}.
    const float* softplusEntry(int set, int j) const { return softplus_[set][j]; }
    using SoftplusPair = float[2];
    // A set's whole softplus block (entry j is block[j]).
    const SoftplusPair* softplusBlock(int set) const { return softplus_[set]; }
    float plateEntry(int set, int j) const { return plate_[set][j]; }
    // Entries j and j + 1 of a set's plate block (j at most kPlateSize - 2).
    const float* plateEntries(int set, int j) const { return plate_[set] + j; }

private:
    TriodeTables();

    float softplus_[kTriodeSetCount][kSoftplusSize][2];
    float plate_[kTriodeSetCount][kPlateSize];
};

OV_FORCE_INLINE TriodeCurrent TriodeTables::plateCurrent(int set, double vg, double vp) const {
    // One unsigned compare: a negative set wraps above the count.
    if (static_cast<unsigned>(set) >= static_cast<unsigned>(kTriodeSetCount)) set = 0;
    const TriodeParams& p = kTriodeSets[set];
    const double f2 = p.kvb + vp * vp;
    const double f = std::sqrt(f2);
    const double e = p.kp * (kTriodeInverseMu[set] + vg / f);
    if (e <= -kSoftplusLimit) return {0.0, 0.0, 0.0};
    if (!(e < kSoftplusLimit && vp >= kPlateLow && vp <= kPlateHigh)) {
        return triodePlateCurrentExact(p, vg, vp);
    }
    const double se = (e + kSoftplusLimit) * kSoftplusPerUnit;
    // Both positions are positive here, so truncation is the floor (to 64 bits, the width of
    // the address it goes into).
    const int64_t je = se < kSoftplusSize - 2 ? static_cast<int64_t>(se) : kSoftplusSize - 2;
    const double te = se - static_cast<double>(je);
    const float* a = softplus_[set][je];
    const double powSoftplus = a[0] + te * (static_cast<double>(a[2]) - a[0]);
    const double ratio = a[1] + te * (static_cast<double>(a[3]) - a[1]);

    const double sv = (vp - kPlateLow) * ((kPlateSize - 1) / (kPlateHigh - kPlateLow));
    const int64_t jv = sv < kPlateSize - 2 ? static_cast<int64_t>(sv) : kPlateSize - 2;
    const double tv = sv - static_cast<double>(jv);
    const float* b = plate_[set] + jv;
    const double plateFactor = b[0] + tv * (static_cast<double>(b[1]) - b[0]);

    const double ip = plateFactor * powSoftplus;
    const double exIp = p.ex * ip;
    return {ip, exIp * (1.0 / vp - p.kp * vg * vp / (f2 * f) * ratio), exIp * ratio * p.kp / f};
}

}  // namespace ov
