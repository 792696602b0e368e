// The real backend's side of the protocol, with a shell script in place of
// the helper: it replays frames a helper could send (good, unknown and
// hostile) and records what the plug-in side sends back. No X display needed.
#include "webview/HelperLocation.h"
#include "webview/WebBrowserComponent.h"
#include "webview/testing/EvaluateAndWait.h"

#include "webview_test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>
#include "support/wait_limits.h"

namespace helper_backend_test {

namespace {

using Browser = orvane::WebBrowserComponent;
using orvane::pumpMessagesUntil;
using webviewtest::decodeFrames;
using webviewtest::frameBytes;
using webviewtest::PageView;
using webviewtest::shellScript;
using Answer = orvane::ScriptAnswer;

// The callback keeps a reference to the vector, so the vector must stay alive for as long as an
// answer can still arrive. Answers are stored in order of arrival, not by evaluation id.
Browser::EvaluationCallback recordInto(std::vector<Answer>& answers)
{
    return [&answers](Browser::EvaluationResult result) { answers.push_back(Answer::from(result)); };
}

// Gives each test its own scratch folder, browser options whose provider and listener record into
// the fixture, and a scripted helper. Views made from these options write into the same two
// records.
class WebViewHelperBackend : public ::testing::Test {
protected:
    orvane::ScratchFolder scratch{ "orvane-webview-test" };
    juce::StringArray asked;
    std::vector<juce::var> events;

    Browser::Options options(const juce::File& helper)
    {
        return Browser::Options{}
            .withNativeIntegrationEnabled()
            .withHelperExecutable(helper)
            .withUserDataFolder(scratch.get().getChildFile("data"))
            .withResourceProvider([this](const juce::String& path) -> std::optional<Browser::Resource> {
                // Recorded before the lookup, so paths that end in a 404 are listed too.
                asked.add(path);
                if (path == "/app.js")
                    return Browser::Resource{ { std::byte{ 'o' }, std::byte{ 'k' } }, "text/javascript; charset=utf-8" };
                // A MIME type of 300 characters, too long for the frame header. The resource must
                // still be delivered, only without its type.
                if (path == "/odd")
                    return Browser::Resource{ { std::byte{ 1 } }, juce::String::repeatedString("x", 300) };
                // The line break in this type would start a new line in a header, so the type must
                // be left out of the reply.
                if (path == "/control")
                    return Browser::Resource{ { std::byte{ 2 } }, "text/plain\r\nX-Injected: 1" };
                return std::nullopt;
            })
            .withEventListener("orvane", [this](juce::var payload) { events.push_back(payload); });
    }

    // A fake helper: records its process id and arguments, sends the frames, then copies
    // whatever the plug-in sends into helper.sh.in until its input ends.
    juce::File fakeHelper(const std::string& frames, bool exitAfterSending = false)
    {
        // The frames go through a file because they contain NUL bytes, which shell text cannot
        // hold.
        auto file = scratch.get().getChildFile("frames.bin");
        file.replaceWithData(frames.data(), frames.size());
        // The script writes to the plug-in on descriptor 4 and reads from it on descriptor 3. The
        // records are named after $0, so they land beside the script.
        juce::String body = "echo $$ > \"$0.pid\"\nprintf '%s\\n' \"$@\" > \"$0.args\"\ncat '"
                            + file.getFullPathName() + "' >&4\n";
        // exec replaces the shell but keeps its process id, so the recorded id belongs to the
        // process that runs until its input closes.
        body << (exitAfterSending ? "exit 0" : "exec cat <&3 > \"$0.in\"");
        return shellScript(scratch, "helper.sh", body);
    }
};

TEST_F(WebViewHelperBackend, AnswersRequestsDeliversResultsAndSurvivesHostileFrames)
{
    // The script sends all of this without waiting for requests from the plug-in. Request ids and
    // evaluation ids are separate series: 5 appears in both and means two different things.
    std::string frames;
    frames += frameBytes(R"({"type":"plug","view":1,"window":0})");  // no window: nothing to embed
    frames += frameBytes(R"({"type":"request","view":1,"id":5})", "juce://juce.backend/app.js");
    frames += frameBytes(R"({"type":"request","view":1,"id":6})", "juce://juce.backend/missing");
    frames += frameBytes(R"({"type":"request","view":1,"id":7})", "juce://elsewhere/app.js");
    frames += frameBytes(R"({"type":"request","view":1,"id":8})", "juce://juce.backend/odd");
    frames += frameBytes(R"({"type":"request","view":1,"id":9})", "juce://juce.backend/control");
    frames += frameBytes(R"({"type":"request","view":1})", "juce://juce.backend/app.js");  // no id: no answer
    frames += frameBytes(R"({"type":"request","id":10})", "juce://juce.backend/app.js");   // no view: no answer
    frames += frameBytes(R"({"type":"event","view":1})", "not json");
    // The 100000 nested arrays test that the depth of a payload cannot exhaust the stack while it
    // is parsed. The payload must be dropped like the other unreadable ones.
    frames += frameBytes(R"({"type":"event","view":1})", "{\"eventId\":\"orvane\",\"payload\":" + std::string(100000, '[') + "}");
    frames += frameBytes(R"({"type":"event","view":1})", "{\"eventId\":\"orvane\",\"payload\":\"\xff\"}");
    frames += frameBytes(R"({"type":"event","view":2})", R"({"eventId":"orvane","payload":{"type":"elsewhere"}})");
    frames += frameBytes(R"({"type":"event","view":1})", R"({"eventId":"orvane","payload":{"type":"setParam","value":0.25}})");
    frames += frameBytes(R"({"type":"result","view":1,"id":999,"ok":true})", "1");  // nobody waits for 999
    frames += frameBytes(R"({"type":"result","view":1,"id":1,"ok":true})", R"({"a":[1,"b"]})");
    frames += frameBytes(R"({"type":"result","view":1,"id":2,"ok":false,"error":"exception"})", "ReferenceError: x");
    frames += frameBytes(R"({"type":"result","view":1,"id":3,"ok":true})");  // undefined
    // Reported as a success, but the body is not JSON, so the callback gets an error for an
    // unsupported return type.
    frames += frameBytes(R"({"type":"result","view":1,"id":4,"ok":true})", "{broken");
    frames += frameBytes(R"({"type":"result","view":1,"id":5,"ok":false,"error":"unsupported"})", "\xff\xfe");
    // The callback for 1 was used up by the first result. A second call would make six answers
    // instead of five.
    frames += frameBytes(R"({"type":"result","view":1,"id":1,"ok":true})", "2");  // a second answer for 1
    frames += frameBytes(R"({"type":"mystery","view":1})", "ignored");
    // Sent last on purpose: frames are handled in order, so once this load is seen, everything
    // before it has been dealt with.
    frames += frameBytes(R"({"type":"loaded","view":1})", "juce://juce.backend/");

    auto view = std::make_unique<PageView>(options(fakeHelper(frames)).withBackgroundColour(juce::Colour(0xff102030)));
    view->goToURL(Browser::getResourceProviderRoot());
    std::vector<Answer> answers;
    // Without a callback the evaluation goes out with id 0, which leaves 1 to 5 for the calls in
    // the loop, matching the ids in the scripted results.
    view->evaluateJavascript("noAnswerWanted();");
    for (int i = 0; i < 5; ++i)
        view->evaluateJavascript("answer(" + juce::String(i + 1) + ");", recordInto(answers));
    // No callback may run before messages are pumped. This is also why results sent early by the
    // script still find their callbacks registered.
    EXPECT_TRUE(answers.empty());

    ASSERT_TRUE(pumpMessagesUntil([&] { return view->loads.size() == 1; }, ovtest::kEventWaitMs));
    EXPECT_EQ(view->loads[0], "juce://juce.backend/");
    EXPECT_EQ(view->getFailureReason(), "");

    ASSERT_EQ(events.size(), 1u) << "only the well-formed event arrives";
    EXPECT_EQ(events[0]["type"].toString(), "setParam");
    EXPECT_DOUBLE_EQ(static_cast<double>(events[0]["value"]), 0.25);

    ASSERT_EQ(answers.size(), 5u);
    EXPECT_TRUE(answers[0].isValue);
    EXPECT_EQ(answers[0].value["a"][1].toString(), "b");
    EXPECT_FALSE(answers[1].isValue);
    EXPECT_EQ(answers[1].error.type, Browser::EvaluationResult::Error::Type::javascriptException);
    EXPECT_EQ(answers[1].error.message, "ReferenceError: x");
    EXPECT_TRUE(answers[2].isValue);
    // An empty body with ok true stands for undefined and arrives as a void value, not as an
    // error.
    EXPECT_TRUE(answers[2].value.isVoid());
    EXPECT_FALSE(answers[3].isValue);
    EXPECT_EQ(answers[3].error.type, Browser::EvaluationResult::Error::Type::unsupportedReturnType);
    EXPECT_FALSE(answers[4].isValue);
    EXPECT_EQ(answers[4].error.type, Browser::EvaluationResult::Error::Type::unsupportedReturnType);
    EXPECT_EQ(answers[4].error.message, "the script failed") << "an unreadable message is replaced";

    // "/app.js" is listed once although four frames name it: one is for another host, one has no
    // id and one has no view, and none of those three gets as far as the provider.
    EXPECT_EQ(asked, (juce::StringArray{ "/app.js", "/missing", "/odd", "/control" }))
        << "a URL on another host never reaches the provider";

    // The colour the view shows until its page draws goes with the view's opening, and again
    // whenever it changes.
    view->setBackgroundColour(juce::Colour(0xffeef3f5));
    // Setting the same colour again sends nothing, so the expected list has a single background
    // frame.
    view->setBackgroundColour(juce::Colour(0xffeef3f5));
    view.reset();  // closes the helper's input: helper.sh.in is complete
    const auto sent = decodeFrames(scratch.get().getChildFile("helper.sh.in"));
    std::vector<std::string> summary;
    // Only fields present in the header are added, so a missing or an extra field changes the
    // line. The third evaluation, for example, becomes "eval view 1 3 [answer(3);]".
    for (const auto& frame : sent) {
        std::string line = frame.header.type;
        if (frame.header.has_view)
            line += " view " + std::to_string(frame.header.view);
        if (frame.header.has_native)
            line += frame.header.native ? " native" : " plain";
        if (frame.header.has_id)
            line += " " + std::to_string(frame.header.id);
        if (frame.header.has_status)
            line += " " + std::to_string(frame.header.status);
        if (frame.header.has_mime)
            line += " " + std::string(frame.header.mime);
        line += " [" + frame.body + "]";
        summary.push_back(line);
    }
    // The order matters. Evaluations go out before the message loop runs, and replies to requests
    // follow while it does. Resource frames carry no view, and the two requests lacking an id or a
    // view leave no line here.
    const std::vector<std::string> expected = {
        "open view 1 native [#102030]",
        "load view 1 [juce://juce.backend/]",
        "eval view 1 0 [noAnswerWanted();]",
        "eval view 1 1 [answer(1);]",
        "eval view 1 2 [answer(2);]",
        "eval view 1 3 [answer(3);]",
        "eval view 1 4 [answer(4);]",
        "eval view 1 5 [answer(5);]",
        "resource 5 200 text/javascript; charset=utf-8 [ok]",
        "resource 6 404 []",
        "resource 7 404 []",
        "resource 8 200 [\x01]",  // a MIME type too long for the header is left out
        "resource 9 200 [\x02]",  // as is one with control characters
        "background view 1 [#eef3f5]",
        "close view 1 []",
    };
    EXPECT_EQ(summary, expected);

    // The script prints one argument per line, so this compares the complete argument list,
    // including the id of this process as the parent.
    const auto args = scratch.get().getChildFile("helper.sh.args").loadFileAsString();
    EXPECT_EQ(args, "--parent\n" + juce::String(::getpid()) + "\n--data\n"
                        + scratch.get().getChildFile("data").getFullPathName() + "\n");
    EXPECT_TRUE(scratch.get().getChildFile("data").isDirectory()) << "the user-data folder is made for the helper";
}

TEST_F(WebViewHelperBackend, HelperExitFailsWaitingCallbacksAndLaterOnes)
{
    // The script sends its reason and exits at once, so the callback below can only be answered by
    // the failure handling.
    PageView view(options(fakeHelper(frameBytes(R"({"type":"fatal"})", "cannot open the X display"), true)));
    std::vector<Answer> answers;
    view.evaluateJavascript("never();", recordInto(answers));
    ASSERT_TRUE(pumpMessagesUntil([&] { return !answers.empty(); }, ovtest::kEventWaitMs));
    EXPECT_EQ(answers[0].error.type, Browser::EvaluationResult::Error::Type::unknown);
    EXPECT_EQ(answers[0].error.message, "cannot open the X display") << "the helper's own reason wins";
    EXPECT_EQ(view.getFailureReason(), "cannot open the X display");

    view.evaluateJavascript("later();", recordInto(answers));
    // The helper is already known to be gone, yet the callback still waits for the message loop,
    // so a caller never sees its callback run in the middle of its own call.
    EXPECT_EQ(answers.size(), 1u) << "the error comes later, never from inside the call";
    ASSERT_TRUE(pumpMessagesUntil([&] { return answers.size() == 2; }, ovtest::kEventWaitMs));
    EXPECT_EQ(answers[1].error.message, "cannot open the X display");

    // The component shows why instead of a page.
    juce::Image image(juce::Image::RGB, 300, 200, true);
    // No pixel is compared. The painting only has to get through the path that draws the failure
    // text.
    juce::Graphics g(image);
    view.setSize(300, 200);
    view.paintEntireComponent(g, false);
}

TEST_F(WebViewHelperBackend, MissingHelperIsReportedAndNothingWaitsForever)
{
    // Nothing creates this file, so the launch fails. Loading a page and evaluating a script on
    // such a view must still be accepted.
    PageView view(options(scratch.get().getChildFile("absent")));
    std::vector<Answer> answers;
    view.goToURL(Browser::getResourceProviderRoot());
    view.evaluateJavascript("x();", recordInto(answers));
    EXPECT_TRUE(answers.empty());
    ASSERT_TRUE(pumpMessagesUntil([&] { return !answers.empty(); }, ovtest::kEventWaitMs));
    // Only the start is compared because the rest is a path that depends on the scratch folder.
    EXPECT_TRUE(answers[0].error.message.startsWith("the web view helper was not found at "));
    EXPECT_TRUE(view.getFailureReason().contains("absent"));
}

TEST_F(WebViewHelperBackend, DestroyingTheViewDropsWaitingCallbacks)
{
    // Declared outside the block so that it outlives the view and a late callback could still be
    // counted.
    int calls = 0;
    {
        PageView view(options(fakeHelper(frameBytes(R"({"type":"loaded","view":1})", "juce://juce.backend/"))));
        view.evaluateJavascript("pending();", [&calls](Browser::EvaluationResult) { ++calls; });
        // Waiting for the load proves that the helper is running, so the callback is dropped by
        // the destruction and not by a failed start.
        ASSERT_TRUE(pumpMessagesUntil([&] { return view.loads.size() == 1; }, ovtest::kEventWaitMs));
    }
    // The condition is never true, so this pumps for the full 200 ms and gives a stray callback
    // time to show itself.
    pumpMessagesUntil([] { return false; }, 200);
    EXPECT_EQ(calls, 0);
}

TEST_F(WebViewHelperBackend, ViewsOfOneProcessShareOneHelper)
{
    // View 3 is never opened, so its event must reach nobody. The load for view 2 comes last and
    // marks the point where the three events have been handled.
    std::string frames;
    frames += frameBytes(R"({"type":"event","view":2})", R"({"eventId":"orvane","payload":"for two"})");
    frames += frameBytes(R"({"type":"event","view":3})", R"({"eventId":"orvane","payload":"for nobody"})");
    frames += frameBytes(R"({"type":"event","view":1})", R"({"eventId":"orvane","payload":"for one"})");
    frames += frameBytes(R"({"type":"loaded","view":2})", "juce://juce.backend/");
    const auto helper = fakeHelper(frames);

    auto one = std::make_unique<PageView>(options(helper));
    std::vector<juce::var> heardByTwo;
    // The options already hold a listener for the same event that writes into events. Adding
    // another keeps the first, so an event for view 2 is recorded in both places.
    auto two = std::make_unique<PageView>(
        options(helper).withEventListener("orvane", [&](juce::var payload) { heardByTwo.push_back(payload); }));
    ASSERT_TRUE(pumpMessagesUntil([&] { return two->loads.size() == 1; }, ovtest::kEventWaitMs));
    EXPECT_TRUE(one->loads.isEmpty());
    // The first listener of each view writes into `events`; the second view's own listener into heardByTwo.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].toString(), "for two");
    EXPECT_EQ(events[1].toString(), "for one");
    ASSERT_EQ(heardByTwo.size(), 1u);
    EXPECT_EQ(heardByTwo[0].toString(), "for two");

    const pid_t pid = scratch.get().getChildFile("helper.sh.pid").loadFileAsString().getIntValue();
    // A missing or empty file reads as 0, and kill with 0 would address this process's own group
    // and succeed, making the checks below meaningless.
    ASSERT_GT(pid, 0);
    juce::StringArray args;
    scratch.get().getChildFile("helper.sh.args").readLines(args);
    EXPECT_EQ(args[0], "--parent") << "started once, for both views";

    one.reset();
    pumpMessagesUntil([] { return false; }, 100);
    // Signal 0 delivers nothing and only tells whether the process exists. The pumping before it
    // gives a mistaken shutdown time to happen.
    EXPECT_EQ(::kill(pid, 0), 0) << "the helper stays for the other view";
    two.reset();
    // Checked without any waiting, so destroying the last view has to see the helper end and
    // collect its exit status, since a zombie would still answer signal 0.
    EXPECT_NE(::kill(pid, 0), 0) << "and ends with the last one";

    std::vector<std::string> kinds;
    for (const auto& frame : decodeFrames(scratch.get().getChildFile("helper.sh.in")))
        kinds.push_back(std::string(frame.header.type) + " " + std::to_string(frame.header.view));
    // Both views appear in a single record, numbered in the order they were made, which shows that
    // one connection carried them.
    EXPECT_EQ(kinds, (std::vector<std::string>{ "open 1", "open 2", "close 1", "close 2" }));
}

TEST(WebViewHelperPlaces, HelperBesideTheBinaryAndDataPerHost)
{
    const auto exe = juce::File::getSpecialLocation(juce::File::currentExecutableFile);
    EXPECT_EQ(orvane::findWebViewHelper(), exe.getSiblingFile("orvane_webview_helper"));

    // The value is copied because setenv may invalidate the pointer from getenv. Afterwards the
    // pointer is only compared with null, to tell an unset variable from an empty one.
    const auto* saved = std::getenv("XDG_DATA_HOME");
    const std::string previous = saved != nullptr ? saved : "";
    ::setenv("XDG_DATA_HOME", "/tmp/xdg-data", 1);
    EXPECT_EQ(Browser::getDefaultUserDataFolder(),
              juce::File("/tmp/xdg-data/Orvane/WebView").getChildFile(exe.getFileNameWithoutExtension()));
    ::setenv("XDG_DATA_HOME", "relative/is/ignored", 1);
    // The XDG rules ignore a relative path, so the default below the home directory applies.
    // Taking the parent strips the last part, which is named after the running executable.
    EXPECT_EQ(Browser::getDefaultUserDataFolder().getParentDirectory(),
              juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".local/share/Orvane/WebView"));
    // The environment belongs to the whole process, so it is put back for later tests. A variable
    // that was unset is removed again, not left empty.
    if (saved != nullptr)
        ::setenv("XDG_DATA_HOME", previous.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

}  // namespace

}  // namespace helper_backend_test
