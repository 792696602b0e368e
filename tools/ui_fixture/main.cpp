// orvane_ui_fixture: writes the engine facts the editor's page is tested against
// (plugin/ui/test/fixtures/engine.json). The page keeps no parameter table of its own,
// so its tests read the engine's real registry from this file.
//
// Usage: orvane_ui_fixture OUTPUT.json
//
// The document, keys in this order:
//   "params":  the ready payload's parameter list for an engine created at 44100 Hz, each
//              "value" at the parameter's default;
//   "fxSlots": the engine's effect slot table in slot order, each slot's "id", "name" and
//              "posParam" (the parameter holding its chain position);
//   "modDestScale": the depth scale of every modulation destination in destination order,
//              each the shortest decimal of the engine's 32-bit float;
//   "modDestGlobal": the global modulation destinations (moved once on the effects bus
//              rather than in each voice), ascending;
//   "modFrameSize", "arpFrameSize": the lengths of the two live frames;
//   "modFrame", "arpFrame": one of each, taken after rendering the default patch with one
//              held note, each value with 4 decimals as the editor writes them;
//   "filterResponses": the editor's "filterResponse" answers for slots 1 and 2 of that
//              engine (at its defaults), as the editor writes them;
//   "mix64":   [x, "mix64(0x5731c0de00000000 | x)"] for the inputs the wavetable
//              pictures scatter their phases with, the hash as a decimal string;
//   "analysis": the "analysis" push's object after rendering the default patch in stereo
//              with one held note (spectrum on), as the editor writes it;
//   "fxMeters": the "fxMeters" push's object in its shape form (frame and shape keys) from
//              the same engine, as the editor writes it;
//   "fbSatCurve": the voice's feedback saturation curve, one row per "feedback_sat" mode,
//              at x = -3 .. +3 in steps of 0.25;
//   "airRooms": the cabinet's five air rooms, {"name", "dims", "cab", "mic", "reflect"};
//   "velmRooms": the reverb's four stored rooms, {"dims", "source", "listener",
//              "reflectivity", "objects"};
//   "velmShapeTaps": the reverb's 49 early taps at a few shape settings, {"shape", "taps"}.
#include <cstdio>
#include <string>

#include "air_rooms.h"
#include "display_payloads.h"
#include "fb_sat_curve.h"
#include "filter_answers.h"
#include "fx_slots.h"
#include "live_frames.h"
#include "mod_dest_global.h"
#include "mod_dest_scale.h"
#include "ov_api.h"
#include "editor/ReadyParams.h"
#include "reverb_rooms.h"
#include "scatter_hashes.h"

namespace {

constexpr double kFixtureRateHz = 44100.0;

bool writeFile(const char* path, const std::string& text) {
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.json\n", argv[0]);
        return 2;
    }
    OvEngine* engine = ov_create(kFixtureRateHz);
    if (engine == nullptr) {
        std::fprintf(stderr, "orvane_ui_fixture: could not create the engine\n");
        return 1;
    }
    juce::var registry;
    std::string error;
    const bool read = readyparams::readRegistry(ov_params_json(engine), registry, error);
    ui_fixture::LiveFrames frames;
    const bool live = read && ui_fixture::engineLiveFrames(engine, frames);
    std::string filterAnswers;
    if (live) ui_fixture::appendFilterAnswers(engine, filterAnswers, "    ");
    ov_destroy(engine);
    ui_fixture::DisplayPayloads displays;
    OvEngine* displayEngine = live ? ov_create(kFixtureRateHz) : nullptr;
    const bool shown = displayEngine != nullptr &&
                       ui_fixture::engineDisplayPayloads(displayEngine, kFixtureRateHz, displays);
    ov_destroy(displayEngine);
    if (read && !live) error = "the engine's live frames are not the length it reports";
    if (live && !shown) error = "the engine's meter frame is not the length it reports";
    if (!live || !shown) {
        std::fprintf(stderr, "orvane_ui_fixture: %s\n", error.c_str());
        return 1;
    }

    std::string doc = "{\n  \"params\": ";
    if (!readyparams::readyParamsAtDefaults(registry, "    ", doc, error)) {
        std::fprintf(stderr, "orvane_ui_fixture: %s\n", error.c_str());
        return 1;
    }
    doc += ",\n  \"fxSlots\": ";
    ui_fixture::appendFxSlots(doc, ui_fixture::engineFxSlots(), "    ");
    doc += ",\n  \"modDestScale\": ";
    ui_fixture::appendFloatRows(doc, ui_fixture::engineModDestScale(), "    ");
    doc += ",\n  \"modDestGlobal\": ";
    ui_fixture::appendIntRows(doc, ui_fixture::engineGlobalDestinations(), "    ");
    doc += ",\n  \"modFrameSize\": " + std::to_string(frames.modSize);
    doc += ",\n  \"arpFrameSize\": " + std::to_string(frames.arpSize);
    doc += ",\n  \"modFrame\": ";
    ui_fixture::appendFrame(doc, frames.mod);
    doc += ",\n  \"arpFrame\": ";
    ui_fixture::appendFrame(doc, frames.arp);
    doc += ",\n  \"filterResponses\": " + filterAnswers;
    doc += ",\n  \"mix64\": ";
    ui_fixture::appendScatterHashes(doc, "    ");
    doc += ",\n  \"analysis\": " + displays.analysis;
    doc += ",\n  \"fxMeters\": " + displays.fxMeters;
    doc += ",\n  \"fbSatCurve\": ";
    ui_fixture::appendFbSatCurve(doc, ui_fixture::engineFbSatCurve(), "    ");
    doc += ",\n  \"airRooms\": ";
    ui_fixture::appendAirRooms(doc, ui_fixture::engineAirRooms(), "    ");
    doc += ",\n  \"velmRooms\": ";
    ui_fixture::appendVelmRooms(doc, ui_fixture::engineVelmRooms(), "    ");
    doc += ",\n  \"velmShapeTaps\": ";
    ui_fixture::appendVelmShapeTaps(doc, ui_fixture::engineVelmShapeTaps(), "    ");
    doc += "\n}\n";
    if (!writeFile(argv[1], doc)) {
        std::fprintf(stderr, "orvane_ui_fixture: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
