/*
 * Holds a fixed list of named scales and loads one by index into a frequency table. A scale is
 * stored either as Scala text, which goes through parseScala, or as a number of equal steps, from
 * which it is computed. Both ways end in one ScalaScale, which resolveTuning takes together with a
 * default-constructed keyboard map.
 */
#include "tuning/builtin_scales.h"

#include <cstdio>
#include <cstring>

#include "tuning/keyboard_map.h"
#include "tuning/scala_tuning.h"

namespace ov {

namespace {

// The scale texts as ".scl" files: file-name comment, empty comment, description, degree count,
// empty comment, one pitch per line (cents with five decimals, ratios as n/d).

constexpr const char* kJustText = R"scl(! just_5limit_12.scl
!
5-limit just intonation, 12-tone chromatic (classic ratios)
 12
!
 16/15
 9/8
 6/5
 5/4
 4/3
 45/32
 3/2
 8/5
 5/3
 9/5
 15/8
 2/1
)scl";

// Stacked fifths folded into one octave: the first pitch is seven fifths up and four octaves down,
// (3/2)^7 / 2^4 = 2187/2048.
constexpr const char* kPythagoreanText = R"scl(! pythagorean_12.scl
!
Pythagorean 12-tone scale, a chain of pure fifths (antiquity)
 12
!
 2187/2048
 9/8
 32/27
 81/64
 4/3
 729/512
 3/2
 6561/4096
 27/16
 16/9
 243/128
 2/1
)scl";

// Four of the 696.57843-cent fifths less two octaves give 386.31372 cents, which is the 5/4 third.
constexpr const char* kMeantoneText = R"scl(! meantone_quarter_comma.scl
!
Quarter-comma meantone, 12-tone (Renaissance keyboard tuning)
 12
!
 76.04900
 193.15686
 310.26471
 5/4
 503.42157
 579.47057
 696.57843
 25/16
 889.73529
 1006.84314
 1082.89214
 2/1
)scl";

constexpr const char* kWell1681Text = R"scl(! well_temperament_1681.scl
!
Well temperament of 1681, 12-tone (organ tuning treatise)
 12
!
 256/243
 192.18000
 32/27
 390.22500
 4/3
 1024/729
 696.09000
 128/81
 888.26999
 16/9
 1092.18000
 2/1
)scl";

constexpr const char* kWell1744Text = R"scl(! well_temperament_1744.scl
!
Well temperament of 1744, quarter syntonic comma (treatise)
 12
!
 135/128
 193.15686
 32/27
 5/4
 4/3
 45/32
 696.57843
 405/256
 889.73529
 16/9
 15/8
 2/1
)scl";

constexpr const char* kTritaveText = R"scl(! tritave_just_13.scl
!
13-step just scale repeating at the tritave 3/1 (1970s theory)
 13
!
 27/25
 25/21
 9/7
 7/5
 75/49
 5/3
 9/5
 49/25
 15/7
 7/3
 63/25
 25/9
 3/1
)scl";

constexpr const char* kSlendroText = R"scl(! slendro_just.scl
!
Just-intonation slendro for gender barung (gamelan practice)
 5
!
 8/7
 4/3
 14/9
 16/9
 2/1
)scl";

constexpr const char* kPelogText = R"scl(! pelog_just.scl
!
Just-intonation pelog, 7 tones (gamelan practice)
 7
!
 8/7
 6/5
 21/16
 3/2
 8/5
 7/4
 2/1
)scl";

}  // namespace

// Callers pick a scale by its position here. A row has either a text and 0 or a null text and a
// step count; loadBuiltinScale decides by the text alone. A text must have at least as many pitch
// lines as it declares, or parseScala refuses it.
const BuiltinScale kBuiltinScales[kBuiltinScaleCount] = {
    {"JUST", kJustText, 0},
    {"PYTHAG", kPythagoreanText, 0},
    {"MEANTONE", kMeantoneText, 0},
    {"WERCK 3", kWell1681Text, 0},
    {"KIRN 3", kWell1744Text, 0},
    {"19-EDO", nullptr, 19},
    {"24-EDO", nullptr, 24},
    {"31-EDO", nullptr, 31},
    {"BOHLEN-P", kTritaveText, 0},
    {"SLENDRO", kSlendroText, 0},
    {"PELOG", kPelogText, 0},
};

const char* builtinScaleName(int32_t index) {
    // The cast turns -1 into 4294967295, so one comparison covers both ends of the range.
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kBuiltinScaleCount)) return nullptr;
    return kBuiltinScales[index].name;
}

ScalaScale makeEdoScale(int32_t n) {
    ScalaScale scale;
    if (n < 1 || n > ScalaScale::kMaxDegrees) return scale;
    scale.count = n;
    // Pitches start at index 1, and the last one, n * 1200 / n, is the octave. Writing 1200.0
    // makes this a floating-point division: for n = 19 the first step is about 63.158 cents.
    for (int32_t k = 1; k <= n; ++k) scale.cents[k] = k * 1200.0 / n;
    std::snprintf(scale.description, sizeof scale.description, "%d equal divisions of the octave", n);
    scale.valid = true;
    return scale;
}

bool loadBuiltinScale(int32_t index, NoteFrequencyTable* table, TuningResult* result) {
    if (table == nullptr || result == nullptr) return false;
    result->clear();
    // Unsigned, so a negative index is refused too.
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kBuiltinScaleCount)) {
        table->clear();
        result->message = "no such built-in scale";
        return false;
    }
    const BuiltinScale& entry = kBuiltinScales[index];
    ScalaScale scale;
    if (entry.scalaText != nullptr) {
        if (!parseScala(entry.scalaText, std::strlen(entry.scalaText), &scale, result)) {
            table->clear();
            return false;
        }
    } else {
        scale = makeEdoScale(entry.edoCount);
        if (!scale.valid) {
            table->clear();
            result->message = "bad equal division";
            return false;
        }
        // parseScala fills these two itself; the computed path has to do it here.
        result->degrees = scale.count;
        result->declared = scale.count;
    }
    return resolveTuning(scale, KeyboardMap{}, table, result);
}

}  // namespace ov
