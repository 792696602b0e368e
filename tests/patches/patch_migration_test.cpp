// "migrateFromBrowserStore": the page's browser-kept patches and stars move
// into the folder once, never over what the folder already holds, and the
// answer is followed by the folder status and a full listing.
#include "patches/PatchFileWriter.h"
#include "patch_test_support.h"

#include <cerrno>

namespace patch_migration_test {

namespace {

using patchtest::keysOf;
using patchtest::obj;
using patchtest::starChanges;
using patchtest::parse;
using patchtest::PatchFolderTest;
using patchtest::visibleAndHidden;

juce::String shown(const juce::var& v)
{
    return v.isVoid() ? juce::String("null") : juce::JSON::toString(v, true);
}

TEST_F(PatchFolderTest, MigrationWritesWhatTheFolderLacksAndKeepsItsStars)
{
    writeFile("keep.keep.json", patchText("keep", "Keep"));
    writeFile("library.json", R"({"favorites": {"keep": "red"}, "factoryExported": 3})");

    auto patch = [](const juce::String& id, const juce::String& name, const juce::var& favourite,
                    const juce::var& colour) {
        auto p = parse(PatchFolderTest::patchText(id, name));
        p.getDynamicObject()->setProperty("favorite", favourite);
        p.getDynamicObject()->setProperty("favoriteColor", colour);
        return p;
    };
    juce::Array<juce::var> patches {
        patch("a1", "First", true, "blue"),
        patch("a1", "Second", true, "green"),       // same id: skipped
        patch("keep", "Keep Again", true, "gold"),  // already in the folder: skipped
        patch("b2", "Plain", false, "red"),         // no star
        patch("c3", "Odd Colour", true, "pink"),    // a star without a colour
        obj({ { "id", 7 }, { "name", 8 } }),
        obj({ { "id", "d4" }, { "name", "" } }),
        obj({ { "id", "factory:x" }, { "name", "F" } }),
        "junk",
    };
    auto stars = obj({ { "keep", "gold" }, { "factory:init", "green" }, { "bad key", "red" }, { "e5", "pink" } });
    send("migrateFromBrowserStore", obj({ { "patches", patches }, { "favorites", stars } }));
    const auto chunks = listing(1);

    juce::StringArray order;
    for (const auto& a : *answers_)
        order.add(a.name);
    EXPECT_EQ(order.joinIntoString(" "), "patchesMigrated folderStatus patchesListed");
    const auto migrated = (*answers_)[0].json;
    EXPECT_EQ(keysOf(migrated), "written,skipped,failed,error");
    EXPECT_TRUE(migrated["error"].isVoid());
    EXPECT_EQ(static_cast<int>(migrated["written"]), 3);
    EXPECT_EQ(static_cast<int>(migrated["skipped"]), 2);
    juce::StringArray failed;
    for (const auto& f : *migrated["failed"].getArray()) {
        EXPECT_EQ(keysOf(f), "id,name,error");
        failed.add(shown(f["id"]) + " " + shown(f["name"]) + ": " + f["error"].toString());
    }
    EXPECT_EQ(failed.joinIntoString("\n"), "7 8: id must be a string\n"
                                           "\"d4\" \"\": name must be 1 to 120 characters\n"
                                           "\"factory:x\" \"F\": factory patches are read-only\n"
                                           "null null: patch is not an object");

    EXPECT_EQ(visibleAndHidden(folder_).joinIntoString(" "),
              "first.a1.json keep.keep.json library.json odd-colour.c3.json plain.b2.json");
    EXPECT_EQ(parse(folder_.getChildFile("keep.keep.json").loadFileAsString())["name"].toString(), "Keep");
    const auto library = parse(folder_.getChildFile("library.json").loadFileAsString());
    EXPECT_EQ(juce::JSON::toString(library["favorites"], true),
              R"({"keep": "red", "a1": "blue", "c3": "", "factory:init": "green"})");
    EXPECT_EQ(static_cast<int>(library["factoryExported"]), 3);

    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0]["entries"].size(), 4);
    EXPECT_EQ(juce::JSON::toString(chunks[0]["favorites"], true), juce::JSON::toString(library["favorites"], true));
}

TEST_F(PatchFolderTest, MigrationOfWrongTypesMovesNothingAndStillLists)
{
    const juce::var requests[] = {
        obj({}),
        obj({ { "patches", "not a list" }, { "favorites", juce::Array<juce::var> { "a" } } }),
        obj({ { "patches", obj({ { "id", "a" } }) }, { "favorites", 5 } }),
    };
    int generation = 0;
    for (const auto& request : requests) {
        SCOPED_TRACE(juce::JSON::toString(request, true));
        answers_->clear();
        send("migrateFromBrowserStore", request);
        listing(++generation);
        EXPECT_EQ(juce::JSON::toString((*answers_)[0].json, true),
                  R"({"written": 0, "skipped": 0, "failed": [], "error": null})");
        EXPECT_EQ((*answers_)[1].name, "folderStatus");
    }
    EXPECT_EQ(visibleAndHidden(folder_).joinIntoString(" "), "library.json");
}

// A library index that cannot be written (a folder that is not empty in its
// place): the stars
// a move brings, and the export's record, live only there, so the move and
// the export answer with the failure, and the listing after them shows the
// stars the file holds, not the ones that were lost. Once the index can be
// written, the page's next move keeps them.
TEST_F(PatchFolderTest, AnIndexThatCannotBeWrittenFailsTheMoveAndTheExport)
{
    useEmptyFactoryBank();
    const auto library = folder_.getChildFile("library.json");
    ASSERT_TRUE(library.getChildFile("in-the-way").create().wasOk());
    auto starred = parse(patchText("a1", "First"));
    starred.getDynamicObject()->setProperty("favorite", true);
    starred.getDynamicObject()->setProperty("favoriteColor", "blue");
    const auto move = obj({ { "patches", juce::Array<juce::var> { starred } }, { "favorites", obj({ { "e5", "green" } }) } });

    send("migrateFromBrowserStore", move);
    auto chunks = listing(1);
    auto migrated = waitFor("patchesMigrated");
    EXPECT_EQ(static_cast<int>(migrated["written"]), 1);
    EXPECT_EQ(migrated["failed"].size(), 0);
    EXPECT_EQ(migrated["error"].toString(), "could not write " + library.getFullPathName() + " (" + fileErrorText(EISDIR) + ")");
    EXPECT_TRUE(folder_.getChildFile("first.a1.json").existsAsFile()) << "the patch itself was moved";
    EXPECT_EQ(juce::JSON::toString(chunks[0]["favorites"], true), "{}");

    send("exportFactory", obj({ { "bankVersion", 5 } }));
    const auto exported = waitFor("factoryExported");
    EXPECT_EQ(juce::JSON::toString(exported, true),
              "{\"ok\": false, \"written\": 0, \"error\": " + juce::JSON::toString(migrated["error"]) + "}");
    send("writeFavorites", starChanges({ { "favorites", "a1", "red" } }));
    EXPECT_FALSE(static_cast<bool>(waitFor("favoritesWritten")["ok"]));
    send("listPatches");
    chunks = listing(2);
    EXPECT_EQ(juce::JSON::toString(chunks[0]["favorites"], true), "{}");
    EXPECT_EQ(static_cast<int>(chunks[0]["factoryExported"]), 0);

    // The page's next move: what the folder does not list (the patch is
    // listed now) and every star it keeps, the moved patch's among them.
    ASSERT_TRUE(library.deleteRecursively());
    answers_->clear();
    send("migrateFromBrowserStore",
         obj({ { "patches", juce::Array<juce::var>() }, { "favorites", obj({ { "e5", "green" }, { "a1", "blue" } }) } }));
    listing(3);
    migrated = waitFor("patchesMigrated");
    EXPECT_EQ(juce::JSON::toString(migrated, true), R"({"written": 0, "skipped": 0, "failed": [], "error": null})");
    EXPECT_EQ(juce::JSON::toString(parse(library.loadFileAsString())["favorites"], true), R"({"e5": "green", "a1": "blue"})");
}

} // namespace

}  // namespace patch_migration_test
