/*
 * Keeps the wavetable sets and calibration tables of one host rate held at a time, moving the hold
 * when the rate changes and giving it up on destruction.
 */
#include "engine/rate_table_hold.h"

#include <cmath>

#include "dsp/rate_cache.h"
#include "filters/filter_calibration.h"
#include "modules/wavetable_set.h"

namespace ov {

RateTableHold::~RateTableHold() { letGo(); }

void RateTableHold::hold(double hostRate) {
    const double rate = hostRate > 0.0 && std::isfinite(hostRate) ? hostRate : 0.0;
    if (rateCacheKey(rate) == rateCacheKey(rate_)) return;
    if (rate > 0.0) {
        freeSparesBesides(rate);
        wt::holdTableSets(rate);
        holdCalibrationTables(rate);
    }
    // The new rate is held before the old one is let go; an unusable rate counts as 0 and only
    // lets go.
    letGo();
    rate_ = rate;
}

void RateTableHold::freeSparesBesides(double hostRate) {
    if (!(hostRate > 0.0) || !std::isfinite(hostRate)) return;
    wt::trimTableSetsBesides(hostRate);
    trimCalibrationTablesBesides(hostRate);
}

void RateTableHold::letGo() {
    if (rate_ > 0.0) {
        wt::releaseTableSets(rate_);
        releaseCalibrationTables(rate_);
        rate_ = 0.0;
    }
    wt::trimTableSets();
    trimCalibrationTables();
}

}  // namespace ov
