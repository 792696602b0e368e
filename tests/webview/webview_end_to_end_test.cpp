// The real web view: the helper program, WebKitGTK and the XEmbed window, on
// an X display (Xvfb is started when none is set; the tests are skipped only
// when no X server can be started). A tiny page served by the provider
// imports an ES module, emits events and keeps local storage; scripts come
// back with values and exceptions; the helper ends with the view.
#include "webview/WebBrowserComponent.h"
#include "webview/testing/EvaluateAndWait.h"
#include "webview/testing/TestDisplay.h"

#include "webview_test_support.h"

#include <sys/types.h>

#include <cstring>
#include <iterator>
#include <unistd.h>

#include <vector>
#include "support/wait_limits.h"

namespace webview_end_to_end_test {

namespace {

using Browser = orvane::WebBrowserComponent;
using orvane::pumpMessagesUntil;
using orvane::ScriptAnswer;
using webviewtest::PageView;

// Longest wait for a new view to start its helper and load its page. The waits end as soon as
// their condition holds, so this time is spent in full only when something fails.
constexpr int kStartTimeoutMs = ovtest::kEventWaitMs;
constexpr int kReplyTimeoutMs = ovtest::kEventWaitMs;

// Set by the build. Besides starting the helper, this path is what helperChildren() compares
// running programs with.
const juce::File kHelper(ORVANE_WEBVIEW_HELPER_PATH);

const char* kIndex = "<!doctype html><html><head><title>t</title></head>"
                     "<body><script type=\"module\" src=\"app.js\"></script></body></html>";
// From /app.js, "../../presets/bank.mjs" resolves to /presets/bank.mjs.
const char* kApp = "import { answer } from '../../presets/bank.mjs';\n"
                   "window.fromModule = answer;\n"
                   "const emit = (o) => window.__JUCE__.backend.emitEvent('orvane', o);\n"
                   "emit({ type: 'hello', answer, stored: localStorage.getItem('orvane-test') });\n"
                   "localStorage.setItem('orvane-test', 'kept');\n"
                   "import('/missing.mjs').then(() => emit({ type: 'missing-loaded' }),\n"
                   "                            () => emit({ type: 'missing-refused' }));\n"
                   "import('/App.js').then(() => emit({ type: 'case-loaded' }),\n"
                   "                       () => emit({ type: 'case-refused' }));\n";
// The number followed through the tests: app.js stores it in window.fromModule, so
// "window.fromModule + 1" must come back as 43.
const char* kBank = "export const answer = 42;\n";

// Helper processes that are children of this test program, by their program.
std::vector<pid_t> helperChildren()
{
    // Built from /proc at the moment of the call, so two calls can differ as helpers start and
    // end.
    std::vector<pid_t> found;
    for (const auto& entry : juce::RangedDirectoryIterator(juce::File("/proc"), false, "*", juce::File::findDirectories)) {
        const int pid = entry.getFile().getFileName().getIntValue();
        // Entries that are not processes, such as /proc/self, have no leading number and read as
        // 0.
        if (pid <= 0)
            continue;
        // A stat line reads "123 (some name) S 77 ...". The program name may itself hold spaces or
        // brackets, so the text is cut after the last ")". That leaves "S 77 ...", where token 0
        // is the state and token 1 the parent's id, here 77.
        const auto stat = entry.getFile().getChildFile("stat").loadFileAsString();
        const auto afterName = stat.fromLastOccurrenceOf(")", false, false).trim();
        const int parent = juce::StringArray::fromTokens(afterName, " ", "")[1].getIntValue();
        // Both conditions are needed: other test programs may run the same helper, and this
        // program has other children, such as an X server it started.
        if (parent == ::getpid() && entry.getFile().getChildFile("exe").getLinkedTarget() == kHelper)
            found.push_back(pid);
    }
    return found;
}

// Fixture that owns the window the views are put in and records what their pages do: asked
// collects the paths requested from the provider, events the payloads emitted. Tests call open(),
// pump messages until the expected events arrive, then question the page with evaluate() or
// waitForJson(). The callbacks given to a view point back at this object, so a view must not
// outlive it; as locals of the test bodies the views are gone before TearDown.
class WebViewEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto& display = orvane::TestDisplay::get();
        // GTEST_SKIP returns from SetUp, so without a display neither the window nor the X error
        // count is touched.
        if (!display.isAvailable())
            GTEST_SKIP() << "no X server could be started: " << display.getProblem();
        ASSERT_TRUE(kHelper.existsAsFile()) << kHelper.getFullPathName();
        window.setSize(640, 480);
        window.addToDesktop(0);
        window.setVisible(true);
        // The count is a running total for the process, so a test is judged by the difference
        // between its start and its end.
        xErrorsBefore = orvane::TestDisplay::getXErrorCount();
    }

    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, when no starting count was taken. The views
        // are already destroyed here, so errors raised while closing them count too.
        if (!IsSkipped()) {
            EXPECT_EQ(orvane::TestDisplay::getXErrorCount(), xErrorsBefore) << "X errors while embedding";
        }
    }

    int xErrorsBefore = 0;
    orvane::ScratchFolder scratch{ "orvane-webview-test" };
    juce::Component window;
    juce::StringArray asked;
    std::vector<juce::var> events;

    // Makes a view on the given storage folder and starts loading the page. It returns before the
    // page has loaded, so callers wait for an event first.
    std::unique_ptr<PageView> open(const juce::File& dataFolder)
    {
        auto view = std::make_unique<PageView>(
            Browser::Options{}
                .withNativeIntegrationEnabled()
                .withKeepPageLoadedWhenBrowserIsHidden()
                .withHelperExecutable(kHelper)
                .withUserDataFolder(dataFolder)
                .withResourceProvider([this](const juce::String& path) -> std::optional<Browser::Resource> {
                    // Noted before the lookup, so paths that are then refused are listed as well.
                    asked.add(path);
                    // The comparison is exact and respects case: "/App.js" falls through to null
                    // although "/app.js" is served.
                    const char* text = path == "/" ? kIndex
                                       : path == "/app.js" ? kApp
                                       : path == "/presets/bank.mjs" ? kBank
                                       : nullptr;
                    // No resource makes the page's import fail, which app.js reports as
                    // missing-refused or case-refused.
                    if (text == nullptr)
                        return std::nullopt;
                    // strlen leaves out the closing zero, so the page receives the text alone.
                    std::vector<std::byte> bytes(std::strlen(text));
                    std::memcpy(bytes.data(), text, bytes.size());
                    // A browser runs a module script only when it is served with a JavaScript
                    // type, so "text/html" for all paths would stop app.js.
                    return Browser::Resource{ std::move(bytes), path == "/" ? "text/html; charset=utf-8"
                                                                            : "text/javascript; charset=utf-8" };
                })
                .withEventListener("orvane", [this](juce::var payload) { events.push_back(payload); }));
        window.addAndMakeVisible(*view);
        // The window's 640 by 480 becomes the view's size, which the size check in the first test
        // relies on.
        view->setBounds(window.getLocalBounds());
        view->goToURL(Browser::getResourceProviderRoot());
        return view;
    }

    int countEvents(const juce::String& type) const
    {
        return static_cast<int>(std::count_if(events.begin(), events.end(),
                                              [&](const juce::var& e) { return e["type"].toString() == type; }));
    }

    // Runs a script and pumps messages until its answer comes. Without an answer in time the test
    // is marked as failed, and a default answer is returned so that the caller can go on.
    ScriptAnswer evaluate(Browser& view, const juce::String& script)
    {
        const auto answer = orvane::evaluateAndWait(view, script, kReplyTimeoutMs);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has
        // to return one.
        EXPECT_TRUE(answer.has_value()) << script;
        return answer.value_or(ScriptAnswer{});
    }

    // Polls a script until its JSON text is the expected one.
    bool waitForJson(Browser& view, const juce::String& script, const juce::String& expected)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + kReplyTimeoutMs;
        while (juce::Time::getMillisecondCounter() < deadline) {
            // The script runs again on each round, so it should only read state, not change it.
            const auto answer = evaluate(view, script);
            // An exception or a missing answer ends the polling at once instead of using up the
            // time.
            if (!answer.isValue)
                return false;
            // The text must match JUCE's one-line form with its space after the comma: "[640,
            // 480]", not "[640,480]".
            if (juce::JSON::toString(answer.value, true) == expected)
                return true;
            // The condition is never true, so this is a 50 ms pause during which messages are
            // still handled.
            pumpMessagesUntil([] { return false; }, 50);
        }
        return false;
    }
};

// One long run over a single view. The steps build on each other: the storage written by the first
// load is read after the refresh, and events is cleared wherever a later step counts from zero.
TEST_F(WebViewEndToEnd, ServesAPageThatTalksBothWaysAndEndsCleanly)
{
    auto view = open(scratch.get().getChildFile("data"));
    // app.js emits hello before it starts the two failing imports, so once both refusals are in,
    // hello has been recorded too.
    ASSERT_TRUE(pumpMessagesUntil([&] { return countEvents("case-refused") == 1 && countEvents("missing-refused") == 1; },
                                  kStartTimeoutMs))
        << view->getFailureReason();
    EXPECT_GE(view->loads.size(), 1);
    ASSERT_EQ(view->getNumChildComponents(), 1) << "the helper's window is embedded";
    EXPECT_TRUE(view->getChildComponent(0)->isVisible()) << "the view is shown once its page has loaded";

    // The module import worked and the event carried the page's object.
    ASSERT_EQ(countEvents("hello"), 1);
    // A reference into events: use it before messages are pumped again, since a new event may move
    // the vector's contents.
    const auto& hello = events[0];
    EXPECT_EQ(hello["type"].toString(), "hello");
    EXPECT_EQ(static_cast<int>(hello["answer"]), 42);
    EXPECT_TRUE(hello["stored"].isVoid()) << "a fresh user-data folder has no storage yet";
    EXPECT_EQ(countEvents("missing-loaded") + countEvents("case-loaded"), 0);
    EXPECT_TRUE(asked.contains("/") && asked.contains("/app.js") && asked.contains("/presets/bank.mjs"));
    // Seeing both paths here shows that the provider was asked and refused them, and that the
    // capital letter reached it unchanged.
    EXPECT_TRUE(asked.contains("/missing.mjs") && asked.contains("/App.js"));

    // Values come back through JSON.
    const auto sum = evaluate(*view, "window.fromModule + 1");
    ASSERT_TRUE(sum.isValue);
    EXPECT_EQ(static_cast<int>(sum.value), 43);
    // The outer brackets make this an object expression; without them the braces would open a
    // block.
    const auto object = evaluate(*view, "({ a: [1, 'two', { b: null }], c: 0.5 })");
    ASSERT_TRUE(object.isValue);
    EXPECT_EQ(juce::JSON::toString(object.value, true), R"({"a": [1, "two", {"b": null}], "c": 0.5})");
    // undefined counts as a value, a void one, and not as an error.
    const auto nothing = evaluate(*view, "undefined");
    ASSERT_TRUE(nothing.isValue);
    EXPECT_TRUE(nothing.value.isVoid());
    const auto ready = evaluate(*view, "(function(){ if (window.fromModule) { return true; } return false; })();");
    ASSERT_TRUE(ready.isValue);
    EXPECT_TRUE(ready.value.isBool() && static_cast<bool>(ready.value));

    // Exceptions come back as errors.
    const auto thrown = evaluate(*view, "(() => { throw new Error('boom'); })()");
    ASSERT_FALSE(thrown.isValue);
    EXPECT_EQ(thrown.error.type, Browser::EvaluationResult::Error::Type::javascriptException);
    EXPECT_TRUE(thrown.error.message.contains("boom")) << thrown.error.message;
    // A script that does not parse is reported in the same way as one that throws.
    const auto syntax = evaluate(*view, "this is not javascript");
    ASSERT_FALSE(syntax.isValue);
    EXPECT_EQ(syntax.error.type, Browser::EvaluationResult::Error::Type::javascriptException);
    // An object that contains itself cannot be written as JSON, so the script succeeds but its
    // result has its own error type.
    const auto cyclic = evaluate(*view, "(() => { const o = {}; o.self = o; return o; })()");
    ASSERT_FALSE(cyclic.isValue);
    EXPECT_EQ(cyclic.error.type, Browser::EvaluationResult::Error::Type::unsupportedReturnType);

    // The embedded page follows the component's size.
    EXPECT_TRUE(waitForJson(*view, "[window.innerWidth, window.innerHeight]", "[640, 480]"));
    // Only the view shrinks, the window stays at 640 by 480. The page learns its new size a little
    // later, hence the polling.
    view->setBounds(0, 0, 500, 300);
    EXPECT_TRUE(waitForJson(*view, "[window.innerWidth, window.innerHeight]", "[500, 300]"));

    // Many events arrive complete and in order.
    events.clear();
    constexpr int kBurst = 2000;
    view->evaluateJavascript("for (let i = 0; i < " + juce::String(kBurst)
                             + "; ++i) window.__JUCE__.backend.emitEvent('orvane', { type: 'n', i });");
    // Wait for at least the full number, then require exactly that number, so that duplicates fail
    // instead of passing.
    ASSERT_TRUE(pumpMessagesUntil([&] { return static_cast<int>(events.size()) >= kBurst; }, kReplyTimeoutMs));
    ASSERT_EQ(static_cast<int>(events.size()), kBurst);
    for (int i = 0; i < kBurst; ++i)
        ASSERT_EQ(static_cast<int>(events[static_cast<std::size_t>(i)]["i"]), i);

    // The page cannot take itself elsewhere or reload itself: each attempt is refused and
    // counted, and the page carries on as it was (no new load, its module's state intact).
    const int loadsBeforeAttempts = view->loads.size();
    // The closing 1 gives each script a plain value to answer with, whatever becomes of the
    // navigation it asked for.
    const char* attempts[] = {
        "location.reload(); 1",
        "location.href = '/app.js'; 1",
        "(() => { const a = document.createElement('a'); a.href = '/presets/bank.mjs';"
        "  document.body.append(a); a.click(); return 1; })()",
    };
    // The refusal count is a running total: after the attempt with i = 2 it must have reached 3.
    for (int i = 0; i < static_cast<int>(std::size(attempts)); ++i) {
        ASSERT_TRUE(evaluate(*view, attempts[i]).isValue) << attempts[i];
        EXPECT_TRUE(pumpMessagesUntil([&] { return view->getRefusedNavigationCount() >= i + 1; }, kReplyTimeoutMs))
            << "not refused: " << attempts[i];
    }
    // A reloaded page would set 42 again, so this alone proves little; the unchanged load count
    // and the absence of a new hello complete the check.
    const auto intact = evaluate(*view, "window.fromModule");
    ASSERT_TRUE(intact.isValue);
    EXPECT_EQ(static_cast<int>(intact.value), 42);
    EXPECT_EQ(view->loads.size(), loadsBeforeAttempts);
    EXPECT_EQ(countEvents("hello"), 0) << "the page's script ran again";

    // A reload asked for by the native side is a new page load; the page finds what it stored.
    events.clear();
    const int loadsBefore = view->loads.size();
    view->refresh();
    // The page's event and the report of the finished load are separate messages, so both are
    // waited for.
    ASSERT_TRUE(pumpMessagesUntil([&] { return countEvents("hello") == 1 && view->loads.size() > loadsBefore; },
                                  kReplyTimeoutMs));
    EXPECT_EQ(events[0]["stored"].toString(), "kept");

    // Closing ends the helper; nothing is left behind.
    EXPECT_EQ(helperChildren().size(), 1u);
    // No messages are pumped between closing and counting, so the helper must be gone by the time
    // the view's destructor returns.
    view.reset();
    EXPECT_TRUE(helperChildren().empty());
}

TEST_F(WebViewEndToEnd, LocalStorageOutlivesTheHelper)
{
    const auto data = scratch.get().getChildFile("data");
    {
        auto first = open(data);
        ASSERT_TRUE(pumpMessagesUntil([&] { return countEvents("hello") == 1; }, kStartTimeoutMs))
            << first->getFailureReason();
        // Closed right after the page wrote its value.
    }
    // Drops the first view's hello, so that the count of one below can only come from the second.
    events.clear();
    auto second = open(data);
    ASSERT_TRUE(pumpMessagesUntil([&] { return countEvents("hello") == 1; }, kStartTimeoutMs))
        << second->getFailureReason();
    EXPECT_EQ(events[0]["stored"].toString(), "kept");
}

TEST_F(WebViewEndToEnd, ViewsOfOneProcessShareOneHelperAndItsStorage)
{
    // Two instances of the plug-in in one host.
    const auto data = scratch.get().getChildFile("data");
    auto first = open(data);
    auto second = open(data);
    // Both views record into the same events list, so two loaded pages give two hellos.
    ASSERT_TRUE(pumpMessagesUntil([&] { return countEvents("hello") == 2; }, kStartTimeoutMs))
        << first->getFailureReason() << second->getFailureReason();
    EXPECT_EQ(helperChildren().size(), 1u);
    EXPECT_EQ(first->getNumChildComponents(), 1);
    EXPECT_EQ(second->getNumChildComponents(), 1);

    // Each page has its own web process; a write reaches the other page's
    // storage shortly after, as between two tabs of a browser.
    const auto written = evaluate(*first, "localStorage.setItem('shared', 'from the first'); 1");
    ASSERT_TRUE(written.isValue);
    EXPECT_TRUE(waitForJson(*second, "[localStorage.getItem('shared'), localStorage.getItem('orvane-test')]",
                            R"(["from the first", "kept"])"));

    // Closing one view leaves the other working.
    first.reset();
    const auto still = evaluate(*second, "window.fromModule");
    ASSERT_TRUE(still.isValue);
    EXPECT_EQ(static_cast<int>(still.value), 42);
    // The helper serves the remaining view, so closing the first must not end it.
    EXPECT_EQ(helperChildren().size(), 1u);
}

TEST_F(WebViewEndToEnd, AnotherProcessOnTheSameFolderKeepsItsOwnStorage)
{
    // A second helper program path stands for a second plug-in process: its
    // helper finds the folder locked and keeps its storage beside it.
    const auto otherHelper = scratch.get().getChildFile("other_helper");
    ASSERT_TRUE(kHelper.copyFileTo(otherHelper));
    // The copy has to be runnable whatever permissions the copying kept.
    otherHelper.setExecutePermission(true);
    const auto data = scratch.get().getChildFile("data");

    auto first = open(data);
    // The first view must be up before the second starts, because the order decides which helper
    // gets the folder itself and which the one beside it.
    ASSERT_TRUE(pumpMessagesUntil([&] { return countEvents("hello") == 1; }, kStartTimeoutMs));
    // Built by hand instead of through open(), since it needs the other helper and a page without
    // scripts that adds nothing to events or to the shared storage key.
    auto second = std::make_unique<PageView>(
        Browser::Options{}
            .withNativeIntegrationEnabled()
            .withHelperExecutable(otherHelper)
            .withUserDataFolder(data)
            .withResourceProvider([](const juce::String& path) -> std::optional<Browser::Resource> {
                if (path != "/")
                    return std::nullopt;
                const std::string page = "<!doctype html><title>second</title>";
                std::vector<std::byte> bytes(page.size());
                std::memcpy(bytes.data(), page.data(), page.size());
                return Browser::Resource{ std::move(bytes), "text/html" };
            }));
    window.addAndMakeVisible(*second);  // left at zero size on purpose: the page loads all the same
    second->goToURL(Browser::getResourceProviderRoot());
    // This page emits nothing, so the finished load is the sign that it is ready.
    ASSERT_TRUE(pumpMessagesUntil([&] { return second->loads.size() > 0; }, kStartTimeoutMs)) << second->getFailureReason();

    // The answer is the value of the last statement, here what was just stored.
    const auto mine = evaluate(*second, "localStorage.setItem('orvane-test', 'second'); localStorage.getItem('orvane-test')");
    ASSERT_TRUE(mine.isValue);
    EXPECT_EQ(mine.value.toString(), "second");
    const auto theirs = evaluate(*first, "localStorage.getItem('orvane-test')");
    ASSERT_TRUE(theirs.isValue);
    EXPECT_EQ(theirs.value.toString(), "kept") << "the first process's storage is untouched";
    EXPECT_TRUE(scratch.get().getChildFile("data-2").isDirectory());
}

}  // namespace

}  // namespace webview_end_to_end_test
