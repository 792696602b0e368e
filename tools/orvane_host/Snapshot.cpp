/*
 * Reads a snapshot from JSON and writes it into the plug-in by editing the state the plug-in
 * itself saves. loadSnapshot does the checking of ids, numbers and routes, and applySnapshot
 * relies on it without checking again, so a snapshot is applied only after a load that returned
 * true. applySnapshot keeps the saved document's other content, replaces its parameters and
 * routes, and passes the result to restoreState.
 */
#include "Snapshot.h"

#include "ShownText.h"
#include "StateFiles.h"
#include "patches/PatchJson.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace orvanehost {
namespace {

// Indexes start at 0, so the largest accepted ones are 63, 49 and 215. The refusal text in
// loadSnapshot spells these numbers out and has to change with them.
constexpr int kRouteSlots = 64;
constexpr int kModSources = 50;
constexpr int kModDestinations = 216;

// A whole number in [lo, hi] from a JSON value, or false.
bool wholeIn(const juce::var& v, int lo, int hi, int& out) {
    // Only JSON numbers pass: a quoted "3" or true would otherwise be converted silently. A double
    // is allowed when it is whole, so 3.0 gives 3 and 3.5 is refused.
    if (!(v.isInt() || v.isInt64() || v.isDouble())) return false;
    const double d = static_cast<double>(v);
    // The range is checked before the cast, since casting a double that does not fit an int is
    // undefined. On refusal out keeps its earlier value.
    if (!std::isfinite(d) || d != std::floor(d) || d < lo || d > hi) return false;
    out = static_cast<int>(d);
    return true;
}

// A value as the state stores it: a decimal that reads back as the same
// single-precision value (nine significant digits always do).
juce::String stateNumber(double value) {
    char text[32];
    // Rounding to float first makes the text describe the single-precision value: 0.1 becomes
    // "0.100000001", and 800 stays "800".
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(static_cast<float>(value)));
    return text;
}

}  // namespace

bool loadSnapshot(const juce::File& file, const juce::StringArray& parameterIds, Snapshot& out, juce::String& error) {
    const juce::String where = "snapshot " + shown(file.getFileName()) + ": ";
    if (!file.existsAsFile()) {
        error = "no such snapshot file: " + shown(file.getFullPathName());
        return false;
    }
    // The patch library's reader: strict JSON, nested no deeper than it
    // bounds (the framework's parser recurses once per level without one).
    juce::MemoryBlock bytes;
    juce::var root;
    const juce::Result parsed = file.loadFileAsData(bytes) ? parseJsonBytes(bytes.getData(), bytes.getSize(), root)
                                                           : juce::Result::fail("cannot read the file");
    if (parsed.failed()) {
        error = where + "not JSON (" + parsed.getErrorMessage() + ")";
        return false;
    }
    // An array or a bare number at the top has no object behind it, so it ends in the same refusal
    // as a document without "values".
    const juce::DynamicObject* object = root.getDynamicObject();
    juce::DynamicObject* values = object != nullptr ? root["values"].getDynamicObject() : nullptr;
    if (values == nullptr) {
        error = where + "no \"values\" object";
        return false;
    }
    // Cleared only once "values" is found: an earlier failure leaves out untouched, while a later
    // one leaves it partly filled.
    out = {};
    for (const auto& property : values->getProperties()) {
        const juce::String id = property.name.toString();
        // The match is exact, case included, so "Filter_Model" does not find "filter_model". With
        // an empty id list any named value is refused.
        if (!parameterIds.contains(id)) {
            error = where + "the plug-in has no parameter \"" + shown(id) + "\"";
            return false;
        }
        const juce::var& v = property.value;
        const bool number = v.isInt() || v.isInt64() || v.isDouble();
        if (!number || !std::isfinite(static_cast<double>(v))) {
            error = where + "\"" + shown(id) + "\" is not a finite number";
            return false;
        }
        out.values.emplace_back(id, static_cast<double>(v));
    }
    const juce::var& routes = root["routes"];
    // A missing "routes" reads as void and passes, which gives a snapshot with no routes.
    if (!routes.isVoid() && !routes.isArray()) {
        error = where + "\"routes\" is not a list";
        return false;
    }
    std::set<int> slots;
    if (const juce::Array<juce::var>* list = routes.getArray()) {
        for (int i = 0; i < list->size(); ++i) {
            const juce::var& r = list->getReference(i);
            SnapshotRoute route;
            // The object test comes first and the checks stop at the first failure, so a list
            // entry that is not an object is refused before its fields are read.
            if (r.getDynamicObject() == nullptr || !wholeIn(r["slot"], 0, kRouteSlots - 1, route.slot) ||
                !wholeIn(r["source"], 0, kModSources - 1, route.source) ||
                !wholeIn(r["destination"], 0, kModDestinations - 1, route.destination)) {
                // Routes are counted from 1 in the message, so the first entry of the list is
                // "route 1".
                error = where + "route " + juce::String(i + 1) +
                        " needs a whole slot 0..63, source 0..49 and destination 0..215";
                return false;
            }
            // insert reports false when the slot is already in the set, so a second route for slot
            // 5 is refused even if it is the same as the first.
            if (!slots.insert(route.slot).second) {
                error = where + "slot " + juce::String(route.slot) + " is routed twice";
                return false;
            }
            out.routes.push_back(route);
        }
    }
    return true;
}

bool applySnapshot(juce::AudioPluginInstance& plugin, const Snapshot& snapshot, juce::String& error) {
    const juce::MemoryBlock saved = saveComponentState(plugin);
    std::unique_ptr<juce::XmlElement> state =
        juce::AudioProcessor::getXmlFromBinary(saved.getData(), static_cast<int>(saved.getSize()));
    // The element belongs to state and the pointer is only valid while state lives. It is null
    // both when the saved block could not be read as XML and when the document has no such child.
    juce::XmlElement* parameters = state != nullptr ? state->getChildByName("PARAMETERS") : nullptr;
    if (parameters == nullptr) {
        error = "the plug-in saved no parameters to set the snapshot into";
        return false;
    }
    // Every parameter back to the value the snapshot gives, or its default:
    // a stored parameter missing from the document takes its default.
    juce::HashMap<juce::String, double> byId;
    for (const auto& [id, value] : snapshot.values) byId.set(id, value);
    // Counting down keeps the indexes still to be visited valid, since removing a child moves only
    // those after it.
    for (int i = parameters->getNumChildElements(); --i >= 0;) {
        juce::XmlElement* p = parameters->getChildElement(i);
        const juce::String id = p->getStringAttribute("id");
        if (byId.contains(id))
            p->setAttribute("value", stateNumber(byId[id]));
        else
            parameters->removeChildElement(p, true);
    }
    // The old routes go as a whole, so a slot the snapshot leaves out does not keep its earlier
    // route; with no routes at all, an empty element is written.
    state->deleteAllChildElementsWithTagName("ModRoutes");
    // The saved patch entry describes what was loaded before, and would otherwise be restored
    // beside values that are no longer its own.
    state->deleteAllChildElementsWithTagName("Patch");
    juce::XmlElement* routes = state->createNewChildElement("ModRoutes");
    std::vector<SnapshotRoute> ordered = snapshot.routes;
    // Sorted on a copy, as the snapshot is const. loadSnapshot lets no slot appear twice, so the
    // order is fully determined.
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.slot < b.slot; });
    for (const SnapshotRoute& r : ordered) {
        juce::XmlElement* e = routes->createNewChildElement("Route");
        e->setAttribute("slot", r.slot);
        e->setAttribute("source", r.source);
        e->setAttribute("destination", r.destination);
    }
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary(*state, blob);
    restoreState(plugin, blob);
    return true;
}

}  // namespace orvanehost
