#pragma once
// The report every tuning loader fills in place: success, what was read, and on failure one
// static English message. Callers clear it (value-initialise or clear()) before a load; each
// parser step writes only its own fields, so a Scala load with a keyboard map reports the
// scale's, the map's and the resolution's counts in one record.
#include <cstdint>

namespace ov {

struct TuningResult {
    bool ok = false;
    // Scala: pitches read. AnaMark: keys set by the section the table was taken from.
    int32_t degrees = 0;
    int32_t declared = 0;      // the scale's declared degree count, limited to 1e9
    int32_t mapEntries = 0;    // mapping entries read from the keyboard-map text
    int32_t unmappedKeys = 0;  // retuned keys whose map position is unmapped (filled from a neighbour)
    int32_t outsideKeys = 0;   // keys outside the map's retuned range (12-tone equal temperament)
    bool sawCents = false;     // some pitch was written in cents
    bool sawRatio = false;     // some pitch was written as n/d

    // AnaMark texts only.
    int32_t formatVersion = 0;  // "FormatVersion" truncated to an integer, 0 when absent
    bool sawTuning = false;
    bool sawExactTuning = false;
    bool sawFunctionalTuning = false;
    bool sawMapping = false;
    bool sawAssignment = false;
    bool periodExtended = false;  // an [Exact Tuning] scale was repeated above its highest key

    const char* message = nullptr;  // static text; null when ok

    void clear() { *this = TuningResult{}; }
};

}  // namespace ov
