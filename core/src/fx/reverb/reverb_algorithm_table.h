#pragma once
// The raw rows behind reverbAlgorithms() and the two stored early sets (data in
// reverb_algorithm_table.cpp). Only reverb_algorithm.cpp turns them into records.
#include <cstdint>

namespace ov {

enum class EarlySet { Default, Room, Computed };

struct ReverbAlgorithmRow {
    const char* name;
    double lineMs[8];
    double diffuserMsL[5];  // unused entries are 0
    double diffuserMsR[5];
    double diffuserScale;
    double dampingScale;
    double dampingFloor;
    int32_t quantizeBits;
    double modDepthScale;
    double modRateScale;
    int32_t envelopeMode;
    double bassScale;
    double trebleScale;
    double decayTilt;
    double earlyFeed;
    double earlyCutoffHz;
    bool earlyScalesWithSize;
    EarlySet earlySet;
};

// A stored early tap: both ears at the same time, no cross gains, unfiltered.
struct EarlyTapRow {
    double timeMs;
    double leftFromLeft;
    double rightFromRight;
};

inline constexpr int32_t kReverbAlgorithmRowCount = 10;
inline constexpr int32_t kDefaultEarlyRowCount = 6;
inline constexpr int32_t kRoomEarlyRowCount = 7;

extern const ReverbAlgorithmRow kReverbAlgorithmRows[kReverbAlgorithmRowCount];
extern const EarlyTapRow kDefaultEarlyRows[kDefaultEarlyRowCount];
extern const EarlyTapRow kRoomEarlyRows[kRoomEarlyRowCount];

}  // namespace ov
