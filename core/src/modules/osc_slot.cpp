#include "modules/osc_slot.h"

namespace ov {

void OscSlot::prepare(const double& sampleRate) {
    wavetable_.prepare(sampleRate);
    OscVA::prepare(sampleRate);
}

void OscSlot::reset() {
    OscVA::reset();
    wavetable_.reset();
}

}  // namespace ov
