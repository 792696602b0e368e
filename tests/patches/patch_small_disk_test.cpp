// Writes on a disk that is nearly full, on a real file system: a tmpfs of a
// few hundred KiB mounted in the test's own mount namespace (own_mounts.h),
// filled until a chosen number of bytes is free. A patch file, the library
// index, a factory file and the export's marker, each written over a good
// older copy, for a table of free-space amounts around the size of the new
// text: the write is reported done only when the whole text is in the file,
// and otherwise the answer says the disk is full and the older copy, the
// stars and the listing are as they were.
#include "patches/PatchFileWriter.h"
#include "own_mounts.h"
#include "patch_test_support.h"

namespace patch_small_disk_test {

namespace {

using patchtest::obj;
using patchtest::settingEach;
using patchtest::starChanges;
using patchtest::PatchFolderTest;
using patchtest::SmallDisk;
using patchtest::visibleAndHidden;

constexpr juce::int64 kDiskBytes = 256 * 1024;
constexpr juce::int64 kPage = 4096;

// The free-space amounts, each against a new text of a given size.
struct SpaceCase {
    const char* what;
    juce::int64 freeBytes;
    juce::int64 textBytes;
    bool fits;
};
const SpaceCase kSpaceCases[] = {
    { "no byte free", 0, 3000, false },
    { "a few bytes short", 2 * kPage, 2 * kPage + 3, false },
    { "half the text", 2 * kPage, 4 * kPage + 100, false },
    { "exactly enough", 2 * kPage, 2 * kPage, true },
    { "a page to spare", 3 * kPage, 2 * kPage + 100, true },
};

// A patch document whose stored text (toMultiLineJson of what "writePatch"
// keeps) is exactly `bytes` long: the members in the stored order, padded in
// a member of the page's own.
juce::var patchOfSize(const juce::String& id, const juce::String& name, juce::int64 bytes)
{
    auto make = [&](int pad) {
        return obj({ { "schema", "orvane.patch" }, { "id", id }, { "name", name },
                     { "note", juce::String::repeatedString("x", pad) } });
    };
    const auto base = static_cast<juce::int64>(toMultiLineJson(make(0)).getNumBytesAsUTF8());
    auto doc = make(static_cast<int>(bytes - base));
    EXPECT_EQ(static_cast<juce::int64>(toMultiLineJson(doc).getNumBytesAsUTF8()), bytes);
    return doc;
}

// Favourites whose library index, as written, is exactly `bytes` long: keys
// of up to 64 characters, lengthened or shortened one at a time.
juce::var favouritesForIndexOfSize(juce::int64 bytes)
{
    std::vector<juce::String> keys { "p1" };
    auto make = [&] {
        auto* favourites = new juce::DynamicObject();
        for (const auto& k : keys)
            favourites->setProperty(k, "gold");
        return juce::var(favourites);
    };
    // The banks the test's index holds, which the write leaves as they are.
    const auto banks = obj({ { "Leads", obj({ { "ships", true } }) } });
    auto length = [&] {
        return static_cast<juce::int64>(toMultiLineJson(obj({ { "schema", "orvane.library" }, { "version", 1 },
                                                              { "favorites", make() }, { "acknowledged", obj({}) },
                                                              { "factoryExported", 0 }, { "banks", banks } }))
                                            .getNumBytesAsUTF8());
    };
    while (length() + 100 < bytes)
        keys.push_back("k" + juce::String(static_cast<int>(keys.size())).paddedLeft('0', 6) + juce::String::repeatedString("k", 40));
    for (size_t i = 1; i < keys.size() && length() != bytes; ++i) {
        const auto change = juce::jlimit<juce::int64>(7 - keys[i].length(), 64 - keys[i].length(), bytes - length());
        keys[i] = change >= 0 ? keys[i] + juce::String::repeatedString("k", static_cast<int>(change))
                              : keys[i].dropLastCharacters(static_cast<int>(-change));
    }
    EXPECT_EQ(length(), bytes);
    return make();
}

class SmallDiskTest : public PatchFolderTest {
protected:
    // A fresh small disk holding the patch folder, and a PatchFiles on it.
    void onFreshDisk()
    {
        files_.reset();
        answers_->clear();
        disk_.reset();
        disk_ = std::make_unique<SmallDisk>(root_.getChildFile("disk"), kDiskBytes);
        folder_ = disk_->folder.getChildFile("Presets");
        useFolder(folder_.getFullPathName());
    }
    // The answer to a write that fits or not: done, or "the disk is full" with
    // the older file as it was; no temporary file left either way.
    void expectWholeOrUntouched(const juce::var& reply, bool fits, const juce::File& file, const juce::String& older)
    {
        EXPECT_EQ(static_cast<bool>(reply["ok"]), fits) << reply["error"].toString();
        if (!fits) {
            EXPECT_TRUE(reply["error"].toString().startsWith("could not write " + file.getFullPathName() + " (the disk is full"))
                << reply["error"].toString();
            EXPECT_EQ(file.loadFileAsString(), older);
        }
        juce::StringArray hidden;
        for (const auto& name : visibleAndHidden(file.getParentDirectory()))
            if (name.startsWithChar('.') && name != ".bank-version")
                hidden.add(name);
        EXPECT_EQ(hidden.joinIntoString(" "), "");
    }
    void TearDown() override
    {
        files_.reset();
        disk_.reset();
        PatchFolderTest::TearDown();
    }
    std::unique_ptr<SmallDisk> disk_;
};

TEST_F(SmallDiskTest, APatchWriteIsDoneWholeOrSaysTheDiskIsFullAndKeepsTheOlderFile)
{
    if (!patchtest::runsInOwnMounts())
        return;
    for (const auto& c : kSpaceCases) {
        SCOPED_TRACE(c.what);
        onFreshDisk();
        useEmptyFactoryBank();
        send("writePatch", obj({ { "patch", patchOfSize("p1", "Lead", 600) } }));
        ASSERT_TRUE(static_cast<bool>(waitFor("patchWritten")["ok"]));
        send("writeFavorites", starChanges({ { "favorites", "p1", "gold" } }));
        ASSERT_TRUE(static_cast<bool>(waitFor("favoritesWritten")["ok"]));
        const auto file = folder_.getChildFile("lead.p1.json");
        const auto older = file.loadFileAsString();
        ASSERT_TRUE(disk_->leaveFree(c.freeBytes));

        send("writePatch", obj({ { "patch", patchOfSize("p1", "Lead", c.textBytes) } }));
        expectWholeOrUntouched(waitFor("patchWritten", 2), c.fits, file, older);
        if (c.fits) {
            EXPECT_EQ(file.getSize(), c.textBytes);
        }

        // The next listing: the patch, and its star.
        send("listPatches");
        const auto chunk = firstChunk(1);
        ASSERT_EQ(chunk["entries"].size(), 1);
        EXPECT_EQ(chunk["entries"][0]["id"].toString(), "p1");
        EXPECT_EQ(static_cast<juce::int64>(chunk["entries"][0]["size"]), c.fits ? c.textBytes : older.length());
        EXPECT_EQ(chunk["favorites"]["p1"].toString(), "gold");
    }
}

TEST_F(SmallDiskTest, ALibraryIndexWriteIsDoneWholeOrSaysTheDiskIsFullAndKeepsTheStars)
{
    if (!patchtest::runsInOwnMounts())
        return;
    for (const auto& c : kSpaceCases) {
        SCOPED_TRACE(c.what);
        onFreshDisk();
        useEmptyFactoryBank();
        send("writeFavorites", starChanges({ { "favorites", "p1", "gold" },
                                             { "acknowledged", "p1", "DEADBEEF" },
                                             { "banks", "Leads", obj({ { "ships", true } }) } }));
        ASSERT_TRUE(static_cast<bool>(waitFor("favoritesWritten")["ok"]));
        const auto library = folder_.getChildFile("library.json");
        const auto older = library.loadFileAsString();
        ASSERT_TRUE(disk_->leaveFree(c.freeBytes));

        // No change names the banks: they stay as the file has them. The
        // acknowledgement is taken away, so the index shrinks by it.
        const auto favourites = favouritesForIndexOfSize(c.textBytes);
        auto changes = settingEach("favorites", favourites);
        changes.push_back({ "acknowledged", "p1", juce::var() });
        send("writeFavorites", starChanges(changes));
        expectWholeOrUntouched(waitFor("favoritesWritten", 2), c.fits, library, older);

        send("listPatches");
        const auto chunk = firstChunk(1);
        const auto expected = c.fits ? favourites : obj({ { "p1", "gold" } });
        EXPECT_EQ(patchtest::keysOf(chunk["favorites"]), patchtest::keysOf(expected));
        EXPECT_EQ(chunk["acknowledged"]["p1"].toString(), c.fits ? "" : "DEADBEEF");
        EXPECT_TRUE(static_cast<bool>(chunk["banks"]["Leads"]["ships"]));
    }
}

// The factory export over an older export: a factory file that does not fit,
// and a marker that does not fit after every factory file did. The export
// says so, the older files stay, and the marker stays stale, so the next
// listing tries again.
TEST_F(SmallDiskTest, AFactoryExportThatDoesNotFitSaysSoAndKeepsTheOlderExport)
{
    if (!patchtest::runsInOwnMounts())
        return;
    // A bank of entries {name, bytes of padding}.
    auto bank = [](int version, std::vector<std::pair<const char*, int>> entries) {
        juce::StringArray presets;
        for (const auto& [name, pad] : entries)
            presets.add(juce::String("{\"id\": \"factory:") + juce::String(name).toLowerCase() + "\", \"name\": \"" + name
                        + "\", \"note\": \"" + juce::String::repeatedString("x", pad) + "\"}");
        return "// test bank\nexport const FACTORY_BANK =\n{\"schema\": \"orvane.factory-bank\", \"schemaVersion\": 1, "
               "\"bankVersion\": "
               + juce::String(version) + ", \"presets\": [" + presets.joinIntoString(", ") + "]}\n;\nexport default FACTORY_BANK;\n";
    };
    // The older export holds a one-page "pad.json". The newer one writes its
    // files in bank order, each taking its pages before the older copy it
    // replaces gives back its own, and the marker last.
    const int twoPages = static_cast<int>(2 * kPage) - 300;
    const struct {
        const char* what;
        juce::int64 freeBytes;
        std::vector<std::pair<const char*, int>> entries;
        const char* failing;        // the file named in the answer, or "" when it all fits
    } cases[] = {
        { "the factory file does not fit", kPage, { { "Pad", 3 * static_cast<int>(kPage) } }, "pad.json" },
        { "the marker does not fit", 3 * kPage, { { "Pad", twoPages }, { "Lead", twoPages } }, ".bank-version" },
        { "all of it fits", 4 * kPage, { { "Pad", twoPages }, { "Lead", twoPages } }, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        onFreshDisk();
        PatchFilesTestAccess::setFactoryBankModule(files(), bank(1, { { "Pad", 10 } }));
        send("listPatches");
        listing(1);
        const auto factory = folder_.getChildFile("Factory");
        const auto olderPad = factory.getChildFile("pad.json").loadFileAsString();
        const auto olderMarker = factory.getChildFile(".bank-version").loadFileAsString();
        ASSERT_TRUE(olderMarker.contains("\"bankVersion\": 1"));

        files_.reset();
        answers_->clear();
        PatchFilesTestAccess::setFactoryBankModule(files(), bank(2, c.entries));
        ASSERT_TRUE(disk_->leaveFree(c.freeBytes));
        send("exportFactory", obj({ { "bankVersion", 2 } }));
        const auto reply = waitFor("factoryExported");
        const juce::String failing(c.failing);
        // The file the answer names is the one kept as it was (the marker
        // stays the older one in both failures).
        const auto named = factory.getChildFile(failing.isEmpty() ? ".bank-version" : failing);
        expectWholeOrUntouched(reply, failing.isEmpty(), named, failing == "pad.json" ? olderPad : olderMarker);
        if (failing == "pad.json") {
            EXPECT_EQ(factory.getChildFile(".bank-version").loadFileAsString(), olderMarker);
        }
        EXPECT_EQ(factory.getChildFile(".bank-version").loadFileAsString().contains("\"bankVersion\": 2"), failing.isEmpty());
    }
}

} // namespace

}  // namespace patch_small_disk_test
