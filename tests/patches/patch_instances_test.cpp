// Two instances of the patch library on one folder (two plug-ins in one
// project, or the Standalone beside a plug-in), and what killed writes leave
// behind: each instance's change of the library index keeps the other's, an
// instance shows the other's changes, and a listing removes the temporary
// files of writers that died, never a live writer's and never a player's.
#include "patches/PatchFileWriter.h"
#include "patch_test_support.h"

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace patch_instances_test {

namespace {

using patchtest::obj;
using patchtest::parse;
using patchtest::PatchFolderTest;
using patchtest::starChanges;
using patchtest::WorkerGate;
using patchtest::visibleAndHidden;

// A second PatchFiles on the fixture's folder, with its own answers.
class SecondInstance {
public:
    SecondInstance()
        : files_(PatchFiles::create())
    {
        auto log = answers_;
        files_->setSink([log](const juce::String& name, const juce::String& text) { log->push_back({ name, text, parse(text) }); });
    }
    PatchFiles& files() { return *files_; }
    void send(const juce::String& type, juce::var event = obj({}))
    {
        event.getDynamicObject()->setProperty("type", type);
        EXPECT_TRUE(files_->handleMessage(type, type == "listPatches" ? juce::var() : event));
    }
    int count(const juce::String& name) const
    {
        int n = 0;
        for (const auto& a : *answers_)
            n += a.name == name ? 1 : 0;
        return n;
    }
    juce::var waitFor(const juce::String& name, int atLeast)
    {
        EXPECT_TRUE(patchtest::pumpUntil([&] { return count(name) >= atLeast; })) << "no answer " << name;
        for (auto it = answers_->rbegin(); it != answers_->rend(); ++it)
            if (it->name == name)
                return it->json;
        return {};
    }

private:
    PatchFiles::Owned files_;
    std::shared_ptr<std::vector<patchtest::Answer>> answers_ = std::make_shared<std::vector<patchtest::Answer>>();
};

juce::var libraryOnDisk(const juce::File& folder)
{
    return parse(folder.getChildFile("library.json").loadFileAsString());
}

juce::String keysSorted(const juce::var& object)
{
    juce::StringArray keys;
    if (auto* o = object.getDynamicObject())
        for (const auto& m : o->getProperties())
            keys.add(m.name.toString() + "=" + (m.value.isString() ? m.value.toString() : juce::JSON::toString(m.value, true)));
    keys.sort(false);
    return keys.joinIntoString(" ");
}

// The stars of the index as "key=colour" words, sorted.
juce::String starsOnDisk(const juce::File& folder)
{
    return keysSorted(libraryOnDisk(folder)["favorites"]);
}

// Each instance's page sends each change as the player made it. The stars,
// answers and bank flags one instance changes are kept when the other
// writes, and the other's page is shown them.
TEST_F(PatchFolderTest, TwoInstancesKeepEachOthersChangesOfTheLibraryIndex)
{
    useEmptyFactoryBank();
    SecondInstance b;
    PatchFilesTestAccess::setFactoryBankModule(b.files(), "");
    // Neither polls during the test: each page knows only what it was told.
    PatchFilesTestAccess::setPollInterval(files(), 3600 * 1000);
    PatchFilesTestAccess::setPollInterval(b.files(), 3600 * 1000);
    send("listPatches");
    listing(1);
    b.send("listPatches");
    b.waitFor("patchesListed", 1);

    // A stars a1; B, whose page never heard of it, stars b1 and flags a bank.
    send("writeFavorites", starChanges({ { "favorites", "a1", "gold" }, { "acknowledged", "a1", "0A" } }));
    EXPECT_TRUE(static_cast<bool>(waitFor("favoritesWritten")["ok"]));
    b.send("writeFavorites", starChanges({ { "favorites", "b1", "red" }, { "banks", "Leads", obj({ { "ships", true } }) } }));
    EXPECT_TRUE(static_cast<bool>(b.waitFor("favoritesWritten", 1)["ok"]));
    auto library = libraryOnDisk(folder_);
    EXPECT_EQ(keysSorted(library["favorites"]), "a1=gold b1=red");
    EXPECT_EQ(keysSorted(library["acknowledged"]), "a1=0A");
    EXPECT_EQ(keysSorted(library["banks"]), "Leads={\"ships\": true}");
    // B's page is shown what the file holds now, A's star among them.
    const auto shownToB = b.waitFor("patchesListed", 2);
    EXPECT_EQ(keysSorted(shownToB["favorites"]), "a1=gold b1=red");

    // A takes its star away: B's star and bank stay, and A's page, which
    // never saw them, is shown them.
    send("writeFavorites", starChanges({ { "favorites", "a1", juce::var() } }));
    EXPECT_TRUE(static_cast<bool>(waitFor("favoritesWritten", 2)["ok"]));
    library = libraryOnDisk(folder_);
    EXPECT_EQ(keysSorted(library["favorites"]), "b1=red");
    EXPECT_EQ(keysSorted(library["banks"]), "Leads={\"ships\": true}");
    EXPECT_EQ(keysSorted(firstChunk(2)["favorites"]), "b1=red");
}

// Clicks queued while an instance's worker is held (each its own change, in
// order) and the other instance's clicks served meanwhile: every change
// answered ok stands, the last one served for a star deciding it.
TEST_F(PatchFolderTest, StarChangesQueuedBehindABusyWorkerAllStandInOneAndTwoInstances)
{
    struct Click {
        char instance;  // 'a' held until B's clicks are done, 'b' served at once
        const char* key;
        bool on;
    };
    const struct {
        const char* what;
        std::vector<Click> clicks;
        const char* expected;
    } cases[] = {
        { "unstar x, star y, unstar y, star x", { { 'a', "x", false }, { 'a', "y", true }, { 'a', "y", false }, { 'a', "x", true } }, "x=" },
        { "star y, unstar x, unstar y", { { 'a', "y", true }, { 'a', "x", false }, { 'a', "y", false } }, "" },
        { "the other instance stars z meanwhile", { { 'a', "x", false }, { 'b', "z", true }, { 'a', "x", true } }, "x= z=" },
        { "the other unstars x meanwhile, then this one stars y", { { 'b', "x", false }, { 'a', "y", true } }, "y=" },
        { "the other stars y meanwhile, this one takes it off later", { { 'a', "y", false }, { 'b', "y", true } }, "x=gold" },
        { "both flip x", { { 'a', "x", false }, { 'b', "x", false }, { 'b', "x", true }, { 'a', "x", true }, { 'a', "x", false } }, "" },
    };
    folder_.createDirectory();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        folder_.getChildFile("library.json").replaceWithText(R"({"favorites": {"x": "gold"}})");
        answers_->clear();
        useEmptyFactoryBank();
        SecondInstance b;
        PatchFilesTestAccess::setFactoryBankModule(b.files(), "");
        WorkerGate gate;
        gate.matches = [](const juce::String& stage) { return stage == "request:4"; };
        gate.install(files());

        int aSent = 0, bSent = 0;
        for (const auto& click : c.clicks) {
            const auto request = starChanges({ { "favorites", click.key, click.on ? juce::var("") : juce::var() } });
            if (click.instance == 'a') {
                send("writeFavorites", request);
                // The first waits at the gate; the others queue behind it.
                if (++aSent == 1) {
                    ASSERT_TRUE(gate.entered.wait(20000));
                }
            } else {
                b.send("writeFavorites", request);
                EXPECT_TRUE(static_cast<bool>(b.waitFor("favoritesWritten", ++bSent)["ok"]));
            }
        }
        gate.release.signal();
        for (int i = 1; i <= aSent; ++i)
            waitFor("favoritesWritten", i);
        for (const auto& answer : *answers_) {
            if (answer.name == "favoritesWritten") {
                EXPECT_TRUE(static_cast<bool>(answer.json["ok"])) << answer.text;
            }
        }
        EXPECT_EQ(starsOnDisk(folder_), c.expected);
        files_.reset();  // before the gate its probe holds goes
    }
}

// Two instances starring at once, 51 stars each, lose none.
TEST_F(PatchFolderTest, StarsMadeAtOnceInTwoInstancesAreAllKept)
{
    useEmptyFactoryBank();
    SecondInstance b;
    PatchFilesTestAccess::setFactoryBankModule(b.files(), "");
    constexpr int kStars = 51;
    // Queued all at once: the two workers write side by side.
    for (int i = 0; i < kStars; ++i) {
        send("writeFavorites", starChanges({ { "favorites", "a" + juce::String(i), "gold" } }));
        b.send("writeFavorites", starChanges({ { "favorites", "b" + juce::String(i), "gold" } }));
    }
    waitFor("favoritesWritten", kStars);
    b.waitFor("favoritesWritten", kStars);
    for (const auto& answer : *answers_) {
        if (answer.name == "favoritesWritten") {
            EXPECT_TRUE(static_cast<bool>(answer.json["ok"])) << answer.text;
        }
    }
    const auto favourites = libraryOnDisk(folder_)["favorites"];
    EXPECT_EQ(favourites.getDynamicObject()->getProperties().size(), 2 * kStars);
    for (int i = 0; i < kStars; ++i) {
        EXPECT_EQ(favourites.getProperty(juce::Identifier("a" + juce::String(i)), {}).toString(), "gold") << i;
        EXPECT_EQ(favourites.getProperty(juce::Identifier("b" + juce::String(i)), {}).toString(), "gold") << i;
    }
}

// While its page is open, an instance shows another's change of the index
// without being asked: its poll sees library.json change. A star its page
// sent before taking that listing in keeps the other's: what the poll read
// is no base for what the page changed.
TEST_F(PatchFolderTest, AnInstanceShowsAnotherInstancesStarWithoutBeingAsked)
{
    useEmptyFactoryBank();
    PatchFilesTestAccess::setPollInterval(files(), 50);
    send("listPatches");
    listing(1);
    SecondInstance b;
    PatchFilesTestAccess::setFactoryBankModule(b.files(), "");
    b.send("writeFavorites", starChanges({ { "favorites", "b1", "blue" } }));
    EXPECT_TRUE(static_cast<bool>(b.waitFor("favoritesWritten", 1)["ok"]));
    const auto chunk = firstChunk(2);
    EXPECT_EQ(keysSorted(chunk["favorites"]), "b1=blue");
    send("writeFavorites", starChanges({ { "favorites", "a1", "gold" } }));
    EXPECT_TRUE(static_cast<bool>(waitFor("favoritesWritten")["ok"]));
    EXPECT_EQ(starsOnDisk(folder_), "a1=gold b1=blue");
}

// Instances checking one folder at once. Each of the held ones is stopped
// between the making and the removing of its write probe while the others
// (and the held ones after it) check the folder: no check removes another's
// probe, every instance finds the folder writable, and no probe is left in it.
TEST_F(PatchFolderTest, InstancesCheckingTheFolderAtOnceAllFindItWritable)
{
    folder_.createDirectory();
    const struct {
        int instances;
        int held;
    } cases[] = { { 2, 1 }, { 4, 1 }, { 4, 3 } };
    const auto holdsItsProbe = [](const juce::String& stage) {
        return stage.startsWith("delete:") && stage.contains("orvane-write-probe");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(juce::String(c.instances) + " instances, " + juce::String(c.held) + " held");
        // The gates outlive the instances whose probes they are.
        std::vector<std::unique_ptr<WorkerGate>> gates;
        std::vector<std::unique_ptr<SecondInstance>> instances;
        for (int i = 0; i < c.instances; ++i) {
            instances.push_back(std::make_unique<SecondInstance>());
            PatchFilesTestAccess::setFactoryBankModule(instances.back()->files(), "");
            if (i < c.held) {
                gates.push_back(std::make_unique<WorkerGate>());
                gates.back()->matches = holdsItsProbe;
                gates.back()->install(instances.back()->files());
            }
        }
        for (int i = 0; i < c.held; ++i) {
            instances[static_cast<size_t>(i)]->send("listPatches");
            ASSERT_TRUE(gates[static_cast<size_t>(i)]->entered.wait(20000)) << "instance " << i << " made no probe";
        }
        for (int i = c.held; i < c.instances; ++i) {
            instances[static_cast<size_t>(i)]->send("listPatches");
            instances[static_cast<size_t>(i)]->waitFor("folderStatus", 1);
        }
        // Each held check's probe is still there: no other check took it for
        // a leftover (which, between its making and its check, fails it).
        int probes = 0;
        for (const auto& name : visibleAndHidden(folder_))
            probes += name.contains("orvane-write-probe") ? 1 : 0;
        EXPECT_EQ(probes, c.held);
        for (auto& gate : gates)
            gate->release.signal();
        for (int i = 0; i < c.instances; ++i) {
            const auto status = instances[static_cast<size_t>(i)]->waitFor("folderStatus", 1);
            EXPECT_TRUE(static_cast<bool>(status["writable"])) << "instance " << i << ": " << juce::JSON::toString(status, true);
            EXPECT_EQ(status["source"].toString(), "files") << "instance " << i;
            EXPECT_TRUE(status["error"].isVoid()) << "instance " << i;
        }
        for (auto& instance : instances)
            instance->waitFor("patchesListed", 1);
        instances.clear();
        for (const auto& name : visibleAndHidden(folder_))
            EXPECT_FALSE(name.contains("orvane-write-probe")) << name;
    }
}

// A writer that died leaves its temporary file, which nothing else holds; a
// live writer holds its own. Writers here are child processes that create
// and lock a temporary file as the writer does, write, and wait; some are
// killed in the middle. Each file is then dated: an hour old, or written just
// now (a writer of an older version, which took no lock, may still be
// writing such a file). The next listing takes away the dead writers' old
// files of the writer's exact form (a dot, the target's name, "_temp", 8
// lower-case hex digits, the extension) and leaves the live one's, the young
// ones, a player's hidden files that look alike, and names this library never
// writes. The folder check's probes are temporary files of the same kind; an
// older version's probe, of one fixed name, goes once it is as old.
TEST_F(PatchFolderTest, AListingRemovesWhatKilledWritesLeftAndNothingElse)
{
    useEmptyFactoryBank();
    folder_.createDirectory();
    const auto factory = folder_.getChildFile("Factory");
    factory.createDirectory();
    const struct {
        juce::File folder;
        const char* name;
        bool killed;
        bool old;
        bool removed;
    } writers[] = {
        { folder_, ".lead.p1_temp0a1b2c3d.json", true, true, true },
        { folder_, ".library_tempdeadbeef.json", true, true, true },
        { folder_, ".lead.p2_temp1234abcd.json", false, true, false },  // alive: its writer holds it
        { factory, ".pad_temp00c0ffee.json", true, true, true },
        { factory, "._temp7e57e57e.bank-version", true, true, true },
        { folder_, ".lead.p3_temp0badc0de.json", true, false, false },  // young
        // The folder check's probes: a killed check's, a running one's, a young one.
        { folder_, "._temp0a1b2c3d.orvane-write-probe", true, true, true },
        { folder_, "._temp5eed5eed.orvane-write-probe", false, true, false },
        { folder_, "._temp0badc0de.orvane-write-probe", true, false, false },
        { factory, "._temp0a1b2c3d.orvane-write-probe", true, true, false },  // no check probes "Factory"
        // A player's hidden files, of a form other than the writer's.
        { folder_, ".lead.p1_temp1.json", true, true, false },
        { folder_, ".library_temp0.json", true, true, false },
        { factory, ".bass_temp1.json", true, true, false },
        { folder_, ".lead.p1_temp0A1B2C3D.json", true, true, false },
        { folder_, ".lead.p1_temp0a1b2c3d4.json", true, true, false },
        // Not names this library writes: a player's, or another program's.
        { folder_, ".my notes_temp12345678.json", true, true, false },
        { folder_, ".lead.p1_tempXYZ.json", true, true, false },
        { folder_, ".lead.p1_temp0a1b2c3d.txt", true, true, false },
        { folder_, "lead.p1_temp0a1b2c3d.json", true, true, false },
    };
    std::vector<pid_t> alive;
    for (const auto& w : writers) {
        const auto path = w.folder.getChildFile(w.name).getFullPathName().toStdString();
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Only system calls after fork(): create, lock, write, tell, wait.
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
                ::_exit(1);
            const char half[] = "{\"schema\": \"orvane.patch\", \"id\": ";
            [[maybe_unused]] auto written = ::write(fd, half, sizeof half - 1);
            [[maybe_unused]] auto told = ::write(ready[1], "r", 1);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1) << w.name << ": the writer did not start";
        ::close(ready[0]);
        if (w.killed) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        } else {
            alive.push_back(child);
        }
        if (w.old) {
            const timespec hourAgo { ::time(nullptr) - 3600, 0 };
            const timespec times[2] = { hourAgo, hourAgo };
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << w.name;
        }
    }

    // What an older version's check left: an empty file of the probe's fixed
    // name, an hour old.
    const auto oldProbe = folder_.getChildFile(".orvane-write-probe");
    ASSERT_TRUE(oldProbe.create().wasOk());
    ASSERT_TRUE(oldProbe.setLastModificationTime(juce::Time::getCurrentTime() - juce::RelativeTime::hours(1)));

    send("listPatches");
    const auto chunk = firstChunk(1);
    for (const auto& w : writers)
        EXPECT_EQ(w.folder.getChildFile(w.name).exists(), !w.removed) << w.name;
    EXPECT_FALSE(oldProbe.exists());
    // One just made (an older version checking the folder now) stays.
    ASSERT_TRUE(oldProbe.create().wasOk());
    // Hidden files are never candidates: only the visible one is read (and refused).
    ASSERT_EQ(chunk["refused"].size(), 1);
    EXPECT_EQ(chunk["refused"][0]["file"].toString(), "lead.p1_temp0a1b2c3d.json");

    for (const auto pid : alive) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    // Once its writer is gone, the last one goes with the next listing. The
    // worker may list the folder on its own before this request (the probe
    // made above changed it), with no removals: the wait is for this request
    // itself, a read sent after it being answered once the listing has
    // removed what it removes.
    send("listPatches");
    barrier();
    EXPECT_FALSE(folder_.getChildFile(".lead.p2_temp1234abcd.json").exists());
    EXPECT_FALSE(folder_.getChildFile("._temp5eed5eed.orvane-write-probe").exists());
    EXPECT_TRUE(folder_.getChildFile(".lead.p3_temp0badc0de.json").exists());
    EXPECT_TRUE(oldProbe.existsAsFile());
    EXPECT_TRUE(folder_.getChildFile(".my notes_temp12345678.json").exists());
}

} // namespace

}  // namespace patch_instances_test
