#include "voice/pitch_laws.h"

#include <algorithm>
#include <cmath>

namespace ov {
namespace {

double beatHz(double amount, double tempoBpm) {
    // One beat per 4 quarter notes: amount x tempo / 240 Hz.
    return amount * std::clamp(tempoBpm, 20.0, 999.0) / 240.0;
}

double power2(double x, Exp2Memo* memo) { return memo != nullptr ? (*memo)(x) : std::exp2(x); }

}  // namespace

double freqLaw(int32_t mode, float amount, double hz, double tempoBpm, Exp2Memo* power) {
    const double a = std::clamp(static_cast<double>(amount), 0.0, 24.0);
    switch (mode) {
        case 0: return hz * power2(a / 12.0, power);
        case 1: return (a + 1.0) * hz;
        case 2: return hz / (a + 1.0);
        case 3: return a;
        case 4: return beatHz(a, tempoBpm);
        default: return hz;
    }
}

double detuneLaw(int32_t mode, float amount, double hz, double tempoBpm, Exp2Memo* power) {
    const double a = std::clamp(static_cast<double>(amount), -50.0, 50.0);
    switch (mode) {
        case 0: return hz * power2(2.0 * a / 1200.0, power);
        case 1: return hz + a / 10.0;
        case 2: return hz + beatHz(a, tempoBpm);
        case 3:
            if (a == 0.0) return 0.0;
            if (std::abs(a) <= 1.0) return std::abs(a) * hz;
            return a > 1.0 ? a * hz : hz / std::abs(a);
        default: return hz;
    }
}

double tuneLaw(int32_t mode, float amount, double hz, double fixedHz, double tempoBpm, Exp2Memo* power) {
    const double a = std::clamp(static_cast<double>(amount), -50.0, 50.0);
    switch (mode) {
        case 0: return hz * power2(a / 12.0, power);
        case 1: return a >= 0.0 ? (a + 1.0) * hz : hz / (1.0 - a);
        case 2: return fixedHz;
        case 3: return hz + a / 10.0;
        case 4: return beatHz(a, tempoBpm);
        case 5: return hz + beatHz(a, tempoBpm);
        default: return hz;
    }
}

double hertzFromAmount(double amount) {
    if (!std::isfinite(amount) || amount == 0.0) return 0.0;
    const double x = std::min(std::abs(amount), 50.0);
    const double hz = 0.01 * (std::exp(std::log(1.0 + 2.0e6) * x / 50.0) - 1.0);
    return amount < 0.0 ? -hz : hz;
}

}  // namespace ov
