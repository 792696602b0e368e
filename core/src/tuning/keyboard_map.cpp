/*
 * Reads a Scala keyboard map: seven header numbers, then one mapping entry per line. The header is
 * gathered as doubles, range-checked and only then converted and stored, so the mapping loop works
 * with a size already checked against its limit. Success or failure is recorded in both the map
 * and the result.
 */
#include "tuning/keyboard_map.h"

#include <cmath>

#include "tuning/parse_decimal.h"
#include "tuning/scala_text.h"

namespace ov {

namespace {

constexpr int kHeaderValues = 7;
constexpr int64_t kEntryDigitCap = 1000000000;

// Marks the map invalid but does not reset fields already stored, so after a failure only valid
// tells whether they may be used.
bool fail(KeyboardMap* map, TuningResult* result, const char* message) {
    map->valid = false;
    result->ok = false;
    result->message = message;
    return false;
}

// Both ends count as inside. A NaN is outside, because both comparisons with it are false.
bool inRange(double v, double lo, double hi) { return v >= lo && v <= hi; }

}  // namespace

bool parseKeyboardMap(const char* text, size_t length, KeyboardMap* map, TuningResult* result) {
    if (map == nullptr || result == nullptr) return false;
    // A parsed map starts from A = 440 Hz at key 69, unlike the default map.
    *map = KeyboardMap{};
    map->referenceNote = 69;
    map->referenceHz = 440.0;
    // -1 means unmapped, so a position the file does not reach reads the same as an "x" entry.
    for (int32_t& entry : map->mapping) entry = -1;
    map->valid = false;
    result->ok = false;
    result->message = nullptr;
    result->mapEntries = 0;

    if (text == nullptr) return fail(map, result, "no text");
    if (length == 0) return fail(map, result, "empty file");
    if (length > kMaxTuningTextBytes) return fail(map, result, "file too large");

    ScalaLineReader lines(text, length);
    TextSpan line;
    double header[kHeaderValues] = {};
    int values = 0;
    // The count is tested before a line is taken; the other way round, the first mapping entry
    // could be consumed and lost.
    while (values < kHeaderValues && lines.next(&line)) {
        if (!isScalaValueLine(line, true)) continue;
        const TextSpan token = firstScalaToken(line, true);
        const char* numberEnd = nullptr;
        // The number must fill the token: "60a" reads as 60 but stops at the "a", so it is
        // refused.
        if (!parseDecimal(token.begin, token.end, &header[values], &numberEnd) || numberEnd != token.end) {
            return fail(map, result, "malformed keyboard-map header");
        }
        ++values;
    }
    if (values < kHeaderValues) return fail(map, result, "keyboard map has fewer than seven header values");

    // Checked as truncated doubles, so a huge value never reaches an integer conversion.
    const double mapSize = std::trunc(header[0]);
    const double firstNote = std::trunc(header[1]);
    const double lastNote = std::trunc(header[2]);
    const double middleNote = std::trunc(header[3]);
    const double referenceNote = std::trunc(header[4]);
    const double referenceHz = header[5];
    const double octaveDegree = std::trunc(header[6]);
    if (!inRange(mapSize, 0, KeyboardMap::kMaxMapSize)) return fail(map, result, "map size out of range");
    // Equal first and last notes pass, giving a range of one key. Truncation has already happened,
    // so 127.9 counts as 127.
    if (!inRange(firstNote, 0, 127) || !inRange(lastNote, 0, 127) || firstNote > lastNote) {
        return fail(map, result, "first/last MIDI note out of range");
    }
    if (!inRange(middleNote, 0, 127) || !inRange(referenceNote, 0, 127)) {
        return fail(map, result, "middle/reference note out of range");
    }
    if (!(referenceHz > 0.0) || !std::isfinite(referenceHz) || referenceHz > KeyboardMap::kMaxReferenceHz) {
        return fail(map, result, "reference frequency out of range");
    }
    if (!inRange(octaveDegree, -KeyboardMap::kMaxDegree, KeyboardMap::kMaxDegree)) {
        return fail(map, result, "formal-octave degree out of range");
    }
    map->mapSize = static_cast<int32_t>(mapSize);
    map->firstNote = static_cast<int32_t>(firstNote);
    map->lastNote = static_cast<int32_t>(lastNote);
    map->middleNote = static_cast<int32_t>(middleNote);
    map->referenceNote = static_cast<int32_t>(referenceNote);
    map->referenceHz = referenceHz;
    map->octaveDegree = static_cast<int32_t>(octaveDegree);

    int32_t entries = 0;
    // Running out of lines is not an error. With a size of 12 and 7 entries, count becomes 7,
    // mapSize stays 12 and positions 7 to 11 keep -1. A size of 0 reads no entries, and lines
    // after the last entry are ignored.
    while (entries < map->mapSize && lines.next(&line)) {
        if (!isScalaValueLine(line, true)) continue;
        const TextSpan token = firstScalaToken(line, true);
        int32_t degree = -1;
        // Only the first character decides, and the degree stays -1.
        if (*token.begin != 'x' && *token.begin != 'X') {
            int64_t value = 0;
            if (!readScalaDigits(token, kEntryDigitCap, &value)) {
                return fail(map, result, "mapping entry is neither a degree nor 'x'");
            }
            if (value > KeyboardMap::kMaxDegree) return fail(map, result, "mapping degree out of range");
            degree = static_cast<int32_t>(value);
        }
        map->mapping[entries++] = degree;
    }

    map->count = entries;
    map->valid = true;
    result->mapEntries = entries;
    result->ok = true;
    return true;
}

}  // namespace ov
