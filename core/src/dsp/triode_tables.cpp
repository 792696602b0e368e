/*
 * Evaluates a triode's plate current and its two slopes from closed formulas, and tabulates the
 * same law for each parameter set. For positive plate voltage the current factors into
 * softplus(e)^ex times 2 (vp / kp)^ex / kg1, so one table runs over e, the other over vp, and
 * their product is the current.
 */
#include "dsp/triode_tables.h"

namespace ov {

TriodeCurrent triodePlateCurrentExact(const TriodeParams& p, double vg, double vp) {
    const double f = std::sqrt(p.kvb + vp * vp);
    const double e = p.kp * (1.0 / p.mu + vg / f);
    // softplus and sigmoid without overflow on either side.
    double softplus;
    double sigmoid;
    // Either branch takes exp of a value that is not positive: at e = 800, exp(e) would overflow,
    // while here q is 0 and softplus is e.
    if (e > 0.0) {
        const double q = std::exp(-e);
        softplus = e + std::log1p(q);
        sigmoid = 1.0 / (1.0 + q);
    } else {
        const double q = std::exp(e);
        softplus = std::log1p(q);
        sigmoid = q / (1.0 + q);
    }
    const double e1 = vp / p.kp * softplus;
    if (!(e1 > 0.0)) {
        // Cut off, or no plate voltage. A NaN argument stays NaN.
        return e1 == e1 ? TriodeCurrent{0.0, 0.0, 0.0} : TriodeCurrent{e1, e1, e1};
    }
    const double ip = 2.0 * std::pow(e1, p.ex) / p.kg1;
    const double m = 2.0 * p.ex * std::pow(e1, p.ex - 1.0) / p.kg1;
    // Chain rule: m is the slope of ip over e1, multiplied by the slope of e1 over vp, then over
    // vg.
    return {ip, m * (softplus / p.kp - vg * vp * vp * sigmoid / (f * f * f)), m * sigmoid * vp / f};
}

TriodeTables::TriodeTables() {
    for (int s = 0; s < kTriodeSetCount; ++s) {
        const TriodeParams& p = kTriodeSets[s];
        for (int j = 0; j < kSoftplusSize; ++j) {
            const double e = static_cast<double>(j) / kSoftplusPerUnit - kSoftplusLimit;
            const double softplus = std::log1p(std::exp(-std::fabs(e))) + std::fmax(e, 0.0);
            const double sigmoid = e <= 0.0 ? std::exp(e) / (1.0 + std::exp(e)) : 1.0 / (1.0 + std::exp(-e));
            softplus_[s][j][0] = static_cast<float>(std::pow(softplus, p.ex));
            // The slope of log(softplus) over e; times ex and the current, it gives the current's
            // slope over e.
            softplus_[s][j][1] = static_cast<float>(sigmoid / softplus);
        }
        const double scale = 2.0 / (std::pow(p.kp, p.ex) * p.kg1);
        for (int j = 0; j < kPlateSize; ++j) {
            const double vp = static_cast<double>(j) * kPlateStep + kPlateLow;
            plate_[s][j] = static_cast<float>(scale * std::pow(vp, p.ex));
        }
    }
}

namespace {
// Builds the tables while the library loads, before any engine exists.
[[maybe_unused]] const TriodeTables& gTriodeTablesAtLoad = TriodeTables::get();
}  // namespace

}  // namespace ov
