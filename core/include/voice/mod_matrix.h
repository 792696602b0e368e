#pragma once
// ov::ModMatrix: the instrument's modulation routes, shared by all voices. Up to 64 routes,
// each a (source, destination, depth) with a unique id. The matrix keeps the routes whose
// destination lives in each voice ahead of those whose destination is global (an effect
// setting, moved once per block for the whole instrument), and maintains what the voices'
// per-sample code needs to touch only what is routed: the source masks per partition and the
// list of distinct routed destinations (each accumulator to clear named once).
//
// Route ids start at 1, grow by one per added route and are never reused. Adding, removing
// and rebuilding allocate nothing and cost O(64). The engine's audio thread is the only one
// that changes or reads a matrix.
#include <cstdint>

#include "voice/mod_routing.h"

namespace ov {

// One route. depth is the route slot's depth parameter (-15..15, 0 when not finite);
// scaledDepth = depth x the destination's scale, in the destination's unit per unit of source.
struct ModRoute {
    uint16_t source = 0;
    uint16_t destination = 0;
    float depth = 0.0f;
    float scaledDepth = 0.0f;
    int32_t id = 0;
};

class ModMatrix {
public:
    static constexpr int32_t kMaxRoutes = kModRouteSlotCount;

    // scale: one float per destination (not owned; null = every scale 1). The global mask
    // starts empty: setGlobalDestMask, then rebuild.
    ModMatrix(const float* scaleTable, uint64_t scaleCount);
    // The instrument's matrix: kModDestScale over 216 destinations, kGlobalDestMask, rebuilt.
    ModMatrix();

    void setGlobalDestMask(const uint64_t (&mask)[kModMaskWords]);

    // Appends a route with the next id and rebuilds; returns the id, or 0 (nothing changes)
    // when 64 routes exist. The caller has checked source and destination.
    int32_t addRoute(uint16_t source, uint16_t destination, float depth);
    // Removes the route with this id (the last route takes its place, then rebuild); false
    // and nothing changes when no route has it.
    bool removeRoute(int32_t id);
    // New depth for the route with this id (0 when not finite), with its scaled depth; the
    // partition and masks do not change. False when no route has the id.
    bool setRouteDepth(int32_t id, float depth);

    // Stable partition (per-voice destinations first), source masks and destination list.
    // Returns destCount.
    int32_t rebuild();
    // Source masks of both partitions from the current routes.
    void updateSourceMasks();

    // scale of a destination: 1 without a table or beyond its count.
    float scaleOf(uint16_t destination) const;
    bool isGlobal(uint16_t destination) const {
        return destination < 512 && ((globalDestMask_[destination >> 6] >> (destination & 63)) & 1u) != 0;
    }
    // True when some route (of either partition) targets the destination: a bit test below
    // 512 (the voices ask some ninety times per route change), a scan of the list above.
    bool isRouted(uint16_t destination) const {
        if (destination < 64 * kModMaskWords) return ((routedDestMask_[destination >> 6] >> (destination & 63)) & 1u) != 0;
        return isListed(destination);
    }

    int32_t count() const { return count_; }
    int32_t perVoiceCount() const { return perVoiceCount_; }
    const ModRoute& route(int32_t i) const { return routes_[i]; }
    const ModRoute* routes() const { return routes_; }
    // Bit s of word 0 (sources are below 64) set when a route of that partition reads s.
    uint64_t perVoiceSourceMask() const { return perVoiceSourceMask_[0]; }
    uint64_t globalSourceMask() const { return globalSourceMask_[0]; }
    const uint64_t* globalDestMask() const { return globalDestMask_; }
    int32_t nextId() const { return nextId_; }
    // Distinct routed destinations: [0, perVoiceDestCount) those of per-voice routes in
    // route order, then the further ones of global routes.
    const uint16_t* destList() const { return destList_; }
    // The listed destinations below 512 as a set (bit d of word d / 64).
    const uint64_t* routedDestMask() const { return routedDestMask_; }
    int32_t destCount() const { return destCount_; }
    int32_t perVoiceDestCount() const { return perVoiceDestCount_; }

private:
    float scaledDepthOf(uint16_t destination, float depth) const { return depth * scaleOf(destination); }
    bool isListed(uint16_t destination) const;

    const float* scaleTable_;
    uint64_t scaleCount_;
    ModRoute routes_[kMaxRoutes] = {};
    int32_t count_ = 0;
    int32_t perVoiceCount_ = 0;
    uint64_t globalDestMask_[kModMaskWords] = {};
    uint64_t perVoiceSourceMask_[kModMaskWords] = {};
    uint64_t globalSourceMask_[kModMaskWords] = {};
    int32_t nextId_ = 1;
    uint16_t destList_[kMaxRoutes] = {};
    uint64_t routedDestMask_[kModMaskWords] = {};  // the list's destinations below 512
    int32_t destCount_ = 0;
    int32_t perVoiceDestCount_ = 0;
};

}  // namespace ov
