#pragma once
// ov::WahSynthFilters: the "SYN" wah models, the instrument's own fourteen filter models run
// as a wah through two ov::FilterBank (one per channel). Wah model n (3..16) selects filter
// model n - 3; the wah drives only the cutoff, the resonance (the bank's user range 0..4.2),
// a drive of 1, and for four models the response:
//   SVF       morph 0, 1/3, 2/3        (low-pass, band-pass, high-pass)
//   15-MODE   mode row 3, 5, 7
//   STEINER   input blend 0, 0.5, 1
//   WASP      response 0, 1, 2
// The others ignore the response. LPG runs its LOWPASS mode with a 4.7 nF extra capacitor and
// a 5 Mohm load, fully lit (the gate stays at 1), so it acts as a resonant low-pass.
// Each bank holds its fourteen models in one heap block allocated at construction; prepare may
// build the filters' calibration tables; nothing allocates after it.
#include <cstdint>

#include "filters/filter_bank.h"

namespace ov {

class WahSynthFilters {
public:
    static constexpr int32_t kChannels = 2;
    static constexpr int32_t kFirstWahModel = 3;  // "SYN LADDER"

    // Prepares both banks and returns them to the ladder with drive 1.
    void prepare(double sampleRate);
    void reset();
    // Selects the filter for wah model (3..16) and applies resonance, drive and response.
    void setModel(int32_t wahModel, int32_t response, float reso);
    void setCutoff(double hz);
    float process(int32_t channel, float x);

    const FilterBank& bank(int32_t channel) const { return bank_[channel]; }
    FilterBank& bank(int32_t channel) { return bank_[channel]; }

private:
    FilterBank bank_[kChannels];
};

}  // namespace ov
