#pragma once
// sin(2 pi p) for a phase p in turns, for per-sample oscillators whose phase already runs in
// [0, 1): fold p onto [-1/4, 1/4] turn (p - nearest integer, then the half-turn mirror), and the
// odd Taylor polynomial of sin through the 21st power at theta = 2 pi x, |theta| <= pi / 2, whose
// remainder is below 2e-18, so the result is within a few units in the last place of the library's
// sin (about 1e-16 absolute). 0 at p = 0 and 1/2, +-1 at the quarter turns; odd in p. For finite
// p of magnitude below 2^62 (the fold truncates to an integer first).
// Cost: a truncation, four compares and 11 multiply-adds, a tenth of a library sin call.
#include <cstdint>
#include <numbers>

namespace ov {

// The Horner steps below as data, for the lane forms: 1/21!, then 1/19!, 1/17!, ..., 1/3!, 1.
inline constexpr double kSineTurnsTop = 1.0 / 51090942171709440000.0;
inline constexpr double kSineTurnsSteps[] = {
    1.0 / 121645100408832000.0, 1.0 / 355687428096000.0, 1.0 / 1307674368000.0, 1.0 / 6227020800.0,
    1.0 / 39916800.0,           1.0 / 362880.0,          1.0 / 5040.0,          1.0 / 120.0,
    1.0 / 6.0,                  1.0};

inline double sineTurns(double p) {
    double x = p - static_cast<double>(static_cast<int64_t>(p));  // (-1, 1)
    if (x > 0.5) x -= 1.0;
    else if (x < -0.5) x += 1.0;  // [-1/2, 1/2]
    if (x > 0.25) x = 0.5 - x;
    else if (x < -0.25) x = -0.5 - x;
    const double t = 2.0 * std::numbers::pi * x;
    const double u = t * t;
    // sin t = t (1 - u/3! + u^2/5! - ... + u^10/21!), by Horner from the highest term.
    double s = 1.0 / 51090942171709440000.0;  // 1/21!
    s = 1.0 / 121645100408832000.0 - u * s;    // 1/19!
    s = 1.0 / 355687428096000.0 - u * s;       // 1/17!
    s = 1.0 / 1307674368000.0 - u * s;         // 1/15!
    s = 1.0 / 6227020800.0 - u * s;            // 1/13!
    s = 1.0 / 39916800.0 - u * s;              // 1/11!
    s = 1.0 / 362880.0 - u * s;                // 1/9!
    s = 1.0 / 5040.0 - u * s;                  // 1/7!
    s = 1.0 / 120.0 - u * s;                   // 1/5!
    s = 1.0 / 6.0 - u * s;                     // 1/3!
    s = 1.0 - u * s;
    return t * s;
}

// sin t for t in radians, through sineTurns (the turn t / 2 pi rounds once more, a relative
// 1e-16 of t).
inline double sineRadians(double t) { return sineTurns(t * (0.5 * std::numbers::inv_pi)); }

}  // namespace ov
