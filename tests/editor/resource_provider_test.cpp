// The page's files as the web view asks for them: exact paths only.
#include "editor_fixture.h"
#include "test_paths.h"

#include <string>

namespace resource_provider_test {

namespace {

// Copies by length rather than up to a zero byte, so two results compare equal only when all their
// bytes match.
std::string bytesOf(const orvane::WebResource& r) {
    return std::string(reinterpret_cast<const char*>(r.data.data()), r.data.size());
}

// Climbs two folders from ORVANE_TEST_DATA to the root that the relative paths start from. An
// unreadable file gives an empty string, which cannot match a served copy, because the loop in the
// test has already required data there.
std::string fileText(const juce::String& relativeToSourceRoot) {
    const juce::File root = juce::File(ORVANE_TEST_DATA).getParentDirectory().getParentDirectory();
    return root.getChildFile(relativeToSourceRoot).loadFileAsString().toStdString();
}

}  // namespace

TEST(ResourceProvider, ServesTheFourFilesByExactPathWithTheirTypes) {
    struct Row {
        const char* path;
        const char* mime;
    };
    // The leading slash is optional for the names listed both ways, and the empty path and "/"
    // both mean the index page.
    const Row served[] = {
        {"", "text/html; charset=utf-8"},
        {"/", "text/html; charset=utf-8"},
        {"/index.html", "text/html; charset=utf-8"},
        {"index.html", "text/html; charset=utf-8"},
        {"/app.js", "text/javascript; charset=utf-8"},
        {"app.js", "text/javascript; charset=utf-8"},
        {"/style.css", "text/css; charset=utf-8"},
        {"/presets/factory-bank.mjs", "text/javascript; charset=utf-8"},
    };
    for (const Row& row : served) {
        const auto r = resourceForUrl(row.path);
        ASSERT_TRUE(r.has_value()) << row.path;
        EXPECT_EQ(r->mimeType, row.mime) << row.path;
        EXPECT_FALSE(r->data.empty()) << row.path;
    }
    // The embedded copies are the files themselves.
    EXPECT_EQ(bytesOf(*resourceForUrl("")), fileText("plugin/ui/index.html"));
    EXPECT_EQ(bytesOf(*resourceForUrl("/presets/factory-bank.mjs")), fileText("presets/factory-bank.mjs"));
    // Neither of these is compared with its source file, so this catches the same bytes being
    // served under both names.
    EXPECT_NE(bytesOf(*resourceForUrl("/app.js")), bytesOf(*resourceForUrl("/style.css")));

    // Near misses: wrong case, a query, a fragment, a doubled slash, a clipped extension, a
    // dropped folder, a bare folder, a trailing space, a parent step and an unlisted name. None
    // may be normalised into a match.
    for (const char* path : {"/App.js", "/app.js?x", "/app.js#top", "//app.js", "/index.htm", "/factory-bank.mjs",
                             "/presets/", "/style.css ", "/../app.js", "/app.meta.json"})
        EXPECT_FALSE(resourceForUrl(path).has_value()) << path;
}

TEST(ResourceProvider, TheEditorsViewServesThroughIt) {
    // Declared before the editor so that it is there when the view is built, and destroyed after
    // it.
    orvane::WebViewTestDouble page;
    OrvaneAudioProcessor processor;
    OrvaneAudioProcessorEditor editor(processor);
    ASSERT_TRUE(page.isAttached());
    EXPECT_EQ(page.currentUrl(), orvane::WebBrowserComponent::getResourceProviderRoot());
    ASSERT_NE(page.getOptions(), nullptr);
    EXPECT_TRUE(page.getOptions()->getNativeIntegrationsEnabled());
    const auto index = page.fetch(orvane::WebBrowserComponent::getResourceProviderRoot());
    ASSERT_TRUE(index.has_value());
    EXPECT_EQ(index->mimeType, "text/html; charset=utf-8");
    EXPECT_TRUE(page.fetch("/app.js").has_value());
    EXPECT_FALSE(page.fetch("/App.js").has_value());
}

}  // namespace resource_provider_test
