// "writePatch", "readPatch", "deletePatch" and "writeFavorites": what reaches
// the disk, the answers and their exact error texts, and the atomic write
// underneath them.
#include "patches/PatchFileWriter.h"
#include "test_paths.h"
#include "patch_test_support.h"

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
    send("writeFavorites", starChanges({ { "favorites", "l1", "gold" } }));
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
