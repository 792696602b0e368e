// The factory export into "Factory": taking the bank out of its module, the
// export a listing runs when the exported copy is stale, "exportFactory" with
// the page's extras, its refusals, and what a failed write leaves behind.
#include "patches/FactoryBank.h"
#include "patches/PatchFileWriter.h"
#include "own_mounts.h"
#include "patch_test_support.h"

#include <cerrno>
#include <optional>

#include <sys/stat.h>

namespace patch_factory_export_test {

namespace {

using patchtest::obj;
using patchtest::parse;
using patchtest::PatchFolderTest;
using patchtest::visibleAndHidden;

// A bank module in the shipped wrapper form, with a header comment that
// holds braces and the words "export default" to mislead a careless reader.
juce::String bankModule(const juce::String& envelope, const juce::String& presets)
{
    return "// Bank { header } with export default words; {\n"
           "export const FACTORY_BANK =\n{" + envelope + (envelope.isEmpty() ? "" : ", ")
           + "\"presets\": [" + presets + "]}\n;\nexport default FACTORY_BANK;\n";
}

juce::String entry(const juce::String& id, const juce::String& name, const juce::String& extra = {})
{
    return "{\"id\": \"" + id + "\", \"name\": \"" + name + "\", \"values\": {\"cutoff\": 0.25}" + extra + "}";
}

bool isReadOnly(const juce::File& file)
{
    struct stat st {};
    return ::stat(file.getFullPathName().toRawUTF8(), &st) == 0 && (st.st_mode & 0222) == 0;
}

class FactoryExportTest : public PatchFolderTest {
protected:
    // Hands the PatchFiles under test its bank and records every file write.
    void useBank(const juce::String& module)
    {
        PatchFilesTestAccess::setFactoryBankModule(files(), module);
        auto log = writes_;
        PatchFilesTestAccess::setProbe(files(), [log](const juce::String& stage) {
            if (stage.startsWith("write:") && !stage.contains("orvane-write-probe")) {
                const std::lock_guard<std::mutex> lock(log->first);
                log->second.add(stage.fromFirstOccurrenceOf("write:", false, false));
            }
        });
    }

    // The files written since the last call, in order.
    juce::String takeWrites()
    {
        const std::lock_guard<std::mutex> lock(writes_->first);
        auto text = writes_->second.joinIntoString(" ");
        writes_->second.clear();
        return text;
    }

    // Sends a listing request and returns its first chunk.
    juce::var list()
    {
        send("listPatches");
        return listing(++listings_)[0];
    }

    juce::File factory() const { return folder_.getChildFile("Factory"); }

    juce::var factoryFile(const juce::String& name) { return parse(factory().getChildFile(name).loadFileAsString()); }

    int libraryFactoryExported() { return static_cast<int>(parse(folder_.getChildFile("library.json").loadFileAsString())["factoryExported"]); }

    std::shared_ptr<std::pair<std::mutex, juce::StringArray>> writes_ =
        std::make_shared<std::pair<std::mutex, juce::StringArray>>();
    int listings_ = 0;
};

TEST(FactoryBankModule, TheBankIsTheJsonBetweenItsDeclarationAndTheDefaultExport)
{
    const juce::String declared = "\nexport const FACTORY_BANK =\n";
    const struct {
        const char* what;
        juce::String text;
        juce::String bank;  // single-line JSON, or "void"
    } cases[] = {
        { "braces and words in the header", bankModule("\"schemaVersion\": 1", entry("factory:a", "A")),
          R"({"schemaVersion": 1, "presets": [{"id": "factory:a", "name": "A", "values": {"cutoff": 0.25}}]})" },
        { "no default export: to the last brace", "// x\nexport const FACTORY_BANK = {\"presets\": []};\n",
          R"({"presets": []})" },
        { "declaration not on a line of its own", "export const FACTORY_BANK = {\"presets\": []};", "void" },
        { "no declaration", "// {\"presets\": []}\nexport default {};", "void" },
        { "default export before the opening brace", declared + "export default 1;\n{\"presets\": []}", "void" },
        { "not JSON", declared + "{presets: []};\nexport default FACTORY_BANK;", "void" },
        { "text after the object", declared + "{\"presets\": []} []}\nexport default FACTORY_BANK;", "void" },
        { "an empty text", "", "void" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto bank = compiledFactoryBank(c.text);
        EXPECT_EQ(bank.isVoid() ? juce::String("void") : juce::JSON::toString(bank, true), c.bank);
    }

    // The module the library carries: the shipped bank, 52 named entries in
    // the factory namespace (their content is checked by the page's tests).
    const auto shipped = compiledFactoryBank(embeddedFactoryBankModule());
    ASSERT_TRUE(shipped.getDynamicObject() != nullptr);
    EXPECT_EQ(shipped["schema"].toString(), "orvane.factory-bank");
    EXPECT_EQ(bankVersionOf(shipped), 3);
    const auto* presets = shipped["presets"].getArray();
    ASSERT_NE(presets, nullptr);
    EXPECT_EQ(presets->size(), 52);
    for (const auto& e : *presets) {
        EXPECT_TRUE(e["id"].toString().startsWith("factory:")) << e["id"].toString();
        EXPECT_TRUE(e["name"].isString() && e["name"].toString().isNotEmpty()) << e["id"].toString();
    }

    const struct {
        const char* bank;
        int version;
    } versions[] = {
        { R"({"bankVersion": 3, "schemaVersion": 2})", 3 }, { R"({"schemaVersion": 2})", 2 },
        { R"({"bankVersion": "4"})", 4 },                   { R"({"bankVersion": 1e300})", 2147483647 },
        { R"({})", 1 },                                     { R"([1])", 0 },
    };
    for (const auto& v : versions)
        EXPECT_EQ(bankVersionOf(parse(v.bank)), v.version) << v.bank;
}

TEST_F(FactoryExportTest, ListingsExportTheBankWhenTheExportedCopyIsStale)
{
    useBank(bankModule("\"schemaVersion\": 1",
                       entry("factory:init", "Init") + ", " + entry("factory:init-b", "INIT!") + ", "
                           + entry("plain", "No Prefix") + ", \"junk\", " + entry("factory:pad", "Pad")));
    const auto first = list();
    EXPECT_EQ(takeWrites(), "init.json init-2.json pad.json .bank-version library.json");
    EXPECT_EQ(visibleAndHidden(factory()).joinIntoString(" "), ".bank-version init-2.json init.json pad.json");
    for (const auto* name : { "init.json", "init-2.json", "pad.json" })
        EXPECT_TRUE(isReadOnly(factory().getChildFile(name))) << name;
    EXPECT_FALSE(isReadOnly(factory().getChildFile(".bank-version")));
    EXPECT_EQ(juce::JSON::toString(factoryFile("init-2.json"), true),
              R"({"id": "factory:init-b", "name": "INIT!", "values": {"cutoff": 0.25}, "schema": "orvane.patch"})");
    EXPECT_EQ(factory().getChildFile(".bank-version").loadFileAsString(),
              "{\"bankVersion\": 1, \"schemaVersion\": 1, \"plugin\": \"0.5.0\", \"entries\": 5}\n");
    EXPECT_EQ(static_cast<int>(first["factoryExported"]), 1);
    EXPECT_EQ(libraryFactoryExported(), 1);
    EXPECT_EQ(first["entries"].size(), 0) << "factory files are not listed as the player's patches";

    list();
    EXPECT_EQ(takeWrites(), "") << "an up-to-date export writes nothing";

    // A hand edit, an entry that left the bank, and files that are not ours.
    const auto init = factory().getChildFile("init.json");
    init.setReadOnly(false);
    init.replaceWithText(R"({"id": "factory:init", "name": "Edited"})");
    init.setReadOnly(true);
    const auto gone = factory().getChildFile("gone.json");
    gone.replaceWithText(R"({"id": "factory:gone", "name": "Gone"})");
    gone.setReadOnly(true);
    factory().getChildFile("mine.json").replaceWithText(R"({"id": "mine", "name": "Mine"})");
    factory().getChildFile("junk.json").replaceWithText("{not json");
    list();
    EXPECT_EQ(takeWrites(), "") << "the marker still matches";

    factory().getChildFile(".bank-version").deleteFile();
    list();
    EXPECT_EQ(takeWrites(), "init.json init-2.json pad.json .bank-version library.json");
    EXPECT_EQ(factoryFile("init.json")["name"].toString(), "Init");
    EXPECT_EQ(visibleAndHidden(factory()).joinIntoString(" "),
              ".bank-version init-2.json init.json junk.json mine.json pad.json");
}

TEST_F(FactoryExportTest, AFolderExportedFromTheEmptyBankGetsTheShippedEntries)
{
    // The marker the export of the bank before it had entries left behind,
    // over the shipped bank: the counts differ, so the next listing exports.
    const auto emptyMarker = juce::String("{\"bankVersion\": 1, \"schemaVersion\": 1, \"plugin\": \"0.5.0\", \"entries\": 0}\n");
    ASSERT_TRUE(factory().createDirectory().wasOk());
    ASSERT_TRUE(factory().getChildFile(".bank-version").replaceWithText(emptyMarker));
    const auto first = list();
    const auto exported = factory().findChildFiles(juce::File::findFiles, false, "*.json");
    EXPECT_EQ(exported.size(), 52);
    for (const auto& file : exported)
        EXPECT_TRUE(isReadOnly(file)) << file.getFileName();
    EXPECT_EQ(factoryFile("iron-ladder-bass.json")["id"].toString(), "factory:analog-bass");
    EXPECT_EQ(factory().getChildFile(".bank-version").loadFileAsString(),
              "{\"bankVersion\": 3, \"schemaVersion\": 1, \"plugin\": \"0.5.0\", \"entries\": 52}\n");
    EXPECT_EQ(static_cast<int>(first["factoryExported"]), 3);
    EXPECT_EQ(first["entries"].size(), 0) << "factory files are not listed as the player's patches";
}

TEST_F(FactoryExportTest, ExportFactoryWritesTheBankAndThePagesExtras)
{
    useBank(bankModule("\"schemaVersion\": 2, \"bankVersion\": 7", entry("factory:lead", "Lead")));
    const auto body = obj({ { "name", "Whatever" }, { "values", obj({ { "cutoff", 0.5 } }) } });
    auto extra = [&](const juce::var& id, const juce::var& name, const juce::var& b) {
        return obj({ { "id", id }, { "name", name }, { "body", b } });
    };
    juce::Array<juce::var> extras {
        extra("factory:init", "Init", body),
        extra("factory:lead", "Lead Again", body),                     // a bank entry's id
        extra("init", "Plain", body),                                  // no prefix
        extra("factory:../up", "Up", body),                            // a path in the id
        extra("factory:long", juce::String::repeatedString("n", 121), body),
        extra("factory:nobody", "No Body", "text"),
        extra(5, "Five", body),
        extra("factory:init", "Init Twice", body),                     // the first extra of an id wins
        "junk",
    };
    send("exportFactory", obj({ { "patches", extras } }));
    EXPECT_EQ(juce::JSON::toString(waitFor("factoryExported"), true), R"({"ok": true, "written": 2, "error": null})");
    EXPECT_EQ(visibleAndHidden(factory()).joinIntoString(" "), ".bank-version init.json lead.json");
    EXPECT_EQ(juce::JSON::toString(factoryFile("init.json"), true),
              R"({"name": "Whatever", "values": {"cutoff": 0.5}, "schema": "orvane.patch", "id": "factory:init"})");
    EXPECT_TRUE(isReadOnly(factory().getChildFile("init.json")));
    EXPECT_EQ(libraryFactoryExported(), 7) << "without bankVersion the compiled bank's version is recorded";

    send("exportFactory", obj({ { "bankVersion", 9 }, { "patches", extras } }));
    EXPECT_TRUE(static_cast<bool>(waitFor("factoryExported", 2)["ok"]));
    EXPECT_EQ(libraryFactoryExported(), 9);
    EXPECT_EQ(static_cast<int>(list()["factoryExported"]), 9) << "a listing with the marker up to date keeps it";
    EXPECT_TRUE(factory().getChildFile("init.json").existsAsFile());

    // The next unforced export that runs writes the bank alone: Init is stale.
    factory().getChildFile(".bank-version").deleteFile();
    EXPECT_EQ(static_cast<int>(list()["factoryExported"]), 7);
    EXPECT_EQ(visibleAndHidden(factory()).joinIntoString(" "), ".bank-version lead.json");
}

TEST_F(FactoryExportTest, RefusalsWriteNothing)
{
    const auto bankWith = bankModule("", entry("factory:a", "A"));
    const struct {
        const char* what;
        juce::String module;
        std::function<void(const juce::File& folder)> prepare;
        juce::String error;  // "<folder>" stands for the folder's path
        bool readOnly = false;
    } cases[] = {
        { "module without a bank", "export default {};", {}, "the compiled factory bank did not parse" },
        { "bank without presets", "\nexport const FACTORY_BANK = {\"presets\": {}};", {},
          "the compiled factory bank has no presets" },
        // A read-only folder (mounted so in the test's own mount namespace).
        { "folder not writable", bankWith, {}, "folder not writable", true },
        { "Factory is a file", bankWith,
          [](const juce::File& f) { f.getChildFile("Factory").create(); }, "could not create <folder>/Factory" },
    };
    if (!patchtest::runsInOwnMounts())
        return;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        files_.reset();
        answers_->clear();
        folder_.deleteRecursively();
        folder_.createDirectory();
        if (c.prepare)
            c.prepare(folder_);
        std::optional<patchtest::ReadOnlyFolder> readOnly;
        if (c.readOnly)
            readOnly.emplace(folder_);
        const auto before = visibleAndHidden(folder_);
        PatchFilesTestAccess::setFactoryBankModule(files(), c.module);
        send("exportFactory", obj({ { "bankVersion", 4 }, { "patches", juce::Array<juce::var> {} } }));
        const auto reply = waitFor("factoryExported");
        EXPECT_EQ(juce::JSON::toString(reply, true),
                  juce::JSON::toString(obj({ { "ok", false }, { "written", 0 },
                                             { "error", c.error.replace("<folder>", folder_.getFullPathName()) } }),
                                       true));
        EXPECT_EQ(visibleAndHidden(folder_), before);
    }
}

// A failed write keeps the name it tried: a good copy already there is not
// swept away as stale, the others are still written, and the marker stays
// stale so the next listing tries again.
TEST_F(FactoryExportTest, AFailedWriteKeepsTheOlderCopyAndTheMarkerStale)
{
    const auto huge = ", \"teaches\": \"" + juce::String::repeatedString("x", 4194304) + "\"";
    const struct {
        const char* what;
        juce::String goodBank;  // exported first
        juce::String badBank;   // then this one fails on one target
        std::function<void(const juce::File& factory)> spoil;
        const char* failing;
        juce::String why;       // as the answer says it
        const char* kept;       // the Factory folder afterwards
    } cases[] = {
        { "an entry too large to store", entry("factory:lead", "Lead") + ", " + entry("factory:pad", "Pad"),
          entry("factory:lead", "Lead", huge) + ", " + entry("factory:pad", "Pad"), {}, "lead.json",
          "larger than 4 MB", "lead.json pad.json" },
        { "a target that cannot be replaced", entry("factory:pad", "Pad"),
          entry("factory:lead", "Lead") + ", " + entry("factory:pad", "Pad"),
          [](const juce::File& f) { f.getChildFile("lead.json").getChildFile("in-the-way").create(); },
          "lead.json", fileErrorText(EISDIR), "lead.json pad.json" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        files_.reset();
        answers_->clear();
        folder_.deleteRecursively();
        listings_ = 0;
        useBank(bankModule("", c.goodBank));
        list();
        const auto olderCopy = factory().getChildFile(c.failing).loadFileAsString();
        factory().getChildFile(".bank-version").deleteFile();
        if (c.spoil)
            c.spoil(factory());

        files_.reset();
        answers_->clear();
        listings_ = 0;
        useBank(bankModule("", c.badBank));
        takeWrites();
        list();
        EXPECT_TRUE(takeWrites().contains("pad.json")) << "the other entries are still written";
        EXPECT_EQ(visibleAndHidden(factory()).joinIntoString(" "), c.kept);
        if (olderCopy.isNotEmpty()) {
            EXPECT_EQ(factory().getChildFile(c.failing).loadFileAsString(), olderCopy);
            EXPECT_TRUE(isReadOnly(factory().getChildFile(c.failing)));
        }
        EXPECT_FALSE(factory().getChildFile(".bank-version").exists());

        send("exportFactory", obj({ { "bankVersion", 2 } }));
        EXPECT_EQ(waitFor("factoryExported")["error"].toString(),
                  "could not write " + factory().getChildFile(c.failing).getFullPathName() + " (" + c.why + ")");
        list();
        EXPECT_TRUE(takeWrites().contains("pad.json")) << "a listing retries while the marker is stale";
    }
}

// "Factory" is the player's folder too. A pipe named as the marker or as a
// factory file, and a link to an endless device, never stall the export a
// listing runs (which reads the marker, and every file it may sweep as
// stale): they are never opened, the export completes, and they are left as
// they are, but for the marker, whose name the new marker takes.
TEST_F(FactoryExportTest, PipesAndALinkToADeviceInFactoryNeitherStallNorEndTheExport)
{
    useBank(bankModule("\"schemaVersion\": 1", entry("factory:pad", "Pad")));
    ASSERT_TRUE(factory().createDirectory().wasOk());
    const auto marker = factory().getChildFile(".bank-version");
    const auto pipe = factory().getChildFile("pipe.json");
    const auto zero = factory().getChildFile("zero.json");
    ASSERT_EQ(::mkfifo(marker.getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_EQ(::mkfifo(pipe.getFullPathName().toRawUTF8(), 0644), 0);
    ASSERT_TRUE(juce::File("/dev/zero").createSymbolicLink(zero, true));

    const auto first = list();
    EXPECT_EQ(takeWrites(), "pad.json .bank-version library.json");
    EXPECT_EQ(static_cast<int>(first["factoryExported"]), 1);
    EXPECT_EQ(marker.loadFileAsString(), "{\"bankVersion\": 1, \"schemaVersion\": 1, \"plugin\": \"0.5.0\", \"entries\": 1}\n");
    struct stat st {};
    ASSERT_EQ(::lstat(pipe.getFullPathName().toRawUTF8(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(zero.isSymbolicLink());

    // The marker matches now; the pipe and the link are passed over again.
    list();
    EXPECT_EQ(takeWrites(), "") << "an up-to-date export writes nothing";
    // With the marker a link to the device, the export runs again and its marker replaces the link.
    ASSERT_TRUE(marker.deleteFile());
    ASSERT_TRUE(juce::File("/dev/zero").createSymbolicLink(marker, true));
    list();
    EXPECT_EQ(takeWrites(), "pad.json .bank-version library.json");
    EXPECT_FALSE(marker.isSymbolicLink());
}

// A name the export writes in "Factory" that is a symbolic link, wherever it
// leads (out of "Factory", into the player's folder, to a file not made yet,
// to the marker, to a file of the player's own in "Factory"), is never
// followed: the exported file takes the link's place, read-only, and what the
// link led to keeps its text and its mode. The marker is written the same way.
TEST_F(FactoryExportTest, LinksAtTheExportsNamesAreReplacedNeverFollowed)
{
    const auto outside = root_.getChildFile("outside");
    const struct {
        const char* what;
        const char* name;    // in "Factory"
        const char* to;      // the link's text
        juce::File led;      // what it leads to
        bool exists = true;  // the file the link leads to is there
        bool ours = false;   // it is another of the export's own names, written by the export itself
    } rows[] = {
        { "a link out of Factory", "pad.json", "../../outside/pad.json", outside.getChildFile("pad.json") },
        { "a link into the player's folder", "pad.json", "../lead.l1.json", folder_.getChildFile("lead.l1.json") },
        { "a link to a file not made yet", "pad.json", "../../outside/new.json", outside.getChildFile("new.json"), false },
        { "a link to a file of the player's own in Factory", "pad.json", "mine.json", factory().getChildFile("mine.json") },
        { "the marker, a link out of Factory", ".bank-version", "../../outside/marker.txt", outside.getChildFile("marker.txt") },
        { "a link to the marker", "pad.json", ".bank-version", factory().getChildFile(".bank-version"), true, true },
        { "the marker, a link to an exported file", ".bank-version", "pad.json", factory().getChildFile("pad.json"), true, true },
    };
    const juce::String marker = "{\"bankVersion\": 1, \"schemaVersion\": 1, \"plugin\": \"0.5.0\", \"entries\": 1}\n";
    const auto modeOf = [](const juce::File& f) {
        struct stat st {};
        return ::lstat(f.getFullPathName().toRawUTF8(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    };
    for (const auto& r : rows) {
        for (const bool forced : { false, true }) {
            SCOPED_TRACE(juce::String(r.what) + (forced ? ", forced" : ", by a listing"));
            files_.reset();
            answers_->clear();
            listings_ = 0;
            folder_.deleteRecursively();
            outside.deleteRecursively();
            ASSERT_TRUE(factory().createDirectory().wasOk() && outside.createDirectory().wasOk());
            const juce::String text = "the player's own, not the export's";
            if (r.exists) {
                ASSERT_TRUE(r.led.replaceWithText(text));
            }
            const auto link = factory().getChildFile(r.name);
            ASSERT_EQ(::symlink(r.to, link.getFullPathName().toRawUTF8()), 0);
            const int mode = modeOf(r.led);

            useBank(bankModule("\"schemaVersion\": 1", entry("factory:pad", "Pad")));
            if (forced) {
                send("exportFactory", obj({ { "bankVersion", 1 } }));
                EXPECT_EQ(juce::JSON::toString(waitFor("factoryExported"), true), R"({"ok": true, "written": 1, "error": null})");
            } else {
                EXPECT_EQ(static_cast<int>(list()["factoryExported"]), 1);
            }

            if (!r.ours) {
                EXPECT_EQ(r.led.exists() ? r.led.loadFileAsString() : juce::String("absent"), r.exists ? text : "absent");
                EXPECT_EQ(modeOf(r.led), mode);
            }
            for (const auto* name : { "pad.json", ".bank-version" }) {
                SCOPED_TRACE(name);
                EXPECT_FALSE(factory().getChildFile(name).isSymbolicLink());
                EXPECT_TRUE(factory().getChildFile(name).existsAsFile());
            }
            EXPECT_EQ(factoryFile("pad.json")["id"].toString(), "factory:pad");
            EXPECT_TRUE(isReadOnly(factory().getChildFile("pad.json")));
            EXPECT_EQ(factory().getChildFile(".bank-version").loadFileAsString(), marker);
        }
    }
}

} // namespace

}  // namespace patch_factory_export_test
