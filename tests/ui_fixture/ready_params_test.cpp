// The page fixture's payload entries: registry entries re-written in the ready payload's
// key order, numbers as the engine wrote them, labels decoded and escaped again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ov_api.h"
#include "editor/ReadyParams.h"

namespace ready_params_test {

namespace {

juce::var readOrFail(const std::string& text) {
    juce::var v;
    std::string error;
    // ASSERT cannot be used in a function that returns a value, so a failed read is recorded here
    // and the caller carries on with whatever v holds.
    EXPECT_TRUE(readyparams::readRegistry(text, v, error)) << error;
    return v;
}

// Each entry's text from "min": up to the key that follows "def" (the registry writes
// "value" there, the payload "unit").
std::vector<std::string> numberRuns(const std::string& text, const std::string& after) {
    std::vector<std::string> runs;
    // The search resumes one character past the last hit, so the same key is not found twice.
    for (size_t at = text.find("\"min\":"); at != std::string::npos; at = text.find("\"min\":", at + 1)) {
        // If the closing key is missing, the run takes the rest of the text, which makes the later
        // comparison fail rather than skip the entry. For an entry with 0, 1 and 0 the run is
        // "min":0,"max":1,"def":0.
        const size_t end = text.find(after, at);
        runs.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    }
    return runs;
}

}  // namespace

TEST(ReadyParams, EntriesTakeThePayloadKeyOrderAndKeepNumbersAndLabelsExactly) {
    const juce::var registry = readOrFail(
        R"([{"id":"a","name":"A \"quoted\" name","min":0.0500000007,"max":3.40282347e+38,"def":-12,"value":7,)"
        R"("unit":"Hz","choices":["x\\y","\u00e9)"
        "\xF0\x9F\x8E\xB9"
        R"(","tab\there"]},)"
        R"( {"id":"m","name":"Marks","min":9.99999975e-05,"max":20000,"def":2,"value":2,"unit":"","marks":["Cap","Cone"]}])");
    std::string out;
    std::string error;
    ASSERT_TRUE(readyparams::readyParamsAtDefaults(registry, "    ", out, error)) << error;
    EXPECT_EQ(out,
              "[\n"
              R"(    {"id":"a","name":"A \"quoted\" name","min":0.0500000007,"max":3.40282347e+38,"def":-12,"unit":"Hz",)"
              "\"choices\":[\"x\\\\y\",\"\xC3\xA9\xF0\x9F\x8E\xB9\",\"tab\\there\"],\"value\":-12},\n"
              R"(    {"id":"m","name":"Marks","min":9.99999975e-05,"max":20000,"def":2,"unit":"","marks":["Cap","Cone"],"value":2})"
              "\n  ]");
}

TEST(ReadyParams, EveryRegistryNumberComesOutAsTheEngineWroteIt) {
    const std::unique_ptr<OvEngine, decltype(&ov_destroy)> engine(ov_create(44100.0), &ov_destroy);
    ASSERT_NE(engine, nullptr);
    const std::string text = ov_params_json(engine.get());
    const juce::var registry = readOrFail(text);
    std::string out;
    std::string error;
    ASSERT_TRUE(readyparams::readyParamsAtDefaults(registry, "", out, error)) << error;
    const std::vector<std::string> written = numberRuns(text, ",\"value\":");
    // One run per entry is required first; without this, two empty lists would compare equal and
    // the test would prove nothing.
    ASSERT_EQ(written.size(), static_cast<size_t>(registry.size()));
    // Compares text, not values, so a number that is merely reformatted on the way fails too.
    EXPECT_EQ(numberRuns(out, ",\"unit\":"), written);
}

TEST(ReadyParams, MalformedRegistryTextOrEntriesAreRefused) {
    // In order: no text, an unclosed array, an unclosed string, a missing colon, text after a
    // complete value, nesting 300 deep although balanced, and a top level that is an object
    // instead of an array.
    const std::string badTexts[] = {
        "", "[", "[\"open]", "{\"a\" 1}", "[true] x", std::string(300, '[') + std::string(300, ']'), R"({"id":"a"})",
    };
    for (const std::string& text : badTexts) {
        juce::var v;
        std::string error;
        EXPECT_FALSE(readyparams::readRegistry(text, v, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }

    // These are well-formed JSON arrays, so readRegistry accepts them and the refusal must come
    // from the second step: an entry that is no object, a missing def, a quoted min, a missing
    // unit, choices that are no array, and a choice that is no string.
    const char* const badRegistries[] = {
        R"([7])",
        R"([{"id":"a","name":"A","min":0,"max":1,"value":0,"unit":""}])",
        R"([{"id":"a","name":"A","min":"0","max":1,"def":0,"value":0,"unit":""}])",
        R"([{"id":"a","name":"A","min":0,"max":1,"def":0,"value":0}])",
        R"([{"id":"a","name":"A","min":0,"max":1,"def":0,"value":0,"unit":"","choices":"x"}])",
        R"([{"id":"a","name":"A","min":0,"max":1,"def":0,"value":0,"unit":"","choices":[1]}])",
    };
    for (const char* text : badRegistries) {
        const juce::var registry = readOrFail(text);
        std::string out;
        std::string why;
        EXPECT_FALSE(readyparams::readyParamsAtDefaults(registry, "  ", out, why)) << text;
        // A refusal must also give a reason, so the caller has something to report.
        EXPECT_FALSE(why.empty()) << text;
    }
}

}  // namespace ready_params_test
