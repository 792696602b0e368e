/*
 * Turns a list of filter sections into coefficients, then runs a unit impulse through them to get
 * the cabinet's impulse response. First-order and second-order sections go into separate arrays,
 * each kept in listed order. The response runs all one-poles before all biquads; the filters are
 * linear and their state starts at zero, so this regrouping changes nothing but rounding.
 */
#include "fx/cabinet/cabinet_chain.h"

#include <algorithm>

namespace ov {

CabinetChain buildCabinetChain(const CabinetSections& sections, double rate) {
    CabinetChain chain;
    for (int32_t i = 0; i < sections.count; ++i) {
        const CabinetSection& s = sections.sections[i];
        if (s.type == SectionType::OnePoleHighpass || s.type == SectionType::OnePoleLowpass) {
            // A section past the chain's fixed capacity is dropped, so the counts stay within the
            // arrays that chainImpulseResponse indexes.
            if (chain.onePoleCount >= CabinetChain::kMaxChainOnePoles) continue;
            chain.onePoles[chain.onePoleCount++] = s.type == SectionType::OnePoleHighpass
                                                       ? designOnePoleHighpass(s.freqHz, rate)
                                                       : designOnePoleLowpass(s.freqHz, rate);
            continue;
        }
        if (chain.biquadCount >= CabinetChain::kMaxChainBiquads) continue;
        BiquadCoefficients& b = chain.biquads[chain.biquadCount++];
        switch (s.type) {
            case SectionType::Highpass:
                b = designHighpass(s.freqHz, s.q, rate);
                break;
            case SectionType::Lowpass:
                b = designLowpass(s.freqHz, s.q, rate);
                break;
            case SectionType::LowShelf:
                b = designLowShelf(s.freqHz, s.gainDb, rate);
                break;
            // Any type without a case above is designed as a peak.
            default:
                b = designPeak(s.freqHz, s.q, s.gainDb, rate);
                break;
        }
    }
    return chain;
}

CabinetChain buildDriverChain(const CabinetSpec& spec, double rate, bool offAxis) {
    return buildCabinetChain(buildCabinetSections(spec, 1.0, offAxis), rate);
}

std::vector<double> chainImpulseResponse(const CabinetChain& chain, int32_t n) {
    // A negative n gives an empty response.
    std::vector<double> out(static_cast<size_t>(std::max(n, 0)));
    double onePoleState[CabinetChain::kMaxChainOnePoles] = {};
    double s1[CabinetChain::kMaxChainBiquads] = {};
    double s2[CabinetChain::kMaxChainBiquads] = {};
    for (size_t i = 0; i < out.size(); ++i) {
        double x = i == 0 ? 1.0 : 0.0;
        for (int32_t k = 0; k < chain.onePoleCount; ++k) {
            const OnePoleCoefficients& c = chain.onePoles[k];
            // Transposed direct form II: y comes first because the new state needs it.
            const double y = c.b0 * x + onePoleState[k];
            onePoleState[k] = c.b1 * x - c.a1 * y;
            x = y;
        }
        for (int32_t k = 0; k < chain.biquadCount; ++k) {
            const BiquadCoefficients& c = chain.biquads[k];
            const double y = c.b0 * x + s1[k];
            // s1 reads the s2 left by the previous sample, so it has to be updated before s2 is
            // overwritten.
            s1[k] = c.b1 * x + s2[k] - c.a1 * y;
            s2[k] = c.b2 * x - c.a2 * y;
            x = y;
        }
        out[i] = x;
    }
    return out;
}

}  // namespace ov
