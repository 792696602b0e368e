// Helpers for the state tests: blobs around XML text, old-format documents,
// a target that records what a load applies, two catalogues, and saved random
// snapshots.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "state/PluginState.h"
#include "state/StateXml.h"

namespace statetest {

using Bytes = std::vector<unsigned char>;

// The framework's wrapper around XML text: magic, length = size - 9, text, 0.
inline Bytes blobOf(std::string_view xml) {
    Bytes b(8 + xml.size() + 1, 0);
    const uint32_t magic = pluginstate::kBlobMagic;
    const auto n = static_cast<uint32_t>(xml.size());
    for (int i = 0; i < 4; ++i) {
        b[static_cast<size_t>(i)] = static_cast<unsigned char>(magic >> (8 * i));
        b[static_cast<size_t>(4 + i)] = static_cast<unsigned char>(n >> (8 * i));
    }
    std::memcpy(b.data() + 8, xml.data(), xml.size());
    return b;
}

inline Bytes bytesOf(const juce::MemoryBlock& block) {
    const auto* p = static_cast<const unsigned char*>(block.getData());
    return Bytes(p, p + block.getSize());
}

// The XML text of a well-formed blob (between the header and the final 0).
inline std::string xmlTextOf(const Bytes& blob) {
    if (blob.size() < 9) return {};
    return std::string(reinterpret_cast<const char*>(blob.data()) + 8, blob.size() - 9);
}

struct StoredParam {
    std::string id;
    std::string value;
};
struct StoredRoute {
    int slot, source, destination;
};

// A document as a given format version wrote it; version 0 writes no
// "formatVersion" (as the first version did).
inline std::string documentText(int version, const std::vector<StoredParam>& params,
                                const std::vector<StoredRoute>& routes, bool withParameters = true,
                                const std::string& extra = {}) {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <OrvaneState";
    if (version != 0) s += " formatVersion=\"" + std::to_string(version) + "\"";
    s += ">";
    if (withParameters) {
        s += "<PARAMETERS>";
        for (const StoredParam& p : params) s += "<PARAM id=\"" + p.id + "\" value=\"" + p.value + "\"/>";
        s += "</PARAMETERS>";
    }
    s += "<ModRoutes>";
    for (const StoredRoute& r : routes)
        s += "<Route slot=\"" + std::to_string(r.slot) + "\" source=\"" + std::to_string(r.source) +
             "\" destination=\"" + std::to_string(r.destination) + "\"/>";
    s += "</ModRoutes>" + extra + "</OrvaneState>";
    return s;
}

// Records what a load applies, in order.
struct RecordingTarget {
    std::vector<std::string> calls;
    pluginstate::RouteSlots routes{};
    PatchIdentity identity;
    std::vector<float> values;

    void installRoutes(const pluginstate::RouteSlots& r) {
        calls.push_back("routes");
        routes = r;
    }
    void restoreIdentity(const PatchIdentity& i) {
        calls.push_back("identity");
        identity = i;
    }
    void setParameterValues(const std::vector<float>& v) {
        calls.push_back("parameters");
        values = v;
    }
};

// Three parameters of the three shapes: continuous, whole-step, two-state.
inline pluginstate::ParamCatalogue smallCatalogue() {
    return {{"cutoff", 20.0f, 20000.0f, 1000.0f, 0.0f}, {"poly", 1.0f, 64.0f, 8.0f, 1.0f},
            {"divide", 0.0f, 1.0f, 0.0f, 1.0f}};
}

// The real host parameters, from a processor built once for the program.
const pluginstate::ParamCatalogue& registryCatalogue();

inline int indexIn(const pluginstate::ParamCatalogue& catalogue, std::string_view id) {
    for (size_t i = 0; i < catalogue.size(); ++i)
        if (catalogue[i].id == id) return static_cast<int>(i);
    ADD_FAILURE() << "no parameter " << id;
    return 0;
}

// The blob a save of s writes.
inline Bytes save(const pluginstate::ParamCatalogue& catalogue, const pluginstate::StateSnapshot& s) {
    juce::MemoryBlock block;
    pluginstate::writeState(catalogue, s, block);
    return bytesOf(block);
}

// A full snapshot of random values on the catalogue's ranges and steps (rounding to a step
// can pass the top, never the bottom, so the clamp acts only at the top), each route slot
// active with a chance of one in routeOneIn (random source and destination), and the
// given identity.
inline pluginstate::StateSnapshot randomSnapshot(const pluginstate::ParamCatalogue& catalogue, uint32_t seed,
                                                 uint32_t routeOneIn, const PatchIdentity& identity) {
    std::mt19937 rng(seed);
    pluginstate::StateSnapshot s;
    for (const pluginstate::ParamInfo& p : catalogue) {
        const float u = std::uniform_real_distribution<float>(0.0f, 1.0f)(rng);
        float v = p.min + u * (p.max - p.min);
        if (p.step > 0.0f) v = p.min + p.step * std::floor((v - p.min) / p.step + 0.5f);
        s.values.push_back(std::clamp(v, p.min, p.max));
    }
    for (size_t slot = 0; slot < s.routes.size(); ++slot)
        if (rng() % routeOneIn == 0)
            s.routes[slot] = {true, static_cast<int32_t>(rng() % 50), static_cast<int32_t>(rng() % 216)};
    s.identity = identity;
    return s;
}

inline uint32_t bitsOf(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

}  // namespace statetest
