#pragma once
// ov::measureFilterImpulse: plays one small impulse (0.001, then silence; no cutoff offset)
// through the probe's bank, as it is configured and reset, and captures the response into the
// probe's buffer until it has decayed, or proves that it will not.
//
// Decay is judged per 256-sample block on the block peaks, past the probe's minimum length
// (0.05 s or more, longer than the longest comb delay, so a late first echo is never cut
// off): the capture stops settled as soon as a block falls below 1e-5 of the overall peak.
// Once 2 W blocks have also gone by without a new peak, the last 2 W
// block peaks are compared half against half: a newer half below 0.7 of the older one is still
// decaying; otherwise (a stalled decay) the capture stops, settled when the newer half is below
// 1e-4 of the peak, not settled when it is above 0.1 of it. At the probe's maximum length it
// stops not settled.
// A response left above 1e-4 of its peak is flagged FR_NOT_SETTLED (and FR_SELF_OSCILLATING
// above 0.1), and its last quarter is faded with a raised cosine so the truncated response ends
// smoothly. NaN or infinite output, or a response of exact silence, is FR_NON_FINITE.
// Returns the captured length (0 with FR_NON_FINITE) and sets status.irLength and the flags
// 1, 2, 16. Cost: at most maxLength samples of one filter model; allocates nothing.
#include <cstdint>

#include "filters/filter_probe.h"
#include "filters/filter_response_status.h"

namespace ov {

inline constexpr float kFilterProbeImpulse = 0.001f;

int32_t measureFilterImpulse(FilterProbe& probe, FilterResponseStatus& status);
// The same with any filter in place of the probe's bank (the probe gives buffer and sizing).
int32_t measureFilterImpulse(FilterModel& filter, FilterProbe& probe, FilterResponseStatus& status);

}  // namespace ov
