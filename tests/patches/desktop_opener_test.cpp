// Showing the patch folder in the desktop's file manager: the handler (a stand-in
// "xdg-open" put first on PATH) receives the folder, no child process is left behind
// under this process whether the handler exits at once or keeps running as a file manager
// in the foreground does, and a handler that fails (or is missing) comes back to the page
// as "folderRevealed" {ok: false}. Every wait is for the event it needs.
#include "patch_test_support.h"
#include "platform/DesktopOpener.h"

#include <sys/types.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace desktop_opener_test {

namespace {

using patchtest::obj;
using patchtest::PatchFolderTest;
using patchtest::pumpUntil;

// This process's children, whatever their state (a defunct one included), from /proc.
std::vector<int> childrenOfThisProcess()
{
    std::vector<int> children;
    const auto self = static_cast<int>(::getpid());
    for (const auto& dir : juce::File("/proc").findChildFiles(juce::File::findDirectories, false, "[0-9]*")) {
        const auto stat = dir.getChildFile("stat").loadFileAsString();
        // "pid (name) state ppid ...": the name may hold spaces, so read after its ")".
        const auto fields = juce::StringArray::fromTokens(stat.fromLastOccurrenceOf(")", false, false), " ", "");
        if (fields.size() > 2 && fields[2].getIntValue() == self)
            children.push_back(dir.getFileName().getIntValue());
    }
    return children;
}

// A stand-in for the desktop's handler on PATH: it writes the argument it was given to
// $ORVANE_TEST_OPENED, then exits with $ORVANE_TEST_EXIT, or with $ORVANE_TEST_HOLD set
// writes its pid beside that file and keeps running, as a file manager in the foreground.
class StandInHandler {
public:
    StandInHandler()
    {
        bin_ = root_.getChildFile("bin");
        bin_.createDirectory();
        const auto handler = bin_.getChildFile(DesktopOpener::kHandler);
        handler.replaceWithText("#!/bin/sh\n"
                                "printf '%s' \"$1\" > \"$ORVANE_TEST_OPENED\"\n"
                                "if [ -n \"$ORVANE_TEST_HOLD\" ]; then echo $$ > \"$ORVANE_TEST_OPENED.pid\"; exec sleep 600; fi\n"
                                "exit \"${ORVANE_TEST_EXIT:-0}\"\n",
                                false, false, "\n");
        handler.setExecutePermission(true);
        path_ = juce::SystemStats::getEnvironmentVariable("PATH", "/usr/bin:/bin");
        behave(0, false, true);
        ::setenv("ORVANE_TEST_OPENED", opened().getFullPathName().toRawUTF8(), 1);
    }
    ~StandInHandler()
    {
        ::setenv("PATH", path_.toRawUTF8(), 1);
        for (const char* name : { "ORVANE_TEST_OPENED", "ORVANE_TEST_EXIT", "ORVANE_TEST_HOLD" })
            ::unsetenv(name);
        root_.deleteRecursively();
    }

    // How the next launch behaves: its exit status, whether it keeps running, and whether
    // it is on PATH at all.
    void behave(int exitStatus, bool hold, bool onPath)
    {
        ::setenv("ORVANE_TEST_EXIT", juce::String(exitStatus).toRawUTF8(), 1);
        if (hold)
            ::setenv("ORVANE_TEST_HOLD", "1", 1);
        else
            ::unsetenv("ORVANE_TEST_HOLD");
        const auto path = onPath ? bin_.getFullPathName() + ":" + path_ : root_.getFullPathName();
        ::setenv("PATH", path.toRawUTF8(), 1);
        opened().deleteFile();
        opened().getSiblingFile(opened().getFileName() + ".pid").deleteFile();
    }

    juce::File opened() const { return root_.getChildFile("opened.txt"); }
    int heldPid() const { return opened().getSiblingFile(opened().getFileName() + ".pid").loadFileAsString().getIntValue(); }

private:
    juce::File root_ = juce::File::createTempFile("orvane-opener");
    juce::File bin_;
    juce::String path_;
};

bool noChildLeft()
{
    return childrenOfThisProcess().empty();
}

TEST_F(PatchFolderTest, RevealShowsTheFolderLeavesNoChildAndSaysWhenNoFileManagerAnswers)
{
    StandInHandler handler;
    writeFile("lead.abc.json", patchText("abc", "Lead"));
    send("listPatches");
    listing(1);
    ASSERT_TRUE(noChildLeft());

    const struct {
        const char* what;
        int exitStatus;
        bool onPath;
        juce::var event;
        bool answers;  // "folderRevealed" {ok: false}
    } cases[] = {
        { "the folder, a file manager answering", 0, true, obj({}), false },
        { "a listed file: its folder", 0, true, obj({ { "id", "abc" } }), false },
        { "a handler that fails", 4, true, obj({}), true },
        { "no handler at all", 0, false, obj({}), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        handler.behave(c.exitStatus, false, c.onPath);
        const int before = count("folderRevealed");
        send("revealFolder", c.event);
        // Each launch is over once nothing is watched any more.
        ASSERT_TRUE(pumpUntil([&] { return PatchFilesTestAccess::revealsWatched(files()) == 0; }));
        EXPECT_TRUE(noChildLeft()) << "a child process was left behind";
        if (c.onPath) {
            EXPECT_EQ(handler.opened().loadFileAsString(), folder_.getFullPathName());
        }
        if (!c.answers) {
            EXPECT_EQ(count("folderRevealed"), before);
            continue;
        }
        const auto answer = waitFor("folderRevealed", before + 1);
        EXPECT_EQ(patchtest::keysOf(answer), "ok,error,path");
        EXPECT_FALSE(static_cast<bool>(answer["ok"]));
        EXPECT_EQ(answer["error"].toString(), "no file manager answered");
        EXPECT_EQ(answer["path"].toString(), folder_.getFullPathName());
    }
}

class DesktopOpenerTest : public ::testing::Test {
protected:
    StandInHandler handler_;
};

TEST_F(DesktopOpenerTest, TheTargetArrivesWordForWordAndAnOptionLikeOneIsRefused)
{
    DesktopOpener opener;
    const juce::String target = "/tmp/x y/it's \"$HOME\"; `id` & rm -rf z \xe2\x99\xab";
    ASSERT_TRUE(opener.open(target));
    ASSERT_TRUE(pumpUntil([&] { return opener.watching() == 0; }));
    EXPECT_EQ(handler_.opened().loadFileAsString(), target);

    juce::StringArray errors;
    EXPECT_FALSE(opener.open("--version", [&](const juce::String& e) { errors.add(e); }));
    EXPECT_FALSE(opener.open({}, [&](const juce::String& e) { errors.add(e); }));
    EXPECT_EQ(errors.joinIntoString("|"), "there is nothing to open|there is nothing to open");
    EXPECT_EQ(opener.watching(), 0);
    EXPECT_TRUE(noChildLeft());
}

TEST_F(DesktopOpenerTest, AHandlerThatKeepsRunningIsNoChildOfThisProcess)
{
    handler_.behave(0, true, true);
    {
        DesktopOpener opener;
        juce::StringArray errors;
        ASSERT_TRUE(opener.open("/tmp", [&](const juce::String& e) { errors.add(e); }));
        ASSERT_TRUE(pumpUntil([&] { return handler_.heldPid() > 0; })) << "the handler did not start";
        // The shell that started it is reaped at once; the handler, still running, is not
        // this process's child, so it can never be left defunct under it.
        EXPECT_TRUE(pumpUntil(noChildLeft)) << "a child process was left behind";
        EXPECT_EQ(::kill(handler_.heldPid(), 0), 0) << "the handler is running";
        EXPECT_EQ(opener.watching(), 1) << "its answer is still awaited";
        EXPECT_TRUE(errors.isEmpty());
    }  // destroyed while the handler runs: nothing is waited for but the shell, long gone
    ::kill(handler_.heldPid(), SIGTERM);

    // Destroyed at once, before the shell could even have exited: it is waited for.
    handler_.behave(0, false, true);
    {
        DesktopOpener opener;
        ASSERT_TRUE(opener.open("/tmp"));
    }
    EXPECT_TRUE(noChildLeft());
}

}  // namespace

}  // namespace desktop_opener_test
