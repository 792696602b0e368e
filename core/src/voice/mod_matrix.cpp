/*
 * Stores modulation routes in a fixed array, per-voice routes first and global ones after them,
 * with their depths already scaled for the destination. Adding or removing a route ends in
 * rebuild, which restores that order and derives the destination list and the bit masks from it.
 * Routes change position in the process, so callers refer to them by id and not by index.
 */
#include "voice/mod_matrix.h"

#include <cmath>

namespace ov {

ModMatrix::ModMatrix(const float* scaleTable, uint64_t scaleCount) : scaleTable_(scaleTable), scaleCount_(scaleCount) {}

ModMatrix::ModMatrix() : ModMatrix(kModDestScale, kModDestinationCount) {
    setGlobalDestMask(kGlobalDestMask);
    rebuild();
}

// Only stores the mask; routes already present are not sorted again until the next rebuild.
void ModMatrix::setGlobalDestMask(const uint64_t (&mask)[kModMaskWords]) {
    for (int w = 0; w < kModMaskWords; ++w) globalDestMask_[w] = mask[w];
}

float ModMatrix::scaleOf(uint16_t destination) const {
    if (scaleTable_ == nullptr || destination >= scaleCount_) return 1.0f;
    return scaleTable_[destination];
}

// Returns the new route's id, or 0 when the array is full. A non-finite depth is stored as 0.
int32_t ModMatrix::addRoute(uint16_t source, uint16_t destination, float depth) {
    if (count_ >= kMaxRoutes) return 0;
    if (!std::isfinite(depth)) depth = 0.0f;
    const int32_t id = nextId_++;
    routes_[count_] = ModRoute{source, destination, depth, scaledDepthOf(destination, depth), id};
    ++count_;
    rebuild();
    return id;
}

bool ModMatrix::removeRoute(int32_t id) {
    for (int32_t i = 0; i < count_; ++i) {
        if (routes_[i].id != id) continue;
        // The last route fills the hole, which can break the grouping until rebuild runs: removing
        // B from per-voice A, B, C and global D leaves A, D, C, and rebuild makes it A, C, D.
        routes_[i] = routes_[count_ - 1];
        routes_[count_ - 1] = ModRoute{};
        --count_;
        rebuild();
        return true;
    }
    return false;
}

// Needs no rebuild, because neither the order nor the masks depend on depth. A route set to 0
// therefore stays listed.
bool ModMatrix::setRouteDepth(int32_t id, float depth) {
    if (!std::isfinite(depth)) depth = 0.0f;
    for (int32_t i = 0; i < count_; ++i) {
        ModRoute& r = routes_[i];
        if (r.id != id) continue;
        r.depth = depth;
        r.scaledDepth = scaledDepthOf(r.destination, depth);
        return true;
    }
    return false;
}

int32_t ModMatrix::rebuild() {
    // Stable partition without scratch storage: each per-voice route found is rotated down
    // to the end of the per-voice block (at most 64 x 64 moves, no allocation).
    int32_t front = 0;
    for (int32_t i = 0; i < count_; ++i) {
        if (isGlobal(routes_[i].destination)) continue;
        const ModRoute moved = routes_[i];
        for (int32_t j = i; j > front; --j) routes_[j] = routes_[j - 1];
        routes_[front++] = moved;
    }
    perVoiceCount_ = front;

    // Must follow the line above, as the source masks are split at perVoiceCount_.
    updateSourceMasks();

    destCount_ = 0;
    auto listOnce = [this](uint16_t d) {
        for (int32_t k = 0; k < destCount_; ++k) {
            if (destList_[k] == d) return;
        }
        destList_[destCount_++] = d;
    };
    for (int32_t i = 0; i < perVoiceCount_; ++i) listOnce(routes_[i].destination);
    // Per-voice destinations are listed first, so this count marks where the global ones begin.
    // Several routes to one destination share one entry.
    perVoiceDestCount_ = destCount_;
    for (int32_t i = perVoiceCount_; i < count_; ++i) listOnce(routes_[i].destination);
    for (int32_t k = destCount_; k < kMaxRoutes; ++k) destList_[k] = 0;
    for (uint64_t& w : routedDestMask_) w = 0;
    for (int32_t k = 0; k < destCount_; ++k) {
        const uint16_t d = destList_[k];
        // The upper bits choose the word and the low six the bit: destination 70 sets bit 6 of
        // word 1.
        if (d < 64 * kModMaskWords) routedDestMask_[d >> 6] |= uint64_t{1} << (d & 63);
    }
    return destCount_;
}

void ModMatrix::updateSourceMasks() {
    for (int w = 0; w < kModMaskWords; ++w) {
        perVoiceSourceMask_[w] = 0;
        globalSourceMask_[w] = 0;
    }
    for (int32_t i = 0; i < count_; ++i) {
        const uint16_t s = routes_[i].source;
        if (s >= 512) continue;
        uint64_t* mask = i < perVoiceCount_ ? perVoiceSourceMask_ : globalSourceMask_;
        mask[s >> 6] |= uint64_t{1} << (s & 63);
    }
}

bool ModMatrix::isListed(uint16_t destination) const {
    for (int32_t k = 0; k < destCount_; ++k) {
        if (destList_[k] == destination) return true;
    }
    return false;
}

}  // namespace ov
