#include "filters/filter_options.h"

#include <algorithm>

namespace ov {
namespace {

// Values far outside every choice range are limited first, so the conversion stays defined.
int32_t nearest(float v) { return v == v ? static_cast<int32_t>(std::clamp(v, -1e6f, 1e6f) + 0.5f) : 0; }
int32_t nearestIn(float v, int32_t hi) { return std::clamp(nearest(v), 0, hi); }
float unit(float v) { return v == v ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

}  // namespace

FilterOptions filterOptionsFromValues(const float (&raw)[kFilterOptionCount]) {
    FilterOptions o;
    o.xpanderMode = nearestIn(raw[kOptXpanderMode], 14);
    o.thickness = raw[kOptThickness];  // the bank clamps
    o.driveChar = nearest(raw[kOptDriveChar]);  // the bank clamps
    o.lpgMode = nearestIn(raw[kOptLpgMode], 2);
    o.input = unit(raw[kOptInput]);
    o.waspResponse = nearestIn(raw[kOptWaspResponse], 3);
    o.waspVariant = nearestIn(raw[kOptWaspVariant], 1);
    o.vowel = unit(raw[kOptVowel]);
    o.skRevision = nearest(raw[kOptSkRevision]) != 0 ? 1 : 0;
    o.skResponse = nearest(raw[kOptSkResponse]) != 0 ? 1 : 0;
    o.cemSlope = nearestIn(raw[kOptCemSlope], 1);
    return o;
}

}  // namespace ov
