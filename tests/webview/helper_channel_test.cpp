// The pipe channel to a child process, driven with small shell programs that
// stand in for the helper: an echo, a flood, garbage, a child that never
// reads and one that ignores the end of its input.
#include "webview/HelperChannel.h"

#include "webview_test_support.h"

#include <signal.h>

#include <chrono>
#include <vector>
#include "support/wait_limits.h"

namespace helper_channel_test {

namespace {

using orvane::HelperChannel;
using orvane::pumpMessagesUntil;
using webviewtest::frameBytes;
using webviewtest::shellScript;

// Listener that stores what the channel delivers so a test can look at it afterwards. A test's
// channel holds a reference to it, so the recorder has to outlive the channel.
struct Recorder : HelperChannel::Listener {
    std::vector<HelperChannel::Frame> frames;
    int ends = 0;
    juce::String reason;
    std::function<void()> onFrame;

    void helperFrame(const HelperChannel::Frame& frame) override
    {
        frames.push_back(frame);
        // Runs after the frame is stored, because the hook may destroy the channel that is making
        // this call. The frame is then already counted and nothing here touches the channel again.
        if (onFrame)
            onFrame();
    }
    void helperEnded(const juce::String& why) override
    {
        ++ends;
        reason = why;
    }
};

// Signal 0 delivers nothing and only asks whether the pid exists. An exited child that nobody has
// waited for still has its pid, so this turns true only once the child is reaped. errno is read
// only after kill has failed; a failure other than ESRCH counts as still there.
bool processGone(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

class WebViewHelperChannel : public ::testing::Test {
protected:
    orvane::ScratchFolder scratch{ "orvane-webview-test" };
    Recorder recorder;

    // A shell program as the "helper"; fd 3 is its input, fd 4 its output.
    juce::File program(const juce::String& body) { return shellScript(scratch, "helper.sh", body); }

    // The frames of a file the child copies to its output.
    juce::File frameFile(const std::string& bytes)
    {
        // The name is fixed, so a second call in the same test replaces the first file. A child
        // still copying the old one would see the change.
        auto file = scratch.get().getChildFile("frames.bin");
        file.replaceWithData(bytes.data(), bytes.size());
        return file;
    }
};

TEST_F(WebViewHelperChannel, EchoKeepsOrderAndBytes)
{
    HelperChannel channel(recorder);
    ASSERT_TRUE(channel.start(program("exec cat <&3 >&4"), {}));
    std::string big(3 << 20, '\0');
    // 131 is odd, so the pattern runs through all 256 byte values, zero included, before it
    // repeats: 0, 131, 6, 137 and so on. Text handling that stops at a zero byte or a byte out of
    // place would show in the comparison.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 131);
    constexpr int kCount = 300;
    for (int i = 0; i < kCount; ++i) {
        // The 3 MiB body sits between small frames. It cannot pass through a pipe in one piece, so
        // frame 151 and those after it prove that the reader finds the next frame boundary after
        // many partial reads.
        const std::string body = i == 150 ? big : "frame " + std::to_string(i);
        ASSERT_TRUE(channel.send(R"({"type":"event","id":)" + juce::String(i) + "}", body.data(), body.size()));
    }
    ASSERT_TRUE(pumpMessagesUntil([&] { return recorder.frames.size() == kCount; }, ovtest::kEventWaitMs));
    for (int i = 0; i < kCount; ++i) {
        EXPECT_STREQ(recorder.frames[i].header.type, "event");
        EXPECT_EQ(recorder.frames[i].header.id, static_cast<uint32_t>(i));
        EXPECT_EQ(recorder.frames[i].body, i == 150 ? big : "frame " + std::to_string(i));
    }
    EXPECT_EQ(recorder.ends, 0);
    EXPECT_TRUE(channel.isRunning());
}

TEST_F(WebViewHelperChannel, ClosingWritesWhatIsQueuedThenEndsTheChild)
{
    // Declared outside the block so that the process can still be checked after the channel is
    // destroyed.
    pid_t pid = -1;
    constexpr int kCount = 50;  // 3 MiB: far more than a pipe holds
    const std::string body(65536, 'q');
    // A grace period far longer than writing 3 MiB takes on a loaded machine,
    // so that waiting it out would show.
    HelperChannel::Limits limits;
    limits.exitGraceMs = 120000;
    const auto started = std::chrono::steady_clock::now();
    {
        HelperChannel channel(recorder, limits);
        // $0 is the path of the script, so the child's input lands in helper.sh.in next to it,
        // where it is decoded below. The file outlives both the child and the channel.
        ASSERT_TRUE(channel.start(program("exec cat <&3 > \"$0.in\""), {}));
        pid = channel.getProcessId();
        // The loop only queues. The block ends right after it, so the destructor meets whatever
        // has not been written yet and has to get it out before it closes the child's input.
        for (int i = 0; i < kCount; ++i)
            ASSERT_TRUE(channel.send(R"({"type":"eval","id":)" + juce::String(i) + "}", body.data(), body.size()));
    }
    EXPECT_TRUE(processGone(pid)) << "reaped, not left as a zombie";
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(limits.exitGraceMs / 2))
        << "no wait for the grace period when the child leaves by itself";
    // No messages are pumped in this test, so an end reported from inside the destructor would
    // show here.
    EXPECT_EQ(recorder.ends, 0) << "nothing is delivered once closing started";

    const auto received = webviewtest::decodeFrames(scratch.get().getChildFile("helper.sh.in"));
    ASSERT_EQ(received.size(), static_cast<std::size_t>(kCount)) << "every queued frame, whole";
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(received[static_cast<std::size_t>(i)].header.id, static_cast<uint32_t>(i));
        EXPECT_EQ(received[static_cast<std::size_t>(i)].body, body);
    }
}

TEST_F(WebViewHelperChannel, ClosingKillsAChildThatIgnoresEndOfInput)
{
    HelperChannel::Limits limits;
    limits.exitGraceMs = 200;
    pid_t pid = -1;
    {
        HelperChannel channel(recorder, limits);
        // Ignored signals stay ignored across exec, so the sleep inherits the shell's deaf ear for
        // TERM and HUP. It also never reads descriptor 3, so closing its input goes unnoticed.
        // KILL cannot be ignored and still works.
        ASSERT_TRUE(channel.start(program("trap '' TERM HUP\nexec sleep 60"), {}));
        pid = channel.getProcessId();
    }
    EXPECT_TRUE(processGone(pid));
}

TEST_F(WebViewHelperChannel, ChildExitEndsTheChannelOnce)
{
    // Both frames are written in one go and the child exits straight after, so the end of the
    // output can follow close behind frames that have not been delivered yet.
    const auto frames = frameBytes(R"({"type":"loaded"})", "juce://juce.backend/")
                        + frameBytes(R"({"type":"fatal"})", "cannot open the X display");
    HelperChannel channel(recorder);
    ASSERT_TRUE(channel.start(program("cat '" + frameFile(frames).getFullPathName() + "' >&4"), {}));
    // Waits for the end and not for two frames. As the end must come last, the frame count checked
    // next is final.
    ASSERT_TRUE(pumpMessagesUntil([&] { return recorder.ends > 0; }, ovtest::kEventWaitMs));
    ASSERT_EQ(recorder.frames.size(), 2u) << "frames before the end all arrive, in order";
    EXPECT_STREQ(recorder.frames[0].header.type, "loaded");
    EXPECT_STREQ(recorder.frames[1].header.type, "fatal");
    EXPECT_EQ(recorder.reason, "the web view helper exited");
    EXPECT_FALSE(channel.isRunning());
    EXPECT_FALSE(channel.send(R"({"type":"stop"})", nullptr, 0));
    // The condition never holds, so this pumps for the full 100 ms and gives a second end notice
    // the time to arrive. The result can only be false and is ignored.
    pumpMessagesUntil([] { return false; }, 100);
    EXPECT_EQ(recorder.ends, 1);
}

TEST_F(WebViewHelperChannel, HostileOutputEndsTheChannelAndKillsTheChild)
{
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Eight bytes are a whole frame prefix. It is encoded for a 10 byte header and no body, then
    // bytes 4 to 7, the body length, are overwritten. With all four at 0xff the byte order does
    // not matter.
    std::string hugeBody(8, '\0');
    ov_frame_encode_prefix(reinterpret_cast<uint8_t*>(hugeBody.data()), 10, 0);
    hugeBody[4] = hugeBody[5] = hugeBody[6] = hugeBody[7] = '\xff';  // a 4 GiB body
    // The first two cases fail on the announced lengths: the garbage starts with "this is ", so
    // its bytes 4 to 7 read as a body of over 500 million bytes. The other three are framed
    // correctly and fail on the header alone.
    const Case cases[] = {
        { "garbage", "this is not a frame at all, just text from a confused program\n" },
        { "4 GiB body announced", hugeBody },
        { "header that is not JSON", frameBytes("not json") },
        { "header without a type", frameBytes(R"({"id":1})") },
        { "nested header", frameBytes(R"({"type":"event","x":{"y":1}})") },
    };
    for (const auto& c : cases) {
        // A recorder for each case, since the fixture's one would carry frames and ends over from
        // the case before. It is declared ahead of the channel and so is destroyed after it.
        Recorder listener;
        // Sent both before and after the damage. The first copy must arrive; the second is intact
        // but must not, because a reader cannot trust any frame boundary after a bad one.
        const auto good = frameBytes(R"({"type":"loaded"})");
        HelperChannel channel(listener);
        // After its output the child would linger for a minute: the channel must not wait for that.
        ASSERT_TRUE(channel.start(
            program("cat '" + frameFile(good + c.bytes + good).getFullPathName() + "' >&4\nexec sleep 60"), {}));
        const pid_t pid = channel.getProcessId();
        ASSERT_TRUE(pumpMessagesUntil([&] { return listener.ends > 0; }, ovtest::kEventWaitMs)) << c.what;
        EXPECT_EQ(listener.frames.size(), 1u) << c.what << ": the frame before the damage, none after";
        EXPECT_EQ(listener.reason, "the web view helper sent a malformed frame") << c.what;
        EXPECT_TRUE(pumpMessagesUntil([&] { return ::kill(pid, 0) != 0 || !channel.isRunning(); }, ovtest::kEventWaitMs));
    }
}

TEST_F(WebViewHelperChannel, AChildThatStopsReadingIsGivenUpWithoutBlocking)
{
    HelperChannel::Limits limits;
    limits.maxQueuedOutputBytes = 1 << 20;
    HelperChannel channel(recorder, limits);
    ASSERT_TRUE(channel.start(program("exec sleep 60"), {}));
    // A frame here is 8 bytes of prefix, 22 of header and 204800 of body, 204830 in all. Five make
    // 1024150 and fit the limit of 1048576; a sixth would make 1228980. The body is also larger
    // than the 64 KiB a Linux pipe holds by default, so not even the first frame can be wholly
    // written.
    const std::string body(200 * 1024, 's');
    int accepted = 0;
    const auto started = std::chrono::steady_clock::now();
    // The cap of 100 ends the loop should send go on accepting frames; the count check below then
    // fails.
    while (accepted < 100 && channel.send(R"({"type":"eval","id":0})", body.data(), body.size()))
        ++accepted;
    // A send that blocked would wait for the child, which sleeps for a minute.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << "send never blocks";
    // A frame counts as queued until it is wholly written, so the queue takes
    // exactly as many frames as fit its limit; the next one gives the child up.
    EXPECT_EQ(accepted, static_cast<int>(limits.maxQueuedOutputBytes / (body.size() + 30)));
    // The refused send has already stopped the channel, before any message is pumped. The listener
    // hears of it only through the pumping that follows.
    EXPECT_FALSE(channel.isRunning());
    ASSERT_TRUE(pumpMessagesUntil([&] { return recorder.ends > 0; }, ovtest::kEventWaitMs));
    EXPECT_EQ(recorder.reason, "the web view helper stopped reading");
}

TEST_F(WebViewHelperChannel, AFloodWaitsForTheMessageThreadInsteadOfGrowing)
{
    HelperChannel::Limits limits;
    limits.maxQueuedInputBytes = 1 << 20;
    constexpr int kCount = 400;  // 400 x 64 KiB = 25 MiB
    // Each header carries its position as the id, which is how a lost or swapped frame is
    // recognised at the end.
    std::string flood;
    for (int i = 0; i < kCount; ++i)
        flood += frameBytes(R"({"type":"event","id":)" + std::to_string(i) + "}", std::string(65536, 'f'));
    HelperChannel channel(recorder, limits);
    ASSERT_TRUE(channel.start(program("cat '" + frameFile(flood).getFullPathName() + "' >&4\nexec sleep 60"), {}));

    // The message thread is busy elsewhere for a while.
    juce::Thread::sleep(500);
    // The limit may be overshot by what was being read when it was reached. The allowance is two
    // bodies and 1 KiB for headers, 1180672 bytes in all, against a flood of more than 26 million.
    EXPECT_LE(channel.getQueuedInputBytes(), limits.maxQueuedInputBytes + 2 * 65536 + 1024);

    // Delivering frames makes room in the queue, so reading has to resume each time until all 400
    // are through. The trailing sleep keeps the child alive, so its exit cannot be what releases
    // them.
    ASSERT_TRUE(pumpMessagesUntil([&] { return recorder.frames.size() == kCount; }, ovtest::kEventWaitMs));
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(recorder.frames[i].header.id, static_cast<uint32_t>(i)) << "nothing lost or reordered";
}

TEST_F(WebViewHelperChannel, ListenerMayDestroyTheChannel)
{
    const auto frames = frameBytes(R"({"type":"a"})") + frameBytes(R"({"type":"b"})") + frameBytes(R"({"type":"c"})");
    // Held by pointer so that the callback can destroy it.
    auto channel = std::make_unique<HelperChannel>(recorder);
    // The reset happens inside the channel's own call to helperFrame. After that call returns, the
    // channel must not touch its members or deliver "b" and "c", which may already have been read.
    recorder.onFrame = [&] { channel.reset(); };
    ASSERT_TRUE(channel->start(program("cat '" + frameFile(frames).getFullPathName() + "' >&4\nexec sleep 60"), {}));
    ASSERT_TRUE(pumpMessagesUntil([&] { return channel == nullptr; }, ovtest::kEventWaitMs));
    // Time for the remaining frames or an end notice to turn up if they were still on their way.
    pumpMessagesUntil([] { return false; }, 200);
    EXPECT_EQ(recorder.frames.size(), 1u);
    EXPECT_EQ(recorder.ends, 0);
}

TEST_F(WebViewHelperChannel, AMissingProgramEndsLater)
{
    HelperChannel channel(recorder);
    // The failure is reported twice: at once through the return value, and later to the listener
    // through the message loop. A caller is thus never called back while it is still inside
    // start().
    EXPECT_FALSE(channel.start(scratch.get().getChildFile("no-such-helper"), {}));
    EXPECT_EQ(recorder.ends, 0) << "not from inside start()";
    ASSERT_TRUE(pumpMessagesUntil([&] { return recorder.ends > 0; }, ovtest::kEventWaitMs));
    // Only the beginning is compared, as the rest is the path in the scratch folder.
    EXPECT_TRUE(recorder.reason.startsWith("the web view helper was not found at "));
    EXPECT_FALSE(channel.send(R"({"type":"stop"})", nullptr, 0));
}

TEST_F(WebViewHelperChannel, TheChildSeesOnlyItsTwoPipes)
{
    // The shell lists its own descriptors; pipes and event fds are ours and
    // may appear only as 3 and 4.
    HelperChannel channel(recorder);
    // (exec redirections: the shell keeps no saved copies of its own.)
    ASSERT_TRUE(channel.start(program("exec > \"$0.fds\"\nls -l /proc/$$/fd\nexec cat <&3 >&4"), {}));
    const std::string body = "ping";
    ASSERT_TRUE(channel.send(R"({"type":"x"})", body.data(), body.size()));
    // The shell writes its listing before it becomes cat, so an echoed frame proves that the
    // listing is complete. Stopping on an end as well lets the next check print the reason without
    // waiting for the timeout.
    ASSERT_TRUE(pumpMessagesUntil([&] { return !recorder.frames.empty() || recorder.ends > 0; }, ovtest::kEventWaitMs));
    ASSERT_EQ(recorder.frames.size(), 1u) << recorder.reason;
    EXPECT_EQ(recorder.frames[0].body, "ping");

    juce::StringArray lines;
    scratch.get().getChildFile("helper.sh.fds").readLines(lines);
    int pipes = 0;
    for (const auto& line : lines) {
        // Skips lines that describe no descriptor, such as the total that ls prints first.
        if (!line.contains(" -> "))
            continue;
        // The number is the last word before the arrow: "... 3 -> pipe:[123]" gives 3.
        const int fd = line.upToFirstOccurrenceOf(" -> ", false, false).fromLastOccurrenceOf(" ", false, false).getIntValue();
        const auto target = line.fromFirstOccurrenceOf(" -> ", false, false);
        if (target.startsWith("pipe:") || target.startsWith("anon_inode:")) {
            // Descriptors 0 to 2 may be pipes too, depending on how the tests were started, so
            // only numbers above 4 count as leaked.
            EXPECT_LE(fd, 4) << line;
            ++pipes;
        }
    }
    // Without this an empty or unreadable listing would pass, as the loop would have checked
    // nothing.
    EXPECT_GE(pipes, 2) << lines.joinIntoString("\n");
}

}  // namespace

}  // namespace helper_channel_test
