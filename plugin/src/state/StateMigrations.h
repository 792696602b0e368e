// StateMigrations: carries a stored state of format version 1..8 forward to
// version 9, so that an old session sounds as it did when it was saved.
//
// Each format change that moved a setting from one place to another has a
// step. Route steps edit the local route table (before it is installed);
// parameter steps edit the "PARAM" elements of the stored "PARAMETERS"
// element. Steps are chosen by the document's format version v and run in a
// fixed order, each on the result of the previous ones; a version-9 (or
// newer) document passes through unchanged.
//
// Conventions of every step:
//   - a parameter's value is the "value" of its last "PARAM" element with
//     that "id"; a missing element, a missing value or a value that is not a
//     finite number reads as the default the step names;
//   - setting a parameter rewrites "value" on every element with that id,
//     with round-trip precision; it creates no element unless the step says so;
//   - rounding adds 0.5 and truncates toward zero;
//   - the depth of the route in slot s is "mod<s+1>_depth".
//
// Cost: each step scans the "PARAM" elements a few dozen times at most;
// message thread only, allocates.
#pragma once

#include "processor/RouteTable.h"
#include "state/StateXml.h"

#include <array>
#include <cstdint>

namespace pluginstate {

using RouteSlots = std::array<RouteSlot, RouteTable::kSlots>;

inline constexpr int kCurrentFormatVersion = 9;

// Route steps, before the routes are installed: v < 7 drops routes from or
// to the retired second ramp; with "PARAMETERS" present, v < 6 turns the old
// cabinet-size, output-pan and control-input selectors into routes, and
// v < 9 turns "lfo_to_cutoff" into an LFO 1 -> cutoff route.
// `parameters` may be null (a document without "PARAMETERS").
void migrateRoutes(int version, RouteSlots& routes, XmlNode* parameters);

// Parameter steps, in order: v < 2 output volume scale, v < 3 reverb model,
// v < 4 ensemble into the modulation effect, v < 5 wah voice into wah
// resonance, v < 7 frequency and modulation modes into tune mode and amount.
void migrateParameters(int version, XmlNode& parameters);

// The pieces of the steps that are formulas, for tests.

// The legacy route "addMigratedRoute": the first inactive slot gets
// {source, destination} and its depth parameter (when present) the amount.
// Sources above 49 and a full table add nothing.
void addMigratedRoute(RouteSlots& routes, XmlNode* parameters, int source, int destination, double amount);

// 0 Hz -> 0, 20000 Hz and above -> 50, logarithmic in between; odd in x.
double tuneAmountFromHz(double hz) noexcept;

struct LegacyTune {
    int32_t mode;
    float amount;  // -50..50
};
LegacyTune convertLegacyTune(bool isLfo, double rate, int freqMode, double freqAmt, int modMode,
                             double modAmt) noexcept;

// Wah resonance (0..4.2, single precision) of an old wah voice in ohms.
float wahResonanceFromVoice(double ohms) noexcept;

}  // namespace pluginstate
