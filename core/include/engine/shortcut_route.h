// A legacy (source selector, depth) parameter pair mirrored into one route
// slot of the modulation matrix. Five of them exist; the engine keeps them
// sorted by source parameter index.
#pragma once

#include <cstdint>

namespace ov {

struct ShortcutRoute {
    int32_t sourceParam = -1;   // registry index of the source selector
    int32_t depthParam = -1;    // registry index of the depth, -1 for none
    uint16_t destination = 216; // modulation destination 0..215 (216 = unset)
    uint8_t sourceMapping = 0;  // 0: "OFF" + 50 sources; 2: the five-entry bus list
    uint64_t sourceStamp = 0;   // stamp of sourceParam seen last
    uint64_t depthStamp = 0;    // stamp of depthParam seen last
    int32_t routeSlot = -1;     // route slot 0..63 this pair occupies, -1 none
    int32_t lastSource = -1;    // source 0..49 last written, -1 none
};

}  // namespace ov
