/*
 * Turns a snapshot of parameter values, route slots and patch identity into a binary XML blob, and
 * turns such a blob back into a validated snapshot without touching any target. Decoding is a
 * chain in which each step relies on the one before: the wrapper is checked, the text parsed into
 * a node tree, the root tag compared, the routes read and migrated, then the parameters migrated
 * and read. Route migration has to finish before the parameters are read, because it stores route
 * depths in the parameter elements. One LoadReport passes through the steps and counts what had to
 * be changed.
 */
#include "state/PluginState.h"

#include "state/StateXml.h"
#include "voice/mod_routing.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace pluginstate {
namespace {

constexpr const char* kRootTag = "OrvaneState";
constexpr const char* kParametersTag = "PARAMETERS";  // the value-tree state's type
constexpr const char* kParamTag = "PARAM";
constexpr const char* kRoutesTag = "ModRoutes";
constexpr const char* kRouteTag = "Route";
constexpr const char* kPatchTag = "Patch";

// Effect-bus assignments: bus 0 when a document does not name them.
constexpr std::string_view kBusParams[] = {
    "outa_fx_bus", "outb_fx_bus", "stomp_fx_bus", "amp_fx_bus",   "cab_fx_bus",   "comp_fx_bus",
    "eq_fx_bus",   "wah_fx_bus",  "fat_fx_bus",   "tape_fx_bus", "plate_fx_bus", "modfx_fx_bus"};

bool isBusParam(std::string_view id) noexcept {
    return std::find(std::begin(kBusParams), std::end(kBusParams), id) != std::end(kBusParams);
}

// Assembles the value by shifts, so neither the host's byte order nor the alignment of p matters.
// The bytes 56 43 32 21 give 0x21324356.
uint32_t readLittleEndian32(const unsigned char* p) noexcept {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

juce::String toJuce(const std::string& s) { return juce::String::fromUTF8(s.data(), static_cast<int>(s.size())); }

// The XML text of a blob: after the 8-byte header, the stored length or what
// is there, whichever is shorter, up to the first zero byte. Intact: the text
// fills the stored length and one zero ends the blob, as the writer writes it.
LoadOutcome unwrap(const void* data, size_t size, const XmlLimits& limits, std::string_view& text, bool& intact) {
    // Exactly 8 bytes is a header without text and is refused too. Past this test size - 8 is at
    // least 1 and cannot wrap.
    if (data == nullptr || size <= 8) return LoadOutcome::NotAState;
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (readLittleEndian32(bytes) != kBlobMagic) return LoadOutcome::NotAState;
    const uint32_t stored = readLittleEndian32(bytes + 4);
    if (stored == 0 || stored > 0x7FFFFFFFu) return LoadOutcome::NotAState;
    // A header that claims 100 bytes in a blob of 58 gives n = 50, so a shortened blob does not
    // lead to a read past its end.
    const size_t n = std::min(static_cast<size_t>(stored), size - 8);
    const auto* begin = reinterpret_cast<const char*>(bytes + 8);
    const void* zero = std::memchr(begin, 0, n);
    const size_t length = zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - begin) : n;
    if (length > limits.maxBytes) return LoadOutcome::TooLarge;
    // The view points into the caller's blob without a copy, so it is valid only as long as that
    // memory is.
    text = std::string_view(begin, length);
    // A stored length of 100 needs a blob of 109 bytes: 8 of header, 100 of text and the closing
    // zero. A zero inside the text makes length smaller than stored and clears the flag.
    intact = length == stored && size == 9 + static_cast<size_t>(stored) && bytes[size - 1] == 0;
    return LoadOutcome::Loaded;
}

// An integer attribute as the framework reads it, or `fallback` when absent.
int32_t integerOr(const XmlNode& node, std::string_view name, int32_t fallback) noexcept {
    const std::string* text = node.attribute(name);
    return text != nullptr ? readInteger(*text) : fallback;
}

void readRoutes(const XmlNode& root, RouteSlots& routes, LoadReport& report) {
    // Clears all slots first, so a document without a route list yields an empty table.
    routes.fill(RouteSlot{});
    const XmlNode* list = root.firstChild(kRoutesTag);
    if (list == nullptr) return;
    std::array<bool, RouteTable::kSlots> seen{};
    for (const XmlNode& entry : list->children) {
        if (entry.tag != kRouteTag) continue;
        // The fallback of -1 fails the range test below, so a missing slot is counted like one out
        // of range.
        const int32_t slot = integerOr(entry, "slot", -1);
        if (slot < 0 || slot >= RouteTable::kSlots) {
            ++report.skippedRoutes;
            continue;
        }
        const auto s = static_cast<size_t>(slot);
        // Three entries for one slot count as two replacements.
        if (seen[s]) ++report.replacedRoutes;
        seen[s] = true;
        // Source and destination are stored unchecked: migration has to see the indices as they
        // were saved, and dropUnroutable judges the result afterwards.
        routes[s] = RouteSlot{true, integerOr(entry, "source", 0), integerOr(entry, "destination", 0)};
    }
}

// Runs after migration, so a route with bad indices still occupies its slot while migrated routes
// look for free ones.
void dropUnroutable(RouteSlots& routes, LoadReport& report) {
    for (RouteSlot& r : routes) {
        if (!r.active) continue;
        if (r.source < 0 || r.source >= ov::kModSourceCount || r.destination < 0 ||
            r.destination >= ov::kModDestinationCount) {
            r = RouteSlot{};
            ++report.droppedRoutes;
        }
    }
}

PatchIdentity readIdentity(const XmlNode& root) {
    PatchIdentity identity;
    const XmlNode* patch = root.firstChild(kPatchTag);
    if (patch == nullptr) return identity;
    if (const std::string* id = patch->attribute("id")) identity.id = toJuce(*id);
    if (const std::string* name = patch->attribute("name")) identity.name = toJuce(*name);
    identity.edited = integerOr(*patch, "edited", 0) != 0;
    return identity;
}

// The value a parameter takes from a stored number: clamped to the range,
// then snapped to the whole steps of a stepped parameter.
float conform(const ParamInfo& info, double stored, LoadReport& report) {
    const auto lo = static_cast<double>(info.min), hi = static_cast<double>(info.max);
    double v = stored;
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    // Counted before snapping, so a value that merely moves to its nearest step is not reported as
    // clamped.
    if (v != stored) ++report.clampedValues;
    if (info.step > 0.0f) {
        const double step = static_cast<double>(info.step);
        // Halves round up: with min 0 and step 1, 2.5 becomes 3. The outer min matters when the
        // range is not a whole number of steps: with max 10 and step 4, a stored 10 would round to
        // 12 and is held at 10.
        v = std::min(lo + step * std::floor((v - lo) / step + 0.5), hi);
    }
    return static_cast<float>(v);
}

std::vector<float> readParameters(const XmlNode& parameters, const ParamCatalogue& catalogue, LoadReport& report) {
    // The last element for an identifier wins, as when the elements are
    // applied one after another.
    std::unordered_map<std::string_view, const XmlNode*> byId;
    // The keys are views of strings owned by the node tree, so the tree must not change while the
    // map is in use.
    byId.reserve(parameters.children.size());
    for (const XmlNode& c : parameters.children) {
        if (c.tag != kParamTag) continue;
        if (const std::string* id = c.attribute("id")) byId[*id] = &c;
    }
    std::vector<float> values;
    values.reserve(catalogue.size());
    // The catalogue drives the loop, not the document: each entry pushes exactly one value, so
    // index i stays catalogue entry i, and stored identifiers the catalogue lacks are ignored.
    for (const ParamInfo& info : catalogue) {
        const auto it = byId.find(info.id);
        if (it == byId.end()) {
            values.push_back(isBusParam(info.id) ? conform(info, 0.0, report) : info.def);
            continue;
        }
        const std::string* text = it->second->attribute("value");
        double stored = 0.0;
        // An element without a value attribute takes the default but is not counted as a repair.
        if (text == nullptr) {
            values.push_back(info.def);
        } else if (!readFiniteReal(*text, stored)) {
            ++report.repairedValues;
            values.push_back(info.def);
        } else {
            values.push_back(conform(info, stored, report));
        }
    }
    return values;
}

}  // namespace

const char* describe(LoadOutcome outcome) noexcept {
    switch (outcome) {
        case LoadOutcome::Loaded: return "loaded";
        case LoadOutcome::NotAState: return "not a state of this plug-in";
        case LoadOutcome::TooLarge: return "state too large";
        case LoadOutcome::Malformed: return "state is not well-formed XML";
        case LoadOutcome::WrongRoot: return "root element is not OrvaneState";
    }
    return "unknown";
}

void writeState(const ParamCatalogue& catalogue, const StateSnapshot& snapshot, juce::MemoryBlock& dest) {
    juce::XmlElement root(kRootTag);
    root.setAttribute("formatVersion", kCurrentFormatVersion);

    juce::XmlElement* parameters = root.createNewChildElement(kParametersTag);
    for (size_t i = 0; i < catalogue.size(); ++i) {
        const ParamInfo& info = catalogue[i];
        // The index test comes first, so a snapshot shorter than the catalogue is not read past
        // its end.
        const float v = i < snapshot.values.size() && std::isfinite(snapshot.values[i]) ? snapshot.values[i] : info.def;
        juce::XmlElement* p = parameters->createNewChildElement(kParamTag);
        p->setAttribute("id", toJuce(info.id));
        p->setAttribute("value", juce::String(formatReal(v)));
    }

    juce::XmlElement* routes = root.createNewChildElement(kRoutesTag);
    // Each route carries its slot number, so inactive slots can be left out and the others still
    // return to their places.
    for (int s = 0; s < RouteTable::kSlots; ++s) {
        const RouteSlot& r = snapshot.routes[static_cast<size_t>(s)];
        if (!r.active) continue;
        juce::XmlElement* route = routes->createNewChildElement(kRouteTag);
        route->setAttribute("slot", s);
        route->setAttribute("source", static_cast<int>(r.source));
        route->setAttribute("destination", static_cast<int>(r.destination));
    }

    // Without a name the identifier and the edited flag are not saved either, and a later load
    // gets a default identity.
    if (snapshot.identity.name.isNotEmpty()) {
        juce::XmlElement* patch = root.createNewChildElement(kPatchTag);
        patch->setAttribute("id", snapshot.identity.id);
        patch->setAttribute("name", snapshot.identity.name);
        patch->setAttribute("edited", snapshot.identity.edited ? 1 : 0);
    }

    juce::AudioProcessor::copyXmlToBinary(root, dest);
}

DecodedState decodeState(const void* data, size_t size, const ParamCatalogue& catalogue) {
    DecodedState out;
    LoadReport& report = out.report;
    const XmlLimits limits;

    std::string_view text;
    // At this point Loaded means only that the wrapper was accepted; the steps below overwrite it
    // when they fail.
    report.outcome = unwrap(data, size, limits, text, report.intact);
    if (report.outcome != LoadOutcome::Loaded) return out;

    XmlNode root;
    if (!parseXml(text, root, report.detail, limits)) {
        report.outcome = LoadOutcome::Malformed;
        return out;
    }
    if (root.tag != kRootTag) {
        report.outcome = LoadOutcome::WrongRoot;
        return out;
    }

    int32_t version = integerOr(root, "formatVersion", 1);
    report.formatVersion = version;
    report.newerFormat = version > kCurrentFormatVersion;
    // The report keeps the stored number while the migrations see the capped one: a stored 12 is
    // reported as 12 but handled as 9, so no migration step runs.
    version = std::min(version, kCurrentFormatVersion);

    StateSnapshot& snapshot = out.snapshot;
    readRoutes(root, snapshot.routes, report);
    XmlNode* parameters = root.firstChild(kParametersTag);
    // Accepts a null parameters pointer. The depths it writes into the elements are later picked
    // up by readParameters like any stored value.
    migrateRoutes(version, snapshot.routes, parameters);
    dropUnroutable(snapshot.routes, report);

    snapshot.identity = readIdentity(root);

    report.hasParameters = parameters != nullptr;
    if (parameters != nullptr) {
        migrateParameters(version, *parameters);
        snapshot.values = readParameters(*parameters, catalogue, report);
    }
    report.outcome = LoadOutcome::Loaded;
    return out;
}

}  // namespace pluginstate
