/*
 * Measures a response curve in decibels: its highest point, the frequencies 3 dB below it on
 * either side, and whether several peaks stand out. The peak's index is the starting point for
 * both edge searches.
 */
#include "filters/response_edges.h"

#include <algorithm>
#include <cmath>

namespace ov {

double responseEdge(const float* db, int32_t n, int32_t start, int32_t step, double threshold) {
    int32_t e = start + step;
    while (e >= 0 && e < n && db[e] > threshold) e += step;
    // The curve ends before it falls to the threshold, so 0 reports no edge.
    if (e < 0 || e >= n) return 0.0;
    const int32_t inside = e - step;
    const double above = db[inside], below = db[e];
    // From -2 dB to -6 dB with a threshold of -3, t is 0.25: a quarter of the way in log
    // frequency.
    const double t = (above - threshold) / (above - below);
    const double lnInside = std::log(filterResponseFrequency(inside, n));
    return std::exp(lnInside + t * (std::log(filterResponseFrequency(e, n)) - lnInside));
}

void findResponseEdges(const float* db, int32_t n, FilterResponseStatus& status) {
    if (n <= 0) return;
    int32_t a = 0;
    for (int32_t i = 1; i < n; ++i)
        if (db[i] > db[a]) a = i;
    status.peakDb = db[a];
    status.peakHz = filterResponseFrequency(a, n);
    status.loHz = responseEdge(db, n, a, -1, status.peakDb - 3.0);
    status.hiHz = responseEdge(db, n, a, +1, status.peakDb - 3.0);
    if (n < 3) return;
    int32_t prominent = 0;
    for (int32_t m = 1; m + 1 < n; ++m) {
        // The strict test on the left counts a plateau once, at its first point.
        if (!(db[m] > db[m - 1] && db[m] >= db[m + 1])) continue;
        float leftLow = db[m], rightLow = db[m];
        for (int32_t j = m - 1; j >= 0 && db[j] <= db[m]; --j) leftLow = std::min(leftLow, db[j]);
        for (int32_t j = m + 1; j < n && db[j] <= db[m]; ++j) rightLow = std::min(rightLow, db[j]);
        if (static_cast<double>(db[m]) - std::max(leftLow, rightLow) >= 3.0) ++prominent;
    }
    if (prominent > 1) status.flags |= FR_MULTI_PEAK;
}

}  // namespace ov
