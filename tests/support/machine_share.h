// How much of a long sweep or seeded run a test plays on this machine.
//
// A few single-threaded suites walk long lists of cases (mutated states,
// filter models at many frequencies, random patches). On a machine with eight
// or more usable cores they walk the whole list; on fewer they walk a share
// in proportion to the cores (never fewer than the test's minimum), so that
// the whole suite fits a small machine's time. The cases a machine runs are
// always the same ones for its size: the first of a seed list, or a sweep's
// cases spread evenly over it. ORVANE_TEST_FULL=1 runs every case anywhere.
#pragma once

#include <sched.h>

#include <algorithm>
#include <cstdlib>

namespace ovtest {

// The processors this process may run on (what taskset or a container allows,
// not the machine's total).
inline int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

inline constexpr int kFullShareCores = 8;

// How many of `full` cases this machine runs, at least `minimum`.
inline int casesForThisMachine(int full, int minimum) {
    const char* all = std::getenv("ORVANE_TEST_FULL");
    if (all != nullptr && *all != '\0' && *all != '0') return full;
    const int cores = std::min(usableCores(), kFullShareCores);
    const int share = static_cast<int>((static_cast<long long>(full) * cores + kFullShareCores - 1) / kFullShareCores);
    return std::clamp(share, std::min(minimum, full), full);
}

// For a sweep of `total` cases of which this machine runs `count`: whether the
// case at `index` is one of them. The chosen cases are spread evenly over the
// sweep and always include its first.
inline bool caseRuns(int index, int total, int count) {
    if (count >= total) return true;
    if (count <= 0) return false;
    // Case k of the chosen is the sweep's floor(k * total / count).
    const long long k = (static_cast<long long>(index) * count + total - 1) / total;
    return k * total / count == index;
}

}  // namespace ovtest
