// WebBrowserComponent driven through WebViewTestDouble: what the double
// records, what it plays back, and the component's own rules it exercises
// (listeners by id, native integration, provider paths, liveness).
#include "webview/testing/WebViewTestDouble.h"

#include "webview_test_support.h"

#include <memory>
#include <vector>

namespace test_double_test {

namespace {

using Browser = orvane::WebBrowserComponent;
using orvane::WebViewTestDouble;
using webviewtest::PageView;

// The double is the first member and the views are locals of the tests, so apart from the tests
// that arrange otherwise it is there before a view is built and after it is gone.
struct Fixture : ::testing::Test {
    WebViewTestDouble page;
    std::vector<std::pair<juce::String, juce::var>> heard;  // (listener, payload)
    juce::StringArray asked;                                  // provider paths

    // Two listeners share the id "orvane" with "other" registered between them, which lets the
    // tests see that order is kept within one id. The callbacks capture this, so the options must
    // not be used after the fixture is gone.
    Browser::Options options(bool nativeIntegration = true)
    {
        auto o = Browser::Options{}
                     .withResourceProvider([this](const juce::String& path) -> std::optional<Browser::Resource> {
                         // Noted before the decision, so paths that the provider declines are
                         // listed as well.
                         asked.add(path);
                         // The comparison is exact, so "/app.js?x" is declined although "/app.js"
                         // is served.
                         if (path != "/app.js" && path != "/")
                             return std::nullopt;
                         const std::string text = path == "/" ? "<html></html>" : "export {};";
                         std::vector<std::byte> bytes(text.size());
                         std::memcpy(bytes.data(), text.data(), text.size());
                         return Browser::Resource{ bytes, path == "/" ? "text/html" : "text/javascript" };
                     })
                     .withEventListener("orvane", [this](juce::var v) { heard.emplace_back("first", v); })
                     .withEventListener("other", [this](juce::var v) { heard.emplace_back("other", v); })
                     .withEventListener("orvane", [this](juce::var v) { heard.emplace_back("second", v); });
        return nativeIntegration ? o.withNativeIntegrationEnabled() : o;
    }
};

using WebViewTestDoubleTest = Fixture;

TEST_F(WebViewTestDoubleTest, RecordsWhatTheComponentDoesAndAnswersInOrder)
{
    PageView view(options());
    ASSERT_TRUE(page.isAttached());
    view.goToURL(Browser::getResourceProviderRoot());
    view.stop();
    view.refresh();

    std::vector<juce::String> answers;
    // Without a callback the script is recorded but leaves nothing to answer. That is why three
    // scripts below give only two pending results.
    view.evaluateJavascript("fireAndForget();");
    view.evaluateJavascript("first();", [&](Browser::EvaluationResult r) {
        answers.push_back(r.getResult() != nullptr ? "value " + r.getResult()->toString() : "error");
    });
    view.evaluateJavascript("second();", [&](Browser::EvaluationResult r) {
        // Exactly one of result and error is set. The assertion returns from the lambda only, and
        // the pointer is used right after it.
        ASSERT_NE(r.getError(), nullptr);
        EXPECT_EQ(r.getResult(), nullptr);
        answers.push_back("error " + r.getError()->message);
        EXPECT_EQ(r.getError()->type, Browser::EvaluationResult::Error::Type::unsupportedReturnType);
    });

    EXPECT_EQ(page.navigations(), juce::StringArray{ "juce://juce.backend/" });
    EXPECT_EQ(page.currentUrl(), "juce://juce.backend/");
    EXPECT_EQ(page.stopCount(), 1);
    EXPECT_EQ(page.reloadCount(), 1);
    EXPECT_EQ(page.scripts(), (juce::StringArray{ "fireAndForget();", "first();", "second();" }));
    ASSERT_EQ(page.evaluations().size(), 3u);
    EXPECT_FALSE(page.evaluations()[0].wantsResult);
    EXPECT_TRUE(page.evaluations()[1].wantsResult);
    EXPECT_EQ(page.pendingResultCount(), 2);
    EXPECT_TRUE(answers.empty()) << "nothing is answered until the test says so";

    // Answers go to the oldest pending callback first, so true reaches "first();" and the failure
    // reaches "second();". The third call finds nobody waiting and returns false. A juce::var
    // holding true turns into the text "1", hence "value 1" below.
    EXPECT_TRUE(page.resolveNext(true));
    EXPECT_TRUE(page.failNext("no JSON form", Browser::EvaluationResult::Error::Type::unsupportedReturnType));
    EXPECT_FALSE(page.resolveNext(1));
    EXPECT_EQ(answers, (std::vector<juce::String>{ "value 1", "error no JSON form" }));

    page.clearEvaluations();
    EXPECT_TRUE(page.scripts().isEmpty());
}

TEST_F(WebViewTestDoubleTest, EventsTravelAsJsonToEveryListenerOfTheirIdInOrder)
{
    PageView view(options());
    juce::var event(new juce::DynamicObject());
    event.getDynamicObject()->setProperty("type", "noteOn");
    event.getDynamicObject()->setProperty("note", 60);
    event.getDynamicObject()->setProperty("vel", 1.5);
    event.getDynamicObject()->setProperty("list", juce::Array<juce::var>{ 1, "two" });

    EXPECT_TRUE(page.emitEvent("orvane", event));
    EXPECT_TRUE(page.emitEvent("other", 7));
    EXPECT_TRUE(page.emitEvent("orvane", juce::var()));  // the page passed undefined
    // True says that the message was accepted, not that somebody listened to it.
    EXPECT_TRUE(page.emitEvent("nobody", 1));

    // Two listeners hear the first event, one the second, two the third and none the last: 2 + 1 +
    // 2 + 0 = 5.
    ASSERT_EQ(heard.size(), 5u);
    EXPECT_EQ(heard[0].first, "first");
    EXPECT_EQ(heard[1].first, "second");
    EXPECT_EQ(heard[2].first, "other");
    EXPECT_EQ(heard[3].first, "first");
    EXPECT_EQ(heard[4].first, "second");
    const juce::var& got = heard[0].second;
    EXPECT_FALSE(got.getDynamicObject() == event.getDynamicObject()) << "a copy made through JSON, as from a page";
    EXPECT_EQ(got["type"].toString(), "noteOn");
    EXPECT_TRUE(got["note"].isInt());
    EXPECT_TRUE(got["vel"].isDouble());
    EXPECT_EQ(got["list"][1].toString(), "two");
    EXPECT_EQ(static_cast<int>(heard[2].second), 7);
    EXPECT_TRUE(heard[3].second.isVoid());

    // Text a page could post: refused as the real view refuses it.
    EXPECT_FALSE(page.emitRawMessage(R"({"payload":{}})"));
    // The id is valid, but 5000 unclosed brackets in the payload make the whole message
    // unacceptable.
    EXPECT_FALSE(page.emitRawMessage("{\"eventId\":\"orvane\",\"payload\":" + juce::String::repeatedString("[", 5000) + "}"));
    EXPECT_TRUE(page.emitRawMessage(R"({"eventId":"other","payload":{"slot":"12"}})"));
    // One more than before: the two refused messages reached nobody, and the accepted one has a
    // single listener.
    ASSERT_EQ(heard.size(), 6u);
    EXPECT_EQ(heard[5].second["slot"].toString(), "12");
}

TEST_F(WebViewTestDoubleTest, WithoutNativeIntegrationNoEventReachesTheListeners)
{
    PageView view(options(false));
    // The message itself is still accepted; it is the component that does not hand it on.
    EXPECT_TRUE(page.emitEvent("orvane", 1));
    EXPECT_TRUE(heard.empty());
}

TEST_F(WebViewTestDoubleTest, FetchAsksTheProviderWithThePathsOfTheRealView)
{
    PageView view(options());
    const auto index = page.fetch("juce://juce.backend/");
    ASSERT_TRUE(index);
    EXPECT_EQ(index->mimeType, "text/html");
    // The length of "<html></html>", without a terminating zero.
    EXPECT_EQ(index->data.size(), 13u);
    // A bare path works as well as a full URL and reaches the provider unchanged.
    EXPECT_TRUE(page.fetch("/app.js"));
    // Here the provider is asked and declines, because the query is part of the path it gets. The
    // next URL is turned away before the provider is asked, so four fetches leave three entries.
    EXPECT_FALSE(page.fetch("juce://juce.backend/app.js?x"));
    EXPECT_FALSE(page.fetch("https://elsewhere/app.js"));
    EXPECT_EQ(asked, (juce::StringArray{ "/", "/app.js", "/app.js?x" })) << "other origins never reach the provider";
}

TEST_F(WebViewTestDoubleTest, PageLoadsReachPageFinishedLoading)
{
    PageView view(options());
    view.goToURL("juce://juce.backend/");
    // Without an argument the load is reported for the current URL, the one navigated to above.
    // With an argument that URL is reported as given.
    EXPECT_TRUE(page.finishPageLoad());
    EXPECT_TRUE(page.finishPageLoad("juce://juce.backend/?reloaded"));
    EXPECT_EQ(view.loads, (juce::StringArray{ "juce://juce.backend/", "juce://juce.backend/?reloaded" }));
}

TEST_F(WebViewTestDoubleTest, OptionsAreImmutableAndVisibleToTheTest)
{
    const auto base = options();
    // Each call returns a changed copy, so its result has to be used; base keeps its defaults, as
    // checked next.
    const auto changed = base.withKeepPageLoadedWhenBrowserIsHidden()
                             .withBackend(Browser::Options::Backend::webview2)
                             .withUserDataFolder(juce::File("/tmp/x"));
    EXPECT_FALSE(base.keepsPageLoadedWhenBrowserIsHidden());
    EXPECT_EQ(base.getBackend(), Browser::Options::Backend::defaultBackend);

    PageView view(changed);
    const auto* seen = page.getOptions();
    ASSERT_NE(seen, nullptr);
    EXPECT_TRUE(seen->keepsPageLoadedWhenBrowserIsHidden());
    EXPECT_TRUE(seen->getNativeIntegrationsEnabled());
    EXPECT_EQ(seen->getBackend(), Browser::Options::Backend::webview2);
    // The listeners set up in options() travel along through the copies.
    EXPECT_EQ(seen->getEventListeners().size(), 3u);
    EXPECT_EQ(seen->getUserDataFolder(), juce::File("/tmp/x"));
    EXPECT_TRUE(static_cast<bool>(seen->getResourceProvider()));
}

TEST_F(WebViewTestDoubleTest, LateAnswersStillRunAfterTheComponentIsGone)
{
    // The owner's usual guard: a weak reference to a token it drops first.
    auto token = std::make_shared<int>(0);
    int guardedRuns = 0;
    // Counts every run of the callback, while guardedRuns counts only those that still found the
    // token. Together they separate an answer that was never delivered from one that the guard
    // stopped.
    int callbackRuns = 0;
    {
        PageView view(options());
        view.evaluateJavascript("ready();", [weak = std::weak_ptr<int>(token), &guardedRuns, &callbackRuns](
                                                Browser::EvaluationResult) {
            ++callbackRuns;
            if (!weak.expired())
                ++guardedRuns;
        });
        // Dropped while the view still exists, in the order an owner would use: first the token,
        // then the component.
        token.reset();
    }
    EXPECT_FALSE(page.isAttached());
    EXPECT_FALSE(page.emitEvent("orvane", 1));
    EXPECT_FALSE(page.finishPageLoad());
    EXPECT_FALSE(page.fetch("/"));
    EXPECT_TRUE(heard.empty());

    // The double kept the pending callback, so the answer is delivered without a component. A
    // callback must therefore not rely on the view being alive, and the expired token is what
    // tells it so.
    EXPECT_TRUE(page.resolveNext(true));
    EXPECT_EQ(callbackRuns, 1);
    EXPECT_EQ(guardedRuns, 0);
}

TEST_F(WebViewTestDoubleTest, AListenerMayDestroyTheComponent)
{
    std::unique_ptr<Browser> view;
    int calls = 0;
    // The first listener destroys the component while the event is still being handed round. The
    // component has to notice this before it goes on to the next listener, which was destroyed
    // along with it.
    view = std::make_unique<Browser>(Browser::Options{}
                                         .withNativeIntegrationEnabled()
                                         .withEventListener("orvane", [&](juce::var) { ++calls; view.reset(); })
                                         .withEventListener("orvane", [&](juce::var) { ++calls; }));
    EXPECT_TRUE(page.emitEvent("orvane", 1));
    EXPECT_EQ(view, nullptr);
    EXPECT_EQ(calls, 1) << "the second listener belonged to the destroyed component";
}

TEST_F(WebViewTestDoubleTest, TheNewestLiveComponentIsAttached)
{
    auto first = std::make_unique<PageView>(options());
    {
        // Built with empty options, so its 0 listeners tell it apart from the first view with 3.
        PageView second(Browser::Options{});
        second.goToURL("second");
        EXPECT_EQ(page.getOptions()->getEventListeners().size(), 0u);
    }
    // The first view was never rebuilt. It becomes the attached one again when the newer one goes,
    // and its navigation joins the same list.
    first->goToURL("first");
    EXPECT_EQ(page.getOptions()->getEventListeners().size(), 3u) << "back to the first once the second is gone";
    EXPECT_EQ(page.navigations(), (juce::StringArray{ "second", "first" }));

    // A component outliving its double no longer reports to it, and does not crash.
    auto inner = std::make_unique<WebViewTestDouble>();
    // Created while the inner double is the newest, so it belongs to that one and not to page.
    auto orphan = std::make_unique<PageView>(options());
    inner.reset();
    // The callback must be dropped without a call, since the double that could have answered is
    // gone.
    orphan->evaluateJavascript("x", [](Browser::EvaluationResult) { FAIL() << "nobody can answer"; });
    orphan->goToURL("nowhere");
    orphan.reset();
    // Still the two from above: "nowhere" does not fall back to the outer double, although that
    // one is alive.
    EXPECT_EQ(page.navigations().size(), 2);
}

}  // namespace

}  // namespace test_double_test
