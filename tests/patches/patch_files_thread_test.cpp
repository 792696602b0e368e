// The worker thread, its request queue, the answer path and the object's
// lifetime: which types are taken, how list requests coalesce, the poll while
// a listing is wanted, revealing files, letting go while a handler runs or
// is stuck, and the rule that no lock is held during file I/O.
#include "patch_test_support.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace patch_files_thread_test {

namespace {

using patchtest::obj;
using patchtest::starChanges;
using patchtest::parse;
using patchtest::PatchFolderTest;
using patchtest::WorkerGate;

TEST_F(PatchFolderTest, ConstructionTouchesNothingAndOnlyPatchTypesAreTaken)
{
    auto& pf = files();
    EXPECT_EQ(pf.getThreadName(), "Orvane patch files");
    EXPECT_EQ(pf.getFolder(), folder_);
    EXPECT_FALSE(pf.isThreadRunning());

    for (const auto* type : { "", "bogus", "setParam", "patchRead", "ListPatches" })
        EXPECT_FALSE(pf.handleMessage(type, obj({ { "type", type } }))) << type;
    std::vector<juce::File> revealed;
    PatchFilesTestAccess::setReveal(pf, [&](const juce::File& f) { revealed.push_back(f); });
    EXPECT_TRUE(pf.handleMessage("revealFolder", obj({})));
    EXPECT_TRUE(revealed.empty());  // the folder does not exist yet
    EXPECT_FALSE(pf.isThreadRunning());
    EXPECT_FALSE(folder_.exists());

    for (const auto* type : { "readPatch", "writePatch", "deletePatch", "writeFavorites", "exportFactory",
                              "migrateFromBrowserStore", "listPatches" })
        EXPECT_TRUE(pf.handleMessage(type, obj({ { "type", type } }))) << type;
    EXPECT_TRUE(pf.isThreadRunning());
    EXPECT_TRUE(pf.isListingWanted());
    waitFor("patchesListed");
    EXPECT_TRUE(folder_.isDirectory());
}

TEST_F(PatchFolderTest, ListRequestsCoalesceOnlyDirectlyBehindEachOther)
{
    const struct {
        const char* what;
        const char* held;                  // first request, held while the others arrive
        std::vector<const char*> then;
        const char* served;                // request kinds in the order served
        int listings;
    } cases[] = {
        { "two lists behind a write", "writePatch", { "listPatches", "listPatches" }, "request:2,request:0", 1 },
        { "list, read, list", "writePatch", { "listPatches", "readPatch", "listPatches" },
          "request:2,request:0,request:1,request:0", 2 },
        { "a list while a list is served", "listPatches", { "listPatches" }, "request:0,request:0", 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        files_.reset();
        answers_->clear();
        WorkerGate gate;
        const juce::String heldStage = juce::String("request:") + (juce::String(c.held) == "listPatches" ? "0" : "2");
        gate.matches = [heldStage](const juce::String& s) { return s == heldStage; };
        gate.install(files());
        send(c.held);
        ASSERT_TRUE(gate.entered.wait(10000));
        for (const auto* type : c.then)
            send(type, obj({ { "id", "" } }));
        gate.release.signal();
        barrier();
        EXPECT_EQ(gate.requests(), juce::String(c.served) + ",request:1");
        EXPECT_EQ(count("folderStatus"), c.listings);
        EXPECT_EQ(count("patchesListed"), c.listings);  // empty folder: one chunk per listing
    }
}

// After a listing the page may ask for many large files at once. A save, a
// star change and a delete sent behind those reads are answered before them,
// the read in progress giving way too; the reads then follow in the order
// they were asked, each answering from the folder as it is by then.
TEST_F(PatchFolderTest, SavesStarsAndDeletesGoAheadOfQueuedReads)
{
    constexpr int kFiles = 20;
    const auto zeros = "0" + juce::String::repeatedString(",0", 19999);
    for (int i = 0; i < kFiles; ++i)
        writeFile("big" + juce::String(i) + ".json",
                  patchText("big" + juce::String(i), "Big", ", \"modulation\": [" + zeros + "]"));
    useEmptyFactoryBank();
    std::atomic<bool> armed { false };
    WorkerGate gate;  // holds the first read once its file is being read
    gate.matches = [&armed](const juce::String& s) { return armed.load() && s == "read:big0.json"; };
    gate.install(files());
    send("listPatches");
    listing(1);
    files().setListingWanted(false);
    armed = true;

    for (int i = 0; i < kFiles; ++i)
        send("readPatch", obj({ { "id", "big" + juce::String(i) } }));
    ASSERT_TRUE(gate.entered.wait(ovtest::kEventWaitMs));
    send("writePatch", obj({ { "patch", parse(patchText("big5", "Saved")) } }));
    send("writeFavorites", obj({ { "favorites", obj({ { "big2", "gold" } }) }, { "acknowledged", obj({}) } }));
    send("deletePatch", obj({ { "id", "big7" } }));
    gate.release.signal();

    waitFor("patchRead", kFiles);
    juce::StringArray order;
    for (const auto& a : *answers_)
        if (a.name != "patchesListed" && a.name != "folderStatus")
            order.add(a.name == "patchRead" ? a.json["id"].toString() : a.name);
    juce::StringArray expected { "patchWritten", "favoritesWritten", "patchDeleted" };
    for (int i = 0; i < kFiles; ++i)
        expected.add("big" + juce::String(i));
    EXPECT_EQ(order.joinIntoString(" "), expected.joinIntoString(" "));

    for (const auto& a : *answers_) {
        if (a.name != "patchRead")
            continue;
        const auto id = a.json["id"].toString();
        if (id == "big7") {
            EXPECT_EQ(a.json["error"].toString(), "no patch with that id");
            continue;
        }
        EXPECT_TRUE(static_cast<bool>(a.json["ok"])) << id;
        EXPECT_EQ(a.json["patch"]["name"].toString(), id == "big5" ? "Saved" : "Big") << id;
        EXPECT_EQ(a.json["patch"]["modulation"].size(), id == "big5" ? 0 : 20000) << id;
    }
}

TEST_F(PatchFolderTest, WhileWatchingTheWorkerPollsAndListsChanges)
{
    send("listPatches");
    EXPECT_EQ(listedEntries(1).size(), 0);
    EXPECT_EQ(count("folderStatus"), 1);

    // A file appears. The folder's time is moved well away from the scanned
    // one, so the change is visible whatever the file system's clock grain.
    writeFile("new.p1.json", patchText("p1", "New"));
    folder_.setLastModificationTime(juce::Time::getCurrentTime() + juce::RelativeTime::seconds(30));

    const auto entries = listedEntries(2);  // no request: the poll found it
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0]["id"].toString(), "p1");
    EXPECT_EQ(count("folderStatus"), 1);  // a poll sends no folder status
}

// The worker's requests and idle stages ("wait:<ms>", "poll:<folder>"), with
// the time each was reached.
struct IdleLog {
    std::mutex mutex;
    juce::StringArray stages;
    std::vector<juce::uint32> times;

    void install(PatchFiles& files)
    {
        PatchFilesTestAccess::setIdleProbe(files, [this](const juce::String& stage) { add(stage); });
        PatchFilesTestAccess::setProbe(files, [this](const juce::String& stage) {
            if (stage.startsWith("request:"))
                add(stage);
        });
    }
    void add(const juce::String& stage)
    {
        std::lock_guard<std::mutex> lock(mutex);
        stages.add(stage);
        times.push_back(juce::Time::getMillisecondCounter());
    }
    int size()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return stages.size();
    }
    // The index of the first `stage` at or after `from`, once the worker has reached it.
    int next(const juce::String& stage, int from)
    {
        int found = -1;
        EXPECT_TRUE(patchtest::pumpUntil([&] {
            std::lock_guard<std::mutex> lock(mutex);
            for (int i = from; i < stages.size() && found < 0; ++i)
                found = stages[i] == stage ? i : -1;
            return found >= 0;
        })) << stage << " after " << from;
        return found;
    }
    juce::String from(int index)
    {
        std::lock_guard<std::mutex> lock(mutex);
        juce::StringArray tail;
        for (int i = index; i < stages.size(); ++i)
            tail.add(stages[i]);
        return tail.joinIntoString(" ");
    }
    juce::uint32 timeAt(int index)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return times[static_cast<size_t>(index)];
    }
};

// Idle, the worker waits without limit until a listing is wanted; then it
// waits 2000 ms at a time and polls after each wait; once the listing is no
// longer wanted it polls once more (that wait began while it was wanted) and
// goes back to waiting without limit. A wake that finds nothing to do (a
// request's signal arriving after the worker had already taken the request)
// only repeats the wait. Timed waits are cut short with notify() where only
// their order matters.
TEST_F(PatchFolderTest, WorkerPollsEveryTwoSecondsOnlyWhileAListingIsWanted)
{
    auto& pf = files();
    IdleLog idle;
    idle.install(pf);
    const juce::String poll = "poll:" + folder_.getFileName();

    barrier();  // a request before any listing
    idle.next("wait:-1", 0);
    juce::Thread::sleep(300);
    // Only unlimited waits (one or more) after the request: no poll.
    EXPECT_EQ(idle.from(0).removeCharacters(" ").replace("wait:-1", ""), "request:1") << idle.from(0);

    send("listPatches");
    listing(1);
    const int listed = idle.next("request:0", 0);
    // The first timed wait runs its course: the poll comes 2000 ms after it began.
    const int firstWait = idle.next("wait:2000", listed);
    const int firstPoll = idle.next(poll, firstWait);
    EXPECT_GE(idle.timeAt(firstPoll) - idle.timeAt(firstWait), 1950u);
    int at = firstPoll;
    for (int n = 0; n < 4; ++n) {
        at = idle.next("wait:2000", at);
        pf.notify();
        at = idle.next(poll, at);
    }
    const int lastWait = idle.next("wait:2000", at);
    juce::String expected = "request:0";
    for (int n = 0; n < 5; ++n)
        expected << " wait:2000 " << poll;
    EXPECT_EQ(idle.from(listed), expected + " wait:2000");

    pf.setListingWanted(false);
    pf.notify();
    idle.next("wait:-1", lastWait);
    EXPECT_EQ(idle.from(lastWait), "wait:2000 " + poll + " wait:-1");

    // A change in the folder is no longer looked for.
    writeFile("later.json", patchText("later", "Later"));
    folder_.setLastModificationTime(juce::Time::getCurrentTime() + juce::RelativeTime::seconds(30));
    const int stagesBefore = idle.size();
    juce::Thread::sleep(2500);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(idle.size(), stagesBefore);
    EXPECT_EQ(count("patchesListed"), 1);
    files_.reset();  // the worker ends before the log it writes to
}

TEST_F(PatchFolderTest, RevealShowsAListedFileOrElseTheFolder)
{
    writeFile("lead.abc.json", patchText("abc", "Lead"));
    auto& pf = files();
    std::vector<juce::File> revealed;
    PatchFilesTestAccess::setReveal(pf, [&](const juce::File& f) { revealed.push_back(f); });
    send("listPatches");
    listing(1);

    const struct {
        juce::var event;
        juce::File expected;
    } cases[] = {
        { obj({ { "id", "abc" } }), folder_.getChildFile("lead.abc.json") },
        { obj({ { "id", 5 } }), folder_ },
        { obj({}), folder_ },
        { obj({ { "id", "factory:abc" } }), folder_ },
        { obj({ { "id", "unknown" } }), folder_ },
        { obj({ { "id", "../lead.abc" } }), folder_ },
    };
    for (const auto& c : cases) {
        revealed.clear();
        EXPECT_TRUE(pf.handleMessage("revealFolder", c.event));
        ASSERT_EQ(revealed.size(), 1u) << juce::JSON::toString(c.event, true);
        EXPECT_EQ(revealed[0], c.expected) << juce::JSON::toString(c.event, true);
    }
}

TEST_F(PatchFolderTest, AnswersWithoutASinkAreDroppedButTheDiskChanges)
{
    auto& pf = files();
    WorkerGate gate;  // used here only to see the worker start the next request
    gate.matches = [](const juce::String& s) { return s == "request:1"; };
    gate.install(pf);
    pf.clearSink();
    send("writePatch", obj({ { "patch", parse(patchText("quiet", "Quiet")) } }));
    send("readPatch", obj({ { "id", "quiet" } }));
    // The write, answer included, is over once the read has begun.
    ASSERT_TRUE(gate.entered.wait(10000));
    gate.release.signal();
    auto log = answers_;
    pf.setSink([log](const juce::String& name, const juce::String& text) { log->push_back({ name, text, parse(text) }); });
    barrier();
    EXPECT_EQ(count("patchWritten"), 0);
    EXPECT_TRUE(folder_.getChildFile("quiet.quiet.json").existsAsFile());
}

// Letting go of PatchFiles while its worker is inside a handler: the worker
// is asked to stop, and the scan gives up at the next file.
TEST_F(PatchFolderTest, LettingGoStopsTheWorkerAtTheNextFile)
{
    for (int i = 0; i < 6; ++i)
        writeFile("p" + juce::String(i) + ".json", patchText("p" + juce::String(i), "P"));

    auto pf = PatchFiles::create();
    std::atomic<int> patchReads { 0 };
    juce::WaitableEvent entered;
    PatchFilesTestAccess::setProbe(*pf, [&](const juce::String& stage) {
        if (!stage.startsWith("read:p") || patchReads++ != 0)
            return;
        entered.signal();
        // Held until asked to stop.
        while (!juce::Thread::currentThreadShouldExit())
            juce::Thread::sleep(1);
    });
    pf->handleMessage("listPatches", {});
    ASSERT_TRUE(entered.wait(ovtest::kEventWaitMs));
    pf.reset();
    EXPECT_EQ(patchReads.load(), 1);  // no file was read after the exit flag was set
}

// A worker inside a system call that does not return (here the open of a
// pipe no one writes to, as a read on a network mount that stopped answering)
// cannot look at the exit flag: letting go waits a bounded time and returns,
// the object stays the worker's, and once the call returns the worker stops
// and deletes it.
TEST_F(PatchFolderTest, LettingGoOfAStuckWorkerIsBoundedAndTheWorkerEndsWhenItsCallReturns)
{
    writeFile("p0.json", patchText("p0", "P"));
    const auto pipe = root_.getChildFile("never-written");
    ASSERT_EQ(::mkfifo(pipe.getFullPathName().toRawUTF8(), 0644), 0);

    struct Shared {
        juce::WaitableEvent entered { true }, deleted { true };
        std::atomic<bool> stuck { false };
        std::atomic<int> readsAfterTheCall { 0 };
    };
    // Signals when the probe, and with it the object, is deleted.
    struct Witness {
        explicit Witness(std::shared_ptr<Shared> s) : shared(std::move(s)) {}
        ~Witness() { shared->deleted.signal(); }
        std::shared_ptr<Shared> shared;
    };
    auto shared = std::make_shared<Shared>();
    auto pf = PatchFiles::create();
    auto witness = std::make_shared<Witness>(shared);
    PatchFilesTestAccess::setProbe(*pf, [shared, witness, path = pipe.getFullPathName()](const juce::String& stage) {
        if (!stage.startsWith("read:"))
            return;
        if (shared->stuck.exchange(true)) {
            ++shared->readsAfterTheCall;
            return;
        }
        shared->entered.signal();
        const int fd = ::open(path.toRawUTF8(), O_RDONLY);
        if (fd >= 0)
            ::close(fd);
    });
    witness.reset();
    pf->handleMessage("listPatches", {});
    ASSERT_TRUE(shared->entered.wait(ovtest::kEventWaitMs));

    const auto start = std::chrono::steady_clock::now();
    pf.reset();
    const auto waitedMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(waitedMs, PatchFiles::kStopWaitMs - 100);  // it did wait for the worker
    EXPECT_LT(waitedMs, ovtest::kEventWaitMs);             // and not for ever
    EXPECT_FALSE(shared->deleted.wait(0)) << "deleted under the stuck worker";

    // The call returns: the worker stops before its next file and deletes the object.
    const int writer = ::open(pipe.getFullPathName().toRawUTF8(), O_WRONLY);
    ASSERT_GE(writer, 0);
    EXPECT_TRUE(shared->deleted.wait(ovtest::kEventWaitMs));
    ::close(writer);
    EXPECT_EQ(shared->readsAfterTheCall.load(), 0);
}

TEST_F(PatchFolderTest, NoLockIsHeldDuringFileIo)
{
    writeFile("a.a1.json", patchText("a1", "A"));
    writeFile("broken.json", "{");
    auto& pf = files();
    std::mutex mutex;
    juce::StringArray stagesWithALockHeld, ioStages;
    PatchFilesTestAccess::setProbe(pf, [&](const juce::String& stage) {
        if (stage.startsWith("request:"))
            return;
        const bool free = PatchFilesTestAccess::locksFree(pf);
        std::lock_guard<std::mutex> lock(mutex);
        ioStages.addIfNotAlreadyThere(stage.upToFirstOccurrenceOf(":", true, false));
        if (!free)
            stagesWithALockHeld.add(stage);
    });

    send("listPatches");
    listing(1);
    send("writePatch", obj({ { "patch", parse(patchText("b1", "B")) } }));
    send("writePatch", obj({ { "patch", parse(patchText("b1", "B renamed")) } }));
    send("readPatch", obj({ { "id", "a1" } }));
    send("deletePatch", obj({ { "id", "a1" } }));
    send("writeFavorites", starChanges({ { "favorites", "b1", "gold" } }));
    waitFor("favoritesWritten");
    files_.reset();  // a later poll's rescan would call the probe after its state is gone

    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_TRUE(stagesWithALockHeld.isEmpty()) << stagesWithALockHeld.joinIntoString(" ");
    ioStages.sort(false);
    EXPECT_EQ(ioStages.joinIntoString(" "), "delete: list: read: reread: write:");
}

} // namespace

}  // namespace patch_files_thread_test
