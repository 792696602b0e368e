/*
 * Sets up the tube shapers and rings of the compressor's saturation and holds its amount, drive
 * and normalisation.
 */
#include "fx/comp/comp_saturation.h"

#include <algorithm>
#include <iterator>

#include "modules/shaper_kernels.h"

namespace ov {

void CompSaturation::prepare(double sampleRate) {
    for (Shaper& s : shapers_) {
        s.prepare(sampleRate);
        s.setCurve(ShaperKernels::kTube);
        s.setDrive(1.0f);  // the drive gain 3 x atan(1/42): the amount drives the input instead
        s.setMix(1.0f);
    }
    reset();
}

void CompSaturation::reset() {
    for (Shaper& s : shapers_) s.reset();
    for (auto& ring : rings_) std::fill(std::begin(ring), std::end(ring), 0.0f);
    index_ = 0;
}

void CompSaturation::setAmount(float sat, float drive, float normalisation) {
    // Going from zero to a positive amount clears shapers and rings, so no old samples sound; a
    // change between positive amounts keeps them.
    if (sat_ == 0.0f && sat > 0.0f) reset();
    sat_ = sat;
    drive_ = drive;
    normalisation_ = normalisation;
}

}  // namespace ov
