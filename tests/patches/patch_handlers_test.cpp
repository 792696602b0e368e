// "writePatch", "readPatch", "deletePatch" and "writeFavorites": what reaches
// the disk, the answers and their exact error texts, and the atomic write
// underneath them.
#include "patches/PatchFileWriter.h"
#include "support/allocation_counter.h"
#include "test_paths.h"
#include "patch_test_support.h"

namespace {

using patchtest::keysOf;
using patchtest::obj;
using patchtest::parse;
using patchtest::PatchFolderTest;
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
    folder_.getChildFile(".orvane-write-probe").getChildFile("x").create();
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
    send("listPatches");
    const auto chunk = firstChunk(2);
    ASSERT_EQ(chunk["entries"].size(), 1);
    EXPECT_EQ(chunk["entries"][0]["id"].toString(), "o1");
    EXPECT_EQ(chunk["refused"].size(), 0);
    send("deletePatch", obj({ { "id", "d1" } }));
    EXPECT_EQ(waitFor("patchDeleted", 2)["error"].toString(), "no patch with that id");
}

TEST_F(PatchFolderTest, WriteFavoritesReplacesTheLibraryIndex)
{
    send("writeFavorites", obj({ { "favorites", obj({ { "p1", "gold" }, { "factory:init", "" } }) },
                                 { "acknowledged", obj({ { "p1", "DEADBEEF" } }) },
                                 { "banks", obj({ { "Leads", obj({ { "ships", true } }) } }) } }));
    EXPECT_TRUE(static_cast<bool>(waitFor("favoritesWritten")["ok"]));
    const auto library = parse(folder_.getChildFile("library.json").loadFileAsString());
    EXPECT_EQ(juce::JSON::toString(library, true),
              R"({"schema": "orvane.library", "version": 1, "favorites": {"p1": "gold", "factory:init": ""}, )"
              R"("acknowledged": {"p1": "DEADBEEF"}, "factoryExported": 0, "banks": {"Leads": {"ships": true}}})");

    // Without "banks" the banks stay; the listing reports what is on disk.
    send("writeFavorites", obj({ { "favorites", obj({}) } }));
    EXPECT_TRUE(static_cast<bool>(waitFor("favoritesWritten", 2)["ok"]));
    send("listPatches");
    const auto chunk = listing(1)[0];
    EXPECT_EQ(juce::JSON::toString(chunk["favorites"], true), "{}");
    EXPECT_EQ(juce::JSON::toString(chunk["acknowledged"], true), "{}");
    EXPECT_EQ(juce::JSON::toString(chunk["banks"], true), R"({"Leads": {"ships": true}})");
}

TEST_F(PatchFolderTest, WriteFavoritesRefusalsChangeNothing)
{
    auto many = [](int n) {
        auto* o = new juce::DynamicObject();
        for (int i = 0; i < n; ++i)
            o->setProperty("p" + juce::String(i), "gold");
        return juce::var(o);
    };
    const struct {
        juce::var request;
        juce::String error;
    } cases[] = {
        { obj({ { "favorites", "x" } }), "favorites must be an object" },
        { obj({ { "acknowledged", 3 } }), "acknowledged must be an object" },
        { obj({ { "favorites", many(4097) } }), "more than 4096 favourites" },
        { obj({ { "favorites", obj({ { "a:b", "gold" } }) } }), "favorites: bad id a:b" },
        { obj({ { "favorites", obj({ { "p1", "pink" } }) } }), "favorites: bad colour for p1" },
        { obj({ { "acknowledged", obj({ { "p1", "xyz" } }) } }), "acknowledged: bad hash for p1" },
        { obj({ { "acknowledged", obj({ { "..", "00" } }) } }), "acknowledged: bad id .." },
        { obj({ { "banks", juce::Array<juce::var>() } }), "banks must be an object" },
        { obj({ { "banks", obj({ { "Factory", obj({}) } }) } }), "banks: Factory is reserved" },
    };
    // A known state first; each refused request must leave it as it is.
    send("writeFavorites", obj({ { "favorites", obj({ { "p9", "red" } }) } }));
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
    send("writeFavorites", obj({ { "favorites", many(4096) } }));
    EXPECT_TRUE(static_cast<bool>(waitFor("favoritesWritten", ++n)["ok"]));
}

TEST_F(PatchFolderTest, WritesReplaceLinksInsteadOfFollowingThemOutOfTheFolder)
{
    folder_.createDirectory();
    const auto outsidePatch = root_.getChildFile("outside-patch.json");
    const auto outsideLibrary = root_.getChildFile("outside-library.json");
    outsidePatch.replaceWithText("precious");
    outsideLibrary.replaceWithText("precious");
    ASSERT_TRUE(outsidePatch.createSymbolicLink(folder_.getChildFile("lead.l1.json"), true));
    ASSERT_TRUE(outsideLibrary.createSymbolicLink(folder_.getChildFile("library.json"), true));

    send("writePatch", obj({ { "patch", parse(patchText("l1", "Lead")) } }));
    EXPECT_TRUE(static_cast<bool>(waitFor("patchWritten")["ok"]));
    send("writeFavorites", obj({ { "favorites", obj({ { "l1", "gold" } }) } }));
    EXPECT_TRUE(static_cast<bool>(waitFor("favoritesWritten")["ok"]));

    EXPECT_EQ(outsidePatch.loadFileAsString(), "precious");
    EXPECT_EQ(outsideLibrary.loadFileAsString(), "precious");
    EXPECT_FALSE(folder_.getChildFile("lead.l1.json").isSymbolicLink());
    EXPECT_FALSE(folder_.getChildFile("library.json").isSymbolicLink());
    EXPECT_EQ(parse(folder_.getChildFile("lead.l1.json").loadFileAsString())["id"].toString(), "l1");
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

} // namespace
