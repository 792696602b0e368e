#pragma once
// ov::OscSlot: one of the voice's four oscillator slots: the virtual-analog core it derives
// from plus a wavetable core, one of which runs by the slot's core setting. Ports as
// ov::OscVA: in 0 FM, in 1 sync; out 0 audio, out 1 sync pulse. 2 in, 2 out.
#include "modules/osc_va.h"
#include "modules/osc_wt.h"

namespace ov {

class OscSlot final : public OscVA {
public:
    void prepare(const double& sampleRate) override;
    void reset() override;

    const wt::OscWt& wavetable() const { return wavetable_; }

private:
    wt::OscWt wavetable_;
};

}  // namespace ov
