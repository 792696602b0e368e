#pragma once
// ov::OtaRatePaths: the two rates an OTA model that oversamples when driven hard (CASCADE,
// PRO 3) runs its core at, each with its calibration: the base rate with the model's table for
// that rate, and twice the rate, between the filters' 2x resampling pair (SwitchedResampler2x:
// primed with the input and the model's last output on entry), with the table for the doubled
// rate. The model chooses the path sample by sample; its core reads the table's two rows at
// the modulated cutoff (cutoff x 2^octaves clamped to 20 Hz .. 0.45 x the core's rate),
// looked up again only when that cutoff changes.
// prepare binds both tables (the caches build a missing one: call it from prepare only) and
// designs the resampling filters; reset clears the resampler and the kept readings.
// Cost: a compare per core call when the cutoff holds, else a logarithm; an exp2 per sample
// when the offset moves; the resampling pair
// when oversampling.
#include "filters/filter_calibration.h"
#include "filters/filter_inputs.h"
#include "filters/filter_resampler_2x.h"

namespace ov {

class OtaRatePaths {
public:
    using TableForRate = const CalTable192x2* (*)(double sampleRate);

    void prepare(TableForRate table, double sampleRate) {
        bindCalLookup(base_, table(sampleRate), sampleRate);
        bindCalLookup(doubled_, table(2.0 * sampleRate), 2.0 * sampleRate);
        resampler_.setTaps(designFilterResampler());
        reset();
    }
    void reset() {
        baseReading_ = doubledReading_ = CalReading{};
        resampler_.reset();
    }
    // Another pair's kept offset factor and readings, when both read the same tables at the same
    // rates (the readings are kept with the cutoff they were read at, so any mismatch reads again).
    void adoptReadings(const OtaRatePaths& source) {
        if (source.base_.table != base_.table || source.base_.rate != base_.rate ||
            source.doubled_.table != doubled_.table || source.doubled_.rate != doubled_.rate)
            return;
        octaveFactor_ = source.octaveFactor_;
        baseReading_ = source.baseReading_;
        doubledReading_ = source.doubledReading_;
    }
    // The previous sample ran at twice the rate.
    bool oversampling() const { return resampler_.active(); }

    // One input sample x at the base rate (oversample: through the doubled path). core:
    // (double input, const CalReading& table rows at the cutoff) -> double output.
    template <class Core>
    double process(float x, bool oversample, float lastOut, double cutoffHz, double octaves, Core&& core) {
        const double factor = octaveFactor_.of(octaves);
        return resampler_.process(x, oversample, lastOut, [&](double v, bool doubled) {
            const CalLookup& cal = doubled ? doubled_ : base_;
            CalReading& reading = doubled ? doubledReading_ : baseReading_;
            return core(v, readCalLookup(cal, movedCutoff(cutoffHz, factor, kCalMaxFraction * cal.rate), reading));
        });
    }

private:
    CalLookup base_;
    CalLookup doubled_;
    CalReading baseReading_;
    CalReading doubledReading_;
    OctaveFactor octaveFactor_;
    SwitchedResampler2x<> resampler_;
};

}  // namespace ov
