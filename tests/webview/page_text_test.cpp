// What the plug-in side reads from the page: provider paths from request
// URLs, JSON texts (results and events) under their limits, page events.
#include "webview/BoundedJson.h"
#include "webview/PageEvent.h"
#include "webview/ResourceRoot.h"

#include <gtest/gtest.h>

namespace page_text_test {

namespace {

TEST(WebViewPageText, ProviderPathsFromRequestUrls)
{
    struct Case {
        const char* url;
        // Empty means that the URL does not belong to the provider's origin.
        std::optional<juce::String> path;
    };
    const Case cases[] = {
        { "juce://juce.backend/", juce::String("/") },
        { "juce://juce.backend", juce::String("/") },
        { "juce://juce.backend/index.html", juce::String("/index.html") },
        { "juce://juce.backend/app.js?x", juce::String("/app.js?x") },
        { "juce://juce.backend/app.js#top", juce::String("/app.js") },
        { "juce://juce.backend?x", juce::String("/?x") },
        { "juce://juce.backend/presets/factory-bank.mjs", juce::String("/presets/factory-bank.mjs") },
        { "juce://juce.backend/App.js", juce::String("/App.js") },  // no case folding: the provider decides
        { "juce://juce.backendx/app.js", std::nullopt },
        { "juce://other/app.js", std::nullopt },
        { "https://juce.backend/app.js", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(orvane::resourcePathForUrl(c.url), c.path) << c.url;
}

// Passes the length along, so a zero byte inside the text reaches the parser and does not end the
// text early.
std::optional<juce::var> parse(const std::string& text)
{
    return orvane::parseBoundedJson(text.data(), text.size());
}

TEST(WebViewPageText, BoundedJsonReadsEveryJsonValue)
{
    EXPECT_EQ(static_cast<int>(*parse("43")), 43);
    EXPECT_DOUBLE_EQ(static_cast<double>(*parse("-1.5e2")), -150.0);
    EXPECT_EQ(parse("\"a\\u00e9\"")->toString(), juce::String(juce::CharPointer_UTF8("a\xc3\xa9")));
    EXPECT_TRUE(static_cast<bool>(*parse("true")));
    // A JSON null is a successful parse that holds a void value. A refusal is an empty optional,
    // so callers must test the optional and not the value.
    EXPECT_TRUE(parse(" null ")->isVoid());
    const auto object = parse(R"({"a":[1,2,{"b":"c"}],"d":false})");
    ASSERT_TRUE(object && object->isObject());
    EXPECT_EQ((*object)["a"][2]["b"].toString(), "c");
    EXPECT_EQ((*object)["a"].size(), 3);
    ASSERT_TRUE(parse("[]") && parse("[]")->isArray());
}

TEST(WebViewPageText, BoundedJsonRefusesWhatCouldHurtTheParser)
{
    // nested(2) gives "[[]]". The brackets balance, so only the depth can be the ground for
    // refusing it.
    const auto nested = [](int depth, const std::string& inner = "") {
        return std::string(static_cast<std::size_t>(depth), '[') + inner + std::string(static_cast<std::size_t>(depth), ']');
    };
    // The limit is inclusive: exactly kMaxJsonDepth levels are accepted and one more is refused.
    EXPECT_TRUE(parse(nested(kMaxJsonDepth)));
    EXPECT_FALSE(parse(nested(kMaxJsonDepth + 1)));
    EXPECT_FALSE(parse(nested(200000)));                    // would exhaust the stack
    EXPECT_FALSE(parse(std::string(200000, '{')));          // unbalanced as well
    // Brackets inside strings are text, escaped quotes do not end a string.
    EXPECT_TRUE(parse("[\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"]"));

    // The explicit length of 5 keeps the zero byte in its string. The last two are bad UTF-8: 0xc3
    // starts a two-byte character whose second byte is missing, and ed a0 80 encodes a surrogate,
    // which UTF-8 forbids.
    const std::string refused[] = {
        "",
        "nul",
        "{\"a\":}",
        "\"unterminated",
        std::string("\"a\0b\"", 5),
        "\"\xc3\"",
        "[\"\xed\xa0\x80\"]",
    };
    for (const auto& text : refused)
        EXPECT_FALSE(parse(text)) << testing::PrintToString(text);
}

TEST(WebViewPageText, PageEventsNeedAnEventIdAndKeepThePayload)
{
    const auto read = [](const std::string& text) { return orvane::parsePageEvent(text.data(), text.size()); };

    const auto event = read(R"({"eventId":"orvane","payload":{"type":"noteOn","note":60,"vel":0.5}})");
    ASSERT_TRUE(event);
    EXPECT_EQ(event->eventId, "orvane");
    EXPECT_EQ(event->payload["type"].toString(), "noteOn");
    // Whole and fractional numbers keep separate types through the parse, so listeners can tell 60
    // from 0.5 by type.
    EXPECT_TRUE(event->payload["note"].isInt());
    EXPECT_TRUE(event->payload["vel"].isDouble());

    const auto bare = read(R"({"eventId":"orvane"})");  // the page passed undefined
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->payload.isVoid());

    // The id must be a non-empty string in a top-level object. The last text shows that a deeply
    // nested payload sinks the whole event, even with a good id.
    const std::string refused[] = {
        R"({"payload":{}})",
        R"({"eventId":7,"payload":{}})",
        R"({"eventId":"","payload":{}})",
        R"(["orvane",{}])",
        R"("orvane")",
        "{\"eventId\":\"orvane\",\"payload\":" + std::string(100000, '[') + "}",
    };
    for (const auto& text : refused)
        EXPECT_FALSE(read(text)) << text.substr(0, 60);
}

}  // namespace

}  // namespace page_text_test
