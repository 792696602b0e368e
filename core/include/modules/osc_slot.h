#pragma once
// ov::OscSlot: one of the voice's four oscillator slots: the virtual-analog core it derives
// from plus a wavetable core; the slot's model picks which one runs (the wavetable core's
// model flag). The output slew limiter (rolloff) acts on the VA core only. Ports as
// ov::OscVA: in 0 FM, in 1 sync; out 0 audio, out 1 sync. 2 in, 2 out. Both cores carry the
// same 16-sample latency.
//
// The setters below write the settings that both cores share into both; the VA-only
// settings are the ov::OscVA setters, the wavetable-only ones reach the core through
// wavetable().
#include <algorithm>
#include <cmath>

#include "modules/osc_va.h"
#include "modules/osc_wt.h"

namespace ov {

class OscSlot final : public OscVA {
public:
    void prepare(const double& sampleRate) override;
    void reset() override;
    void process(const float* in, float* out) override {
        if (wavetable_.model()) {
            wavetable_.process(in, out);
            return;
        }
        OscVA::process(in, out);
    }
    GraphKernel graphKernel() const override;
    RunKernel runKernel() const override;

    // Pulse width of both cores, clamped to 0.05..0.95.
    void setPulseWidth(float pw) {
        const float clamped = std::isfinite(pw) ? std::clamp(pw, 0.05f, 0.95f) : 0.5f;
        OscVA::setPulseWidth(clamped);
        wavetable_.setPulseWidth(clamped);
    }
    // A width already within 0.05..0.95 or NaN, as std::clamp to that range leaves any value:
    // setPulseWidth's result without its clamps (which would change nothing), a NaN read as 0.5.
    void setClampedPulseWidth(float pw) {
        const float width = pw == pw ? pw : 0.5f;
        OscVA::setPulseWidthInRange(width);
        wavetable_.setPulseWidthInRange(width);
    }
    void setFrequency(double hz) {
        OscVA::setFrequency(hz);
        wavetable_.setFrequency(hz);
    }
    void setFmDepth(double depth) {
        OscVA::setFmDepth(depth);
        wavetable_.setFmDepth(depth);
    }
    void setSyncMode(int32_t mode);     // VA 0..2; wavetable 0, 1, or 2 for anything above 1
    void setPhaseMode(int32_t mode);
    void setPhase(double phase);
    void setModel(int32_t model) { wavetable_.setModel(model != 0); }
    void setWavetableWave(int32_t wave) { wavetable_.setWave(wave); }

    int32_t model() const { return wavetable_.model() ? 1 : 0; }
    const wt::OscWt& wavetable() const { return wavetable_; }
    wt::OscWt& wavetable() { return wavetable_; }

private:
    static void run(Module& module, const float* base, const int32_t* offsets, float* out, int32_t n);
    wt::OscWt wavetable_;
};

}  // namespace ov
