/*
 * Runs one filter bank on a signal and, when enabled, a second twin bank on a signal read through
 * a pointer, both under the same cutoff offset. The work is offered per sample through step, per
 * block through run, and for two slots at once through runPair. The block forms hand over to the
 * bank's own block code only when no twin is involved.
 */
#include "modules/filter_slot.h"

namespace ov {

FilterSlot::FilterSlot() : twin_(std::make_unique<FilterBank>()) {}

FilterSlot::~FilterSlot() = default;

void FilterSlot::prepare(const double& sampleRate) {
    bank_.prepare(sampleRate);
    twin_->prepare(sampleRate);
    twinOutput_ = 0.0f;
}

void FilterSlot::reset() {
    bank_.reset();
    twin_->reset();
    twinOutput_ = 0.0f;
}

void FilterSlot::process(const float* in, float* out) { step(in, out); }

GraphKernel FilterSlot::graphKernel() const { return &directKernelVia<FilterSlot, &FilterSlot::step>; }

inline void FilterSlot::step(const float* in, float* out) {
    // A disabled slot gives silence on both outputs and leaves the banks unprocessed, so their
    // state is held.
    if (!enabled_) {
        out[0] = 0.0f;
        twinOutput_ = 0.0f;
        return;
    }
    bank_.process(in, out);
    if (twinEnabled_) {
        // The twin shares the main path's cutoff offset.
        const float twinIn[2] = {twinSource_ != nullptr ? *twinSource_ : 0.0f, in[1]};
        // Has to come after bank_.process and before the twin's own process call.
        twin_->adoptCutoffWork(bank_);
        twin_->process(twinIn, &twinOutput_);
    }
}

void FilterSlot::run(Module& module, const float* base, const int32_t* offsets, float* out, int32_t n) {
    FilterSlot& f = static_cast<FilterSlot&>(module);
    // The enable flags are tested once for the whole block. A disabled slot also takes the loop
    // below, which writes its zeros.
    if (f.enabled_ && !f.twinEnabled_) {
        f.bank_.processRun(base + offsets[0], base + offsets[1], out, n);
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        const float in[2] = {base[offsets[0] + i], base[offsets[1] + i]};
        f.step(in, out + i);
    }
}

RunKernel FilterSlot::runKernel() const { return &run; }

// Both modules must really be FilterSlot objects, as the casts are unchecked. If either slot is
// disabled or has its twin on, a runs to its end before b starts.
void FilterSlot::runPair(Module& a, const float* baseA, const int32_t* offsetsA, float* outA, int32_t nA, Module& b,
                         const float* baseB, const int32_t* offsetsB, float* outB, int32_t nB) {
    FilterSlot& fa = static_cast<FilterSlot&>(a);
    FilterSlot& fb = static_cast<FilterSlot&>(b);
    if (fa.enabled_ && !fa.twinEnabled_ && fb.enabled_ && !fb.twinEnabled_) {
        FilterBank::processRunPair(fa.bank_, baseA + offsetsA[0], baseA + offsetsA[1], outA, nA, fb.bank_,
                                   baseB + offsetsB[0], baseB + offsetsB[1], outB, nB);
        return;
    }
    run(a, baseA, offsetsA, outA, nA);
    run(b, baseB, offsetsB, outB, nB);
}

}  // namespace ov
