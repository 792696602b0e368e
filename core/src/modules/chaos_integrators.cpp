/*
 * Moves the Lorenz and Rossler systems along their trajectories with one shared fourth-order
 * Runge-Kutta step, each system supplying only its derivative. A trajectory is first placed from a
 * fraction u with the help of a stored orbit, then advanced by phase increments, and read from x
 * alone as a value in -1..1. The state belongs to the caller, who also has to test it for
 * divergence, since the steps themselves do not.
 */
#include "modules/chaos_integrators.h"

#include <algorithm>
#include <cmath>

namespace ov {
namespace {

constexpr double kLorenzSigma = 10.0;
constexpr double kLorenzRho = 28.0;
constexpr double kLorenzBeta = 2.6666666666666665;  // 8/3
constexpr double kRosslerA = 0.2;
constexpr double kRosslerB = 0.2;
constexpr double kRosslerC = 5.7;
// 128 / 300: orbit entries per time unit.
constexpr double kEntriesPerTime = 0.4266666666666667;
constexpr double kRosslerCentre = 1.1638;
constexpr double kRosslerScale = 0.09569377990430622;  // 1 / 10.45
constexpr double kLorenzScale = 0.05;

struct Lorenz {
    static void derivative(double x, double y, double z, double& dx, double& dy, double& dz) {
        dx = kLorenzSigma * (y - x);
        dy = x * (kLorenzRho - z) - y;
        dz = x * y - kLorenzBeta * z;
    }
};

struct Rossler {
    static void derivative(double x, double y, double z, double& dx, double& dy, double& dz) {
        dx = -y - z;
        dy = x + kRosslerA * y;
        dz = kRosslerB + z * (x - kRosslerC);
    }
};

// The four slopes are taken at the start, twice at the midpoint and at the end, and weighted
// 1:2:2:1. x, y and z must stay unchanged until the fourth slope is known, because the later three
// are offset from them.
template <class System>
void rk4Step(double& x, double& y, double& z, double h) {
    const double half = 0.5 * h;
    double k1x, k1y, k1z, k2x, k2y, k2z, k3x, k3y, k3z, k4x, k4y, k4z;
    System::derivative(x, y, z, k1x, k1y, k1z);
    System::derivative(x + half * k1x, y + half * k1y, z + half * k1z, k2x, k2y, k2z);
    System::derivative(x + half * k2x, y + half * k2y, z + half * k2z, k3x, k3y, k3z);
    System::derivative(x + h * k3x, y + h * k3y, z + h * k3z, k4x, k4y, k4z);
    const double sixth = h / 6.0;
    x += sixth * (k1x + 2.0 * k2x + 2.0 * k3x + k4x);
    y += sixth * (k1y + 2.0 * k2y + 2.0 * k3y + k4y);
    z += sixth * (k1z + 2.0 * k2z + 2.0 * k3z + k4z);
}

template <class System>
void place(double& x, double& y, double& z, const ChaosOrbit& orbit, double u) {
    // The hash gives u in [0, 1); anything else is clamped so the step count stays bounded.
    u = u > 0.0 ? std::min(u, 1.0) : 0.0;
    const double t = kChaosOrbitSpan * u;
    // Starting from a stored entry leaves only the time past it to integrate. For t = 10, 10 *
    // 0.42667 = 4.27 picks entry 4.
    const int k = std::clamp(static_cast<int>(t * kEntriesPerTime), 0, kChaosOrbitPoints - 1);
    x = orbit[k].x;
    y = orbit[k].y;
    z = orbit[k].z;
    const double rest = t - k * kChaosOrbitSpacing;
    if (!(rest > 0.0)) return;
    // The extra step keeps h below kChaosMaxStep: a rest of 2.5 maximum steps gives n = 3 and h =
    // 0.83 of the maximum.
    const int n = 1 + static_cast<int>(rest / kChaosMaxStep);
    const double h = rest / n;
    for (int i = 0; i < n; ++i) rk4Step<System>(x, y, z, h);
}

template <class System>
void advance(ChaosState& s, double phaseIncrement, double timePerCycle) {
    // The sign is dropped, so a negative increment still moves the trajectory forward in time.
    const double e = std::fabs(phaseIncrement) * timePerCycle;
    int n;
    double h;
    // From this limit on the step count and size are fixed, so time beyond them is dropped and the
    // cost stays bounded.
    if (e >= kChaosMaxAdvance) {
        n = kChaosCappedSteps;
        h = kChaosMaxStep;
    } else {
        n = 1 + static_cast<int>(e / kChaosMaxStep);
        h = e / n;
    }
    if (!(e > 0.0)) return;
    for (int i = 0; i < n; ++i) rk4Step<System>(s.x, s.y, s.z, h);
}

}  // namespace

void lorenzStep(double& x, double& y, double& z, double dt) { rk4Step<Lorenz>(x, y, z, dt); }
void rosslerStep(double& x, double& y, double& z, double dt) { rk4Step<Rossler>(x, y, z, dt); }

void placeLorenz(double& x, double& y, double& z, const ChaosOrbit& orbit, double u) {
    place<Lorenz>(x, y, z, orbit, u);
}
void placeRossler(double& x, double& y, double& z, const ChaosOrbit& orbit, double u) {
    place<Rossler>(x, y, z, orbit, u);
}

void advanceLorenz(ChaosState& s, double phaseIncrement) { advance<Lorenz>(s, phaseIncrement, kLorenzTimePerCycle); }
void advanceRossler(ChaosState& s, double phaseIncrement) {
    advance<Rossler>(s, phaseIncrement, kRosslerTimePerCycle);
}

bool chaosRunaway(const ChaosState& s) {
    // Written so that NaN counts as a runaway.
    return !(std::fabs(s.x) <= kChaosRunawayLimit && std::fabs(s.y) <= kChaosRunawayLimit &&
             std::fabs(s.z) <= kChaosRunawayLimit);
}

// Full scale is reached at x = -20 and 20; the clamp flattens excursions past that.
double lorenzOutput(const ChaosState& s) { return std::clamp(s.x * kLorenzScale, -1.0, 1.0); }
// The offset recentres x, so full scale lies at 1.1638 +- 10.45, that is -9.2862 and 11.6138.
double rosslerOutput(const ChaosState& s) { return std::clamp((s.x - kRosslerCentre) * kRosslerScale, -1.0, 1.0); }

}  // namespace ov
