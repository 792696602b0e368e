#pragma once
// Small helpers shared by the tuning tests.
#include <cmath>
#include <string>

#include "tuning/note_frequency_table.h"

namespace tuning_test {

constexpr double kC4Hz = 261.6255653005986;

// 12-tone equal temperament at A = 440 Hz.
inline double equalHz(int key) { return 440.0 * std::exp2((key - 69) / 12.0); }

inline bool isEmptyTable(const ov::NoteFrequencyTable& t) {
    if (!t.isDefault || t.resolved) return false;
    for (double f : t.hz) {
        if (f != 0.0) return false;
    }
    return true;
}

// A Scala scale text in the ordinary layout from a description, a count and pitch lines.
inline std::string scl(const std::string& count, std::initializer_list<const char*> pitches) {
    std::string s = "! test.scl\n!\nTest scale\n " + count + "\n!\n";
    for (const char* p : pitches) s += std::string(" ") + p + "\n";
    return s;
}

}  // namespace tuning_test
