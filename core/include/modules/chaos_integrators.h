#pragma once
// Chaotic LFO kernels: the Lorenz and Roessler systems integrated in real time, whose x
// coordinate the LFO module turns into its LORENZ and ROSSLER shapes (the effects' modulation
// LFOs use them too). The LFO module owns a ChaosState per system and re-seeds it by placing it
// at a hash-chosen time on a stored 128-point orbit; this file holds only the arithmetic.
//
//   Lorenz:   x' = 10 (y - x),  y' = x (28 - z) - y,  z' = x y - 8/3 z
//   Roessler: x' = -y - z,      y' = x + 0.2 y,       z' = 0.2 + z (x - 5.7)
//
// Orbit tables: 128 states along one trajectory on each attractor, one every 2.344 time units
// (300/128 rounded to whole 0.001 integration steps), spanning ~300 time units; placement maps
// u in [0, 1) to 300 u time units counting 300/128 per entry. The tables are generated data
// (tools/chaos_orbits).
// Cost: one RK4 step is 4 derivative evaluations (about 40 flops). Pure arithmetic on doubles,
// no allocation, audio-thread safe.
#include <array>

namespace ov {

struct ChaosState {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

inline constexpr int kChaosOrbitPoints = 128;
inline constexpr double kChaosOrbitSpan = 300.0;                                 // time units
inline constexpr double kChaosOrbitSpacing = kChaosOrbitSpan / kChaosOrbitPoints;  // 2.34375
using ChaosOrbit = std::array<ChaosState, kChaosOrbitPoints>;

extern const ChaosOrbit kLorenzOrbit;
extern const ChaosOrbit kRosslerOrbit;

// One classical fourth-order Runge-Kutta step of dt time units, in place.
void lorenzStep(double& x, double& y, double& z, double dt);
void rosslerStep(double& x, double& y, double& z, double dt);

// Put the state at time 300 u along the orbit table's trajectory (u in [0, 1); values outside
// are clamped into it): the nearest earlier entry, then RK4 steps of at most 0.05 to the rest.
void placeLorenz(double& x, double& y, double& z, const ChaosOrbit& orbit, double u);
void placeRossler(double& x, double& y, double& z, const ChaosOrbit& orbit, double u);

// --- Per-sample schedule used by the LFO ---------------------------------------------------
// Attractor time advanced per cycle of LFO phase: one LFO cycle covers about one orbit loop.
inline constexpr double kLorenzTimePerCycle = 0.7517;
inline constexpr double kRosslerTimePerCycle = 5.8561;
// Largest RK4 step; a sample that would need more than 0.4 time units is capped at 8 steps.
inline constexpr double kChaosMaxStep = 0.05;
inline constexpr double kChaosMaxAdvance = 0.4;
inline constexpr int kChaosCappedSteps = 8;
// A coordinate beyond this (or non-finite) means the integration ran away: re-seed.
inline constexpr double kChaosRunawayLimit = 2400.0;

// Advances the state by |phaseIncrement| LFO cycles: attractor time e = |d| * time-per-cycle;
// e >= 0.4 takes 8 steps of 0.05, otherwise 1 + trunc(e / 0.05) steps of e / n (none for e = 0).
void advanceLorenz(ChaosState& s, double phaseIncrement);
void advanceRossler(ChaosState& s, double phaseIncrement);

// True when the state must be re-seeded (a coordinate not finite or beyond the runaway limit).
bool chaosRunaway(const ChaosState& s);

// LFO output in [-1, 1]: Lorenz x * 0.05; Roessler (x - 1.1638) / 10.45, both limited.
double lorenzOutput(const ChaosState& s);
double rosslerOutput(const ChaosState& s);

}  // namespace ov
