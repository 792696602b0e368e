/*
 * Turns constant rows into the reverb algorithm table and the early tap sets. Each public function
 * keeps its result in a function-local static, built once on the first call even with several
 * threads, and returns a reference that later calls share. Building the table also calls
 * roomEarlyTaps and realRoomTaps, so that first call allocates and computes.
 */
#include "fx/reverb/reverb_algorithm.h"

#include "fx/reverb/image_source_taps.h"
#include "reverb_algorithm_table.h"

namespace ov {
namespace {

template <int32_t N>
std::vector<EarlyTap> storedSet(const EarlyTapRow (&rows)[N]) {
    std::vector<EarlyTap> taps;
    taps.reserve(N);
    for (const EarlyTapRow& r : rows) {
        EarlyTap t;
        // A stored tap reaches both ears at one time; its cross gains keep EarlyTap's defaults.
        t.timeLeftMs = t.timeRightMs = r.timeMs;
        t.leftFromLeft = r.leftFromLeft;
        t.rightFromRight = r.rightFromRight;
        taps.push_back(t);
    }
    return taps;
}

std::vector<double> listed(const double (&ms)[5]) {
    std::vector<double> v;
    // Entries of zero or less are unused slots: 3, 5, 0, 0, 0 gives a list of two.
    for (double d : ms)
        if (d > 0.0) v.push_back(d);
    return v;
}

std::array<ReverbAlgorithm, 10> buildTable() {
    std::array<ReverbAlgorithm, 10> table;
    // The row count must not exceed the table's 10 entries; with fewer rows the remaining entries
    // stay as constructed.
    for (int32_t k = 0; k < kReverbAlgorithmRowCount; ++k) {
        const ReverbAlgorithmRow& r = kReverbAlgorithmRows[k];
        ReverbAlgorithm& a = table[k];
        a.name = r.name;
        for (int32_t i = 0; i < ReverbAlgorithm::kLines; ++i) a.lineMs[i] = r.lineMs[i];
        a.diffuserMsL = listed(r.diffuserMsL);
        a.diffuserMsR = listed(r.diffuserMsR);
        a.diffuserScale = r.diffuserScale;
        a.dampingScale = r.dampingScale;
        a.dampingFloor = r.dampingFloor;
        a.quantizeBits = r.quantizeBits;
        a.modDepthScale = r.modDepthScale;
        a.modRateScale = r.modRateScale;
        a.envelopeMode = r.envelopeMode;
        a.bassScale = r.bassScale;
        a.trebleScale = r.trebleScale;
        a.decayTilt = r.decayTilt;
        a.earlyFeed = r.earlyFeed;
        a.earlyCutoffHz = r.earlyCutoffHz;
        a.earlyScalesWithSize = r.earlyScalesWithSize;
        // The entry gets its own copy of the set; with another earlySet value, earlyTaps stays as
        // constructed.
        if (r.earlySet == EarlySet::Room) a.earlyTaps = roomEarlyTaps();
        else if (r.earlySet == EarlySet::Computed) a.earlyTaps = realRoomTaps();
    }
    return table;
}

}  // namespace

const std::array<ReverbAlgorithm, 10>& reverbAlgorithms() {
    static const std::array<ReverbAlgorithm, 10> table = buildTable();
    return table;
}

const std::vector<EarlyTap>& defaultEarlyTaps() {
    static const std::vector<EarlyTap> taps = storedSet(kDefaultEarlyRows);
    return taps;
}

const std::vector<EarlyTap>& roomEarlyTaps() {
    static const std::vector<EarlyTap> taps = storedSet(kRoomEarlyRows);
    return taps;
}

}  // namespace ov
