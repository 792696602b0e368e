#pragma once
// The eleven built-in tunings, indexed 0..10 (the tuning selector's values 1..11): five
// historical 12-tone temperaments, three equal divisions of the octave and three non-octave or
// gamelan scales. Each is a Scala scale (kept as ".scl" text or as an equal-division count)
// resolved through the default keyboard map, so key 60 stays at 261.6255653005986 Hz (C4 of
// 12-tone equal temperament) and each key above or below steps one scale degree, repeating at
// the scale's last degree (the octave, or 3/1 for the tritave scale).
// Resolving one costs a parse of a few hundred bytes and 128 exp2 calls, once at start-up.
#include <cstdint>

#include "tuning/note_frequency_table.h"
#include "tuning/scala_scale.h"
#include "tuning/tuning_result.h"

namespace ov {

constexpr int32_t kBuiltinScaleCount = 11;

struct BuiltinScale {
    const char* name;       // display name, e.g. "JUST", "19-EDO"
    const char* scalaText;  // ".scl" text, or null for an equal division
    int32_t edoCount;       // steps per octave when scalaText is null, else 0
};

extern const BuiltinScale kBuiltinScales[kBuiltinScaleCount];

// Display name of built-in index 0..10; null outside that range.
const char* builtinScaleName(int32_t index);

// n equal steps of the octave (cents[k] = k * 1200 / n) for 1 <= n <= 1024; any other n gives an
// empty, invalid scale.
ScalaScale makeEdoScale(int32_t n);

// Clears *result, then resolves built-in index into *table (isDefault false, resolved true).
// Failures ("no such built-in scale" for an index outside 0..10, "bad equal division", or a
// parser or resolution message) return false and leave the table empty.
bool loadBuiltinScale(int32_t index, NoteFrequencyTable* table, TuningResult* result);

}  // namespace ov
