// PluginState: the state the host stores for the instrument -- every host
// parameter, the 64 modulation route slots and the loaded patch's identity --
// as versioned XML inside the framework's XML-to-binary wrapper, and its load.
//
// Blob (integers little-endian): bytes 0..3 the magic 0x21324356 ("VC2!"),
// bytes 4..7 the XML length n = blob size - 9, then n bytes of UTF-8 XML in
// the framework's single-line form with its default declaration, then a 0.
// Document, format version 9:
//   <OrvaneState formatVersion="9">
//     <PARAMETERS><PARAM id="..." value="..."/>...</PARAMETERS>  every parameter
//     <ModRoutes><Route slot=".." source=".." destination=".."/>...</ModRoutes>
//                                    always present; active slots in slot order
//     <Patch id="..." name="..." edited="1|0"/>  only when the name is not empty
//   </OrvaneState>
// A value is written as the shortest decimal that reads back as the same
// single-precision value, so a save and load restores it bit for bit.
//
// Loading decodes completely before anything is applied: unwrap, parse
// (strict and bounded, StateXml), check the root tag (exactly, case
// included), read the routes, migrate a document of format 1..8
// (StateMigrations), read the identity and the parameters and validate them.
// Only then is the result applied, routes first, then the identity, then the
// parameters: a route depth belongs to its slot, and the engine resets a
// slot's modulation when its route is set, so the depths must follow the
// routes. A blob that cannot be decoded changes nothing; one that can is
// applied whole:
//   - a parameter missing from the document takes its default, except the
//     twelve effect-bus assignments, which take bus 0 whatever their default
//     (a state saved before a slot could change bus ran it on bus 0); a
//     document without "PARAMETERS" leaves every parameter as it was;
//   - a value that is not a finite number takes the parameter's default; one
//     outside the range is clamped; a whole-step parameter is snapped;
//   - integer attributes (format version, route slot, source and
//     destination, the identity's edited flag) read as the framework reads
//     them (StateXml's readInteger: "8.5" is 8, "x" is 0);
//   - a route entry without a slot, or with one outside 0..63, is skipped; a
//     later entry for a slot replaces an earlier one; a route whose source is
//     outside 0..49 or destination outside 0..215 is dropped (the engine
//     could not apply it);
//   - a format version above 9 is read as 9; one missing is read as 1.
// The report says which of these happened.
//
// Message thread only; allocates. Cost: linear in the blob; a full state is
// about 40 KB and saves or loads in a millisecond or two.
#pragma once

#include "processor/PatchIdentity.h"
#include "processor/RouteTable.h"
#include "state/StateMigrations.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pluginstate {

inline constexpr uint32_t kBlobMagic = 0x21324356;  // "VC2!" in file order

// One host parameter as the state sees it, in host (registry) order.
struct ParamInfo {
    std::string id;
    float min = 0.0f;
    float max = 1.0f;
    float def = 0.0f;
    float step = 0.0f;  // 0: continuous; else the values are min + k * step
};
using ParamCatalogue = std::vector<ParamInfo>;

// What is saved and what a load applies.
struct StateSnapshot {
    std::vector<float> values;  // plain value per catalogue entry, catalogue order
    RouteSlots routes{};
    PatchIdentity identity;
};

// Writes the version-9 blob into `dest` (replacing its contents). A value
// that is missing or not finite is written as the parameter's default.
void writeState(const ParamCatalogue& catalogue, const StateSnapshot& snapshot, juce::MemoryBlock& dest);

enum class LoadOutcome {
    Loaded,
    NotAState,   // too short, wrong magic, or a length that is not positive
    TooLarge,    // the XML text is longer than the reader accepts
    Malformed,   // not well-formed (or not acceptable) XML
    WrongRoot,   // the root element is not exactly "OrvaneState"
};
const char* describe(LoadOutcome outcome) noexcept;

struct LoadReport {
    LoadOutcome outcome = LoadOutcome::NotAState;
    std::string detail;          // the reader's reason for a Malformed document
    int formatVersion = 0;       // as stored (1 when absent)
    bool newerFormat = false;    // above 9: read as 9
    bool hasParameters = false;  // the document had "PARAMETERS"
    int repairedValues = 0;      // not a finite number: took the default
    int clampedValues = 0;       // outside the range: clamped
    int skippedRoutes = 0;       // slot missing or outside 0..63
    int replacedRoutes = 0;      // a later entry for the same slot won
    int droppedRoutes = 0;       // source or destination outside the engine's lists
    // The blob is as the writer writes it: the document fills its stored
    // length and one zero ends the blob. A blob cut short after its document,
    // or one that goes on past that zero, still loads, but is not intact.
    bool intact = false;
    bool loaded() const noexcept { return outcome == LoadOutcome::Loaded; }
    // Loaded from an intact blob: the whole of it was taken.
    bool takenWhole() const noexcept { return loaded() && intact; }
};

struct DecodedState {
    LoadReport report;
    StateSnapshot snapshot;  // meaningful only when loaded; values only with hasParameters
};

// Decodes, migrates and validates a blob without applying anything.
DecodedState decodeState(const void* data, size_t size, const ParamCatalogue& catalogue);

// Decodes the blob and, when it loads, applies it to `target`, in this
// order: target.installRoutes(RouteSlots), target.restoreIdentity(
// PatchIdentity), then, when the document has parameters,
// target.setParameterValues(std::vector<float>: one plain value per
// catalogue entry, catalogue order). Otherwise `target` is not touched.
template <typename Target>
LoadReport loadState(const void* data, size_t size, const ParamCatalogue& catalogue, Target& target) {
    DecodedState decoded = decodeState(data, size, catalogue);
    if (!decoded.report.loaded()) return decoded.report;
    target.installRoutes(decoded.snapshot.routes);
    target.restoreIdentity(decoded.snapshot.identity);
    if (decoded.report.hasParameters) target.setParameterValues(decoded.snapshot.values);
    return decoded.report;
}

}  // namespace pluginstate
