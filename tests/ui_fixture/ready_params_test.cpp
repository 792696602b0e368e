// The page fixture's payload entries: registry entries re-written in the ready payload's
// key order, numbers digit for digit, labels decoded and escaped again.
#include <gtest/gtest.h>

#include <string>

#include "json_reader.h"
#include "ready_params.h"

using ui_fixture::JsonValue;

namespace {

JsonValue parsed(const std::string& text) {
    JsonValue v;
    std::string error;
    EXPECT_TRUE(ui_fixture::parseJson(text, v, error)) << error;
    return v;
}

}  // namespace

TEST(ReadyParams, EntriesTakeThePayloadKeyOrderAndKeepNumbersAndLabelsExactly) {
    const JsonValue registry = parsed(
        R"([{"id":"a","name":"A \"quoted\" name","min":0.0500000007,"max":1e+03,"def":-0,"value":7,"unit":"Hz",)"
        R"("choices":["x\\y","\u00e9\ud83c\udfb9","tab\there"]},)"
        R"( {"id":"m","name":"Marks","min":0,"max":4,"def":2,"value":2,"unit":"","marks":["Cap","Cone"]}])");
    std::string out;
    std::string error;
    ASSERT_TRUE(ui_fixture::readyParamsAtDefaults(registry, "    ", out, error)) << error;
    EXPECT_EQ(out,
              "[\n"
              R"(    {"id":"a","name":"A \"quoted\" name","min":0.0500000007,"max":1e+03,"def":-0,"unit":"Hz",)"
              "\"choices\":[\"x\\\\y\",\"\xC3\xA9\xF0\x9F\x8E\xB9\",\"tab\\there\"],\"value\":-0},\n"
              R"(    {"id":"m","name":"Marks","min":0,"max":4,"def":2,"unit":"","marks":["Cap","Cone"],"value":2})"
              "\n  ]");
}

TEST(ReadyParams, MalformedRegistryTextOrEntriesAreRefused) {
    const char* const badTexts[] = {
        "",          "[",          "[1,]",    "{\"a\" 1}", "[\"\\q\"]", "[\"\\ud800\"]", "[01]",
        "[1.]",      "[-]",        "[true] x", "[\"a\nb\"]",
    };
    for (const char* text : badTexts) {
        JsonValue v;
        std::string error;
        EXPECT_FALSE(ui_fixture::parseJson(text, v, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    std::string deep(70, '[');
    deep += std::string(70, ']');
    JsonValue v;
    std::string error;
    EXPECT_FALSE(ui_fixture::parseJson(deep, v, error));

    const char* const badRegistries[] = {
        R"({"id":"a"})",
        R"([{"id":"a","name":"A","min":0,"max":1,"value":0,"unit":""}])",
        R"([{"id":"a","name":"A","min":"0","max":1,"def":0,"value":0,"unit":""}])",
        R"([{"id":"a","name":"A","min":0,"max":1,"def":0,"value":0}])",
        R"([{"id":"a","name":"A","min":0,"max":1,"def":0,"value":0,"unit":"","choices":"x"}])",
        R"([{"id":"a","name":"A","min":0,"max":1,"def":0,"value":0,"unit":"","choices":[1]}])",
    };
    for (const char* text : badRegistries) {
        const JsonValue registry = parsed(text);
        std::string out;
        std::string why;
        EXPECT_FALSE(ui_fixture::readyParamsAtDefaults(registry, "  ", out, why)) << text;
        EXPECT_FALSE(why.empty()) << text;
    }
}
