/*
 * Pairs the inherited OscVA with a wavetable oscillator behind one module. Preparation, reset,
 * sync and phase settings go to both, so either can take over with matching settings. run chooses
 * between them once per run by whether the wavetable has a model, and only the chosen one
 * advances.
 */
#include "modules/osc_slot.h"

#include <algorithm>
#include <cmath>

namespace ov {

void OscSlot::prepare(const double& sampleRate) {
    OscVA::prepare(sampleRate);
    wavetable_.prepare(sampleRate);
}

void OscSlot::reset() {
    OscVA::reset();
    wavetable_.reset();
}

GraphKernel OscSlot::graphKernel() const { return &directKernel<OscSlot>; }

void OscSlot::run(Module& module, const float* base, const int32_t* offsets, float* out, int32_t n) {
    OscSlot& o = static_cast<OscSlot&>(module);
    const float* fm = base + offsets[0];
    const float* sync = base + offsets[1];
    if (!o.wavetable_.model()) {
        o.OscVA::processRun(fm, sync, out, n);
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        const float in[2] = {fm[i], sync[i]};
        float y[2];
        o.wavetable_.process(in, y);
        out[i] = y[0];
        // The sync output fills a second column kRunLength after the first, so n must not exceed
        // kRunLength.
        out[kRunLength + i] = y[1];
    }
}

RunKernel OscSlot::runKernel() const { return &run; }

void OscSlot::setSyncMode(int32_t mode) {
    OscVA::setSyncMode(mode);
    // Folds out-of-range modes to the nearest end: -3 becomes 0 and 7 becomes 2.
    wavetable_.setSyncMode(mode <= 0 ? 0 : (mode == 1 ? 1 : 2));
}

void OscSlot::setPhaseMode(int32_t mode) {
    OscVA::setPhaseMode(mode);
    wavetable_.setPhaseMode(mode);
}

void OscSlot::setPhase(double phase) {
    OscVA::setPhase(phase);
    wavetable_.setPhase(phase);
}

}  // namespace ov
