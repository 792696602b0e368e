#pragma once
// A Scala keyboard map: which MIDI keys are retuned, which scale degree each key plays, and which
// key sounds at which reference frequency.
//
// Keys firstNote..lastNote are retuned; the others keep 12-tone equal temperament at A = 440 Hz.
// Counting from middleNote, the map repeats every mapSize keys (mapSize 0: every key is the next
// scale degree); entry r of the map is the degree that position r plays within one period, -1
// (written "x") leaves it unmapped. One map period advances octaveDegree scale degrees (0: the
// scale's own period, its last degree). referenceNote sounds at referenceHz.
//
// A value-initialised map is the default map used when no map text is given: linear, all keys
// retuned, key 60 as middle and reference at 261.6255653005986 Hz (C4 of 12-tone equal
// temperament at A = 440 Hz). Plain data, about 2 KiB.
#include <cstddef>
#include <cstdint>

#include "tuning/scala_text.h"
#include "tuning/tuning_result.h"

namespace ov {

struct KeyboardMap {
    static constexpr int32_t kMaxMapSize = 512;
    static constexpr int32_t kMaxDegree = 1024;
    static constexpr double kMaxReferenceHz = 10000000.0;
    static constexpr double kDefaultReferenceHz = 261.6255653005986;

    int32_t mapSize = 0;        // 0..512, 0 = linear
    int32_t firstNote = 0;      // 0..127
    int32_t lastNote = 127;     // firstNote..127
    int32_t middleNote = 60;    // 0..127, the key of map entry 0
    int32_t referenceNote = 60; // 0..127
    double referenceHz = kDefaultReferenceHz;  // (0, 1e7]
    int32_t octaveDegree = 0;   // -1024..1024, 0 = the scale's period
    int32_t mapping[kMaxMapSize] = {};  // degree per map position, -1 = unmapped
    int32_t count = 0;          // entries read from text
    bool valid = true;
};

// Parses length bytes of keyboard-map text: seven header values (map size, first note, last note,
// middle note, reference note, reference frequency, octave degree; all but the frequency
// truncated toward zero), then up to map-size entries, each a degree 0..1024 or "x". Entries
// the text does not give are unmapped. Writes ok, message and mapEntries of *result; on failure
// *map is invalid and message is one of: "no text", "empty file", "file too large",
// "malformed keyboard-map header", "keyboard map has fewer than seven header values",
// "map size out of range", "first/last MIDI note out of range",
// "middle/reference note out of range", "reference frequency out of range",
// "formal-octave degree out of range", "mapping entry is neither a degree nor 'x'",
// "mapping degree out of range". One pass, no allocation.
bool parseKeyboardMap(const char* text, size_t length, KeyboardMap* map, TuningResult* result);

}  // namespace ov
