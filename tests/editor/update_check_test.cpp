// The release check: the manifest rule, the request against a loopback
// server of the test's own, the answer the page gets and the editor's
// one-check-at-a-time life cycle.
#include "editor_fixture.h"
#include "loopback_http_server.h"

#include "editor/UpdateCheck.h"

#include <chrono>
#include <random>
#include <system_error>
#include "support/wait_limits.h"

namespace update_check_test {

using editortest::EditorTest;
using editortest::LoopbackHttpServer;
using updatecheck::ReleaseInfo;

namespace {

// Joins text without checking it, so callers supply valid fields and the commas between them, or
// break them on purpose. The field "version":"1.0.0" alone becomes
// {"release":{"version":"1.0.0"}}.
std::string manifest(const std::string& releaseFields) { return R"({"release":{)" + releaseFields + "}}"; }
// Carries no comma of its own: fields placed before it must end in one, and fields placed after it
// must begin with one.
const std::string kGoodUrl = R"("downloadUrl":"https://example.org/orvane.zip")";

}  // namespace

TEST(ReleaseManifest, AcceptsOnlyWhatTheRuleAllows) {
    // The defaults double as expectations: an accepted manifest whose optional field is absent or
    // unusable must leave that field empty.
    struct Case {
        std::string body;
        bool accepted;
        const char* version = "";
        const char* url = "";
        const char* notes = "";
        const char* publishedAt = "";
        const char* minimumVersion = "";
    };
    const Case cases[] = {
        {manifest(R"("version":"0.6.0","downloadUrl":"  https://example.org/a.zip	 ")"), true, "0.6.0",
         "https://example.org/a.zip"},
        {manifest(R"("version":"1.2",)" + kGoodUrl), false},
        {manifest(R"("version":"1.2.3.4",)" + kGoodUrl), false},
        {manifest(R"("version":"1.2.3x",)" + kGoodUrl), false},
        {manifest(R"("version":"1..3",)" + kGoodUrl), false},
        {manifest(R"("version":"1.2.",)" + kGoodUrl), false},
        {manifest(R"("version":" 1.2.3",)" + kGoodUrl), false},
        {manifest(R"("version":"1234567890.0.0",)" + kGoodUrl), false},
        {manifest(R"("version":"123456789.0.0",)" + kGoodUrl), true, "123456789.0.0", "https://example.org/orvane.zip"},
        {manifest(R"("version":"001.0.0",)" + kGoodUrl), true, "001.0.0", "https://example.org/orvane.zip"},
        {manifest(R"("version":1.2,)" + kGoodUrl), false},
        {manifest(R"("version":"1.0.0","minimumVersion":"2.0",)" + kGoodUrl), true, "1.0.0",
         "https://example.org/orvane.zip"},
        {manifest(R"("version":"1.0.0","minimumVersion":"0.5.1","notes":"Fixes","publishedAt":"2026-12-01",)" +
                  kGoodUrl),
         true, "1.0.0", "https://example.org/orvane.zip", "Fixes", "2026-12-01", "0.5.1"},
        {manifest(R"("version":"1.0.0","minimumVersion":5,"notes":[1],"publishedAt":{},)" + kGoodUrl), true, "1.0.0",
         "https://example.org/orvane.zip"},
        {manifest(R"("version":"1.0.0","downloadUrl":"http://example.org/a.zip")"), false},
        {manifest(R"("version":"1.0.0","downloadUrl":"HTTPS://example.org/a.zip")"), false},
        {manifest(R"("version":"1.0.0","downloadUrl":" https:// ")"), false},
        {manifest(R"("version":"1.0.0","downloadUrl":"https://x")"), true, "1.0.0", "https://x"},
        {manifest(R"("version":"1.0.0")"), false},
        {R"({"release":[]})", false},
        {R"([{"release":{"version":"1.0.0","downloadUrl":"https://x"}}])", false},
        {"not json", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // The marker text works both ways. A refusal must leave it untouched, which rules out a
        // half-written record, and an acceptance must replace it, so absent notes have to come
        // back empty and not as "kept".
        ReleaseInfo info;
        info.version = "kept";
        info.notes = "kept";
        const bool ok = updatecheck::parseReleaseInfo(c.body, info);
        EXPECT_EQ(ok, c.accepted) << c.body;
        if (!c.accepted) {
            EXPECT_EQ(info.version, "kept") << "a refused manifest leaves the record alone: " << c.body;
            EXPECT_EQ(info.notes, "kept") << c.body;
            continue;
        }
        EXPECT_EQ(info.version, c.version) << c.body;
        EXPECT_EQ(info.downloadUrl, c.url) << c.body;
        EXPECT_EQ(info.notes, c.notes) << c.body;
        EXPECT_EQ(info.publishedAt, c.publishedAt) << c.body;
        EXPECT_EQ(info.minimumVersion, c.minimumVersion) << c.body;
    }
    // Groups compare as numbers from left to right. As text "0.10.0" would sort before "0.5.0",
    // but 10 is greater than 5, so the answer is -1; in the last pair 2 against 1 decides before
    // the large second group is looked at.
    EXPECT_EQ(updatecheck::compareReleaseVersions("001.0.0", "1.0.0"), 0);
    EXPECT_EQ(updatecheck::compareReleaseVersions("0.5.0", "0.10.0"), -1);
    EXPECT_EQ(updatecheck::compareReleaseVersions("2.0.0", "1.999999999.9"), 1);
}

// Hostile manifests: random bytes, mutations of a good one, wrong types,
// control characters, huge strings and deep nesting. Each must be answered
// (accepted or not) without a crash, and whatever is accepted obeys the rule.
TEST(ReleaseManifest, SeededHostileBodiesAreAnsweredAndNeverBendTheRule) {
    // A fixed seed repeats the same inputs on every run of a build, so the index i printed by a
    // failing expectation is enough to find its body again.
    std::mt19937 rng(20261213u);
    const std::string good = manifest(R"("version":"0.6.0","notes":"n","minimumVersion":"0.5.1",)" + kGoodUrl);
    const char* pieces[] = {"{", "}", "[", "]", "\"", ":", ",", "\\", "\x01", "\x7f", "\xff", "null", "1e999",
                            "\"version\"", "\"release\"", "https://", "0.6.0", "\n", "\\u0000"};
    int clean = 0;
    const int kInputs = 3000;
    for (int i = 0; i < kInputs; ++i) {
        std::string body;
        // Taking the kinds in turn gives each of the five 600 of the 3000 inputs.
        switch (i % 5) {
            case 0:  // random bytes
                for (int n = static_cast<int>(rng() % 200); n > 0; --n) body += static_cast<char>(rng());
                break;
            case 1:  // a good manifest with bytes replaced, inserted or cut
                body = good;
                for (int n = 1 + static_cast<int>(rng() % 4); n > 0; --n) {
                    // The position may equal the size, which is a valid place to insert. Adding
                    // one also keeps the modulus above zero when an earlier cut has emptied the
                    // body.
                    const size_t at = rng() % (body.size() + 1);
                    if (rng() % 3 == 0) body.insert(at, 1, static_cast<char>(rng()));
                    else if (rng() % 2 == 0 && at < body.size()) body[at] = static_cast<char>(rng());
                    else body.resize(at);
                }
                break;
            case 2:  // pieces of JSON thrown together
                for (int n = static_cast<int>(rng() % 40); n > 0; --n) body += pieces[rng() % std::size(pieces)];
                break;
            case 3: {  // deep nesting, inside the release or on its own
                // Between 1000 and 60999 levels of one bracket kind, none of them closed. Inside
                // the release they follow a good version and address, so the parser has valid
                // fields behind it when the nesting starts.
                const size_t depth = 1000 + rng() % 60000;
                const bool inRelease = rng() % 2 == 0;
                body = inRelease ? R"({"release":{"version":"0.6.0",)" + kGoodUrl + R"(,"notes":)" : "";
                body += std::string(depth, rng() % 2 ? '[' : '{');
                break;
            }
            default:  // huge or wrong-typed fields
                // The notes run from 1000 to 70999 letters. The parser is called directly here, so
                // the fetch's 65536-byte cut does not shorten them. Half of these bodies are then
                // replaced by one whose version is an array and whose address is an object.
                body = manifest(R"("version":"0.6.0",)" + kGoodUrl + R"(,"notes":")" +
                                std::string(1000 + rng() % 70000, static_cast<char>('a' + rng() % 26)) + R"(")");
                if (rng() % 2) body = manifest(R"("version":["0.6.0"],"downloadUrl":{"a":1})");
                break;
        }
        ReleaseInfo info;
        const bool ok =
            updatecheck::parseReleaseInfo(juce::String::fromUTF8(body.data(), static_cast<int>(body.size())), info);
        // Random edits may leave a manifest acceptable, so acceptance itself is no failure; only
        // the fields that come out are held to the rule. An unusable minimum version has to arrive
        // empty.
        if (ok) {
            EXPECT_TRUE(updatecheck::isReleaseVersion(info.version)) << i;
            EXPECT_TRUE(info.downloadUrl.startsWith("https://") && info.downloadUrl == info.downloadUrl.trim()) << i;
            EXPECT_TRUE(info.minimumVersion.isEmpty() || updatecheck::isReleaseVersion(info.minimumVersion)) << i;
        }
        // Counts returns from the parser, whether it accepted or refused; a crash or an escaping
        // exception would end the test before this line.
        ++clean;
    }
    EXPECT_EQ(clean, kInputs);
    std::printf("hostile manifests answered cleanly: %d\n", clean);
}

TEST(UpdateAnswer, KeysStandInThePagesOrderWithNullsWhereNothingIsKnown) {
    ReleaseInfo info{"0.6.0", "https://x.org/a", "n", "2026-12-01", ""};
    // Parses the answer back and lists its keys in the order the object holds them. The text must
    // be a JSON object, since the object pointer is used unchecked.
    const auto keys = [](const juce::String& json) {
        juce::StringArray names;
        const juce::var v = juce::JSON::parse(json);
        for (const auto& p : v.getDynamicObject()->getProperties()) names.add(p.name.toString());
        return names;
    };
    const juce::StringArray order{"ok", "current", "version", "downloadUrl", "notes", "publishedAt",
                                  "minimumVersion", "error"};
    const juce::String ok = updatecheck::updateAnswerJson(true, info, "");
    EXPECT_EQ(keys(ok), order);
    // Compares the whole text, spacing included. An empty minimumVersion turns into null, and so
    // does the error of a successful answer.
    EXPECT_EQ(ok, R"({"ok": true, "current": "0.5.0", "version": "0.6.0", "downloadUrl": "https://x.org/a", )"
                  R"("notes": "n", "publishedAt": "2026-12-01", "minimumVersion": null, "error": null})");
    // The filled record is passed again on purpose: a failed answer must blank its fields instead
    // of repeating them. Only minimumVersion is null here, the other release fields being empty
    // strings.
    const juce::String failed = updatecheck::updateAnswerJson(false, info, "http -1");
    EXPECT_EQ(keys(failed), order);
    EXPECT_EQ(failed, R"({"ok": false, "current": "0.5.0", "version": "", "downloadUrl": "", "notes": "", )"
                      R"("publishedAt": "", "minimumVersion": null, "error": "http -1"})");
}

TEST(ReleaseUrl, TheEnvironmentWinsWhenItSaysSomething) {
    ::setenv("ORVANE_RELEASE_URL", "  http://127.0.0.1:9/r \n", 1);
    EXPECT_EQ(updatecheck::resolveReleaseUrl(), "http://127.0.0.1:9/r");
    ::setenv("ORVANE_RELEASE_URL", "   ", 1);
    // Read while the variable holds only blanks, then compared below with the result for no
    // variable at all: both must give the built-in address.
    const juce::String fallback = updatecheck::resolveReleaseUrl();
    ::unsetenv("ORVANE_RELEASE_URL");
    EXPECT_TRUE(fallback.startsWith("https://") && fallback.endsWith("/api/products/orvane/release")) << fallback;
    EXPECT_EQ(updatecheck::resolveReleaseUrl(), fallback);
}

TEST(ReleaseFetch, ReadsAtMost65536BytesAndNamesEachFailure) {
    LoopbackHttpServer server;
    std::string big(70000, 'a');
    // The repeating alphabet makes lost or shifted bytes visible, which a run of one letter would
    // hide. It is plain ASCII, so the character count checked below equals the byte count.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
    server.answer(200, big);
    juce::String body, error;
    // An over-long body is not an error: the fetch succeeds and hands over the first 65536 of the
    // 70000 bytes.
    ASSERT_TRUE(updatecheck::fetchReleaseText(server.url(), body, error)) << error;
    EXPECT_EQ(body.length(), updatecheck::kMaxBodyBytes);
    EXPECT_EQ(body.toStdString(), big.substr(0, 65536));

    struct Case {
        int status;
        const char* error;
    };
    // A redirect status is reported as a failure just like 404 and 500.
    for (const Case c : {Case{404, "http 404"}, Case{500, "http 500"}, Case{302, "http 302"}}) {
        server.answer(c.status, "{}");
        // Cleared each time so that text left by the previous fetch cannot satisfy the comparison.
        error = {};
        EXPECT_FALSE(updatecheck::fetchReleaseText(server.url(), body, error)) << c.status;
        EXPECT_EQ(error, c.error);
    }
    error = {};
    // Nothing listens on this port, so there is no status to report and the error is the plain
    // word "network".
    const juce::String nowhere = "http://127.0.0.1:" + juce::String(LoopbackHttpServer::closedPort()) + "/r";
    EXPECT_FALSE(updatecheck::fetchReleaseText(nowhere, body, error));
    EXPECT_EQ(error, "network");
}

class UpdateCheckTest : public EditorTest {
protected:
    // The address is in the environment before the base fixture sets up and stays there until it
    // has torn down, so checks go to this test's server unless a test changes the variable.
    void SetUp() override {
        ::setenv("ORVANE_RELEASE_URL", server.url().c_str(), 1);
        EditorTest::SetUp();
    }
    void TearDown() override {
        EditorTest::TearDown();
        ::unsetenv("ORVANE_RELEASE_URL");
    }
    // Pumps the message loop until an updateInfo answer reached the page.
    std::vector<juce::var> awaitAnswers(size_t count = 1) {
        // A time-out does not fail here: whatever has arrived is returned, so callers must assert
        // the count. Earlier answers count too, which is why tests clear the page's evaluations
        // before asking again.
        orvane::pumpMessagesUntil([&] { return guardedCalls("updateInfo").size() >= count; }, ovtest::kEventWaitMs);
        return guardedCalls("updateInfo");
    }

    LoopbackHttpServer server;  // before the editor, so it outlives every check
};

TEST_F(UpdateCheckTest, TwoRequestsInARowMakeOneRequestCarryingTheVersion) {
    server.answer(200, manifest(R"("version":"0.6.0","minimumVersion":"0.5.1",)" + kGoodUrl));
    event(R"({"type":"checkForUpdate"})");
    event(R"({"type":"checkForUpdate"})");
    // The check must still count as running here; it ends only with the answer that awaitAnswers
    // lets through by pumping the message loop. That is what makes the second event a duplicate to
    // be dropped.
    EXPECT_TRUE(editor->isUpdateCheckRunning());
    const auto answers = awaitAnswers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(editor->isUpdateCheckRunning());
    EXPECT_TRUE(static_cast<bool>(answers[0]["ok"]));
    EXPECT_EQ(answers[0]["version"].toString(), "0.6.0");
    EXPECT_EQ(answers[0]["minimumVersion"].toString(), "0.5.1");
    EXPECT_EQ(answers[0]["downloadUrl"].toString(), "https://example.org/orvane.zip");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // Finding the text at position 0 means the request starts with it, and the trailing space
    // shows that the path ends there, with no query. The line breaks around the User-Agent text
    // below likewise pin one complete header line.
    EXPECT_EQ(requests[0].rfind("GET /api/products/orvane/release ", 0), 0u) << requests[0];
    EXPECT_NE(requests[0].find("\r\nUser-Agent: Orvane/0.5.0\r\n"), std::string::npos) << requests[0];

    // Once answered, the next request asks again.
    page.clearEvaluations();
    server.answer(503, "");
    event(R"({"type":"checkForUpdate"})");
    const auto again = awaitAnswers();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0]["error"].toString(), "http 503");
    // The server's list keeps growing through the test: one request from the first pair of events
    // and one from this check.
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(UpdateCheckTest, EachFailureReachesThePageByName) {
    struct Case {
        int status;
        std::string body;
        const char* error;
    };
    // A manifest whose notes run past the cut: whole it would be accepted.
    const std::string cutShort = manifest(R"("version":"0.6.0",)" + kGoodUrl + R"(,"notes":")" +
                                          std::string(70000, 'n') + R"(")");
    // The second body is cut at 65536 bytes, in the middle of its 70000-letter notes string, so
    // what remains is unfinished JSON and reads as "parse" despite the status 200.
    const Case cases[] = {{200, "<html>", "parse"}, {200, cutShort, "parse"}, {404, "", "http 404"}};
    for (const Case& c : cases) {
        page.clearEvaluations();
        server.answer(c.status, c.body);
        event(R"({"type":"checkForUpdate"})");
        const auto answers = awaitAnswers();
        ASSERT_EQ(answers.size(), 1u) << c.error;
        EXPECT_FALSE(static_cast<bool>(answers[0]["ok"]));
        EXPECT_EQ(answers[0]["error"].toString(), c.error);
        EXPECT_EQ(answers[0]["version"].toString(), "");
    }
    ReleaseInfo whole;
    EXPECT_TRUE(updatecheck::parseReleaseInfo(cutShort, whole)) << "only the cut makes it fail";

    page.clearEvaluations();
    ::setenv("ORVANE_RELEASE_URL",
             ("http://127.0.0.1:" + std::to_string(LoopbackHttpServer::closedPort()) + "/r").c_str(), 1);
    // The editor already exists when the variable changes, so this also shows that the address is
    // looked up for each check and not once at opening.
    event(R"({"type":"checkForUpdate"})");
    const auto answers = awaitAnswers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0]["error"].toString(), "network");
}

// Replies that would take the framework's JSON parser deeper than the update
// thread's stack holds, brackets hidden from a reader that knows only one kind
// of string among them, and replies that are no text or are cut short: each
// is answered "parse" (the page's "could not read"), and the program lives
// on. The framework's parser reads strings in single quotes as in double.
TEST_F(UpdateCheckTest, HostileRepliesOfAnyShapeAreAnsweredAsUnreadable) {
    const std::string good = manifest(R"("version":"0.6.0",)" + kGoodUrl);
    // Appends whole levels while they fit, so the body never grows past the given size unless the
    // head alone does. A six-character head with "[" and 65000 bytes gives 64994 further open
    // brackets.
    const auto deep = [](const std::string& head, const std::string& level, size_t bytes) {
        std::string body = head;
        while (body.size() + level.size() <= bytes) body += level;
        return body;
    };
    struct Case {
        const char* what;
        std::string body;
        bool ok = false;  // else answered "parse"
    };
    const Case cases[] = {
        {"single quotes hiding a double quote", deep(R"(['"', )", "[", 65000)},
        {"double quotes hiding a single quote", deep(R"(["'", )", "[", 65000)},
        {"an escaped single quote", deep(R"(['\'', )", "[", 65000)},
        {"an escaped backslash before the closing quote", deep(R"(['\\', )", "[", 65000)},
        {"objects in the release after a quoted quote", deep(R"({"release": {"notes": '"', "x": )", R"({"a": )", 65000)},
        {"brackets past the read limit", deep("", "[", 1 << 20)},
        {"braces", deep("", "{", 65536)},
        {"bytes that are not UTF-8", manifest(R"("version":"0.6.0","notes":")" + std::string("\xff\xfe\",") + kGoodUrl)},
        {"a character cut short at the end", good + "\xe2\x82"},
        {"a manifest cut short", good.substr(0, good.size() / 2)},
        {"text after the manifest", good + "]"},
        {"a manifest's values in single quotes, read as the framework reads them",
         R"({"release":{"version":'0.6.0',"downloadUrl":'https://example.org/orvane.zip'}})", true},
    };
    for (const Case& c : cases) {
        page.clearEvaluations();
        server.answer(200, c.body);
        event(R"({"type":"checkForUpdate"})");
        // One editor serves every row, so a check that failed to finish would also block the rows
        // after it.
        const auto answers = awaitAnswers();
        ASSERT_EQ(answers.size(), 1u) << c.what;
        EXPECT_EQ(static_cast<bool>(answers[0]["ok"]), c.ok) << c.what;
        EXPECT_EQ(answers[0]["error"].toString(), c.ok ? "" : "parse") << c.what;
    }
}

TEST_F(UpdateCheckTest, AnEditorClosedWhileTheServerStallsClosesAtOnceAndGetsNoAnswer) {
    server.answer(200, manifest(R"("version":"0.6.0",)" + kGoodUrl));
    // Set before the event, so that the reply is held back from the start.
    server.stall(true);
    event(R"({"type":"checkForUpdate"})");
    // Waits for the request to reach the server, so the check is really in the middle of its
    // exchange when the editor closes.
    orvane::pumpMessagesUntil([&] { return !server.requests().empty(); }, ovtest::kEventWaitMs);
    ASSERT_EQ(server.requests().size(), 1u);

    // Checks of earlier tests end at once (nothing listens where they ask).
    orvane::pumpMessagesUntil([] { return UpdateThreadOwner::instance().size() == 0; }, ovtest::kEventWaitMs);
    // The owner is shared between tests. Starting from zero is what lets the count of one after
    // the close stand for this editor's check.
    ASSERT_EQ(UpdateThreadOwner::instance().size(), 0u);
    const auto start = std::chrono::steady_clock::now();
    editor.reset();
    const auto closeMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // Waiting for the network would take the connection's whole time-out
    // (the server stalls until it is told otherwise).
    EXPECT_LT(closeMs, updatecheck::kConnectTimeoutMs / 2) << "the close waited for the network";
    EXPECT_EQ(UpdateThreadOwner::instance().size(), 1u) << "the running check was handed over";

    // The server answers now; the answer finds the editor gone.
    page.clearEvaluations();
    server.stall(false);
    // The condition never holds, so the loop is pumped for the full 300 ms, giving a late answer
    // time to show itself.
    orvane::pumpMessagesUntil([] { return false; }, 300);
    EXPECT_TRUE(guardedCalls("updateInfo").empty());
}

TEST_F(UpdateCheckTest, ARefusedThreadEndsTheCheckAndTheNextOneStillRuns) {
    server.answer(200, manifest(R"("version":"0.5.0",)" + kGoodUrl));
    const auto systemStart = editor->startThread;
    int refused = 0;
    // Throws what std::thread itself throws when the system cannot provide a thread. The exception
    // must not escape the event, and the running mark must be taken back, or later requests would
    // be dropped as duplicates.
    editor->startThread = [&](std::function<void()>) -> std::thread {
        ++refused;
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    event(R"({"type":"checkForUpdate"})");
    EXPECT_EQ(refused, 1);
    EXPECT_FALSE(editor->isUpdateCheckRunning());
    orvane::pumpMessagesUntil([] { return false; }, 50);
    // A refused start is silent: the page gets no answer, not even a failed one, and the server
    // sees no request.
    EXPECT_TRUE(guardedCalls("updateInfo").empty());
    EXPECT_TRUE(server.requests().empty());

    editor->startThread = systemStart;
    event(R"({"type":"checkForUpdate"})");
    const auto answers = awaitAnswers();
    ASSERT_EQ(answers.size(), 1u);
    // The manifest offers 0.5.0, the same version the program reports as current. The answer is
    // still ok, so being up to date is not treated as a failure.
    EXPECT_TRUE(static_cast<bool>(answers[0]["ok"]));
    EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace update_check_test
