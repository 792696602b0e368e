#pragma once
// The summary of a measured dB curve on the response grid (filter_response_status.h):
//   findResponseEdges  the peak (highest point, the lowest index winning ties), the -3 dB
//                      edges on either side of it (0 where the curve never falls 3 dB on that
//                      side), and FR_MULTI_PEAK when more than one local peak has a prominence
//                      of 3 dB or more (its height above the higher of the lowest points
//                      reached walking down either side until the curve rises above it)
//   responseEdge       from `start`, steps by `step` while the curve stays above `threshold`;
//                      the crossing interpolated on a logarithmic frequency axis, or 0 when the
//                      curve leaves the grid first
// Pure functions of the curve; cost: a few passes over n points.
#include <cstdint>

#include "filters/filter_response_status.h"

namespace ov {

void findResponseEdges(const float* db, int32_t n, FilterResponseStatus& status);
double responseEdge(const float* db, int32_t n, int32_t start, int32_t step, double threshold);

}  // namespace ov
