/*
 * Turns a signed amount into hertz on an exponential curve: 0 gives 0, ±50 and beyond give ±20000.
 */
#include "voice/pitch_laws.h"

#include <algorithm>
#include <cmath>

namespace ov {

double hertzFromAmount(double amount) {
    if (!std::isfinite(amount) || amount == 0.0) return 0.0;
    const double x = std::min(std::abs(amount), 50.0);
    const double hz = 0.01 * (std::exp(std::log(1.0 + 2.0e6) * x / 50.0) - 1.0);
    return amount < 0.0 ? -hz : hz;
}

}  // namespace ov
