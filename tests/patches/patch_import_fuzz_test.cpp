// Random "exportFactory" extras and "migrateFromBrowserStore" patches of
// every wrong shape: wrong types, 300 extras, ids without the prefix or with
// path separators, names of 121 characters, bodies over 4 MiB. Every input
// must be answered, take at most 256 extras, write nothing outside the folder
// and "Factory", and leave the marker written only after a run without a
// failed write. ORVANE_FUZZ_INPUTS sets how many inputs run (small in CI).
#include "patch_test_support.h"

#include <iostream>
#include <random>

namespace patch_import_fuzz_test {

namespace {

using patchtest::obj;
using patchtest::PatchFolderTest;

// Shaped like a JavaScript module rather than bare JSON: a leading newline, an assignment and a
// trailing export surround the object. The number of presets must stay equal to kBankEntries,
// because the written counts are checked against it.
const char* const kBank = "\nexport const FACTORY_BANK = {\"schemaVersion\": 1, \"presets\": ["
                          "{\"id\": \"factory:lead\", \"name\": \"Lead\"}, {\"id\": \"factory:pad\", \"name\": \"Pad\"}]};\n"
                          "export default FACTORY_BANK;\n";
constexpr int kBankEntries = 2;

// Builds the inputs from one seeded generator. Each draw moves the state on, so adding, removing
// or reordering a draw changes every value after it.
class ImportFuzz {
public:
    explicit ImportFuzz(unsigned seed) : rng_(seed) {}

    // Gives 0 to n - 1, so n must be at least 1; below(4) == 0 holds for about one draw in four.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    // The flag names the kind of id that is wanted, and case 0 gives the opposite prefix: "x7" for
    // an extra, "factory:x7" for a patch. Three of the nine draws reach the well-formed default.
    // With only 40 numbers, ids can repeat within one list.
    juce::var id(bool factory)
    {
        const juce::String n(below(40));
        switch (below(9)) {
        case 0: return (factory ? "x" : "factory:x") + n;
        case 1: return "factory:a/" + n;
        case 2: return "../" + n;
        case 3: return "factory:..\\" + n;
        case 4: return below(2) == 0 ? juce::var(7) : juce::var();
        case 5: return juce::String(factory ? "factory:" : "") + juce::String::repeatedString("i", 65);
        default: return (factory ? "factory:x" : "m") + n;
        }
    }

    juce::var name()
    {
        switch (below(7)) {
        // 121 and 120 characters sit on either side of the length limit, so an off-by-one there
        // gets exercised.
        case 0: return juce::String::repeatedString("n", 121);
        case 1: return juce::String::repeatedString("n", 120);
        case 2: return "";
        case 3: return 3.5;
        case 4: return "a/b\\c " + juce::String::charToString(1);
        default: return "Name " + juce::String(below(10));
        }
    }

    juce::var body()
    {
        switch (below(12)) {
        case 0: return "text";
        case 1: return juce::Array<juce::var> { 1, 2 };
        case 2: return obj({ { "values", obj({ { "big", huge_ } }) } });
        // The inner id stays in the body of an extra, where it competes with the outer one;
        // patches() overwrites it.
        default: return obj({ { "values", obj({ { "cutoff", below(100) / 100.0 } }) }, { "id", "factory:../x" } });
        }
    }

    juce::var extras()
    {
        juce::Array<juce::var> list;
        // About a quarter of the lists exceed the cap of 256; the others hold 0 to 11 entries.
        const int n = below(4) == 0 ? 300 : below(12);
        for (int i = 0; i < n; ++i)
            list.add(below(10) == 0 ? juce::var("junk")
                                    : obj({ { "id", id(true) }, { "name", name() }, { "body", body() } }));
        return list;
    }

    juce::var patches()
    {
        if (below(8) == 0)
            return "not a list";
        juce::Array<juce::var> list;
        for (int i = below(10); i > 0; --i) {
            auto patch = body();
            // Text and array bodies give a null pointer here and go into the list as they are, as
            // entries that aren't objects.
            if (auto* o = patch.getDynamicObject()) {
                o->setProperty("id", id(false));
                o->setProperty("name", name());
                o->setProperty("favorite", below(2) == 0);
                o->setProperty("favoriteColor", below(2) == 0 ? juce::var("gold") : juce::var(3));
                if (below(6) == 0)
                    o->setProperty("routes", 5);
            }
            list.add(patch);
        }
        return list;
    }

private:
    std::mt19937 rng_;
    // 4 * 1048576 + 1 characters, so the string alone is already past 4 MiB.
    const juce::String huge_ = juce::String::repeatedString("b", 4194305);  // shared: strings are counted
};

// Everything under the test's root lies directly in the folder or in "Factory".
juce::String strayPaths(const juce::File& root, const juce::File& folder)
{
    const auto factory = folder.getChildFile("Factory");
    juce::StringArray stray;
    for (const auto& f : root.findChildFiles(juce::File::findFilesAndDirectories, true, "*")) {
        const auto parent = f.getParentDirectory();
        // Directories other than the two named ones count as stray even when empty, so an id such
        // as "factory:a/3" that created "a" would show up.
        const bool inside = f == folder || f == factory || (f.existsAsFile() && (parent == folder || parent == factory));
        if (!inside)
            stray.add(f.getFullPathName());
    }
    return stray.joinIntoString(" ");
}

TEST_F(PatchFolderTest, RandomExtrasAndMigratedPatchesAreHandledSafely)
{
    // Text that isn't a number parses as 0 and is raised to 1, so the fixed first input still
    // runs.
    const int inputs = juce::jmax(1, juce::SystemStats::getEnvironmentVariable("ORVANE_FUZZ_INPUTS", "12").getIntValue());
    // With a fixed seed, a larger input count repeats the smaller run's inputs first and then goes
    // on.
    ImportFuzz fuzz(20261213u);
    PatchFilesTestAccess::setFactoryBankModule(files(), kBank);
    const auto marker = folder_.getChildFile("Factory").getChildFile(".bank-version");

    int clean = 0;
    int failedRuns = 0;  // exports with a failed write, whose marker must stay absent
    for (int i = 0; i < inputs; ++i) {
        SCOPED_TRACE(i);
        // A passing EXPECT adds no part to the result, so growth in this count means a check
        // failed during this input.
        const int failuresBefore = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        // Without this, a marker left by an earlier input would be mistaken for one written by
        // this export.
        marker.deleteFile();
        auto extras = fuzz.extras();
        if (i == 0) {  // 300 extras that would all be written: 256 are taken
            juce::Array<juce::var> valid;
            for (int k = 0; k < 300; ++k)
                valid.add(obj({ { "id", "factory:e" + juce::String(k) }, { "name", "E " + juce::String(k) },
                                { "body", obj({}) } }));
            extras = valid;
        }
        send("exportFactory", obj({ { "patches", extras } }));
        const auto exported = waitFor("factoryExported", i + 1);
        const int written = static_cast<int>(exported["written"]);
        EXPECT_TRUE(exported["ok"].isBool());
        EXPECT_LE(written, kBankEntries + PatchFiles::kMaxFactoryExtras);
        if (i == 0) {
            // The ids are distinct and the entries valid, so the count must be exactly 2 + 256 =
            // 258; the upper bound alone would also accept an export that dropped everything.
            EXPECT_EQ(written, kBankEntries + PatchFiles::kMaxFactoryExtras);
        }
        EXPECT_EQ(marker.existsAsFile(), static_cast<bool>(exported["ok"])) << exported["error"].toString();
        failedRuns += static_cast<bool>(exported["ok"]) ? 0 : 1;

        const auto patches = fuzz.patches();
        // "m1" is an id that id(false) can produce, so the favorites entry can match a migrated
        // patch.
        send("migrateFromBrowserStore", obj({ { "patches", patches }, { "favorites", obj({ { "m1", "red" } }) } }));
        const auto migrated = waitFor("patchesMigrated", i + 1);
        const int accounted = static_cast<int>(migrated["written"]) + static_cast<int>(migrated["skipped"])
                              + migrated["failed"].size();
        // Every list entry must land in exactly one group, junk and duplicates included: 9 entries
        // could be 5 written, 3 skipped and 1 failed. A value that isn't a list counts as 0.
        EXPECT_EQ(accounted, patches.isArray() ? patches.size() : 0);
        EXPECT_EQ(strayPaths(root_, folder_), "");

        const int failuresAfter = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        clean += failuresAfter == failuresBefore ? 1 : 0;
    }
    std::cout << "[fuzz] " << clean << " of " << inputs << " export and migration inputs ran clean ("
              << failedRuns << " exports had a failed write)\n";
    // An export that reports a failed write still counts as clean if its marker is absent;
    // failedRuns is only printed.
    EXPECT_EQ(clean, inputs);
}

} // namespace

}  // namespace patch_import_fuzz_test
