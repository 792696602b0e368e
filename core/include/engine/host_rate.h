#pragma once
// The sample rate an engine runs at for the rate its host reports. A host rate that is not
// positive and finite (a host that reports 0 before it knows, a NaN) runs the engine at
// 48000 Hz; a finite rate outside the range audio hardware offers is brought to the nearer
// end. Everything rate-dependent in the engine (voices, effects, clocks, the process-wide
// tables it holds) derives from this one rate, so what the voices read is what the engine holds.
#include <algorithm>
#include <cmath>

namespace ov {

inline constexpr double kDefaultHostRate = 48000.0;
inline constexpr double kMinHostRate = 8000.0;
inline constexpr double kMaxHostRate = 768000.0;

inline double engineRateFor(double hostRate) {
    if (!(hostRate > 0.0) || !std::isfinite(hostRate)) return kDefaultHostRate;
    return std::clamp(hostRate, kMinHostRate, kMaxHostRate);
}

}  // namespace ov
