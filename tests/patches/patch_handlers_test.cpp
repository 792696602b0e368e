// "writePatch", "readPatch", "deletePatch" and "writeFavorites": what reaches
// the disk, the answers and their exact error texts, and the atomic write
// underneath them.
#include "patches/PatchFileWriter.h"
#include "support/allocation_counter.h"
#include "test_paths.h"
#include "own_mounts.h"
#include "patch_test_support.h"
#include "pipe_reader.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace patch_handlers_test {

namespace {

using patchtest::keysOf;
using patchtest::obj;
using patchtest::parse;
using patchtest::PatchFolderTest;
using patchtest::starChanges;
using patchtest::StarChange;
using patchtest::visibleAndHidden;

TEST_F(PatchFolderTest, WritePatchStoresTheValidatedDocument)
{
    const auto page = parse(R"({"format": 3, "id": "p1k2x", "name": "Iron Ladder Bass", "favorite": true,
        "favoriteColor": "gold", "factory": false, "tags": ["a"], "values": {"cutoff": 0.123456789012345},
        "routes": [], "schema": "old", "note": "line\r\nbreak"})");
    send("writePatch", obj({ { "patch", page } }));
    const auto reply = waitFor("patchWritten");
    const auto target = folder_.getChildFile("iron-ladder-bass.p1k2x.json");
    EXPECT_EQ(keysOf(reply), "id,path,ok,error");
    EXPECT_EQ(reply["id"].toString(), "p1k2x");
    EXPECT_TRUE(static_cast<bool>(reply["ok"]));
    EXPECT_TRUE(reply["error"].isVoid());
    EXPECT_EQ(reply["path"].toString(), target.getFullPathName());

    const auto onDisk = target.loadFileAsString();
    EXPECT_FALSE(onDisk.containsChar('\r'));
    const auto stored = parse(onDisk);
    // "schema" replaced in place, stars and "factory" removed, the rest as sent.
    EXPECT_EQ(keysOf(stored), "format,id,name,tags,values,routes,schema,note");
    EXPECT_EQ(stored["schema"].toString(), "orvane.patch");
    EXPECT_EQ(stored["note"].toString(), "line\r\nbreak");
    EXPECT_DOUBLE_EQ(static_cast<double>(stored["values"]["cutoff"]), 0.123456789012345);
    // Only the patch file: no probe, no temporary file left behind.
    EXPECT_EQ(visibleAndHidden(folder_).joinIntoString(" "), "iron-ladder-bass.p1k2x.json");
}

TEST_F(PatchFolderTest, RenamingKeepsOneFilePerId)
{
    useEmptyFactoryBank();
    send("writePatch", obj({ { "patch", parse(patchText("r1", "Old Name")) } }));
    send("writePatch", obj({ { "patch", parse(patchText("r1", "New Name")) } }));
    waitFor("patchWritten", 2);
    EXPECT_EQ(visibleAndHidden(folder_).joinIntoString(" "), "new-name.r1.json");

    // A file listed under a derived id is replaced by a properly named one.
    writeFile("Hand Made.json", R"({"name": "Hand Made"})");
    const auto derived = derivedIdForFile("Hand Made.json");
    send("listPatches");
    listing(1);
    send("writePatch", obj({ { "patch", parse(patchText(derived, "Hand Made")) } }));
    waitFor("patchWritten", 3);
    EXPECT_EQ(visibleAndHidden(folder_).joinIntoString(" "), "Factory hand-made." + derived + ".json new-name.r1.json");
}

TEST_F(PatchFolderTest, WritePatchValidationTexts)
{
    const auto name120 = juce::String::repeatedString("n", 120);
    const struct {
        juce::var patch;
        juce::String id;  // as answered
        juce::String error;
    } cases[] = {
        { juce::var("text"), "", "patch is not an object" },
        { obj({ { "id", 7 }, { "name", "A" } }), "", "id must be a string" },
        { obj({ { "id", "factory:init" }, { "name", "A" } }), "factory:init", "factory patches are read-only" },
        { obj({ { "id", "../x" }, { "name", "A" } }), "../x", "id must match [A-Za-z0-9_.-]{1,64}" },
        { obj({ { "id", "a" }, { "name", 3 } }), "a", "name must be a string" },
        { obj({ { "id", "a" }, { "name", "" } }), "a", "name must be 1 to 120 characters" },
        { obj({ { "id", "a" }, { "name", name120 + "n" } }), "a", "name must be 1 to 120 characters" },
        { obj({ { "id", "a" }, { "name", "tab\there" } }), "a", "name contains a control character" },
        { obj({ { "id", "a" }, { "name", "A" }, { "values", juce::var() } }), "a", "values must be an object" },
        { obj({ { "id", "a" }, { "name", "A" }, { "routes", obj({}) } }), "a", "routes must be an array" },
        { obj({ { "id", "a" }, { "name", "A" }, { "bank", "My patches" } }), "a",
          "bank \"My patches\" is the default and is written by leaving the key out" },
        { obj({ { "id", "a" }, { "name", "A" }, { "category", "" } }), "a", "category must be 1 to 40 characters" },
        { obj({ { "id", "a" }, { "name", "A" }, { "factoryId", "x" } }), "a",
          "factoryId must be \"factory:\" followed by [A-Za-z0-9_.-]{1,64}" },
        // Accepted at the limits.
        { obj({ { "id", "a" }, { "name", name120 }, { "teaches", "" } }), "a", "" },
        { obj({ { "id", "b" }, { "name", "B" }, { "teaches", juce::String::repeatedString("t", 2000) } }), "b", "" },
    };
    int n = 0;
    for (const auto& c : cases) {
        send("writePatch", obj({ { "patch", c.patch } }));
        const auto reply = waitFor("patchWritten", ++n);
        EXPECT_EQ(reply["id"].toString(), c.id) << c.error;
        EXPECT_EQ(static_cast<bool>(reply["ok"]), c.error.isEmpty()) << c.error;
        EXPECT_EQ(reply["error"].toString(), c.error);
        EXPECT_EQ(reply["path"].isVoid(), c.error.isNotEmpty()) << c.error;
    }
    EXPECT_EQ(visibleAndHidden(folder_).joinIntoString(" "), "b.b.json " + juce::String::repeatedString("n", 40) + ".a.json");
}

// The bodies the page's presetFileBody writes (its unit test holds the page to these same
// rows) are accepted by "writePatch" and stored key for key: cut texts, a stored
// "__proto__" value key, characters outside the basic plane, the optional keys present and
// absent.
TEST_F(PatchFolderTest, ThePagesFileBodiesAreWrittenAsSent)
{
    const auto rows = parse(juce::File(ORVANE_TEST_DATA "/patch_file_bodies.json").loadFileAsString());
    ASSERT_TRUE(rows.isArray());
    ASSERT_GE(rows.size(), 5);
    int n = 0;
    for (const auto& row : *rows.getArray()) {
        const auto what = row["what"].toString();
        const auto body = row["body"];
        send("writePatch", obj({ { "patch", body } }));
        const auto reply = waitFor("patchWritten", ++n);
        ASSERT_TRUE(static_cast<bool>(reply["ok"])) << what << ": " << reply["error"].toString();
        const auto stored = parse(juce::File(reply["path"].toString()).loadFileAsString());
        EXPECT_EQ(keysOf(stored), keysOf(body)) << what;
        EXPECT_EQ(keysOf(stored["values"]), keysOf(body["values"])) << what;
        for (const auto* key : { "id", "name", "bank", "category", "teaches", "madeWith" })
            EXPECT_EQ(stored[key].toString(), body[key].toString()) << what << ": " << key;
        EXPECT_EQ(stored["routes"].size(), body["routes"].size()) << what;
    }
}

TEST_F(PatchFolderTest, WriteToAFolderThatCannotBeWritten)
{
    if (!patchtest::runsInOwnMounts())
        return;
    folder_.createDirectory();
    const patchtest::ReadOnlyFolder readOnly(folder_);
    send("writePatch", obj({ { "patch", parse(patchText("w", "W")) } }));
    const auto reply = waitFor("patchWritten");
    EXPECT_EQ(reply["error"].toString(), "folder not writable: " + folder_.getFullPathName());
    EXPECT_FALSE(folder_.getChildFile("w.w.json").exists());
}

TEST_F(PatchFolderTest, ReadPatchAnswers)
{
    // Written by another program after the last scan: found by the rescan.
    send("listPatches");
    listing(1);
    // No poll from here on (as when the editor closes): a poll between the
    // spoiling of a file and its read below would take the file out of the
    // index, and the read would not find it.
    files().setListingWanted(false);
    writeFile("late.json", patchText("late", "Late"));
    writeFile("spoiled.json", patchText("spoiled", "Spoiled"));
    const struct {
        juce::String id;
        juce::String error;
    } cases[] = {
        { "late", "" },
        { "factory:late", "invalid id" },
        { "", "invalid id" },
        { "nobody", "no patch with that id" },
    };
    int n = 0;
    for (const auto& c : cases) {
        send("readPatch", obj({ { "id", c.id } }));
        const auto reply = waitFor("patchRead", ++n);
        EXPECT_EQ(keysOf(reply), "id,patch,ok,error");
        EXPECT_EQ(reply["id"].toString(), c.id);
        EXPECT_EQ(reply["error"].toString(), c.error) << c.id;
        EXPECT_EQ(reply["patch"].isVoid(), c.error.isNotEmpty()) << c.id;
        if (c.error.isEmpty()) {
            EXPECT_EQ(reply["patch"]["name"].toString(), "Late");
        }
    }

    // A file indexed earlier and spoiled since: the read reports why.
    send("readPatch", obj({ { "id", "spoiled" } }));
    waitFor("patchRead", ++n);
    writeFile("spoiled.json", "[]");
    send("readPatch", obj({ { "id", "spoiled" } }));
    EXPECT_EQ(waitFor("patchRead", ++n)["error"].toString(), "not a JSON object");
}

// A read sends a large patch on from its file's text: its sound is never
// built as a tree of values (an object per route here), which made a read of
// a few megabytes take seconds. The answer is the whole patch all the same.
TEST_F(PatchFolderTest, AReadOfALargePatchBuildsNoTreeOfItsSound)
{
    constexpr int kRoutes = 20000;
    juce::MemoryOutputStream routes;
    for (int i = 0; i < kRoutes; ++i)
        routes << (i == 0 ? "" : ", ") << "{\"slot\": " << i << ", \"source\": 3, \"destination\": 7, \"depth\": 0.25}";
    writeFile("large.json", patchText("large", "Large", ", \"modulation\": [" + routes.toString() + "]"));
    useEmptyFactoryBank();
    PatchFilesTestAccess::list(files());

    const ovtest::ThreadAllocationScope allocations;
    PatchFilesTestAccess::read(files(), "large");
    const auto made = allocations.count();
    const auto read = waitFor("patchRead");
    EXPECT_LT(made, static_cast<std::size_t>(kRoutes / 10));
    EXPECT_TRUE(static_cast<bool>(read["ok"]));
    ASSERT_EQ(read["patch"]["modulation"].size(), kRoutes);
    EXPECT_EQ(static_cast<int>(read["patch"]["modulation"][kRoutes - 1]["slot"]), kRoutes - 1);
    EXPECT_EQ(keysOf(read["patch"]), "schema,format,id,name,values,routes,modulation");
}

TEST_F(PatchFolderTest, DeletePatchAnswers)
{
    writeFile("keep.k.json", patchText("k", "Keep"));
    writeFile("gone.g.json", patchText("g", "Gone"));
    const struct {
        std::function<void()> before;
        juce::String id;
        juce::String error;
    } cases[] = {
        { {}, "k", "" },
        { [&] { folder_.getChildFile("gone.g.json").deleteFile(); }, "g", "no patch with that id" },
        { {}, "factory:k", "factory patches are read-only" },
        { {}, "a b", "invalid id" },
    };
    int n = 0;
    for (const auto& c : cases) {
        if (c.before)
            c.before();
        send("deletePatch", obj({ { "id", c.id } }));
        const auto reply = waitFor("patchDeleted", ++n);
        EXPECT_EQ(keysOf(reply), "id,ok,error");
        EXPECT_EQ(reply["id"].toString(), c.id);
        EXPECT_EQ(reply["error"].toString(), c.error) << c.id;
    }
    EXPECT_FALSE(folder_.getChildFile("keep.k.json").exists());
}

// Copies of one patch made by hand: a delete takes every file that carries
// the id, a copy made after the last listing too, so none comes back under
// the id; the other patches stay.
TEST_F(PatchFolderTest, DeleteRemovesEveryFileOfThePatch)
{
    useEmptyFactoryBank();
    writeFile("lead.d1.json", patchText("d1", "Lead"), 1700000010);
    writeFile("lead copy.json", patchText("d1", "Lead older"), 1700000000);
    writeFile("other.o1.json", patchText("o1", "Other"));
    send("listPatches");
    listing(1);
    writeFile("lead copy 2.json", patchText("d1", "Lead copied since"), 1700000005);

    send("deletePatch", obj({ { "id", "d1" } }));
    const auto reply = waitFor("patchDeleted");
    EXPECT_TRUE(static_cast<bool>(reply["ok"])) << reply["error"].toString();
    EXPECT_EQ(visibleAndHidden(folder_).joinIntoString(" "), "Factory other.o1.json");
    // The copy made since the first listing may have been listed by a poll
    // before the delete: the listing asked for now is the one after the newest.
    const int next = latestGeneration() + 1;
    send("listPatches");
    const auto chunk = firstChunk(next);
    ASSERT_EQ(chunk["entries"].size(), 1);
    EXPECT_EQ(chunk["entries"][0]["id"].toString(), "o1");
    EXPECT_EQ(chunk["refused"].size(), 0);
    send("deletePatch", obj({ { "id", "d1" } }));
    EXPECT_EQ(waitFor("patchDeleted", 2)["error"].toString(), "no patch with that id");
}

// Each change is applied in order over what the file holds, and only the
// members it names change: a star taken off and put back in one request
// ends on, and a map no change names stays as it is.
TEST_F(PatchFolderTest, WriteFavoritesAppliesEachChangeInOrder)
{
    const juce::var gone;
    send("writeFavorites", starChanges({ { "favorites", "p1", "gold" },
                                         { "favorites", "factory:init", "" },
                                         { "acknowledged", "p1", "DEADBEEF" },
                                         { "banks", "Leads", obj({ { "ships", true } }) },
                                         { "favorites", "p2", "red" },
                                         { "favorites", "p2", gone },
                                         { "favorites", "p3", "red" },
                                         { "favorites", "p3", gone },
                                         { "favorites", "p3", "blue" } }));
    EXPECT_TRUE(static_cast<bool>(waitFor("favoritesWritten")["ok"]));
    const auto library = parse(folder_.getChildFile("library.json").loadFileAsString());
    EXPECT_EQ(juce::JSON::toString(library, true),
              R"({"schema": "orvane.library", "version": 1, "favorites": {"p1": "gold", "factory:init": "", "p3": "blue"}, )"
              R"("acknowledged": {"p1": "DEADBEEF"}, "factoryExported": 0, "banks": {"Leads": {"ships": true}}})");

    send("writeFavorites", starChanges({ { "favorites", "p1", gone },
                                         { "favorites", "factory:init", gone },
                                         { "favorites", "p3", gone },
                                         { "acknowledged", "p1", gone },
                                         { "favorites", "never-starred", gone } }));
    EXPECT_TRUE(static_cast<bool>(waitFor("favoritesWritten", 2)["ok"]));
    send("listPatches");
    const auto chunk = listing(1)[0];
    EXPECT_EQ(juce::JSON::toString(chunk["favorites"], true), "{}");
    EXPECT_EQ(juce::JSON::toString(chunk["acknowledged"], true), "{}");
    EXPECT_EQ(juce::JSON::toString(chunk["banks"], true), R"({"Leads": {"ships": true}})");
    EXPECT_TRUE(chunk["libraryError"].isVoid());
}

TEST_F(PatchFolderTest, WriteFavoritesRefusalsChangeNothing)
{
    auto stars = [](int from, int to) {
        std::vector<StarChange> changes;
        for (int i = from; i < to; ++i)
            changes.push_back({ "favorites", "p" + juce::String(i), "gold" });
        return changes;
    };
    auto tooMany = stars(0, PatchFiles::kMaxLibraryChanges + 1);
    auto validThenBad = stars(100, 101);
    validThenBad.push_back({ "favorites", "p1", "pink" });
    const struct {
        juce::var request;
        juce::String error;
    } cases[] = {
        { obj({}), "changes must be an array" },
        { obj({ { "changes", obj({}) } }), "changes must be an array" },
        { starChanges(tooMany), "more than 8448 changes" },
        { obj({ { "changes", juce::Array<juce::var>({ 3 }) } }), "changes: each change must be an object" },
        { starChanges({ { "stars", "p1", "gold" } }), "changes: unknown map stars" },
        { starChanges({ { "favorites", "", "gold" } }), "changes: key must be a non-empty string" },
        { obj({ { "changes", juce::Array<juce::var>({ obj({ { "map", "favorites" }, { "key", "p1" } }) }) } }),
          "changes: no value (to) for p1" },
        { starChanges({ { "favorites", "a:b", "gold" } }), "favorites: bad id a:b" },
        { starChanges({ { "favorites", "a:b", juce::var() } }), "favorites: bad id a:b" },
        { starChanges({ { "favorites", "p1", "pink" } }), "favorites: bad colour for p1" },
        { starChanges({ { "acknowledged", "p1", "xyz" } }), "acknowledged: bad hash for p1" },
        { starChanges({ { "acknowledged", "..", "00" } }), "acknowledged: bad id .." },
        { starChanges({ { "banks", "Factory", obj({}) } }), "banks: Factory is reserved" },
        { starChanges({ { "banks", "Factory", juce::var() } }), "banks: Factory is reserved" },
        { starChanges({ { "banks", "Leads", 3 } }), "banks: Leads must be an object" },
        { starChanges(validThenBad), "favorites: bad colour for p1" },
        // The index may hold at most 4096 stars: one past them is refused whole.
        { starChanges(stars(0, 4097)), "more than 4096 favourites" },
    };
    // A known state first; each refused request must leave it as it is.
    send("writeFavorites", starChanges({ { "favorites", "p9", "red" } }));
    waitFor("favoritesWritten");
    const auto before = folder_.getChildFile("library.json").loadFileAsString();
    int n = 1;
    for (const auto& c : cases) {
        send("writeFavorites", c.request);
        const auto reply = waitFor("favoritesWritten", ++n);
        EXPECT_EQ(keysOf(reply), "ok,error");
        EXPECT_FALSE(static_cast<bool>(reply["ok"]));
        EXPECT_EQ(reply["error"].toString(), c.error);
    }
    EXPECT_EQ(folder_.getChildFile("library.json").loadFileAsString(), before);
    send("writeFavorites", starChanges(stars(0, 4096)));
    EXPECT_TRUE(static_cast<bool>(waitFor("favoritesWritten", ++n)["ok"]));
}

// An index past its limits (merged by hand): 5000 stars, 5000 answers and
// 300 bank flags. It is read whole, and each change is judged by what it does
// to the count: one that lowers or keeps it is written, and the members past
// the limit stay in the file; one that raises a map past its limit is refused
// with the limit's text and the file stays byte for byte as it was.
TEST_F(PatchFolderTest, AnIndexPastItsLimitsTakesEveryChangeThatDoesNotRaiseTheCount)
{
    useEmptyFactoryBank();
    auto* favourites = new juce::DynamicObject();
    auto* answers = new juce::DynamicObject();
    auto* banks = new juce::DynamicObject();
    for (int i = 0; i < 5000; ++i) {
        favourites->setProperty("f" + juce::String(i), "gold");
        answers->setProperty("a" + juce::String(i), "0A");
    }
    for (int i = 0; i < 300; ++i)
        banks->setProperty("Bank " + juce::String(i), obj({ { "ships", false } }));
    const auto library = writeFile("library.json", juce::JSON::toString(obj({ { "favorites", juce::var(favourites) },
                                                                           { "acknowledged", juce::var(answers) },
                                                                           { "banks", juce::var(banks) } })));
    send("listPatches");
    const auto listed = listing(1)[0];
    EXPECT_EQ(listed["favorites"].getDynamicObject()->getProperties().size(), 5000);
    EXPECT_EQ(listed["acknowledged"].getDynamicObject()->getProperties().size(), 5000);
    EXPECT_EQ(listed["banks"].getDynamicObject()->getProperties().size(), 300);

    const juce::var gone;
    const struct {
        const char* what;
        std::vector<StarChange> changes;
        juce::String refusal;  // empty: taken
        const char* map;
        int count;             // members of `map` on disk afterwards
    } rows[] = {
        { "unstar", { { "favorites", "f0", gone } }, "", "favorites", 4999 },
        { "recolour", { { "favorites", "f1", "red" } }, "", "favorites", 4999 },
        { "a new star", { { "favorites", "new1", "gold" } }, "more than 4096 favourites", "favorites", 4999 },
        { "unstar one, star another", { { "favorites", "f2", gone }, { "favorites", "new2", "blue" } }, "", "favorites", 4999 },
        { "unstar one, star two", { { "favorites", "f3", gone }, { "favorites", "new3", "" }, { "favorites", "new4", "" } },
          "more than 4096 favourites", "favorites", 4999 },
        { "a new star put back at once", { { "favorites", "new5", "" }, { "favorites", "new5", gone } }, "", "favorites", 4999 },
        { "an answer taken back", { { "acknowledged", "a0", gone } }, "", "acknowledged", 4999 },
        { "an answer changed", { { "acknowledged", "a1", "0B" } }, "", "acknowledged", 4999 },
        { "a new answer", { { "acknowledged", "b1", "0C" } }, "more than 4096 acknowledgements", "acknowledged", 4999 },
        { "a bank flag changed", { { "banks", "Bank 1", obj({ { "ships", true } }) } }, "", "banks", 300 },
        { "a new bank", { { "banks", "Leads", obj({}) } }, "more than 256 banks", "banks", 300 },
        { "a bank taken away, another made", { { "banks", "Bank 0", gone }, { "banks", "Leads", obj({}) } }, "", "banks", 300 },
        { "a bank taken away", { { "banks", "Bank 2", gone } }, "", "banks", 299 },
    };
    int n = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const auto before = library.loadFileAsString();
        send("writeFavorites", starChanges(r.changes));
        const auto reply = waitFor("favoritesWritten", ++n);
        const auto onDisk = parse(library.loadFileAsString());
        if (r.refusal.isEmpty()) {
            EXPECT_TRUE(static_cast<bool>(reply["ok"])) << reply["error"].toString();
            for (const auto& c : r.changes) {
                const auto& member = onDisk[r.map].getProperty(juce::Identifier(c.key), {});
                // The last change of a key decides it.
                const auto last = std::find_if(r.changes.rbegin(), r.changes.rend(), [&](const StarChange& o) { return o.key == c.key; });
                const auto expected = juce::String(r.map) == "banks" && !last->to.isVoid() ? normaliseBankFlags(last->to) : last->to;
                EXPECT_EQ(juce::JSON::toString(member, true), juce::JSON::toString(expected, true)) << c.key;
            }
        } else {
            EXPECT_FALSE(static_cast<bool>(reply["ok"]));
            EXPECT_EQ(reply["error"].toString(), r.refusal);
            EXPECT_EQ(library.loadFileAsString(), before);
        }
        EXPECT_EQ(onDisk[r.map].getDynamicObject()->getProperties().size(), r.count);
    }
}

// What the index holds that this version does not take (a member it does not
// know, a star in a colour or under an id it does not read, another kind of
// answer, a bank under a reserved name, a bank's member besides its flag) is
// not listed, but every write keeps it: the factory copy's refresh a listing
// runs, a star, a move. A change of one of those members' keys decides it: a
// star put on where an unread one was, then taken off, leaves no star; a
// bank's flag set keeps the bank's other members.
TEST_F(PatchFolderTest, EveryWriteOfTheIndexKeepsWhatItsReaderDidNotTake)
{
    PatchFilesTestAccess::setFactoryBankModule(
        files(), "\nexport const FACTORY_BANK =\n{\"bankVersion\": 2, \"presets\": [{\"id\": \"factory:pad\", \"name\": "
                 "\"Pad\", \"values\": {}}]}\n;\nexport default FACTORY_BANK;\n");
    const auto library = writeFile("library.json", R"({
  "schema": "orvane.library",
  "version": 1,
  "favorites": {"p1": "gold", "p2": "pink", "a:b": "red", "p4": ""},
  "acknowledged": {"p1": "0A", "p2": 7},
  "factoryExported": 1,
  "banks": {"Leads": {"ships": true}, "Factory": {"ships": true}, "Pads": "yes", "Keys": {"colour": "teal", "ships": false}},
  "sync": {"device": "laptop", "at": 1700000000123, "ratio": 0.1},
  "note": "kept by hand"
})");
    const auto unread = [&] {
        const auto onDisk = parse(library.loadFileAsString());
        juce::StringArray kept;
        kept.add(juce::JSON::toString(onDisk["sync"], true));
        kept.add(onDisk["note"].toString());
        for (const auto* key : { "p2", "a:b" })
            kept.add(juce::JSON::toString(onDisk["favorites"].getProperty(juce::Identifier(key), "absent"), true));
        kept.add(juce::JSON::toString(onDisk["acknowledged"]["p2"], true));
        for (const auto* key : { "Factory", "Pads", "Keys" })
            kept.add(juce::JSON::toString(onDisk["banks"].getProperty(juce::Identifier(key), "absent"), true));
        return kept.joinIntoString(" | ");
    };
    const juce::String allKept = R"({"device": "laptop", "at": 1700000000123, "ratio": 0.1} | kept by hand | "pink" | "red" | 7)"
                                 R"( | {"ships": true} | "yes" | {"colour": "teal", "ships": false})";

    // The listing shows what it reads; its refresh of the factory copy records the new bank.
    send("listPatches");
    const auto listed = listing(1)[0];
    EXPECT_EQ(juce::JSON::toString(listed["favorites"], true), R"({"p1": "gold", "p4": ""})");
    EXPECT_EQ(juce::JSON::toString(listed["acknowledged"], true), R"({"p1": "0A"})");
    EXPECT_EQ(juce::JSON::toString(listed["banks"], true), R"({"Leads": {"ships": true}, "Keys": {"ships": false}})");
    EXPECT_EQ(static_cast<int>(listed["factoryExported"]), 2);
    EXPECT_EQ(static_cast<int>(parse(library.loadFileAsString())["factoryExported"]), 2);
    EXPECT_EQ(unread(), allKept) << "after the factory refresh";

    send("writeFavorites", starChanges({ { "favorites", "p3", "blue" }, { "banks", "Leads", juce::var() } }));
    EXPECT_TRUE(static_cast<bool>(waitFor("favoritesWritten")["ok"]));
    EXPECT_EQ(unread(), allKept) << "after a star";
    auto onDisk = parse(library.loadFileAsString());
    EXPECT_EQ(onDisk["favorites"]["p3"].toString(), "blue");
    EXPECT_FALSE(onDisk["banks"].hasProperty("Leads"));

    send("migrateFromBrowserStore", obj({ { "patches", juce::Array<juce::var>() }, { "favorites", obj({ { "p5", "red" } }) } }));
    EXPECT_TRUE(waitFor("patchesMigrated")["error"].isVoid());
    EXPECT_EQ(unread(), allKept) << "after a move";
    EXPECT_EQ(parse(library.loadFileAsString())["favorites"]["p5"].toString(), "red");

    // A star where the unread one was replaces it; taken off, nothing comes back.
    send("writeFavorites", starChanges({ { "favorites", "p2", "green" } }));
    EXPECT_TRUE(static_cast<bool>(waitFor("favoritesWritten", 2)["ok"]));
    EXPECT_EQ(parse(library.loadFileAsString())["favorites"]["p2"].toString(), "green");
    send("writeFavorites", starChanges({ { "favorites", "p2", juce::var() } }));
    EXPECT_TRUE(static_cast<bool>(waitFor("favoritesWritten", 3)["ok"]));
    onDisk = parse(library.loadFileAsString());
    EXPECT_FALSE(onDisk["favorites"].hasProperty("p2"));
    EXPECT_EQ(keysOf(onDisk["favorites"]), "p1,p4,p3,p5,a:b");
    EXPECT_EQ(onDisk["sync"]["device"].toString(), "laptop");

    send("writeFavorites", starChanges({ { "banks", "Keys", obj({ { "ships", true } }) } }));
    EXPECT_TRUE(static_cast<bool>(waitFor("favoritesWritten", 4)["ok"]));
    EXPECT_EQ(juce::JSON::toString(parse(library.loadFileAsString())["banks"]["Keys"], true),
              R"({"colour": "teal", "ships": true})");
}

// A library index that is there but cannot be read is never written over:
// the listing shows no stars and says why (with line and column), and every
// path that writes the index (a star, the factory copy refreshed by a
// listing, an export, the first-run move) leaves it as it is and says so.
// Once it is fixed, its stars are back and writes go on. An empty file holds
// nothing to lose and is written over.
TEST_F(PatchFolderTest, AnUnreadableLibraryIndexIsKeptAndSaysWhy)
{
    const struct {
        const char* what;
        const char* text;
        const char* reason;  // the start of the reason the listing gives
    } cases[] = {
        { "a quote lost", "{\n  \"favorites\": {\n    \"p1: \"gold\",\n    \"p2\": \"red\"\n  }\n}\n", "not JSON: 4:7: error: " },
        { "cut short", "{\"favorites\": {\"p1\": \"gold\"", "not JSON: 1:" },
        { "not an object", "[\"p1\"]", "not a JSON object" },
        { "empty", "", nullptr },
    };
    const auto library = folder_.getChildFile("library.json");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        root_.getChildFile("Presets").deleteRecursively();
        folder_.createDirectory();
        ASSERT_TRUE(library.replaceWithText(c.text, false, false, "\n"));
        answers_->clear();
        files_.reset();  // the compiled bank: the first listing exports it and records that in the index
        PatchFilesTestAccess::setPollInterval(files(), 3600 * 1000);

        send("listPatches");
        const auto chunks = listing(1);
        ASSERT_FALSE(chunks.empty());
        EXPECT_EQ(juce::JSON::toString(chunks.back()["favorites"], true), "{}");
        send("writeFavorites", starChanges({ { "favorites", "p3", "gold" } }));
        const auto starred = waitFor("favoritesWritten");
        if (c.reason == nullptr) {
            EXPECT_TRUE(chunks.back()["libraryError"].isVoid());
            EXPECT_TRUE(static_cast<bool>(starred["ok"]));
            EXPECT_EQ(parse(library.loadFileAsString())["favorites"]["p3"].toString(), "gold");
            continue;
        }
        const auto reason = chunks.back()["libraryError"].toString();
        EXPECT_TRUE(reason.startsWith(c.reason)) << reason;
        EXPECT_TRUE(folder_.getChildFile("Factory").isDirectory()) << "the factory copy was refreshed";
        EXPECT_FALSE(static_cast<bool>(starred["ok"]));
        EXPECT_EQ(starred["error"].toString(), "could not write " + library.getFullPathName() + " (it could not be read: "
                                                   + reason + "; it is left as it is until it is fixed or removed)");
        send("exportFactory", obj({ { "bankVersion", 9 } }));
        EXPECT_FALSE(static_cast<bool>(waitFor("factoryExported")["ok"]));
        send("migrateFromBrowserStore", obj({ { "patches", juce::Array<juce::var>() }, { "favorites", obj({ { "p4", "red" } }) } }));
        EXPECT_EQ(waitFor("patchesMigrated")["error"].toString(), starred["error"].toString());
        EXPECT_EQ(library.loadFileAsString(), c.text);

        // Fixed by hand: the next listing shows its stars, and a star is kept.
        ASSERT_TRUE(library.replaceWithText(R"({"favorites": {"p1": "gold", "p2": "red"}})"));
        send("listPatches");
        const auto fixed = listing(3).back();
        EXPECT_TRUE(fixed["libraryError"].isVoid());
        EXPECT_EQ(juce::JSON::toString(fixed["favorites"], true), R"({"p1": "gold", "p2": "red"})");
        send("writeFavorites", starChanges({ { "favorites", "p3", "gold" } }));
        EXPECT_TRUE(static_cast<bool>(waitFor("favoritesWritten", 2)["ok"]));
        EXPECT_EQ(juce::JSON::toString(parse(library.loadFileAsString())["favorites"], true),
                  R"({"p1": "gold", "p2": "red", "p3": "gold"})");
    }
}

// A player keeps the index in a synced folder, linked from the patch folder.
// It is written through its link: the link stays, its target is replaced
// whole (or made, when it is not there yet), the index keeps the stars it held
// (it is read through its link as well), and neither folder keeps a temporary
// file. (A patch file linked out
// of the folder is not written: SavesOverWhatTheListingRefusesAreRefusedAlike.)
TEST_F(PatchFolderTest, TheIndexIsWrittenThroughItsLinkAndTheLinkStays)
{
    folder_.createDirectory();
    const auto synced = root_.getChildFile("synced");
    synced.createDirectory();
    const auto library = synced.getChildFile("library.json");
    library.replaceWithText(R"({"favorites": {"a1": "blue"}})");
    ASSERT_TRUE(library.createSymbolicLink(folder_.getChildFile("library.json"), true));

    send("writeFavorites", starChanges({ { "favorites", "l1", "gold" } }));
    EXPECT_TRUE(static_cast<bool>(waitFor("favoritesWritten")["ok"]));

    EXPECT_TRUE(folder_.getChildFile("library.json").isSymbolicLink());
    EXPECT_EQ(keysOf(parse(library.loadFileAsString())["favorites"]), "a1,l1");
    EXPECT_EQ(visibleAndHidden(folder_).joinIntoString(" "), "library.json");
    EXPECT_EQ(visibleAndHidden(synced).joinIntoString(" "), "library.json");

    // The synced file not made yet (a fresh machine): the index is empty, and
    // the next star makes the file through the link.
    ASSERT_TRUE(library.deleteFile());
    send("listPatches");
    EXPECT_TRUE(listing(1)[0]["libraryError"].isVoid());
    send("writeFavorites", starChanges({ { "favorites", "l2", "red" } }));
    EXPECT_TRUE(static_cast<bool>(waitFor("favoritesWritten", 2)["ok"]));
    EXPECT_TRUE(folder_.getChildFile("library.json").isSymbolicLink());
    EXPECT_EQ(keysOf(parse(library.loadFileAsString())["favorites"]), "l2");
}

// The index linked to a patch file of the folder (by mistake: the patch is
// read as a patch, the index would write itself over it): the index is
// neither read nor written through that link. The listing says why, and the
// writes of the index (the factory copy's refresh, a star) leave the patch
// file as it is.
TEST_F(PatchFolderTest, AnIndexLinkedToAPatchFileNeverWritesOverIt)
{
    const auto patch = writeFile("lead.l1.json", patchText("l1", "Lead"));
    const auto text = patch.loadFileAsString();
    ASSERT_EQ(::symlink("lead.l1.json", folder_.getChildFile("library.json").getFullPathName().toRawUTF8()), 0);
    const juce::String why = "a symbolic link to lead.l1.json, a patch file of the folder";

    send("listPatches");
    const auto listed = listing(1).back();
    EXPECT_EQ(listed["libraryError"].toString(), why);
    ASSERT_EQ(listed["entries"].size(), 1);
    EXPECT_EQ(listed["entries"][0]["name"].toString(), "Lead");
    send("writeFavorites", starChanges({ { "favorites", "l1", "gold" } }));
    EXPECT_EQ(waitFor("favoritesWritten")["error"].toString(),
              "could not write " + folder_.getChildFile("library.json").getFullPathName() + " (it could not be read: " + why
                  + "; it is left as it is until it is fixed or removed)");
    EXPECT_EQ(patch.loadFileAsString(), text);
    EXPECT_TRUE(folder_.getChildFile("library.json").isSymbolicLink());
}

TEST(PatchFileWriter, ReplacesWholeOrLeavesTheTargetAlone)
{
    const auto dir = juce::File::createTempFile("orvane-writer");
    dir.createDirectory();
    const auto target = dir.getChildFile("t.json");
    target.replaceWithText("old");

    EXPECT_TRUE(writeFileAtomically(target, "{\r\n  \"a\": 1\r\n}\r\n"));
    EXPECT_EQ(target.loadFileAsString(), "{\n  \"a\": 1\n}\n");

    // The target is a directory: the rename fails, the directory stays, and
    // no temporary file is left.
    const auto blocked = dir.getChildFile("d.json");
    blocked.getChildFile("inside").create();
    EXPECT_FALSE(writeFileAtomically(blocked, "new"));
    EXPECT_TRUE(blocked.getChildFile("inside").existsAsFile());
    // A folder that does not exist: nothing can be created.
    EXPECT_FALSE(writeFileAtomically(dir.getChildFile("missing").getChildFile("x.json"), "new"));

    EXPECT_EQ(visibleAndHidden(dir).joinIntoString(" "), "d.json t.json");
    dir.deleteRecursively(false);
}

// What a folder holds, name by name in order: "t.json=text" (a regular file),
// "t.json->to" (a link), "d/" (a folder), "p|" (a pipe), "n(chr)" and "n(blk)"
// (devices). `home` is written as "~" in a link's text. A file's text is
// shown as `shown` words it, when given, else whole up to 16 bytes.
std::string describeFolder(const juce::File& folder, const std::string& home,
                           const std::function<std::string(const std::string&)>& shown = {})
{
    std::vector<std::string> names;
    for (const auto& f : folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        names.push_back(f.getFileName().toStdString());
    std::sort(names.begin(), names.end());
    std::string out;
    for (const auto& name : names) {
        const auto path = folder.getFullPathName().toStdString() + "/" + name;
        struct stat st {};
        ::lstat(path.c_str(), &st);
        out += (out.empty() ? "" : " ") + name;
        if (S_ISLNK(st.st_mode)) {
            char to[4096] = {};
            const auto n = ::readlink(path.c_str(), to, sizeof to - 1);
            const std::string text(to, static_cast<size_t>(std::max<ssize_t>(n, 0)));
            const bool inHome = text.compare(0, home.size(), home) == 0;
            out += inHome ? "->~" : "->";
            out.append(text, inHome ? home.size() : 0, std::string::npos);
        } else if (S_ISREG(st.st_mode)) {
            const auto text = juce::File(path).loadFileAsString().toStdString();
            out += "=" + (shown ? shown(text) : text.size() <= 16 ? text : std::to_string(text.size()) + " bytes");
        } else {
            out += S_ISDIR(st.st_mode) ? "/" : S_ISFIFO(st.st_mode) ? "|" : S_ISCHR(st.st_mode) ? "(chr)" : "(blk)";
        }
    }
    return out;
}

// Writes to names that are links, or that hold no regular file, on the real
// file system: "here" holds the name written, "there" what links lead to. The
// plug-in's writer (writeFileAtomically) follows links to the end of their
// chain and replaces the file there, and a new file takes the name of a pipe
// or device, which it never opens; the writer of a user's output
// (writeOutputFile) writes into a pipe or character device, and replaces only
// regular files. What is refused leaves every name as it was, and no write
// leaves a temporary file. Device nodes are made for the test (as root), so
// the machine's own are never written; without root the character devices
// are links to the machine's, which a user cannot replace.
TEST(PatchFileWriter, LinksAreWrittenThroughAndPipesAndDevicesAreWrittenIntoOrRefused)
{
    const auto dir = juce::File::createTempFile("orvane-writer");
    ASSERT_TRUE(dir.createDirectory());
    const auto home = dir.getFullPathName().toStdString();
    const auto here = dir.getChildFile("here"), there = dir.getChildFile("there");
    const auto at = [&](const char* path) { return home + "/" + path; };
    const auto link = [&](const std::string& to, const char* name) { return ::symlink(to.c_str(), at(name).c_str()) == 0; };
    const auto file = [&](const char* name) { return juce::File(at(name)).replaceWithText("old"); };
    const auto pipe = [&](const char* name) { return ::mkfifo(at(name).c_str(), 0644) == 0; };
    const bool root = ::geteuid() == 0;
    const auto device = [&](const char* name, unsigned minor, const char* machines) {
        return root ? ::mknod(at(name).c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0 : link(machines, name);
    };
    const std::string null = root ? "t.json(chr)" : "t.json->/dev/null";
    const std::string bigText(1 << 20, 'x');

    enum class Writer { plugin, output };
    enum class Reader { none, reads, closes };
    struct Row {
        const char* what;
        std::function<bool()> make;
        Writer writer;
        std::string error;  // the start of the reason; empty: written
        std::string here, there;
        Reader reader = Reader::none;
        const char* pipeAt = "here/t.json";  // where the reader reads
        const std::string* text = nullptr;   // "new" unless given
    };
    const Row rows[] = {
        { "a link to a file in another folder", [&] { return file("there/t.json") && link(at("there/t.json"), "here/t.json"); },
          Writer::plugin, "", "t.json->~/there/t.json", "t.json=new" },
        { "a chain of links, relative and absolute",
          [&] { return file("there/t.json") && link("b.json", "here/a.json") && link(at("there/t.json"), "here/b.json"); },
          Writer::plugin, "", "a.json->b.json b.json->~/there/t.json", "t.json=new" },
        { "a link to a file not there yet", [&] { return link("../there/t.json", "here/t.json"); }, Writer::plugin, "",
          "t.json->../there/t.json", "t.json=new" },
        { "a link into a folder that does not exist", [&] { return link("../gone/t.json", "here/t.json"); }, Writer::plugin,
          "it is a symbolic link to " + at("here/../gone/t.json") + ", in a folder that does not exist",
          "t.json->../gone/t.json", "" },
        { "a link to a folder", [&] { return link("../there", "here/t.json"); }, Writer::plugin,
          "it is a symbolic link to " + at("here/../there") + ", a folder", "t.json->../there", "" },
        { "links in a loop", [&] { return link("b.json", "here/t.json") && link("t.json", "here/b.json"); }, Writer::plugin,
          "Too many levels of symbolic links", "b.json->t.json t.json->b.json", "" },
        { "a folder", [&] { return juce::File(at("here/t.json")).createDirectory().wasOk(); }, Writer::plugin,
          "Is a directory", "t.json/", "" },
        { "a pipe, for the plug-in", [&] { return pipe("here/t.json"); }, Writer::plugin, "", "t.json=new", "",
          Reader::reads },
        { "a link to a pipe, for the plug-in", [&] { return pipe("there/p") && link("../there/p", "here/t.json"); },
          Writer::plugin, "", "t.json=new", "p|", Reader::reads, "there/p" },
        { "a link to a file, for an output", [&] { return file("there/t.json") && link("../there/t.json", "here/t.json"); },
          Writer::output, "", "t.json->../there/t.json", "t.json=new" },
        { "a pipe, for an output", [&] { return pipe("here/t.json"); }, Writer::output, "", "t.json|", "", Reader::reads },
        { "a link to a pipe, for an output", [&] { return pipe("there/p") && link("../there/p", "here/t.json"); },
          Writer::output, "", "t.json->../there/p", "p|", Reader::reads, "there/p" },
        { "a pipe whose reader closes it, for an output", [&] { return pipe("here/t.json"); }, Writer::output,
          "the pipe's reader closed it; ", "t.json|", "", Reader::closes, "here/t.json", &bigText },
        { "a character device, for an output", [&] { return device("here/t.json", 3, "/dev/null"); }, Writer::output, "",
          null, "" },
        { "a full device, for an output", [&] { return device("here/t.json", 7, "/dev/full"); }, Writer::output,
          "the disk is full; 0 of 3 bytes written", root ? "t.json(chr)" : "t.json->/dev/full", "" },
        { "a block device, for an output",
          [&] { return root && ::mknod(at("here/t.json").c_str(), S_IFBLK | 0600, makedev(0, 0)) == 0; }, Writer::output,
          "it is a block device; a regular file, a pipe or a character device is written", "t.json(blk)", "" },
        { "a directory, for an output", [&] { return juce::File(at("here/t.json")).createDirectory().wasOk(); },
          Writer::output, "Is a directory", "t.json/", "" },
    };
    const std::string newText = "new";
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        std::filesystem::remove_all(here.getFullPathName().toStdString());
        std::filesystem::remove_all(there.getFullPathName().toStdString());
        ASSERT_TRUE(here.createDirectory() && there.createDirectory());
        if (!r.make()) {
            // Only a block device needs root with no stand-in.
            EXPECT_FALSE(root) << "could not make the name: " << std::strerror(errno);
            continue;
        }
        const auto& text = r.text != nullptr ? *r.text : newText;
        std::unique_ptr<patchtest::PipeReader> reader;
        if (r.reader != Reader::none)
            reader = std::make_unique<patchtest::PipeReader>(at(r.pipeAt), r.reader == Reader::closes);
        // The chain's first link is "a.json"; every other row writes "t.json".
        const auto target = here.getChildFile(r.here.rfind("a.json", 0) == 0 ? "a.json" : "t.json");
        const auto result = r.writer == Writer::plugin
                                ? writeFileAtomically(target, text)
                                : writeOutputFile(target, [&](juce::OutputStream& out) { return out.write(text.data(), text.size()); });
        if (r.error.empty())
            EXPECT_TRUE(result.wasOk()) << result.getErrorMessage();
        else
            EXPECT_EQ(result.getErrorMessage().toStdString().substr(0, r.error.size()), r.error);
        if (reader != nullptr) {
            const auto& got = reader->finish();
            // A pipe the plug-in's writer takes the name of is never opened.
            if (r.reader == Reader::reads) {
                EXPECT_EQ(got, r.writer == Writer::output ? text : "");
            }
        }
        EXPECT_EQ(describeFolder(here, home), r.here);
        EXPECT_EQ(describeFolder(there, home), r.there);
    }
    dir.deleteRecursively(false);
}

// A save over each kind of name the patch folder may hold, on the real file
// system: "Presets" is the folder, "outside" a folder beside it. The save and
// the listing agree: a save answered ok is listed under the patch's id, and a
// name the listing refuses is refused by the save with the same reason,
// leaving every name (link, its target, pipe, folder) as it was. Links that
// end directly in the folder are written through and stay links, but for
// those that reach a file the folder keeps for itself (the library index, a
// hidden name), and those onto the file of another patch or of a patch file
// the listing refuses, which the save would lose: no save writes over them,
// and the other patch stays listed and readable. A link onto an older file of
// the same patch is written through; a hard link is no way onto another
// patch's file, since the save replaces the name alone.
TEST_F(PatchFolderTest, SavesOverWhatTheListingRefusesAreRefusedAlike)
{
    const auto outside = root_.getChildFile("outside");
    const auto home = root_.getFullPathName().toStdString();
    const auto at = [&](const char* path) { return home + "/" + path; };
    const auto file = [&](const char* path, const juce::String& text = "old") { return juce::File(at(path)).replaceWithText(text); };
    const auto link = [&](const std::string& to, const char* name) { return ::symlink(to.c_str(), at(name).c_str()) == 0; };
    const auto pipe = [&](const char* name) { return ::mkfifo(at(name).c_str(), 0644) == 0; };
    const char* const name = "Presets/lead.l1.json";
    const auto bass = patchText("q1", "Bass");
    const juce::String outsideTheFolder = "a symbolic link to a file outside the folder";
    const juce::String bassDuplicate = "lead.l1.json: duplicate id q1 (newer file bass.q1.json wins)";
    const juce::String notRegular = "not a regular file";
    const juce::String loop = std::strerror(ELOOP);
    const juce::String ownFile = "a symbolic link to a file the folder keeps for itself";
    const std::string indexText = R"({"favorites": {"p9": "gold"}})";
    const auto index = [&] { return juce::File(at("Presets/library.json")).replaceWithText(indexText); };

    const struct {
        const char* what;
        std::function<bool()> make;
        juce::String refusal;  // empty: saved
        std::string here;      // "Presets" afterwards; "new" is the saved patch
        std::string there;     // "outside" afterwards
        bool listedAtAll = true;  // false: the listing neither lists nor refuses the name
        std::string alsoListed = {};       // the other patches listed: "file=id/name", apart by spaces
        juce::String listingRefuses = {};  // the listing's refusals in name order, when not the save's reason
    } rows[] = {
        { "nothing there yet", [] { return true; }, "", "lead.l1.json=new", "" },
        { "an older file", [&] { return file(name); }, "", "lead.l1.json=new", "" },
        { "a link to a file in the folder", [&] { return file("Presets/kept.txt") && link("kept.txt", name); }, "",
          "kept.txt=new lead.l1.json->kept.txt", "" },
        { "a chain of links in the folder",
          [&] { return file("Presets/kept.txt") && link("b.txt", name) && link(at("Presets/kept.txt"), "Presets/b.txt"); },
          "", "b.txt->~/Presets/kept.txt kept.txt=new lead.l1.json->b.txt", "" },
        { "a link out and back into the folder",
          [&] { return file("Presets/kept.txt") && link("../outside/back", name) && link("../Presets/kept.txt", "outside/back"); },
          "", "kept.txt=new lead.l1.json->../outside/back", "back->../Presets/kept.txt" },
        { "a link to a name in the folder not there yet", [&] { return link("made.txt", name); }, "",
          "lead.l1.json->made.txt made.txt=new", "" },
        { "a link to a file outside", [&] { return file("outside/t.json") && link("../outside/t.json", name); },
          outsideTheFolder, "lead.l1.json->../outside/t.json", "t.json=old" },
        { "a link to a link to a file outside",
          [&] { return file("outside/t.json") && link("b.txt", name) && link(at("outside/t.json"), "Presets/b.txt"); },
          outsideTheFolder, "b.txt->~/outside/t.json lead.l1.json->b.txt", "t.json=old" },
        { "a link to a file outside not there yet", [&] { return link("../outside/t.json", name); }, outsideTheFolder,
          "lead.l1.json->../outside/t.json", "" },
        { "a link into a folder that is not there", [&] { return link("../gone/t.json", name); },
          "a symbolic link into a folder that does not exist", "lead.l1.json->../gone/t.json", "" },
        { "a link to a folder outside", [&] { return file("outside/t.json") && link("../outside", name); },
          "a symbolic link to a folder", "lead.l1.json->../outside", "t.json=old", false },
        { "a link into Factory",
          [&] { return juce::File(at("Presets/Factory")).createDirectory().wasOk() && file("Presets/Factory/lead.json")
                       && link("Factory/lead.json", name); },
          outsideTheFolder, "Factory/ lead.l1.json->Factory/lead.json", "" },
        { "a pipe", [&] { return pipe(name); }, notRegular, "lead.l1.json|", "" },
        { "a link to a pipe in the folder", [&] { return pipe("Presets/p") && link("p", name); }, notRegular,
          "lead.l1.json->p p|", "" },
        { "a link to a pipe outside", [&] { return pipe("outside/p") && link("../outside/p", name); }, outsideTheFolder,
          "lead.l1.json->../outside/p", "p|" },
        { "a folder", [&] { return juce::File(at(name)).createDirectory().wasOk(); }, notRegular, "lead.l1.json/", "",
          false },
        { "links in a loop", [&] { return link("b.txt", name) && link("lead.l1.json", "Presets/b.txt"); }, loop,
          "b.txt->lead.l1.json lead.l1.json->b.txt", "" },
        { "a link to the library index", [&] { return index() && link("library.json", name); }, ownFile,
          "lead.l1.json->library.json library.json=" + indexText, "" },
        { "a link to a link to the library index",
          [&] { return index() && link("b.txt", name) && link(at("Presets/library.json"), "Presets/b.txt"); }, ownFile,
          "b.txt->~/Presets/library.json lead.l1.json->b.txt library.json=" + indexText, "" },
        { "a link to a hidden file in the folder", [&] { return file("Presets/.kept.json") && link(".kept.json", name); },
          ownFile, ".kept.json=old lead.l1.json->.kept.json", "" },
        { "a link to the file the library index leads to",
          [&] { return file("Presets/index.txt") && link("index.txt", "Presets/library.json") && link("index.txt", name); },
          ownFile, "index.txt=old lead.l1.json->index.txt library.json->index.txt", "" },
        { "a link onto another patch's file", [&] { return file("Presets/bass.q1.json", bass) && link("bass.q1.json", name); },
          "a symbolic link to bass.q1.json, the file of patch q1", "bass.q1.json=q1 lead.l1.json->bass.q1.json", "", true,
          "bass.q1.json=q1/Bass", bassDuplicate },
        { "a link onto the file another patch's link leads to",
          [&] { return file("Presets/kept.txt", bass) && link("kept.txt", "Presets/bass.q1.json") && link("kept.txt", name); },
          "a symbolic link to kept.txt, as bass.q1.json is, the file of patch q1",
          "bass.q1.json->kept.txt kept.txt=q1 lead.l1.json->kept.txt", "", true, "bass.q1.json=q1/Bass", bassDuplicate },
        { "a link onto a patch file the listing refuses", [&] { return file("Presets/broken.json", "[]") && link("broken.json", name); },
          "a symbolic link to broken.json, a patch file the listing refuses: not a JSON object",
          "broken.json=[] lead.l1.json->broken.json", "", true, "",
          "broken.json: not a JSON object lead.l1.json: not a JSON object" },
        { "a link onto an older file of the same patch",
          [&] { return file("Presets/real.json", patchText("l1", "Lead was")) && link("real.json", name); }, "",
          "lead.l1.json->real.json real.json=new", "", true, "", "real.json: duplicate id l1 (newer file lead.l1.json wins)" },
        { "a hard link to another patch's file",
          [&] { return file("Presets/bass.q1.json", bass) && ::link(at("Presets/bass.q1.json").c_str(), at(name).c_str()) == 0; },
          "", "bass.q1.json=q1 lead.l1.json=new", "", true, "bass.q1.json=q1/Bass" },
    };
    // The saved patch is "new", another patch its id; any other text is shown as it is.
    const auto shown = [](const std::string& text) {
        if (juce::String(text).contains("\"name\": \"Lead\""))
            return std::string("new");
        const auto id = juce::JSON::parse(text).getProperty("id", {});
        return id.isString() ? id.toString().toStdString() : text;
    };
    const auto target = folder_.getChildFile("lead.l1.json");
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        files_.reset();
        answers_->clear();
        std::filesystem::remove_all(folder_.getFullPathName().toStdString());
        std::filesystem::remove_all(outside.getFullPathName().toStdString());
        ASSERT_TRUE(folder_.createDirectory() && outside.createDirectory());
        ASSERT_TRUE(r.make()) << std::strerror(errno);
        useEmptyFactoryBank();

        send("writePatch", obj({ { "patch", parse(patchText("l1", "Lead")) } }));
        const auto reply = waitFor("patchWritten");
        if (r.refusal.isEmpty()) {
            EXPECT_TRUE(static_cast<bool>(reply["ok"])) << reply["error"].toString();
            EXPECT_EQ(reply["path"].toString(), target.getFullPathName());
        } else {
            EXPECT_FALSE(static_cast<bool>(reply["ok"]));
            EXPECT_EQ(reply["error"].toString(), "could not write " + target.getFullPathName() + " (" + r.refusal + ")");
        }
        EXPECT_EQ(describeFolder(folder_, home, shown), r.here);
        EXPECT_EQ(describeFolder(outside, home, shown), r.there);
        if (juce::String(r.what) == "a link into Factory") {
            EXPECT_EQ(folder_.getChildFile("Factory/lead.json").loadFileAsString(), "old");
        }

        // The listing: the saved patch under its id, or the name refused for the same reason.
        send("listPatches");
        const auto chunks = listing(1);
        juce::StringArray listed, refused;
        for (const auto& chunk : chunks) {
            for (const auto& e : *chunk["entries"].getArray())
                listed.add(e["file"].toString() + "=" + e["id"].toString() + "/" + e["name"].toString());
            for (const auto& f : *chunk["refused"].getArray())
                refused.add(f["file"].toString() + ": " + f["reason"].toString());
        }
        listed.sort(false);
        refused.sort(false);
        juce::StringArray expectedListed;
        expectedListed.addTokens(r.alsoListed, " ", "");
        if (r.refusal.isEmpty())
            expectedListed.add("lead.l1.json=l1/Lead");
        expectedListed.sort(false);
        EXPECT_EQ(listed.joinIntoString(" "), expectedListed.joinIntoString(" "));
        auto expectedRefused = r.listingRefuses;
        if (expectedRefused.isEmpty() && r.refusal.isNotEmpty() && r.listedAtAll)
            expectedRefused = "lead.l1.json: could not be opened for reading: " + r.refusal;
        EXPECT_EQ(refused.joinIntoString(" "), expectedRefused);
        // Another patch the save did not write over is read as it was.
        if (r.alsoListed.find("=q1/") != std::string::npos) {
            send("readPatch", obj({ { "id", "q1" } }));
            const auto read = waitFor("patchRead");
            EXPECT_TRUE(static_cast<bool>(read["ok"])) << read["error"].toString();
            EXPECT_EQ(read["patch"]["name"].toString(), "Bass");
        }
    }
}

// Copies of a patch under other names, dated in the future (copied from a
// machine whose clock ran ahead, say), would win the listing's choice of the
// newest file for the id over a save made now. A save answered ok is the
// patch listed under its id: it takes the place of every other file holding
// the id, copies made since the last listing too, as a delete takes them all.
// Another patch's file stays, and so does the file a saved link leads to.
TEST_F(PatchFolderTest, ASaveTakesThePlaceOfCopiesDatedInTheFuture)
{
    const auto now = juce::Time::currentTimeMillis() / 1000;
    const auto ahead = [&](int hours) { return now + 86400 + hours * 3600; };
    const auto home = root_.getFullPathName().toStdString();
    const struct {
        const char* what;
        std::function<void()> before;  // before the listing
        std::function<void()> after;   // between the listing and the save
        std::string folder;            // "Presets" afterwards: "new" is the saved patch
    } rows[] = {
        { "a copy made since the listing",
          [&] { writeFile("lead.l1.json", patchText("l1", "Lead was")); },
          [&] { writeFile("lead copy.json", patchText("l1", "Lead copied"), ahead(0)); },
          "lead.l1.json=new other.o1.json=other" },
        { "two copies, the later one listed",
          [&] {
              writeFile("lead.l1.json", patchText("l1", "Lead was"));
              writeFile("copy a.json", patchText("l1", "Lead copied"), ahead(1));
              writeFile("copy b.json", patchText("l1", "Lead copied"), ahead(2));
          },
          {}, "lead.l1.json=new other.o1.json=other" },
        { "the listed copy under another name",
          [&] { writeFile("old-name.l1.json", patchText("l1", "Lead copied"), ahead(0)); }, {},
          "lead.l1.json=new other.o1.json=other" },
        { "the saved name a link to a copy, and another copy made since",
          [&] {
              writeFile("real.json", patchText("l1", "Lead was"), ahead(0));
              ASSERT_EQ(::symlink("real.json", folder_.getChildFile("lead.l1.json").getFullPathName().toRawUTF8()), 0);
          },
          [&] { writeFile("copy.json", patchText("l1", "Lead copied"), ahead(1)); },
          "lead.l1.json->real.json other.o1.json=other real.json=new" },
    };
    const auto shown = [](const std::string& text) {
        const juce::String t(text);
        return std::string(t.contains("\"Lead\"") ? "new" : t.contains("\"o1\"") ? "other" : "old");
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        files_.reset();
        answers_->clear();
        std::filesystem::remove_all(folder_.getFullPathName().toStdString());
        ASSERT_TRUE(folder_.createDirectory());
        useEmptyFactoryBank();
        PatchFilesTestAccess::setPollInterval(files(), 3600 * 1000);
        writeFile("other.o1.json", patchText("o1", "Other"), ahead(3));
        r.before();
        send("listPatches");
        listing(1);
        if (r.after)
            r.after();

        send("writePatch", obj({ { "patch", parse(patchText("l1", "Lead")) } }));
        const auto reply = waitFor("patchWritten");
        EXPECT_TRUE(static_cast<bool>(reply["ok"])) << reply["error"].toString();
        folder_.getChildFile("Factory").deleteRecursively();
        EXPECT_EQ(describeFolder(folder_, home, shown), r.folder);

        const int next = latestGeneration() + 1;  // a poll may have listed the copy made since the first
        send("listPatches");
        juce::StringArray listed;
        for (const auto& e : listedEntries(next))
            listed.add(e["file"].toString() + "=" + e["id"].toString() + "/" + e["name"].toString());
        EXPECT_EQ(listed.joinIntoString(" "), "other.o1.json=o1/Other lead.l1.json=l1/Lead");
        send("readPatch", obj({ { "id", "l1" } }));
        EXPECT_EQ(waitFor("patchRead")["patch"]["name"].toString(), "Lead");
    }

    // A copy that cannot be removed (a folder full of files takes its name
    // as the save is about to remove it): the save is written, but not
    // answered ok, since the copy could still be listed in its place.
    files_.reset();
    answers_->clear();
    std::filesystem::remove_all(folder_.getFullPathName().toStdString());
    writeFile("lead copy.json", patchText("l1", "Lead copied"), ahead(0));
    useEmptyFactoryBank();
    const auto copy = folder_.getChildFile("lead copy.json");
    PatchFilesTestAccess::setProbe(files(), [copy](const juce::String& stage) {
        if (stage == "delete:lead copy.json" && copy.deleteFile())
            copy.getChildFile("kept.txt").create();
    });
    send("writePatch", obj({ { "patch", parse(patchText("l1", "Lead")) } }));
    const auto reply = waitFor("patchWritten");
    EXPECT_FALSE(static_cast<bool>(reply["ok"]));
    EXPECT_EQ(reply["error"].toString(), "saved as " + folder_.getChildFile("lead.l1.json").getFullPathName()
                                             + ", but could not remove " + copy.getFullPathName() + ", another file holding id l1");
    EXPECT_EQ(parse(folder_.getChildFile("lead.l1.json").loadFileAsString())["name"].toString(), "Lead");
}

} // namespace

}  // namespace patch_handlers_test
