#pragma once
// ov::Eq -- LEAST FORM (the effects chain's frame only). The three-band equaliser as the chain
// calls it: prepare and the per-sample process. Two instances per chain (left/mono and right).
//
// NOT BUILT YET: the low shelf, mid peak and high shelf, their setters and the analysis ring.
// process() is a bypass; the equaliser work replaces this file.
#include "fx/fx_rate.h"

namespace ov {

class Eq {
public:
    void prepare(double sampleRate) { sampleRate_ = effectRate(sampleRate); }
    void reset() {}

    // Bypass: the equaliser bands are not built yet.
    float process(float x) { return x; }

    bool isOff() const { return off_; }
    void setOff(bool off) { off_ = off; }
    double sampleRate() const { return sampleRate_; }

private:
    double sampleRate_ = kFxDefaultRate;
    bool off_ = true;
};

}  // namespace ov
