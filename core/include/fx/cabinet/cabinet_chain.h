// A section list turned into filters: up to 10 biquads and 2 one-poles in double precision,
// run one-poles first, then biquads, each in list order. The kernels take their impulse
// responses from chains; the size stage builds its cascade from the same lists.
#pragma once

#include <cstdint>
#include <vector>

#include "fx/cabinet/cabinet_filter_designs.h"
#include "fx/cabinet/cabinet_sections.h"
#include "fx/cabinet/cabinet_spec.h"

namespace ov {

struct CabinetChain {
    static constexpr int32_t kMaxChainBiquads = 10;
    static constexpr int32_t kMaxChainOnePoles = 2;
    BiquadCoefficients biquads[kMaxChainBiquads];
    int32_t biquadCount = 0;
    OnePoleCoefficients onePoles[kMaxChainOnePoles];
    int32_t onePoleCount = 0;
};

// One-pole sections become one-poles; high-pass, low-pass, low-shelf and peak sections biquads.
CabinetChain buildCabinetChain(const CabinetSections& sections, double rate);

// The chain of one driver of a cabinet at ratio 1, heard on or off its axis.
CabinetChain buildDriverChain(const CabinetSpec& spec, double rate, bool offAxis);

// The first n samples of the chain's response to a unit impulse, from zero states.
std::vector<double> chainImpulseResponse(const CabinetChain& chain, int32_t n);

}  // namespace ov
