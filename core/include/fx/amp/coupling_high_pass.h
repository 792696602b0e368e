#pragma once
// The preamp's one-pole high-passes (the coupling capacitors between stages and the final
// low-cut): y = x - s, then s += (x - s) c with c = 1 - exp(-2 pi f / rate) at the rate it runs
// at. A corner at or below 0 leaves the coefficient 0 (the owner then skips the section). The
// state is stored as 0 when not finite or below 1e-30. Cost: two adds and a multiply.
#include <cmath>
#include <numbers>

#include "dsp/clean_state.h"

namespace ov {

struct CouplingHighPass {
    double coefficient = 0.0;
    double state = 0.0;

    void setCorner(double hz, double rate) {
        coefficient = hz > 0.0 && rate > 0.0 ? 1.0 - std::exp(-2.0 * std::numbers::pi * hz / rate) : 0.0;
    }
    bool active() const { return coefficient > 0.0; }
    void reset() { state = 0.0; }

    double process(double x) {
        const double y = x - state;
        state = cleanState(state + y * coefficient);
        return y;
    }
};

}  // namespace ov
