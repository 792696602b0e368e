#pragma once
// The frequency of every MIDI key under one tuning: 128 entries in Hz for keys 0..127.
// Every tuning source (Scala scale and keyboard map, AnaMark text, built-in scale, a table
// handed over by the host or a tuning master) ends in one of these.
//
// The empty table (value-initialised, or after clear()) holds 128 zeros with isDefault true and
// resolved false; voices treat it as "no table" and play 12-tone equal temperament. A loader
// that succeeds writes 128 finite, positive frequencies, isDefault false and resolved true; a
// loader that fails leaves the table empty. Plain data, 1 KiB, no allocation.
#include <cstdint>

namespace ov {

struct NoteFrequencyTable {
    static constexpr int32_t kKeys = 128;

    double hz[kKeys] = {};
    bool isDefault = true;   // true while the table holds no resolved tuning
    bool resolved = false;   // true when hz holds 128 valid frequencies

    void clear() {
        for (double& f : hz) f = 0.0;
        isDefault = true;
        resolved = false;
    }
};

}  // namespace ov
