#pragma once
// Resolution of a Scala scale through a keyboard map into the 128-key frequency table, and the
// loader that parses a scale text and an optional map text and resolves them.
//
// Key n counts d = n - middleNote keys from the map's middle; with M keys per map period (the
// map size, or the scale's degree count for a linear map) and P scale degrees per map period
// (the octave degree, or the scale's count), key n plays degree index P * floor(d / M) + the
// degree at map position d mod M. Its frequency is referenceHz * 2^((cents(n) - cents(ref)) /
// 1200). Keys outside firstNote..lastNote play 12-tone equal temperament at A = 440 Hz; retuned
// keys on unmapped positions take the frequency of the nearest sounding key below (or, failing
// that, above). Cost: 128 exp2 calls, no allocation.
#include <cstddef>

#include "tuning/keyboard_map.h"
#include "tuning/note_frequency_table.h"
#include "tuning/scala_scale.h"
#include "tuning/tuning_result.h"

namespace ov {

// Fills *table (isDefault false, resolved true) and writes ok, message, unmappedKeys and
// outsideKeys of *result. On failure the table is left empty and message is one of: "no scale",
// "no keyboard map", "map size resolves to zero", "the reference note is unmapped",
// "resolved pitch out of range" (a key more than 1000000 cents from the reference),
// "no key in the mapping sounds", "resolved a non-finite or non-positive frequency".
bool resolveTuning(const ScalaScale& scale, const KeyboardMap& map, NoteFrequencyTable* table, TuningResult* result);

// Parses the scale text, then the map text when it is non-null and not empty (otherwise the
// default map), and resolves them. A failure of either parser is the result (a map failure
// without a message reads "bad keyboard map"); the table is then left empty. The result
// collects the scale's counts, the map's entry count and the resolution's key counts.
bool loadScala(const char* scaleText, size_t scaleLength, const char* mapText, size_t mapLength,
               NoteFrequencyTable* table, TuningResult* result);

}  // namespace ov
