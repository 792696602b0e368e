// Loading a blob: exact round trips, the order the records are applied in,
// and every kind of bad input refused whole or repaired whole.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>

#include "processor/PluginProcessor.h"
#include "state_test_support.h"

namespace state_load_test {

namespace {

using namespace statetest;
using pluginstate::LoadOutcome;
using pluginstate::LoadReport;
using pluginstate::StateSnapshot;

// Stops at the decoded snapshot and applies it to nothing, for the tests that look at values and
// report counts. The default catalogue has three parameters in this order: cutoff, poly and
// divide.
pluginstate::DecodedState decode(const Bytes& blob, const pluginstate::ParamCatalogue& catalogue = smallCatalogue()) {
    return pluginstate::decodeState(blob.data(), blob.size(), catalogue);
}

void expectSameState(const StateSnapshot& got, const StateSnapshot& want) {
    // The sizes are asserted first because the loop indexes got by want's positions. A failed
    // ASSERT here leaves only this helper, not the calling test.
    ASSERT_EQ(got.values.size(), want.values.size());
    for (size_t i = 0; i < want.values.size(); ++i)
        ASSERT_EQ(bitsOf(got.values[i]), bitsOf(want.values[i])) << "parameter " << i;
    for (size_t slot = 0; slot < want.routes.size(); ++slot) {
        EXPECT_EQ(got.routes[slot].active, want.routes[slot].active) << slot;
        EXPECT_EQ(got.routes[slot].source, want.routes[slot].source) << slot;
        EXPECT_EQ(got.routes[slot].destination, want.routes[slot].destination) << slot;
    }
    EXPECT_EQ(got.identity.id, want.identity.id);
    EXPECT_EQ(got.identity.name, want.identity.name);
    EXPECT_EQ(got.identity.edited, want.identity.edited);
}

TEST(StateLoad, RoundTripRestoresEveryParameterRouteAndIdentityExactly) {
    const pluginstate::ParamCatalogue& catalogue = registryCatalogue();
    // The catalogue has to cover the processor's whole parameter list, or the round trip would
    // pass while leaving some untested.
    ASSERT_EQ(catalogue.size(), static_cast<size_t>(OrvaneAudioProcessor::kParamCount));
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        // A third of the slots routed, and an identity of awkward text.
        const StateSnapshot want = randomSnapshot(
            catalogue, seed, 3,
            {"Factory/Pads/Gl\xC3\xA4s & \"Eis\"", juce::String::fromUTF8("Gl\xC3\xA4s <Eis> \xF0\x9F\x8E\xB9\t1"),
             seed % 2 == 0});
        const Bytes blob = save(catalogue, want);
        const pluginstate::DecodedState got = decode(blob, catalogue);
        ASSERT_TRUE(got.report.loaded()) << got.report.detail;
        EXPECT_TRUE(got.report.hasParameters);
        EXPECT_EQ(got.report.formatVersion, 9);
        EXPECT_EQ(got.report.clampedValues + got.report.repairedValues + got.report.droppedRoutes, 0);
        expectSameState(got.snapshot, want);
        EXPECT_EQ(save(catalogue, got.snapshot), blob) << "saving the loaded state again changes it";
    }
}

// Floats whose 15-digit decimal form does not read back as the same value.
TEST(StateLoad, RoundTripIsExactAtLargeAndTinyMagnitudes) {
    // The range is the whole of float and the step is 0, so neither clamping nor snapping can
    // change a value and only the text conversion is tested.
    const pluginstate::ParamCatalogue wide = {{"x", -FLT_MAX, FLT_MAX, 0.0f, 0.0f}};
    std::mt19937 rng(7);
    int checked = 0;
    // 139 exponents with eight values each give 1112 samples, from the smallest subnormal floats
    // near 2^-149 up to those just under 2^128. The bound of 1000 below fails if a change makes
    // the loop skip many of them.
    for (int e = -149; e <= 127; e += 2) {
        for (int k = 0; k < 8; ++k) {
            // A random mantissa between 1 and 2 scaled by a power of two; rounding at the top
            // exponent could reach infinity, which the next line skips. Odd k negates the value.
            const float v = std::ldexp(1.0f + std::uniform_real_distribution<float>(0.0f, 1.0f)(rng), e);
            if (!std::isfinite(v)) continue;
            StateSnapshot s;
            s.values = {k % 2 == 0 ? v : -v};
            const pluginstate::DecodedState got = decode(save(wide, s), wide);
            ASSERT_TRUE(got.report.loaded());
            ASSERT_EQ(bitsOf(got.snapshot.values[0]), bitsOf(s.values[0])) << s.values[0];
            ++checked;
        }
    }
    EXPECT_GT(checked, 1000);
}

TEST(StateLoad, AppliesRoutesThenIdentityThenParameters) {
    StateSnapshot s;
    s.values = {300.0f, 4.0f, 0.0f};
    s.routes[3] = {true, 1, 2};
    s.identity = {"id", "Name", false};
    const Bytes blob = save(smallCatalogue(), s);
    RecordingTarget target;
    const LoadReport report = pluginstate::loadState(blob.data(), blob.size(), smallCatalogue(), target);
    ASSERT_TRUE(report.loaded());
    EXPECT_EQ(target.calls, (std::vector<std::string>{"routes", "identity", "parameters"}));
    EXPECT_EQ(target.values, s.values);
    EXPECT_TRUE(target.routes[3].active);
    EXPECT_EQ(target.identity.name, "Name");
}

// Each row: a document and what the load must make of it.
TEST(StateLoad, DocumentShapes) {
    struct Row {
        const char* name;
        std::string xml;
        std::vector<std::string> calls;
        std::vector<float> values;             // when parameters are applied
        std::vector<StoredRoute> routes;       // the active routes after the load
        // Left empty where the document has no Patch, which is what a load must then hand over.
        PatchIdentity identity;
    };
    const std::vector<std::string> all = {"routes", "identity", "parameters"};
    // For documents with no PARAMETERS element. An element that is there but lists nothing still
    // causes the third call, with each value at its default: 1000, 8 and 0 here.
    const std::vector<std::string> noParams = {"routes", "identity"};
    // Integers are read up to the first character that does not fit: slot 2.5 is slot 2, source
    // 1.9 is 1, and slot x is slot 0, with source +7 read as 0 and destination 3e2 as 3. Slot 5
    // drops out because its destination is far beyond 215. Among the values, -1e30 is clamped to
    // cutoff's minimum of 20, poly 2.6 is snapped to 3, and divide becomes 1 both from 7, by
    // clamping, and from .75, by snapping.
    const Row rows[] = {
        {"without ModRoutes every slot is cleared, without Patch the identity is empty",
         "<OrvaneState formatVersion=\"9\"><PARAMETERS><PARAM id=\"cutoff\" value=\"50\"/></PARAMETERS></OrvaneState>",
         all, {50.0f, 8.0f, 0.0f}, {}, {}},
        {"without PARAMETERS only routes and identity are applied",
         "<OrvaneState formatVersion=\"9\"><ModRoutes><Route slot=\"1\" source=\"2\" destination=\"3\"/></ModRoutes>"
         "<Patch id=\"i\" name=\"N\" edited=\"1\"/></OrvaneState>",
         noParams, {}, {{1, 2, 3}}, {"i", "N", true}},
        {"a later entry for the same slot wins",
         documentText(9, {}, {{3, 1, 1}, {3, 4, 5}}), all, {1000.0f, 8.0f, 0.0f}, {{3, 4, 5}}, {}},
        {"entries without a slot or with one outside 0..63 are skipped; integers read as the framework reads them",
         "<OrvaneState formatVersion=\"9\"><ModRoutes><Route slot=\"64\" source=\"1\" destination=\"1\"/>"
         "<Route slot=\"-1\" source=\"1\" destination=\"1\"/><Route source=\"1\" destination=\"1\"/>"
         "<Route slot=\"2.5\" source=\"1.9\" destination=\" 12abc\"/><Route slot=\"4\" source=\"x\" destination=\"1\"/>"
         "<Route slot=\"5\" source=\"1\" destination=\"99999999999\"/><Route slot=\"6\"/>"
         "<Route slot=\"x\" source=\"+7\" destination=\"3e2\"/></ModRoutes></OrvaneState>",
         noParams, {}, {{0, 0, 3}, {2, 1, 12}, {4, 0, 1}, {6, 0, 0}}, {}},
        {"routes the engine cannot apply are dropped",
         documentText(9, {}, {{0, 50, 1}, {1, -1, 1}, {2, 1, 216}, {3, 1, -5}, {4, 49, 215}}), all,
         {1000.0f, 8.0f, 0.0f}, {{4, 49, 215}}, {}},
        {"the last element for an identifier wins; unknown identifiers are ignored",
         documentText(9, {{"cutoff", "100"}, {"nosuch", "5"}, {"cutoff", "200"}}, {}), all, {200.0f, 8.0f, 0.0f}, {},
         {}},
        {"missing values take the default, so does a PARAM without one",
         "<OrvaneState formatVersion=\"9\"><PARAMETERS><PARAM id=\"poly\"/></PARAMETERS></OrvaneState>", all,
         {1000.0f, 8.0f, 0.0f}, {}, {}},
        {"values that are not finite numbers take the default",
         documentText(9, {{"cutoff", "abc"}, {"poly", "nan"}, {"divide", "1e999"}}, {}), all, {1000.0f, 8.0f, 0.0f},
         {}, {}},
        {"values outside the range are clamped, whole-step values snapped",
         documentText(9, {{"cutoff", "-1e30"}, {"poly", "2.6"}, {"divide", "7"}}, {}), all, {20.0f, 3.0f, 1.0f}, {},
         {}},
        {"numbers in any decimal form, white space around them",
         documentText(9, {{"cutoff", " +1.5e3 "}, {"poly", "0012"}, {"divide", ".75"}}, {}), all,
         {1500.0f, 12.0f, 1.0f}, {}, {}},
        {"markup, comments and character references the writer may produce",
         "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- saved --><OrvaneState formatVersion='9'>\n  <PARAMETERS>"
         "<PARAM value=\"300\" id=\"cutoff\"></PARAM></PARAMETERS>\n<ModRoutes/>"
         "<Patch id=\"&#x41;&#66;\" name=\"&lt;&amp;&gt;&quot;&apos;&#128057;\" edited=\"x\"/></OrvaneState>\n",
         all, {300.0f, 8.0f, 0.0f}, {}, {"AB", juce::String::fromUTF8("<&>\"'\xF0\x9F\x90\xB9"), false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Bytes blob = blobOf(row.xml);
        RecordingTarget target;
        const LoadReport report = pluginstate::loadState(blob.data(), blob.size(), smallCatalogue(), target);
        // A failed ASSERT ends the whole test, so later rows are not run; the trace names the row.
        ASSERT_TRUE(report.loaded()) << pluginstate::describe(report.outcome) << ": " << report.detail;
        EXPECT_EQ(target.calls, row.calls);
        // Three calls mean that parameters were applied. With two, the row's values are left empty
        // and there is nothing to compare.
        if (row.calls.size() == 3) {
            EXPECT_EQ(target.values, row.values);
        }
        // Both sides are turned into text such as 3:4,5 for slot 3, source 4, destination 5, which
        // makes a mismatch readable. The loaded side is in slot order, so a row must list its
        // routes by rising slot.
        std::vector<std::string> active, want;
        for (size_t slot = 0; slot < target.routes.size(); ++slot) {
            const RouteSlot& r = target.routes[slot];
            if (r.active)
                active.push_back(std::to_string(slot) + ":" + std::to_string(r.source) + "," +
                                 std::to_string(r.destination));
            else
                EXPECT_TRUE(r.source == 0 && r.destination == 0) << "inactive slot " << slot << " not reset";
        }
        for (const StoredRoute& r : row.routes)
            want.push_back(std::to_string(r.slot) + ":" + std::to_string(r.source) + "," +
                           std::to_string(r.destination));
        EXPECT_EQ(active, want);
        EXPECT_EQ(target.identity.id, row.identity.id);
        EXPECT_EQ(target.identity.name, row.identity.name);
        EXPECT_EQ(target.identity.edited, row.identity.edited);
    }
}

TEST(StateLoad, ReportCountsWhatWasRepaired) {
    // One cause for each counter: abc is repaired, 100 is clamped, the second route for slot 3
    // replaces the first, slot 70 is skipped and source 60 is dropped. The divide value 0.2 is
    // snapped to 0 and counted nowhere.
    const std::string xml = documentText(
        9, {{"cutoff", "abc"}, {"poly", "100"}, {"divide", "0.2"}},
        {{3, 1, 1}, {3, 2, 2}, {70, 1, 1}, {5, 60, 1}});
    const pluginstate::DecodedState d = decode(blobOf(xml));
    ASSERT_TRUE(d.report.loaded());
    EXPECT_EQ(d.report.repairedValues, 1);
    EXPECT_EQ(d.report.clampedValues, 1);  // poly; divide is in range, only snapped
    EXPECT_EQ(d.report.replacedRoutes, 1);
    EXPECT_EQ(d.report.skippedRoutes, 1);
    EXPECT_EQ(d.report.droppedRoutes, 1);
}

// Integer attributes read as the framework's XML element reads them, so a
// state any earlier writer stored loads as it did there; only a number
// beyond 32 bits saturates where the framework would wrap it around.
TEST(StateLoad, IntegersReadAsTheFrameworkReadsThem) {
    // A plus sign is not accepted here, so +5 gives 0, and a minus must touch its digits. Reading
    // stops at the first other character, so 3e2 gives 3. Beyond 32 bits the result stops at the
    // limit: -4294967297 gives INT32_MIN, where wrapping round would give -1.
    const std::pair<const char*, int32_t> texts[] = {
        {"8", 8},           {"8.5", 8},          {"-8.9", -8},     {" \t\n12abc", 12}, {"007", 7},
        {"", 0},            {"x", 0},            {"+5", 0},        {"-", 0},           {"- 5", 0},
        {"3e2", 3},         {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN},
        {"2147483648", INT32_MAX}, {"99999999999999999999", INT32_MAX}, {"-4294967297", INT32_MIN}};
    for (const auto& [text, want] : texts) EXPECT_EQ(pluginstate::readInteger(text), want) << '"' << text << '"';

    // The version decides the migrations: "8.5" is version 8, whose
    // "lfo_to_cutoff" becomes a route; text that is no number is version 0,
    // older than the first, so every migration runs (version 1's volume
    // rescale among them).
    const pluginstate::ParamCatalogue catalogue = {{"lfo_to_cutoff", -10.0f, 10.0f, 0.0f, 0.0f},
                                                   {"volume", 0.0f, 6.0f, 1.0f, 0.0f}};
    struct Row {
        const char* version;
        int formatVersion;
        bool volumeRescaled;
    };
    for (const Row& row : {Row{"8.5", 8, false}, Row{"nine", 0, true}, Row{"9.9", 9, false}}) {
        SCOPED_TRACE(row.version);
        const pluginstate::DecodedState d = decode(
            blobOf(std::string("<OrvaneState formatVersion=\"") + row.version + "\"><PARAMETERS>"
                   "<PARAM id=\"lfo_to_cutoff\" value=\"3\"/><PARAM id=\"volume\" value=\"1\"/></PARAMETERS>"
                   "</OrvaneState>"),
            catalogue);
        ASSERT_TRUE(d.report.loaded());
        EXPECT_EQ(d.report.formatVersion, row.formatVersion);
        // The route comes from the parameter's value of 3; the document itself has no ModRoutes,
        // so an active slot 0 can only be the migration's work.
        EXPECT_EQ(d.snapshot.routes[0].active, row.formatVersion < 9) << "lfo_to_cutoff migrated";
        // 1 / 0.199526 is about 5.01, which is inside volume's range of 0 to 6, so no clamping
        // hides the rescaled value.
        EXPECT_EQ(d.snapshot.values[1], row.volumeRescaled ? static_cast<float>(1.0 / 0.199526) : 1.0f);
    }
}

// A newer format is read as version 9: nothing is migrated.
TEST(StateLoad, NewerFormatLoadsWithoutMigrations) {
    const pluginstate::ParamCatalogue catalogue = {{"lfo_to_cutoff", -10.0f, 10.0f, 0.0f, 0.0f}};
    const pluginstate::DecodedState d =
        decode(blobOf(documentText(12, {{"lfo_to_cutoff", "3"}}, {{0, 13, 177}})), catalogue);
    ASSERT_TRUE(d.report.loaded());
    EXPECT_TRUE(d.report.newerFormat);
    EXPECT_EQ(d.report.formatVersion, 12);
    // The parameter is one that a version 8 document would turn into a route. Left alone, it keeps
    // its 3, and slot 1, the one after the document's own route, stays empty.
    EXPECT_EQ(d.snapshot.values, std::vector<float>{3.0f});
    EXPECT_TRUE(d.snapshot.routes[0].active);
    EXPECT_FALSE(d.snapshot.routes[1].active);
}

// The effect-bus assignments take bus 0 when absent, whatever their default;
// other absent parameters take their default.
TEST(StateLoad, AbsentBusAssignmentsTakeBusZero) {
    // Each entry is identifier, minimum, maximum, default and step. Both buses default to 1, so a
    // bus that falls to 0 shows the special rule; the one the document sets keeps its 1, and
    // reverb_mix takes its default of 0.25.
    const pluginstate::ParamCatalogue catalogue = {{"tape_fx_bus", 0.0f, 1.0f, 1.0f, 1.0f},
                                                   {"plate_fx_bus", 0.0f, 1.0f, 1.0f, 1.0f},
                                                   {"reverb_mix", 0.0f, 1.0f, 0.25f, 0.0f}};
    const pluginstate::DecodedState d = decode(blobOf(documentText(9, {{"plate_fx_bus", "1"}}, {})), catalogue);
    ASSERT_TRUE(d.report.loaded());
    EXPECT_EQ(d.snapshot.values, (std::vector<float>{0.0f, 1.0f, 0.25f}));
}

// Blobs that are not states of this plug-in: refused, nothing applied.
TEST(StateLoad, RefusedBlobsApplyNothing) {
    const std::string good = documentText(9, {{"cutoff", "300"}}, {{1, 2, 3}});
    const Bytes goodBlob = blobOf(good);
    // Rewrites bytes 4 to 7 of a good blob, lowest byte first, so 0x80000000 is stored as 00 00 00
    // 80. The rest stays as it was, which leaves the stored length as the sole cause of a refusal.
    auto withLength = [&](uint32_t n) {
        Bytes b = goodBlob;
        for (int i = 0; i < 4; ++i) b[static_cast<size_t>(4 + i)] = static_cast<unsigned char>(n >> (8 * i));
        return b;
    };
    // The start and end tags balance, so the document is well formed and its depth is what gets it
    // refused. At 100000 levels, a parser that recursed without a limit would risk running out of
    // stack.
    auto nested = [](int depth) {
        std::string s = "<OrvaneState>";
        for (int i = 0; i < depth; ++i) s += "<a>";
        for (int i = 0; i < depth; ++i) s += "</a>";
        return s + "</OrvaneState>";
    };
    struct Row {
        const char* name;
        Bytes blob;
        LoadOutcome outcome;
    };
    // The outcome tells how far a blob got. NotAState comes from the wrapper: too few bytes, a
    // different first byte or a length that is not positive. Malformed means the wrapper was
    // accepted but the text is incomplete, not well-formed UTF-8 XML, nested too deep or uses a
    // document type; a blob cut in half lands here because its header is whole. WrongRoot needs a
    // document that parses but has another root name, letter case included. The 5 MB row is well
    // formed, so its size alone decides.
    const Row rows[] = {
        {"empty", {}, LoadOutcome::NotAState},
        {"header only", Bytes(goodBlob.begin(), goodBlob.begin() + 8), LoadOutcome::NotAState},
        {"wrong magic", [&] { Bytes b = goodBlob; b[0] = 0x57; return b; }(), LoadOutcome::NotAState},
        {"length 0", withLength(0), LoadOutcome::NotAState},
        {"negative length", withLength(0x80000000u), LoadOutcome::NotAState},
        {"truncated", Bytes(goodBlob.begin(), goodBlob.begin() + static_cast<long>(goodBlob.size() / 2)),
         LoadOutcome::Malformed},
        {"length shorter than the text", withLength(static_cast<uint32_t>(good.size() - 3)), LoadOutcome::Malformed},
        {"not XML", blobOf("hello, host"), LoadOutcome::Malformed},
        {"JSON", blobOf("{\"OrvaneState\": 9}"), LoadOutcome::Malformed},
        {"text after the root", blobOf(good + "<x/>"), LoadOutcome::Malformed},
        {"mismatched end tag", blobOf("<OrvaneState><ModRoutes></modroutes></OrvaneState>"), LoadOutcome::Malformed},
        {"duplicate attribute", blobOf("<OrvaneState formatVersion=\"9\" formatVersion=\"1\"/>"),
         LoadOutcome::Malformed},
        {"unquoted attribute", blobOf("<OrvaneState formatVersion=9/>"), LoadOutcome::Malformed},
        {"unknown entity", blobOf("<OrvaneState><Patch name=\"&lol;\"/></OrvaneState>"), LoadOutcome::Malformed},
        {"document type with entities",
         blobOf("<!DOCTYPE OrvaneState [<!ENTITY a \"aaaaaaaa\">]><OrvaneState><Patch name=\"&a;\"/></OrvaneState>"),
         LoadOutcome::Malformed},
        {"not UTF-8", blobOf("<OrvaneState><Patch name=\"\xC3\x28\"/></OrvaneState>"), LoadOutcome::Malformed},
        {"nested 100000 deep", blobOf(nested(100000)), LoadOutcome::Malformed},
        {"5 MB", blobOf("<OrvaneState><!--" + std::string(5u << 20, ' ') + "--></OrvaneState>"),
         LoadOutcome::TooLarge},
        {"root in lower case", blobOf("<orvanestate formatVersion=\"9\"/>"), LoadOutcome::WrongRoot},
        {"root with one letter's case changed", blobOf("<OrvaneSTate formatVersion=\"9\"/>"), LoadOutcome::WrongRoot},
        {"root one letter longer", blobOf("<OrvaneStates formatVersion=\"9\"/>"), LoadOutcome::WrongRoot},
        {"another plug-in's state", blobOf("<PARAMETERS><PARAM id=\"cutoff\" value=\"1\"/></PARAMETERS>"),
         LoadOutcome::WrongRoot},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingTarget target;
        const LoadReport report = pluginstate::loadState(row.blob.data(), row.blob.size(), smallCatalogue(), target);
        EXPECT_EQ(report.outcome, row.outcome) << pluginstate::describe(report.outcome) << ": " << report.detail;
        // Refusal has to come before the first call to the target, so not even the routes may have
        // been handed over.
        EXPECT_TRUE(target.calls.empty());
    }
}

TEST(StateLoad, StoredLengthLimitsTheTextAndTrailingBytesAreIgnored) {
    const std::string good = documentText(9, {{"cutoff", "300"}}, {});
    Bytes blob = blobOf(good);
    // Drops the one byte behind the text, then adds seven others. The length in the header still
    // counts only the text, so reading must stop there and leave the junk out.
    blob.pop_back();
    // The explicit count of 7 keeps the leading zero byte; without it the string would end there
    // and be empty.
    for (const char c : std::string("\0<junk>", 7)) blob.push_back(static_cast<unsigned char>(c));
    const pluginstate::DecodedState d = decode(blob);
    ASSERT_TRUE(d.report.loaded()) << d.report.detail;
    EXPECT_EQ(d.snapshot.values[0], 300.0f);
}

}  // namespace

}  // namespace state_load_test
