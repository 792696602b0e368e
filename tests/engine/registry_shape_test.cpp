// What the engine constructor derives from the finished registry: the size of
// the document, the intern pool, the jack-selector lists, the shortcut routes
// and the computed default.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "ov_api.h"

namespace registry_shape_test {

namespace {

// Pins the tables built by the constructor to exact counts, orders and values, so that a change to
// the registry shows up here. The first test reads the registry as JSON through the C API; the
// others construct the engine directly and query it before any block is rendered or any parameter
// is set. The list and route tests name parameters by identifier and translate with idsOf or
// findParam, so they depend on relative order rather than on absolute positions.
std::vector<std::string> idsOf(const ov::Engine& e, const std::vector<int32_t>& indices) {
    std::vector<std::string> ids;
    for (int32_t i : indices) ids.emplace_back(e.params().spec(i).id);
    return ids;
}

TEST(RegistryShape, DocumentAtDefaults) {
    OvEngine* e = ov_create(48000.0);
    ASSERT_NE(e, nullptr);
    const std::string json = ov_params_json(e);
    // The size covers the current values as well as names and ranges, so the document has to be
    // read before any parameter is set.
    EXPECT_EQ(json.size(), 101693u);
    EXPECT_EQ(json.rfind("[{\"id\":\"osc1_wave\",\"name\":\"Osc 1 Wave\",", 0), 0u);
    EXPECT_NE(json.find("{\"id\":\"modfx_fx_bus\","), std::string::npos);
    size_t objects = 0;
    // The pattern includes the opening brace, so it counts object starts. Resuming at p + 1 steps
    // past the last hit, which would otherwise be found forever.
    for (size_t p = json.find("{\"id\":"); p != std::string::npos; p = json.find("{\"id\":", p + 1)) ++objects;
    EXPECT_EQ(objects, 897u);
    EXPECT_NE(json.find("\"id\":\"lfo_tune_amt\",\"name\":\"LFO 1 Rate\",\"min\":"), std::string::npos);
    EXPECT_NE(json.find("\"def\":15.9047117,\"value\":15.9047117"), std::string::npos);
    ov_destroy(e);
}

TEST(RegistryShape, IndicesAndInternPoolAreStableAcrossEngines) {
    auto first = std::make_unique<ov::Engine>();
    // The pool is shared by all engines, so the count is taken between the two constructions: a
    // second engine with the same strings must add nothing.
    const size_t used = ov::Engine::internPoolUsed();
    EXPECT_EQ(used, 941u);
    auto second = std::make_unique<ov::Engine>();
    EXPECT_EQ(ov::Engine::internPoolUsed(), used);
    ASSERT_EQ(first->params().count(), ov::Engine::kParamCount);
    for (int32_t i = 0; i < first->params().count(); ++i) {
        // Same interned pointers: the pool matched by content.
        EXPECT_EQ(first->params().spec(i).id, second->params().spec(i).id);
    }
    // Indices start at 0, so the last of the 897 parameters is 896. An unknown identifier and a
    // null one both give -1.
    EXPECT_EQ(first->findParam("osc1_wave"), 0);
    EXPECT_EQ(first->findParam("modfx_fx_bus"), 896);
    EXPECT_EQ(first->findParam("no_such_param"), -1);
    EXPECT_EQ(first->findParam(nullptr), -1);
    // Shared display names: interned once, found under two identifiers.
    EXPECT_STREQ(first->params().spec(first->findParam("lfo2_tune_amt")).name, "LFO 2 Rate");
    EXPECT_STREQ(first->params().spec(first->findParam("lfo2_rate")).name, "LFO 2 Rate");
    EXPECT_STREQ(first->params().spec(first->findParam("filter2_input")).name, "Filter 2 Input");
    EXPECT_STREQ(first->params().spec(first->findParam("filter2_in")).name, "Filter 2 Input");
    // Only LFO 1 has the computed default; its counterparts for LFO 2 and 3 start at exactly zero.
    EXPECT_FLOAT_EQ(first->params().get(first->findParam("lfo_tune_amt")), 15.904712f);
    EXPECT_EQ(first->params().get(first->findParam("lfo2_tune_amt")), 0.0f);
    EXPECT_EQ(first->params().get(first->findParam("lfo3_tune_amt")), 0.0f);
}

TEST(RegistryShape, JackSelectorListsFollowTheLabelArrays) {
    ov::Engine e;
    EXPECT_EQ(idsOf(e, e.modJackParamIndices()),
              (std::vector<std::string>{"comb_a", "comb_b", "filter_env_src", "filter2_env_src", "sh_input",
                                        "sh_clock", "slew1_source", "slew2_source", "ring_carrier", "vca1_src",
                                        "vca1_cv", "vca2_src", "vca2_cv", "map_source", "spare_src",
                                        "outa_pan_src", "outb_pan_src"}));
    // Vector equality checks order and length too. The entry here is filter2_in, not
    // filter2_input, which has the same display name.
    EXPECT_EQ(idsOf(e, e.audioJackParamIndices()),
              (std::vector<std::string>{"shape1_in", "filter1_in", "filter2_in", "shape2_in", "vca_in", "outb_in",
                                        "osc1_fm_in", "osc2_fm_in", "osc3_fm_in", "osc4_fm_in"}));
}

TEST(RegistryShape, ShortcutRoutesSortBySourceParameter) {
    ov::Engine e;
    struct Expect {
        const char* source;
        const char* depth;
        uint16_t destination;
        uint8_t mapping;
    };
    // Row k is compared with route k, so the rows must stay in ascending order of source parameter
    // index, not of destination. A null depth means the route has no depth parameter, expected as
    // -1.
    const Expect rows[] = {{"vca1_cv", nullptr, 206, 0},
                           {"vca2_cv", nullptr, 207, 0},
                           {"cab_size_mod_src", "cab_size_mod_depth", 46, 2},
                           {"outa_pan_src", "outa_pan_depth", 204, 0},
                           {"outb_pan_src", "outb_pan_depth", 205, 0}};
    for (int k = 0; k < ov::Engine::kShortcutRouteCount; ++k) {
        const ov::ShortcutRoute& r = e.shortcutRoute(k);
        EXPECT_EQ(r.sourceParam, e.findParam(rows[k].source)) << k;
        EXPECT_EQ(r.depthParam, rows[k].depth ? e.findParam(rows[k].depth) : -1) << k;
        EXPECT_EQ(r.destination, rows[k].destination) << k;
        EXPECT_EQ(r.sourceMapping, rows[k].mapping) << k;
        EXPECT_EQ(r.routeSlot, -1);
        EXPECT_EQ(r.lastSource, -1);
        EXPECT_EQ(r.sourceStamp, 0u);
    }
}

TEST(RegistryShape, BuiltinScalesResolveAtConstruction) {
    ov::Engine e;
    for (int k = 0; k < ov::Engine::kBuiltinScaleCount; ++k) {
        const ov::NoteFrequencyTable& t = e.builtinTuningTable(k);
        EXPECT_TRUE(t.resolved) << k;
        EXPECT_FALSE(t.isDefault) << k;
        // Note 60 is 440 * 2^(-9/12) Hz, equal-tempered middle C, in every built-in scale,
        // whatever its other notes are.
        EXPECT_NEAR(t.hz[60], 261.6255653005986, 1e-9) << k;
    }
}

}  // namespace

}  // namespace registry_shape_test
