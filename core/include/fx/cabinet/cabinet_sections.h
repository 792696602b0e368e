// A cabinet described as a list of filter sections, and the two lists the cabinets use:
// buildCabinetSections models a cabinet from its physical record (enclosure, box resonance,
// baffle step, cone dip and breakup modes, high-frequency ceiling, off-axis beaming), and
// buildVoicedSections is the hand-voiced list of cabinet 0 against which the others are
// calibrated. Both scale every frequency by 1 / ratio (a larger cabinet moves everything down);
// the kernels use ratio 1, the size stage other ratios. At most 10 sections from any record.
#pragma once

#include <cstdint>

#include "fx/cabinet/cabinet_spec.h"

namespace ov {

enum class SectionType : int32_t {
    Highpass = 0,         // second order, q
    Lowpass = 1,          // second order, q
    Peak = 2,             // q, gain
    LowShelf = 3,         // slope 1, gain
    OnePoleHighpass = 4,  // first order
    OnePoleLowpass = 5,   // first order
};

struct CabinetSection {
    SectionType type = SectionType::Peak;
    double freqHz = 1000.0;
    double q = 0.707;
    double gainDb = 0.0;
};

struct CabinetSections {
    static constexpr int32_t kMaxSections = 12;
    CabinetSection sections[kMaxSections];
    int32_t count = 0;

    // Writes the next section; a full list stays as it is (no record reaches the capacity).
    void append(SectionType type, double freqHz, double q, double gainDb);
};

CabinetSections buildCabinetSections(const CabinetSpec& spec, double ratio, bool offAxis);
CabinetSections buildVoicedSections(double ratio);

}  // namespace ov
