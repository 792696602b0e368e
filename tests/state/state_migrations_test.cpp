// Carrying old states forward: one row per migration rule (old document and
// route table -> expected parameters and routes), the formulas the rules
// use, and one old session as each format version 1..9 stored it, loaded
// through the whole decoder against the real host parameters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "state/StateMigrations.h"
#include "state_test_support.h"

namespace state_migrations_test {

namespace {

using namespace statetest;
using pluginstate::RouteSlots;
using pluginstate::XmlNode;

// Turns the given pairs into a "PARAMETERS" element with one "PARAM" child each, in the order
// given. Repeated identifiers stay separate elements, which the row on repeated "ens_on" depends
// on. Values stay text, so "3.4" or "-1e300" reaches the migration as a stored document would hold
// it.
XmlNode parametersOf(const std::vector<StoredParam>& params) {
    XmlNode node;
    node.tag = "PARAMETERS";
    for (const StoredParam& p : params) {
        XmlNode& c = node.children.emplace_back();
        c.tag = "PARAM";
        c.setAttribute("id", p.id);
        c.setAttribute("value", p.value);
    }
    return node;
}

// Lists the slots in use as "slot:source,destination", in ascending slot order. The slot number is
// part of the text because each slot has its own depth parameter: a route from 8 to 46 must read
// "1:8,46" if it belongs in slot 1, and the same route in slot 0 has to fail the comparison.
std::vector<std::string> activeRoutes(const RouteSlots& routes) {
    std::vector<std::string> out;
    for (size_t slot = 0; slot < routes.size(); ++slot)
        if (routes[slot].active)
            out.push_back(std::to_string(slot) + ":" + std::to_string(routes[slot].source) + "," +
                          std::to_string(routes[slot].destination));
    return out;
}

// Every element's value for the identifier, as stored text read back.
std::vector<double> valuesOf(const XmlNode& params, const std::string& id) {
    // The result tells three cases apart: an empty list means no such element exists, NaN means
    // the element is there but its value is missing or unreadable, and anything else is the stored
    // number. Repeated elements give one entry each, in document order.
    std::vector<double> out;
    for (const XmlNode& c : params.children) {
        const std::string* cid = c.attribute("id");
        const std::string* text = c.attribute("value");
        // The condition below runs readFiniteReal before v is chosen, so v already holds the
        // parsed number by then.
        double v = NAN;
        if (cid != nullptr && *cid == id)
            out.push_back(text != nullptr && pluginstate::readFiniteReal(*text, v) ? v : NAN);
    }
    return out;
}

// Written as a float and then widened, so the divisor keeps its single-precision rounding. The
// rows compare with EXPECT_EQ, and the plain double 0.13333334 would give a slightly different
// quotient. A pan depth of 0.5 becomes 0.5 / kPanScale, about 3.75.
const double kPanScale = static_cast<double>(0.13333334f);
// Twice kPanScale, spelled out as a double. The rows also flip the sign for the cabinet size: a
// depth of 0.4 becomes -0.4 / kCabScale, about -1.5.
const double kCabScale = 0.2666666805744171;

// One parameter to check after migration. Identifiers that a rule does not list are not checked,
// so a row says nothing about other elements the same version may add or change.
struct Expect {
    std::string id;
    double value;  // NAN: the element must not exist
};

// One row of the table: a state before migration and what must come out. The version is the one
// the document claims, and every rule whose threshold lies above it runs, not just the one the row
// is named after.
struct Rule {
    const char* name;
    int version;
    std::vector<StoredRoute> routesBefore;
    std::vector<StoredParam> params;
    // Compared as a whole with activeRoutes, so entries must be in ascending slot order and an
    // unexpected extra route fails the row.
    std::vector<std::string> routesAfter;  // "slot:source,destination"
    std::vector<Expect> expected;
};

// Builds the table, grouped by the version threshold of each rule. Each group has rows just below
// its threshold, where the change must happen, and one at the threshold, where the old value must
// survive: the cabinet selectors are converted at version 5 and kept at version 6.
std::vector<Rule> rules() {
    // A table with no free slot. The pair {1, 1} is picked so that nothing else interferes: it is
    // not touched by the retirement of source 13 or of destinations 177 to 180, and it is not the
    // {0, 0} route that "lfo_to_cutoff" would merge into.
    std::vector<StoredRoute> fullTable;
    for (int s = 0; s < 64; ++s) fullTable.push_back({s, 1, 1});
    std::vector<std::string> fullAfter;
    for (int s = 0; s < 64; ++s) fullAfter.push_back(std::to_string(s) + ":1,1");
    // Slot n takes its depth from "mod(n+1)_depth", so slot 4 goes with "mod5_depth". Cabinet
    // selectors round to the nearest integer: "3.4" is 3 and "3.5" is 4. Pan and CV sources count
    // from 1 with 0 as none, so a stored 3 becomes source 2. A cutoff amount adds to the depth of
    // an existing {0, 0} route and is then limited: 12 + 6 = 18 becomes 15. In a newly taken slot
    // it replaces the leftover depth: 2 over an old 7 gives 2. Old selectors are zeroed even when
    // no route could be made.
    return {
        // v < 7: the retired second ramp.
        {"v6 drops a route from source 13", 6, {{0, 13, 5}, {1, 0, 0}}, {}, {"1:0,0"}, {}},
        {"v6 drops routes to destinations 177..180", 6, {{2, 1, 177}, {3, 1, 180}, {4, 1, 176}, {5, 1, 181}}, {},
         {"4:1,176", "5:1,181"}, {}},
        {"v7 keeps a route from source 13", 7, {{0, 13, 5}}, {}, {"0:13,5"}, {}},
        // v < 6: selectors into routes.
        {"v5 cabinet size selector 2, depth 0.4 -> {8, 46}", 5, {},
         {{"cab_size_mod_src", "2"}, {"cab_size_mod_depth", "0.4"}, {"mod1_depth", "0"}}, {"0:8,46"},
         {{"mod1_depth", -0.4 / kCabScale}, {"cab_size_mod_src", 0}, {"cab_size_mod_depth", 0}}},
        {"v5 cabinet size selector 1 -> envelope follower", 5, {},
         {{"cab_size_mod_src", "1"}, {"cab_size_mod_depth", "-1"}}, {"0:11,46"}, {{"mod1_depth", NAN}}},
        {"v5 cabinet size selector 3 -> aftertouch", 5, {},
         {{"cab_size_mod_src", "3.4"}, {"cab_size_mod_depth", "1"}}, {"0:9,46"}, {}},
        {"v5 cabinet size selector 4 -> pitch bend", 5, {},
         {{"cab_size_mod_src", "3.5"}, {"cab_size_mod_depth", "1"}}, {"0:7,46"}, {}},
        {"v5 cabinet size selector 5 is no source, still cleared", 5, {},
         {{"cab_size_mod_src", "5"}, {"cab_size_mod_depth", "1"}}, {},
         {{"cab_size_mod_src", 0}, {"cab_size_mod_depth", 0}}},
        {"v5 cabinet size with depth 0 adds no route", 5, {}, {{"cab_size_mod_src", "2"}, {"cab_size_mod_depth", "0"}},
         {}, {{"cab_size_mod_src", 0}}},
        {"v5 migrated route takes the first free slot and its depth", 5, {{0, 3, 3}, {2, 4, 4}},
         {{"cab_size_mod_src", "2"}, {"cab_size_mod_depth", "0.4"}, {"mod1_depth", "1"}, {"mod2_depth", "1"}},
         {"0:3,3", "1:8,46", "2:4,4"}, {{"mod1_depth", 1}, {"mod2_depth", -0.4 / kCabScale}}},
        {"v5 output pan A source 3 -> {2, 204}", 5, {},
         {{"outa_pan_src", "3"}, {"outa_pan_depth", "0.5"}, {"mod1_depth", "0"}}, {"0:2,204"},
         {{"mod1_depth", 0.5 / kPanScale}, {"outa_pan_src", 0}, {"outa_pan_depth", 0}}},
        {"v5 output pan B source 1 -> {0, 205}", 5, {},
         {{"outb_pan_src", "1"}, {"outb_pan_depth", "-1"}, {"mod1_depth", "0"}}, {"0:0,205"},
         {{"mod1_depth", -1 / kPanScale}, {"outb_pan_src", 0}, {"outb_pan_depth", 0}}},
        {"v5 output pan source 0 is none", 5, {}, {{"outa_pan_src", "0"}, {"outa_pan_depth", "0.5"}}, {},
         {{"outa_pan_depth", 0}}},
        {"v5 output pan source above 49 adds nothing", 5, {}, {{"outa_pan_src", "52"}, {"outa_pan_depth", "0.5"}}, {},
         {{"outa_pan_src", 0}}},
        {"v5 vca1_cv 1 -> {0, 206} depth 15", 5, {}, {{"vca1_cv", "1"}, {"mod1_depth", "0"}}, {"0:0,206"},
         {{"mod1_depth", 15}, {"vca1_cv", 0}}},
        {"v5 vca2_cv 3 -> {2, 207}", 5, {}, {{"vca2_cv", "3"}}, {"0:2,207"}, {{"vca2_cv", 0}}},
        {"v5 selectors fill slots in order: cabinet, pan A, pan B, CV 1, CV 2", 5, {},
         {{"vca2_cv", "5"}, {"vca1_cv", "4"}, {"outb_pan_src", "3"}, {"outb_pan_depth", "1"}, {"outa_pan_src", "2"},
          {"outa_pan_depth", "1"}, {"cab_size_mod_src", "1"}, {"cab_size_mod_depth", "1"}},
         {"0:11,46", "1:1,204", "2:2,205", "3:3,206", "4:4,207"}, {}},
        {"v5 selectors far out of range are no source", 5, {},
         {{"vca1_cv", "-3e9"}, {"outa_pan_src", "-1e300"}, {"outa_pan_depth", "1"}, {"cab_size_mod_src", "1e300"},
          {"cab_size_mod_depth", "1"}},
         {}, {{"vca1_cv", 0}, {"outa_pan_src", 0}, {"cab_size_mod_src", 0}}},
        {"v5 with all 64 slots taken adds nothing, still clears", 5, fullTable,
         {{"cab_size_mod_src", "2"}, {"cab_size_mod_depth", "0.4"}, {"vca1_cv", "1"}}, fullAfter,
         {{"cab_size_mod_src", 0}, {"vca1_cv", 0}}},
        {"v6 keeps the selectors", 6, {}, {{"cab_size_mod_src", "2"}, {"cab_size_mod_depth", "0.4"}}, {},
         {{"cab_size_mod_src", 2}, {"cab_size_mod_depth", 0.4}}},
        // v < 9: LFO to cutoff.
        {"v8 lfo_to_cutoff 12 onto {0, 0} in slot 4 with depth 6 -> 15", 8, {{0, 1, 2}, {4, 0, 0}},
         {{"lfo_to_cutoff", "12"}, {"mod5_depth", "6"}}, {"0:1,2", "4:0,0"},
         {{"mod5_depth", 15}, {"lfo_to_cutoff", 0}}},
        {"v8 lfo_to_cutoff into the first free slot creates its depth", 8, {{0, 1, 2}}, {{"lfo_to_cutoff", "-3"}},
         {"0:1,2", "1:0,0"}, {{"mod2_depth", -3}, {"lfo_to_cutoff", 0}}},
        {"v8 a free slot's old depth is not added", 8, {}, {{"lfo_to_cutoff", "2"}, {"mod1_depth", "7"}}, {"0:0,0"},
         {{"mod1_depth", 2}}},
        {"v8 lfo_to_cutoff 0 adds no route", 8, {}, {{"lfo_to_cutoff", "0"}}, {}, {{"lfo_to_cutoff", 0}}},
        {"v8 with all slots taken: no route, still cleared", 8, fullTable, {{"lfo_to_cutoff", "4"}}, fullAfter,
         {{"lfo_to_cutoff", 0}}},
        {"v9 keeps lfo_to_cutoff", 9, {}, {{"lfo_to_cutoff", "3"}}, {}, {{"lfo_to_cutoff", 3}}},
        // v < 2: output volume.
        {"v1 volume 1.0 -> 1 / 0.199526", 1, {}, {{"volume", "1.0"}}, {}, {{"volume", 5.011878151218387}}},
        {"v1 volume 0.5 scales", 1, {}, {{"volume", "0.5"}}, {}, {{"volume", 2.5059390756091937}}},
        {"v1 volume 3 is clamped", 1, {}, {{"volume", "3"}}, {}, {{"volume", 5.011878151218387}}},
        {"v1 volume -0.5 is left alone", 1, {}, {{"volume", "-0.5"}}, {}, {{"volume", -0.5}}},
        {"v2 volume is kept", 2, {}, {{"volume", "1"}}, {}, {{"volume", 1}}},
        // v < 3: reverb model.
        {"v2 reverb model -> 3", 2, {}, {{"reverb_model", "0"}}, {}, {{"reverb_model", 3}}},
        {"v3 reverb model is kept", 3, {}, {{"reverb_model", "0"}}, {}, {{"reverb_model", 0}}},
        // v < 4: ensemble into the modulation effect.
        {"v3 ensemble -> modulation effect in the ensemble's place", 3, {},
         {{"ens_on", "1"}, {"modfx_on", "0"}, {"modfx_mode", "0"}, {"ens_pos", "4"}, {"modfx_pos", "9"},
          {"ens_rate", "1.5"}, {"modfx_rate", "0.5"}, {"ens_depth", "0.25"}, {"modfx_depth", "0.5"},
          {"modfx_mix", "0.9"}, {"modfx_feedback", "0.3"}, {"modfx_spread", "0"}},
         {},
         {{"modfx_on", 1}, {"modfx_mode", 3}, {"modfx_pos", 4}, {"ens_pos", 9}, {"ens_on", 0}, {"modfx_rate", 1.5},
          {"modfx_depth", 0.25}, {"modfx_mix", 0.5}, {"modfx_feedback", 0}, {"modfx_spread", 1}}},
        {"v3 ensemble with the modulation effect on only switches the ensemble off", 3, {},
         {{"ens_on", "1"}, {"modfx_on", "1"}, {"modfx_mode", "1"}, {"ens_pos", "4"}, {"modfx_pos", "9"}}, {},
         {{"ens_on", 0}, {"modfx_on", 1}, {"modfx_mode", 1}, {"ens_pos", 4}, {"modfx_pos", 9}}},
        {"v3 ensemble off changes nothing", 3, {}, {{"ens_on", "0.5"}, {"modfx_on", "0"}}, {},
         {{"ens_on", 0.5}, {"modfx_on", 0}}},
        {"v3 the last of repeated elements decides", 3, {}, {{"ens_on", "1"}, {"ens_on", "0"}, {"modfx_on", "0"}}, {},
         {{"modfx_on", 0}}},
        {"v3 missing targets are not created", 3, {}, {{"ens_on", "1"}}, {},
         {{"ens_on", 0}, {"modfx_on", NAN}, {"modfx_pos", NAN}}},
        {"v4 ensemble is kept", 4, {}, {{"ens_on", "1"}, {"modfx_on", "0"}}, {}, {{"ens_on", 1}, {"modfx_on", 0}}},
        // v < 5: wah voice into resonance.
        {"v4 wah voice 22000 -> resonance 0", 4, {}, {{"wah_voice", "22000"}, {"wah_reso", "1"}, {"wah_model", "0"}},
         {}, {{"wah_reso", 0}, {"wah_voice", 33000}}},
        {"v4 wah voice 100000 -> 4.2 in single precision", 4, {}, {{"wah_voice", "100000"}, {"wah_reso", "1"}}, {},
         {{"wah_reso", static_cast<double>(4.2f)}, {"wah_voice", 33000}}},
        {"v4 wah voice 27000 (below 33000)", 4, {}, {{"wah_voice", "27000"}, {"wah_reso", "1"}}, {},
         {{"wah_reso", 0.7576277256011963}}},
        {"v4 wah voice 50000 (above 33000)", 4, {}, {{"wah_voice", "50000"}, {"wah_reso", "1"}}, {},
         {{"wah_reso", 2.511932373046875}}},
        {"v4 missing wah voice reads 33000", 4, {}, {{"wah_reso", "3"}}, {}, {{"wah_reso", 1.5}}},
        {"v4 second wah model keeps its resonance, voice reset", 4, {},
         {{"wah_model", "1"}, {"wah_voice", "50000"}, {"wah_reso", "2"}}, {}, {{"wah_reso", 2}, {"wah_voice", 33000}}},
        {"v5 wah is kept", 5, {}, {{"wah_voice", "50000"}, {"wah_reso", "2"}}, {},
         {{"wah_reso", 2}, {"wah_voice", 50000}}},
        // v < 7: frequency and modulation modes into tune mode and amount.
        {"v6 osc 2 modulation amount 25 -> tune mode 0, amount 0.5", 6, {},
         {{"osc2_freq_mode", "0"}, {"osc2_freq_amt", "0"}, {"osc2_mod_mode", "0"}, {"osc2_mod_amt", "25"}}, {},
         {{"osc2_tune_mode", 0}, {"osc2_tune_amt", 0.5}, {"osc2_mod_amt", 25}}},
        {"v6 LFO rate 20000 -> tune mode 2, amount 50", 6, {}, {{"lfo_rate", "20000"}}, {},
         {{"lfo_tune_mode", 2}, {"lfo_tune_amt", 50}}},
        {"v6 every module gets its tune pair", 6, {}, {{"osc4_freq_mode", "2"}, {"osc4_freq_amt", "7"}}, {},
         {{"osc1_tune_mode", 0}, {"osc1_tune_amt", 0}, {"osc4_tune_mode", 1}, {"osc4_tune_amt", -7},
          {"lfo2_tune_mode", 2}, {"lfo2_tune_amt", 0}, {"lfo_tune_amt", 15.904711723327637}}},
        {"v7 leaves the tune pairs alone", 7, {}, {{"osc1_freq_mode", "1"}, {"osc1_tune_amt", "3"}}, {},
         {{"osc1_tune_amt", 3}, {"osc1_tune_mode", NAN}}},
    };
}

// Runs the route steps and then the parameter steps on the same element, so the checks see their
// combined result.
TEST(StateMigrations, EachRule) {
    for (const Rule& rule : rules()) {
        SCOPED_TRACE(rule.name);
        // Value initialisation leaves every slot inactive; only the slots named by the row are
        // filled.
        RouteSlots routes{};
        for (const StoredRoute& r : rule.routesBefore)
            routes[static_cast<size_t>(r.slot)] = {true, r.source, r.destination};
        XmlNode params = parametersOf(rule.params);
        // Gets the parameters by pointer because the selectors and amounts that turn into routes
        // are stored there, not in the route table.
        pluginstate::migrateRoutes(rule.version, routes, &params);
        pluginstate::migrateParameters(rule.version, params);
        EXPECT_EQ(activeRoutes(routes), rule.routesAfter);
        for (const Expect& e : rule.expected) {
            const std::vector<double> got = valuesOf(params, e.id);
            // NaN equals nothing, itself included, so "must not exist" cannot be checked with
            // EXPECT_EQ and needs this branch.
            if (std::isnan(e.value)) {
                EXPECT_TRUE(got.empty()) << e.id << " was created";
                continue;
            }
            // Has to be an ASSERT: calling back() on an empty vector is undefined. A failure here
            // leaves the whole test, so the rows after it do not run.
            ASSERT_FALSE(got.empty()) << e.id << " missing";
            // Looks at the last element with this identifier, in line with the rule that the last
            // of repeated elements decides. The comparison is exact, so the expected numbers carry
            // full double precision.
            EXPECT_EQ(got.back(), e.value) << e.id;
        }
    }
}

// Route steps need "PARAMETERS" only for the selectors; the retired-ramp
// step runs without it.
TEST(StateMigrations, RouteStepsWithoutParameters) {
    // Each of the first two slots meets one half of the retirement rule: slot 0 by its source 13,
    // slot 1 by destination 178, which lies inside 177 to 180. Slot 2 meets neither and must stay
    // where it is, without moving up.
    RouteSlots routes{};
    routes[0] = {true, 13, 1};
    routes[1] = {true, 2, 178};
    routes[2] = {true, 2, 3};
    // Version 1 is below every threshold, so the selector steps are due as well and have to cope
    // with the null pointer.
    pluginstate::migrateRoutes(1, routes, nullptr);
    EXPECT_EQ(activeRoutes(routes), std::vector<std::string>{"2:2,3"});
}

// A version-9 document passes through every step unchanged.
TEST(StateMigrations, CurrentVersionIsUnchanged) {
    // Values that an older version would have changed: "volume" 1 would be rescaled,
    // "reverb_model" 0 would become 3, and "vca1_cv" 1 would become a route.
    const std::vector<StoredParam> legacy = {
        {"volume", "1"},           {"reverb_model", "0"},    {"ens_on", "1"},         {"modfx_on", "0"},
        {"wah_voice", "50000"},    {"wah_reso", "1"},        {"cab_size_mod_src", "2"}, {"cab_size_mod_depth", "1"},
        {"vca1_cv", "1"},          {"lfo_to_cutoff", "5"},   {"osc1_mod_amt", "25"},  {"lfo_rate", "3"}};
    RouteSlots routes{};
    // Retired twice over in older versions, by source and by destination, yet valid in version 9.
    routes[0] = {true, 13, 177};
    XmlNode params = parametersOf(legacy);
    // The copy must be taken before the calls below, since they edit params in place.
    const XmlNode before = params;
    pluginstate::migrateRoutes(9, routes, &params);
    pluginstate::migrateParameters(9, params);
    EXPECT_EQ(activeRoutes(routes), std::vector<std::string>{"0:13,177"});
    // Catches added elements, such as newly created tune pairs, and also keeps the loop below
    // within both lists.
    ASSERT_EQ(params.children.size(), before.children.size());
    // Compares the stored attributes and not parsed numbers, so even rewriting "1" as another
    // spelling of the same number would fail.
    for (size_t i = 0; i < before.children.size(); ++i)
        EXPECT_EQ(params.children[i].attributes, before.children[i].attributes);
}

// The curve is far from linear: 1 Hz already gives about 15.9 and 1000 Hz about 39.7. Amounts stop
// at 50 from 20 kHz upwards, and negative frequencies mirror the positive ones.
TEST(StateMigrations, TuneAmountFromHz) {
    const std::pair<double, double> rows[] = {{0, 0},
                                              {1, 15.904711658956055},
                                              {1000, 39.67608608475773},
                                              {-0.5, -13.549928491265826},
                                              {20000, 50},
                                              {1.0e9, 50},
                                              {-20000, -50}};
    // These are double results, hence the small tolerance. Elsewhere the same amounts appear
    // rounded to single precision, which is why 1 Hz reads 15.904711723327637 there and
    // 15.904711658956055 here.
    for (const auto& [hz, amount] : rows) EXPECT_NEAR(pluginstate::tuneAmountFromHz(hz), amount, 1e-12) << hz;
}

// Two old mode and amount pairs, frequency and modulation, collapse into one tune mode and amount.
// For an oscillator the frequency pair wins if it is set; for an LFO the modulation pair is
// ignored.
TEST(StateMigrations, ConvertLegacyTune) {
    struct Row {
        const char* name;
        bool lfo;
        // Matters for the LFO rows, where frequency mode 3 with amount 0 means "follow the rate";
        // the oscillator rows pass 0.
        double rate;
        int freqMode;
        double freqAmt;
        int modMode;
        double modAmt;
        int mode;
        float amount;
    };
    // The single-precision amounts for 1 Hz and 1000 Hz, matching the rows of TuneAmountFromHz.
    const float hz1 = 15.904711723327637f, hz1000 = 39.67608642578125f;
    // Ratios (modulation mode 9 here) become offsets around 1. Above 1 the amount is ratio - 1, so
    // 3 gives 2; below -1 it is ratio + 1, so -4 gives -3. Between -1 and 1 it is 1 - 1/|ratio|:
    // 0.5 gives -1, -0.25 gives -3, and 0.01 would give -99 but is limited to -50. A ratio of
    // exactly 0 has no reciprocal and takes mode 2 with amount 0.
    const Row rows[] = {
        {"osc at rest", false, 0, 0, 0, 0, 0, 0, 0.0f},
        {"osc frequency mode 0", false, 0, 0, 5, 0, 0, 0, 5.0f},
        {"osc frequency mode 1", false, 0, 1, 5, 0, 0, 1, 5.0f},
        {"osc frequency mode 2 negates", false, 0, 2, 5, 0, 0, 1, -5.0f},
        {"osc frequency mode 3 is hertz", false, 0, 3, 1000, 0, 0, 2, hz1000},
        {"osc frequency mode 3 caps at 20 kHz", false, 0, 3, 30000, 0, 0, 2, 50.0f},
        {"osc other frequency mode", false, 0, 7, 3, 0, 0, 4, 3.0f},
        {"osc frequency pair wins over modulation", false, 0, 1, 2, 1, 7, 1, 2.0f},
        {"osc modulation mode 0 divides by 50", false, 0, 0, 0, 0, 25, 0, 0.5f},
        {"osc modulation mode 1", false, 0, 0, 0, 1, 7, 3, 7.0f},
        {"osc modulation mode 2", false, 0, 0, 0, 2, -7, 5, -7.0f},
        {"osc other modulation mode, amount 0", false, 0, 0, 0, 9, 0, 2, 0.0f},
        {"osc ratio above 1", false, 0, 0, 0, 9, 3, 1, 2.0f},
        {"osc ratio below -1 divides", false, 0, 0, 0, 9, -4, 1, -3.0f},
        {"osc ratio between 0 and 1", false, 0, 0, 0, 9, 0.5, 1, -1.0f},
        {"osc ratio between -1 and 0", false, 0, 0, 0, 9, -0.25, 1, -3.0f},
        {"osc tiny ratio is clamped to -50", false, 0, 0, 0, 9, 0.01, 1, -50.0f},
        {"osc amount clamped to 50", false, 0, 0, 80, 0, 0, 0, 50.0f},
        {"LFO at rest follows its rate", true, 1, 3, 0, 0, 0, 2, hz1},
        {"LFO frequency mode 0 differs from its default", true, 1, 0, 0, 0, 0, 0, 0.0f},
        {"LFO frequency mode 3 with an amount", true, 1, 3, 1000, 0, 0, 2, hz1000},
        {"LFO other frequency mode, amount 0 -> 4", true, 1, 5, 0, 0, 0, 4, 4.0f},
        {"LFO other frequency mode with an amount", true, 1, 5, 2, 0, 0, 4, 2.0f},
        {"LFO ignores its modulation pair", true, 1, 3, 0, 1, 7, 2, hz1},
    };
    for (const Row& r : rows) {
        const pluginstate::LegacyTune t =
            pluginstate::convertLegacyTune(r.lfo, r.rate, r.freqMode, r.freqAmt, r.modMode, r.modAmt);
        EXPECT_EQ(t.mode, r.mode) << r.name;
        EXPECT_EQ(t.amount, r.amount) << r.name;
    }
}

// Two logarithmic segments meet at 33000 ohms. For 27000: 1.5 * ln(27/22) / ln(33/22) = 0.7576.
// For 50000: 1.5 + 2.7 * ln(50/33) / ln(100/33) = 2.5119. Outside 22000 to 100000 the result stays
// at 0 or 4.2, so zero and negative inputs never reach the logarithm.
TEST(StateMigrations, WahResonanceFromVoice) {
    const std::pair<double, float> rows[] = {
        {0, 0.0f},         {22000, 0.0f},
        {22001, 0.00016815323033370078f},  // just above the floor
        {27000, 0.7576277256011963f},      // logarithmic up to 1.5 at 33 kOhm
        {33000, 1.5f},     {50000, 2.511932373046875f},
        {99999, 4.199975490570068f},       // logarithmic up to 4.2 at 100 kOhm
        {100000, 4.2f},    {1.0e12, 4.2f},
        {-1.0e12, 0.0f}};
    for (const auto& [ohms, reso] : rows) EXPECT_EQ(pluginstate::wahResonanceFromVoice(ohms), reso) << ohms;
}

// One old session -- a patch using every moved setting -- as each format
// version stored it, loaded against the real host parameters. A rule applies
// exactly to the versions below the one that introduced its change.
TEST(StateMigrations, OldSessionAtEveryVersion) {
    // Holds the old settings together with the parameters they move into, such as "mod1_depth" and
    // "osc2_tune_amt", because several rules change an existing element but do not create a
    // missing one.
    const std::vector<StoredParam> session = {
        {"volume", "1"},           {"reverb_model", "0"},      {"ens_on", "1"},           {"modfx_on", "0"},
        {"modfx_mode", "0"},       {"ens_pos", "4"},           {"modfx_pos", "9"},        {"ens_rate", "1.5"},
        {"modfx_rate", "0.5"},     {"wah_voice", "100000"},    {"wah_reso", "1.5"},       {"cab_size_mod_src", "2"},
        {"cab_size_mod_depth", "0.4"}, {"outa_pan_src", "3"},  {"outa_pan_depth", "0.5"}, {"osc2_mod_amt", "25"},
        {"osc2_tune_amt", "0"},    {"lfo_rate", "2000"},       {"lfo_tune_amt", "0"},     {"lfo_to_cutoff", "8"},
        {"mod1_depth", "0"},       {"mod2_depth", "0"},        {"mod5_depth", "6"}};
    // Slot 0 holds a route that is retired below version 7, which frees the slot for the
    // selectors. Slot 4 already holds {0, 0}, so "lfo_to_cutoff" adds to its depth instead of
    // taking a new slot: 6 + 8 = 14.
    const std::vector<StoredRoute> routes = {{0, 13, 5}, {4, 0, 0}};

    struct Moved {
        const char* id;
        float before;     // as stored, on the current ranges
        float after;      // once migrated
        int introducedIn;  // the rule applies below this version
    };
    // The rescaled volume may exceed what the host parameter accepts, so the expected value is
    // capped by the catalogue's own maximum and follows it if that range changes.
    const float volumeMax = registryCatalogue()[static_cast<size_t>(indexIn(registryCatalogue(), "volume"))].max;
    // The expected values also reflect rules acting together. The cabinet route lands in slot 0
    // and the pan route in slot 1, so their depths show up in "mod1_depth" (about -1.5) and
    // "mod2_depth" (about 3.75). The ensemble and the modulation effect swap positions 4 and 9.
    // With no frequency pair stored, "lfo_tune_amt" follows the rate of 2000 Hz.
    const Moved moved[] = {
        {"volume", 1.0f, std::min(static_cast<float>(5.011878151218387), volumeMax), 2},
        {"reverb_model", 0.0f, 3.0f, 3},
        {"ens_on", 1.0f, 0.0f, 4},
        {"modfx_on", 0.0f, 1.0f, 4},
        {"modfx_mode", 0.0f, 3.0f, 4},
        {"ens_pos", 4.0f, 9.0f, 4},
        {"modfx_pos", 9.0f, 4.0f, 4},
        {"modfx_rate", 0.5f, 1.5f, 4},
        {"wah_voice", 100000.0f, 33000.0f, 5},
        {"wah_reso", 1.5f, 4.2f, 5},
        {"cab_size_mod_src", 2.0f, 0.0f, 6},
        {"cab_size_mod_depth", 0.4f, 0.0f, 6},
        {"outa_pan_src", 3.0f, 0.0f, 6},
        {"outa_pan_depth", 0.5f, 0.0f, 6},
        {"mod1_depth", 0.0f, static_cast<float>(-0.4 / kCabScale), 6},
        {"mod2_depth", 0.0f, static_cast<float>(0.5 / kPanScale), 6},
        {"osc2_tune_amt", 0.0f, 0.5f, 7},
        {"lfo_tune_amt", 0.0f, 42.06480407714844f, 7},
        {"lfo_to_cutoff", 8.0f, 0.0f, 9},
        {"mod5_depth", 6.0f, 14.0f, 9},
        {"tape_fx_bus", 0.0f, 0.0f, 10},  // absent from the old session: bus 0
    };
    for (int version = 1; version <= 9; ++version) {
        SCOPED_TRACE("format version " + std::to_string(version));
        // The first version wrote no version attribute.
        const Bytes blob = blobOf(documentText(version == 1 ? 0 : version, session, routes));
        // Goes through the full decoder from bytes to snapshot, so parsing, migration and the host
        // ranges are covered together.
        const pluginstate::DecodedState d = pluginstate::decodeState(blob.data(), blob.size(), registryCatalogue());
        // Stops the test if loading failed, as the snapshot would mean nothing; the decoder's own
        // detail text is printed.
        ASSERT_TRUE(d.report.loaded()) << d.report.detail;
        // For version 1 this also checks that a document without the attribute is reported as
        // version 1.
        EXPECT_EQ(d.report.formatVersion, version);
        for (const Moved& m : moved) {
            // Strictly below: the wah resonance, with introducedIn 5, must read 4.2 when loaded
            // from version 4 and its stored 1.5 from version 5.
            const float want = version < m.introducedIn ? m.after : m.before;
            EXPECT_EQ(d.snapshot.values[static_cast<size_t>(indexIn(registryCatalogue(), m.id))], want) << m.id;
        }
        std::vector<std::string> wantRoutes;
        // Shows that retirement comes before the selector conversion: the route from source 13
        // leaves slot 0 first, so the cabinet route takes slot 0 and the pan route slot 1. In the
        // opposite order they would land in slots 1 and 2. Version 6 only retires, and from
        // version 7 on the stored table is kept. Slot 4 is the same throughout, as the cutoff rule
        // changes just its depth.
        if (version < 6) wantRoutes = {"0:8,46", "1:2,204", "4:0,0"};
        else if (version < 7) wantRoutes = {"4:0,0"};
        else wantRoutes = {"0:13,5", "4:0,0"};
        EXPECT_EQ(activeRoutes(d.snapshot.routes), wantRoutes);
    }
}

}  // namespace

}  // namespace state_migrations_test
