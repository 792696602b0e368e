/*
 * Resolves a Scala scale and a keyboard map into one frequency per key. loadScala parses the texts
 * and hands both records to resolveTuning, which turns each key into a degree index, the index
 * into cents, and the cents' distance from the reference note into Hz. Pitches are gathered in a
 * local array and reach the caller's table only after every key has passed, so a failure leaves a
 * cleared table and, from resolveTuning, a message.
 */
#include "tuning/scala_tuning.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace ov {

namespace {

// Limit on the distance from the reference note. It is about 833 octaves, so exp2 of it stays a
// normal double in both directions.
constexpr double kMaxResolvedCents = 1000000.0;

// Stores the message pointer without copying the text, so pass a string that outlives the result,
// such as a literal. The constant false lets callers fail in one return statement.
bool fail(NoteFrequencyTable* table, TuningResult* result, const char* message) {
    table->clear();
    result->ok = false;
    result->message = message;
    return false;
}

// Rounds toward minus infinity, where C++ division rounds toward zero: -1 / 12 gives 0 with
// remainder -1, the signs differ, and the result becomes -1. The divisor must not be zero.
int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if (a % b != 0 && (a < 0) != (b < 0)) --q;
    return q;
}

// The parser only makes maps inside these ranges; a record built by hand is checked the same way
// so that no field can index outside the mapping or the key range.
bool mapInRange(const KeyboardMap& map) {
    auto key = [](int32_t k) { return k >= 0 && k <= 127; };
    return map.valid && map.mapSize >= 0 && map.mapSize <= KeyboardMap::kMaxMapSize && key(map.firstNote) &&
           key(map.lastNote) && map.firstNote <= map.lastNote && key(map.middleNote) && key(map.referenceNote) &&
           map.referenceHz > 0.0 && map.referenceHz <= KeyboardMap::kMaxReferenceHz &&
           map.octaveDegree >= -KeyboardMap::kMaxDegree && map.octaveDegree <= KeyboardMap::kMaxDegree;
}

// A usable frequency: finite and a normal positive number (a subnormal Hz value would only
// carry denormals into the oscillators).
bool soundingHz(double hz) { return std::isfinite(hz) && hz >= DBL_MIN; }

}  // namespace

bool resolveTuning(const ScalaScale& scale, const KeyboardMap& map, NoteFrequencyTable* table, TuningResult* result) {
    if (table == nullptr || result == nullptr) return false;
    result->ok = false;
    result->message = nullptr;
    result->unmappedKeys = 0;
    result->outsideKeys = 0;

    if (!scale.valid || scale.count < 1 || scale.count > ScalaScale::kMaxDegrees) {
        return fail(table, result, "no scale");
    }
    if (!mapInRange(map)) return fail(table, result, "no keyboard map");

    // A map size of 0 means a linear layout, one scale degree per key; an octave degree of 0 means
    // that a period spans the whole scale.
    const int64_t keysPerPeriod = map.mapSize != 0 ? map.mapSize : scale.count;
    const int64_t degreesPerPeriod = map.octaveDegree != 0 ? map.octaveDegree : scale.count;
    if (keysPerPeriod < 1) return fail(table, result, "map size resolves to zero");

    // Degree index of a key, false when its map position is unmapped.
    auto degreeIndexOf = [&](int32_t key, int64_t* index) {
        const int64_t d = key - map.middleNote;
        const int64_t period = floorDiv(d, keysPerPeriod);
        // Flooring keeps the position in 0 .. keysPerPeriod - 1 below the middle note too. With 12
        // keys and middle note 60, key 59 has d = -1, period -1 and position 11; in a linear
        // 12-degree scale its index is -12 + 11 = -1.
        const int64_t position = d - period * keysPerPeriod;
        const int64_t degree = map.mapSize != 0 ? map.mapping[position] : position;
        if (degree < 0) return false;
        *index = degreesPerPeriod * period + degree;
        return true;
    };

    int64_t referenceIndex = 0;
    if (!degreeIndexOf(map.referenceNote, &referenceIndex)) {
        return fail(table, result, "the reference note is unmapped");
    }
    // Cents are taken relative to this value, so the reference note gets a delta of 0 and exactly
    // referenceHz when it lies inside the mapped range.
    const double referenceCents = scaleDegreeCents(scale, referenceIndex);

    double hz[NoteFrequencyTable::kKeys];
    bool open[NoteFrequencyTable::kKeys] = {};
    for (int32_t key = 0; key < NoteFrequencyTable::kKeys; ++key) {
        if (key < map.firstNote || key > map.lastNote) {
            // Keys outside the map's range keep equal temperament at A = 440 Hz: key 81 gives 880.
            // They are not marked open, so they can lend their pitch to unmapped neighbours below.
            hz[key] = 440.0 * std::exp2((key - 69) / 12.0);
            ++result->outsideKeys;
            continue;
        }
        int64_t index = 0;
        if (!degreeIndexOf(key, &index)) {
            hz[key] = 0.0;
            open[key] = true;
            ++result->unmappedKeys;
            continue;
        }
        const double delta = scaleDegreeCents(scale, index) - referenceCents;
        // The finite test is needed because a NaN would pass the magnitude comparison.
        if (!std::isfinite(delta) || std::fabs(delta) > kMaxResolvedCents) {
            return fail(table, result, "resolved pitch out of range");
        }
        hz[key] = map.referenceHz * std::exp2(delta / 1200.0);
    }

    // An unmapped key sounds like its nearest mapped neighbour, the one below first.
    for (int32_t key = 1; key < NoteFrequencyTable::kKeys; ++key) {
        // Clearing the flag lets a pitch travel up through a gap: with 60 mapped and 61 and 62
        // open, 61 copies 60 and then 62 copies 61.
        if (open[key] && !open[key - 1]) {
            hz[key] = hz[key - 1];
            open[key] = false;
        }
    }
    // Only open keys with no sounding key anywhere below them are left, so this pass fills the
    // bottom of the keyboard from above.
    for (int32_t key = NoteFrequencyTable::kKeys - 2; key >= 0; --key) {
        if (open[key] && !open[key + 1]) {
            hz[key] = hz[key + 1];
            open[key] = false;
        }
    }
    for (int32_t key = 0; key < NoteFrequencyTable::kKeys; ++key) {
        if (open[key]) return fail(table, result, "no key in the mapping sounds");
    }
    for (int32_t key = 0; key < NoteFrequencyTable::kKeys; ++key) {
        if (!soundingHz(hz[key])) return fail(table, result, "resolved a non-finite or non-positive frequency");
    }

    for (int32_t key = 0; key < NoteFrequencyTable::kKeys; ++key) table->hz[key] = hz[key];
    table->isDefault = false;
    table->resolved = true;
    result->ok = true;
    return true;
}

bool loadScala(const char* scaleText, size_t scaleLength, const char* mapText, size_t mapLength,
               NoteFrequencyTable* table, TuningResult* result) {
    if (table == nullptr || result == nullptr) return false;
    ScalaScale scale;
    if (!parseScala(scaleText, scaleLength, &scale, result)) {
        table->clear();
        return false;
    }
    KeyboardMap map;
    if (mapText != nullptr && mapLength > 0 && !parseKeyboardMap(mapText, mapLength, &map, result)) {
        result->ok = false;
        if (result->message == nullptr) result->message = "bad keyboard map";
        table->clear();
        return false;
    }
    // resolveTuning resets the other counts but not this one, so it survives the call. Without map
    // text it comes from the default-constructed map.
    result->mapEntries = map.count;
    return resolveTuning(scale, map, table, result);
}

}  // namespace ov
