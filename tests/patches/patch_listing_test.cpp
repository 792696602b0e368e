// "listPatches": the folder status, the library index as read from disk, and
// the listing in chunks: order, chunking, duplicate ids, the 8 MiB budget,
// unusable folders, and a folder full of hostile files.
#include "own_mounts.h"
#include "patch_test_support.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>

#include <sys/stat.h>

namespace patch_listing_test {

namespace {

using patchtest::keysOf;
using patchtest::obj;
using patchtest::PatchFolderTest;
using patchtest::StrictJson;

constexpr juce::int64 kBaseSeconds = 1700000000;

juce::String text(const juce::var& v)
{
    return juce::JSON::toString(v, true);
}

// The write bits of a file's mode (0 for a read-only file, whoever runs the test).
int readOnlyBits(const juce::File& file)
{
    struct stat st {};
    return ::stat(file.getFullPathName().toRawUTF8(), &st) == 0 ? static_cast<int>(st.st_mode & 0222) : -1;
}

TEST_F(PatchFolderTest, EmptyFolderGivesStatusAndOneEmptyChunk)
{
    send("listPatches");
    const auto status = waitFor("folderStatus");
    EXPECT_EQ(keysOf(status), "path,exists,writable,source,error");
    EXPECT_EQ(status["path"].toString(), folder_.getFullPathName());
    EXPECT_TRUE(static_cast<bool>(status["exists"]));
    EXPECT_TRUE(static_cast<bool>(status["writable"]));
    EXPECT_EQ(status["source"].toString(), "files");
    EXPECT_TRUE(status["error"].isVoid());

    const auto chunks = listing(1);
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(keysOf(chunks[0]), "generation,chunk,chunks,entries,favorites,acknowledged,factoryExported,banks,libraryError,refused");
    EXPECT_EQ(text(chunks[0]), R"({"generation": 1, "chunk": 0, "chunks": 1, "entries": [], "favorites": {}, )"
                               R"("acknowledged": {}, "factoryExported": 3, "banks": {}, "libraryError": null, "refused": []})");
    // The probe is gone again; the shipped bank was exported: "Factory" holds
    // its 52 patches, read-only, and its marker, and the library records the
    // exported version.
    EXPECT_EQ(patchtest::visibleAndHidden(folder_).joinIntoString(" "), "Factory library.json");
    const auto factory = folder_.getChildFile("Factory");
    EXPECT_TRUE(factory.getChildFile(".bank-version").existsAsFile());
    const auto shipped = factory.findChildFiles(juce::File::findFiles, false, "*.json");
    EXPECT_EQ(shipped.size(), 52);
    for (const auto& file : shipped)
        EXPECT_EQ(readOnlyBits(file), 0) << file.getFileName();
    EXPECT_FALSE(folder_.getChildFile(".orvane-write-probe").exists());

    send("listPatches");
    EXPECT_EQ(listing(2).size(), 1u);
}

TEST_F(PatchFolderTest, SeventeenEntriesComeNewestFirstInTwoChunks)
{
    useEmptyFactoryBank();
    for (int i = 0; i < 17; ++i)
        writeFile("p" + juce::String(i) + ".json", patchText("p" + juce::String(i), "P"), kBaseSeconds + i);
    writeFile("broken.json", "{\"id\": ", kBaseSeconds + 100);
    writeFile("library.json", R"({"schema": "orvane.library", "version": 1,
        "favorites": {"p3": "gold", "factory:init": "red", "bad key!": "gold", "p4": "pink"},
        "acknowledged": {"p5": "DEADBEEF", "p6": "xyz"},
        "factoryExported": 3,
        "banks": {"Leads": {"ships": true}, "Factory": {}, "Pads": {"ships": "yes"}, "Keys": {}}})");

    send("listPatches");
    const auto chunks = listing(1);
    ASSERT_EQ(chunks.size(), 2u);
    ASSERT_EQ(chunks[0]["entries"].size(), 16);
    ASSERT_EQ(chunks[1]["entries"].size(), 1);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(static_cast<int>(chunks[static_cast<size_t>(k)]["chunk"]), k);
        EXPECT_EQ(text(chunks[static_cast<size_t>(k)]["favorites"]), R"({"p3": "gold", "factory:init": "red"})");
        EXPECT_EQ(text(chunks[static_cast<size_t>(k)]["acknowledged"]), R"({"p5": "DEADBEEF"})");
        EXPECT_EQ(text(chunks[static_cast<size_t>(k)]["banks"]), R"({"Leads": {"ships": true}, "Keys": {"ships": false}})");
        EXPECT_EQ(static_cast<int>(chunks[static_cast<size_t>(k)]["factoryExported"]), 3);
    }
    // The refused list travels once, in the last chunk.
    EXPECT_EQ(chunks[0]["refused"].size(), 0);
    ASSERT_EQ(chunks[1]["refused"].size(), 1);
    EXPECT_EQ(chunks[1]["refused"][0]["file"].toString(), "broken.json");
    EXPECT_TRUE(chunks[1]["refused"][0]["reason"].toString().startsWith("not JSON: "));

    const auto entries = listedEntries(1);
    for (int i = 0; i < 17; ++i) {
        const auto& e = entries[i];
        const int n = 16 - i;
        EXPECT_EQ(e["id"].toString(), "p" + juce::String(n));
        EXPECT_EQ(static_cast<juce::int64>(e["mtime"]), (kBaseSeconds + n) * 1000);
        EXPECT_EQ(static_cast<juce::int64>(e["size"]), folder_.getChildFile(e["file"].toString()).getSize());
    }
    EXPECT_EQ(keysOf(entries[0]), "schema,format,id,name,values,routes,file,size,mtime,readOnly");
    EXPECT_EQ(entries[0]["file"].toString(), "p16.json");
    EXPECT_FALSE(static_cast<bool>(entries[0]["readOnly"]));
}

TEST_F(PatchFolderTest, DuplicateIdsKeepTheNewerFile)
{
    writeFile("old.json", patchText("dup", "Old"), kBaseSeconds);
    writeFile("new.json", patchText("dup", "New"), kBaseSeconds + 5);
    writeFile("b.json", patchText("same", "B"), kBaseSeconds + 2);
    writeFile("a.json", patchText("same", "A"), kBaseSeconds + 2);
    send("listPatches");
    const auto chunk = listing(1)[0];
    juce::StringArray listed;
    for (const auto& e : *chunk["entries"].getArray())
        listed.add(e["id"].toString() + "=" + e["file"].toString());
    EXPECT_EQ(listed.joinIntoString(" "), "dup=new.json same=a.json");
    juce::StringArray refused;
    for (const auto& r : *chunk["refused"].getArray())
        refused.add(r["file"].toString() + ": " + r["reason"].toString());
    EXPECT_EQ(refused.joinIntoString(" | "),
              "b.json: duplicate id same (newer file a.json wins) | old.json: duplicate id dup (newer file new.json wins)");
}

// A rescan keeps what it read before for a file whose size and time are both
// unchanged; it reads again a file whose time or size moved, a new file, and
// a file it refused (which may have been repaired at the same size and time).
TEST_F(PatchFolderTest, RescanRereadsOnlyChangedFiles)
{
    useEmptyFactoryBank();
    writeFile("same.json", patchText("same", "Same"), kBaseSeconds);
    writeFile("touched.json", patchText("touched", "Touched"), kBaseSeconds + 1);
    writeFile("grown.json", patchText("grown", "Grown"), kBaseSeconds + 2);
    writeFile("broken.json", "{", kBaseSeconds + 3);
    writeFile("gone.json", patchText("gone", "Gone"), kBaseSeconds + 4);
    auto& pf = files();
    // No timed poll during the test.
    PatchFilesTestAccess::setPollInterval(pf, 3600 * 1000);
    std::mutex mutex;
    juce::StringArray reads;
    // The folder is edited while the worker is held inside a request. A worker that served
    // a request can wake again at once (the request's own wake-up is still pending) and
    // poll the folder: had it polled during the edits, its rescan would have read some of
    // them and sent a listing of its own, which the test would have taken for its own.
    juce::WaitableEvent held;
    juce::WaitableEvent release;
    std::atomic<bool> holdNextRead { false };
    PatchFilesTestAccess::setProbe(pf, [&](const juce::String& stage) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (stage.startsWith("read:"))
                reads.add(stage.fromFirstOccurrenceOf(":", false, false));
        }
        if (stage == "request:1" && holdNextRead.exchange(false)) {
            held.signal();
            release.wait(20000);
        }
    });
    auto takeReads = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        reads.sort(false);
        const auto all = reads.joinIntoString(" ");
        reads.clear();
        return all;
    };
    send("listPatches");
    listing(1);
    EXPECT_EQ(takeReads(), "broken.json gone.json grown.json same.json touched.json");

    // Same bytes, newer time; more bytes, same time; one new, one deleted: edited while the
    // worker is held in a read (of an id the id rule refuses, which reads no file), with the
    // list request queued behind it.
    holdNextRead = true;
    send("readPatch", obj({ { "id", "held while the folder is edited" } }));
    if (!held.wait(20000)) {
        ADD_FAILURE() << "the worker never took the read";
        release.signal();
        files_.reset();  // the worker ends before the probe's state
        return;
    }
    folder_.getChildFile("touched.json").setLastModificationTime(juce::Time((kBaseSeconds + 10) * 1000));
    writeFile("grown.json", patchText("grown", "Grown Larger"), kBaseSeconds + 2);
    writeFile("new.json", patchText("new", "New"), kBaseSeconds + 5);
    folder_.getChildFile("gone.json").deleteFile();
    send("listPatches");
    release.signal();
    juce::StringArray listed;
    for (const auto& e : listedEntries(2))
        listed.add(e["id"].toString() + "=" + e["name"].toString());
    EXPECT_EQ(takeReads(), "broken.json grown.json new.json touched.json");
    EXPECT_EQ(listed.joinIntoString(" "), "touched=Touched new=New grown=Grown Larger same=Same");

    // Nothing changed: only the refused file is read again.
    send("listPatches");
    listing(3);
    EXPECT_EQ(takeReads(), "broken.json");
    files_.reset();  // the worker ends before the probe's state
}

TEST_F(PatchFolderTest, EntriesPastEightMebibytesAreStubs)
{
    // Ten patches whose single-line JSON is exactly 1 MiB each: the newest
    // eight fit the budget exactly, the two oldest are sent without values.
    for (int i = 0; i < 10; ++i) {
        const auto id = "big" + juce::String(i);
        auto doc = obj({ { "schema", "orvane.patch" },
                         { "id", id },
                         { "name", "Big" },
                         { "values", obj({ { "pad", "" } }) },
                         { "routes", juce::Array<juce::var> { 1, 2 } } });
        const auto shortLength = static_cast<int>(toSingleLineJson(doc).getNumBytesAsUTF8());
        doc["values"].getDynamicObject()->setProperty("pad", juce::String::repeatedString("v", 1048576 - shortLength));
        const auto body = toSingleLineJson(doc);
        ASSERT_EQ(body.getNumBytesAsUTF8(), 1048576u);
        writeFile(id + ".json", body, kBaseSeconds + i);
    }
    send("listPatches");
    const auto entries = listedEntries(1);
    ASSERT_EQ(entries.size(), 10);
    for (int i = 0; i < 10; ++i) {
        const auto& e = entries[i];
        const bool stub = i >= 8;
        EXPECT_EQ(e["id"].toString(), "big" + juce::String(9 - i));
        EXPECT_EQ(e.hasProperty("values"), !stub) << i;
        EXPECT_EQ(static_cast<bool>(e["stub"]), stub) << i;
        // A stub carries what the browser lists, not the sound.
        EXPECT_EQ(e["routes"].size(), stub ? 0 : 2) << i;
    }
    EXPECT_EQ(keysOf(entries[9]), "schema,id,name,stub,file,size,mtime,readOnly");
}

// The file index keeps of each file what the browser lists, not its sound
// nor the members only the page knows; a read answers with the whole patch
// and leaves the index as lean.
TEST_F(PatchFolderTest, TheIndexKeepsWhatTheBrowserListsOfEachFile)
{
    useEmptyFactoryBank();
    juce::Array<juce::var> routes;
    for (int i = 0; i < 20000; ++i)
        routes.add(0);
    const auto whole = obj({ { "schema", "orvane.patch" }, { "format", 12 }, { "id", "big" }, { "name", "Big" },
                             { "tags", juce::Array<juce::var> { "pad" } }, { "teaches", "Slow" },
                             { "values", obj({ { "cutoff", 0.5 } }) }, { "routes", routes },
                             { "pageOnly", juce::String::repeatedString("z", 100000) } });
    writeFile("big.big.json", toMultiLineJson(whole));
    send("listPatches");
    listing(1);
    int jsonBytes = 0;
    EXPECT_EQ(PatchFilesTestAccess::indexedMembers(files(), "big.big.json", jsonBytes), "schema,format,id,name,tags,teaches");
    EXPECT_EQ(jsonBytes, static_cast<int>(toSingleLineJson(whole).getNumBytesAsUTF8()));

    send("readPatch", obj({ { "id", "big" } }));
    const auto read = waitFor("patchRead");
    EXPECT_EQ(keysOf(read["patch"]), "schema,format,id,name,tags,teaches,values,routes,pageOnly");
    EXPECT_EQ(read["patch"]["routes"].size(), 20000);
    EXPECT_EQ(PatchFilesTestAccess::indexedMembers(files(), "big.big.json", jsonBytes), "schema,format,id,name,tags,teaches");
}

// A save sent while a listing reads a folder of many files is answered before
// the listing ends: the scan gives way at the next file and goes on after it.
TEST_F(PatchFolderTest, ASaveSentDuringALongListingIsAnsweredFirst)
{
    useEmptyFactoryBank();
    for (int i = 0; i < 6; ++i)
        writeFile("p" + juce::String(i) + ".json", patchText("p" + juce::String(i), "P"));
    patchtest::WorkerGate gate;
    gate.matches = [](const juce::String& s) { return s.startsWith("read:p"); };
    gate.install(files());
    send("listPatches");
    ASSERT_TRUE(gate.entered.wait(20000));
    send("writePatch", obj({ { "patch", patchtest::parse(patchText("saved", "Saved")) } }));
    gate.release.signal();

    const auto entries = listedEntries(1);
    juce::StringArray order;
    for (const auto& a : *answers_)
        order.addIfNotAlreadyThere(a.name);
    EXPECT_EQ(order.joinIntoString(" "), "patchWritten folderStatus patchesListed");
    EXPECT_EQ(entries.size(), 7);  // the six, and the one saved meanwhile
}

TEST_F(PatchFolderTest, UnwritableFolderIsListedReadOnly)
{
    // A read-only folder: no file can be made in it, whatever the process's
    // rights, and the status says why.
    if (!patchtest::runsInOwnMounts())
        return;
    writeFile("a.json", patchText("a", "A"));
    const patchtest::ReadOnlyFolder readOnly(folder_);
    send("listPatches");
    const auto status = waitFor("folderStatus");
    EXPECT_TRUE(static_cast<bool>(status["exists"]));
    EXPECT_FALSE(static_cast<bool>(status["writable"]));
    EXPECT_EQ(status["source"].toString(), "browser");
    EXPECT_EQ(status["error"].toString(), "could not write inside " + folder_.getFullPathName() + " (the disk is read-only)");
    const auto entries = listedEntries(1);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_TRUE(static_cast<bool>(entries[0]["readOnly"]));
}

TEST_F(PatchFolderTest, FolderThatCannotBeCreated)
{
    const auto blocker = root_.getChildFile("a-file");
    blocker.replaceWithText("x");
    useFolder(blocker.getChildFile("Presets").getFullPathName());
    send("listPatches");
    const auto status = waitFor("folderStatus");
    EXPECT_FALSE(static_cast<bool>(status["exists"]));
    EXPECT_FALSE(static_cast<bool>(status["writable"]));
    EXPECT_EQ(status["source"].toString(), "browser");
    EXPECT_TRUE(status["error"].isString());
    EXPECT_TRUE(status["error"].toString().isNotEmpty());
    const auto chunks = listing(1);
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0]["entries"].size(), 0);
    EXPECT_EQ(chunks[0]["refused"].size(), 0);
}

TEST_F(PatchFolderTest, EnvironmentFolderIsTrimmedAndRelativeToTheWorkingDirectory)
{
    useFolder("   ");
    EXPECT_TRUE(PatchFiles::resolveFolder().getFullPathName().endsWith("/Pelmarion/Orvane/Presets"));
    useFolder(" patches ");
    EXPECT_EQ(PatchFiles::resolveFolder(), juce::File::getCurrentWorkingDirectory().getChildFile("patches"));
}

TEST_F(PatchFolderTest, HostileFilesAreRefusedAndNothingIsWrittenOutside)
{
    folder_.createDirectory();
    const auto outsideFile = root_.getChildFile("outside.json");
    outsideFile.replaceWithText(R"({"id": "secret", "name": "Outside"})");
    const auto outsideProbeTarget = root_.getChildFile("probe-target");

    const auto huge = folder_.getChildFile("huge.json");
    huge.create();
    std::filesystem::resize_file(huge.getFullPathName().toStdString(), 64 * 1024 * 1024);
    juce::MemoryBlock binary;
    juce::Random rng(7);
    for (int i = 0; i < 4096; ++i)
        binary.append("\0\xff\x01", 1 + static_cast<size_t>(rng.nextInt(3)));
    folder_.getChildFile("binary.json").replaceWithData(binary.getData(), binary.getSize());
    writeFile("deep.json", juce::String::repeatedString("[", 1000000));
    writeFile("types.json", R"({"id": 5, "name": ["x"], "bank": 7, "values": "v", "routes": {"a": 1}})");
    writeFile("back\\slash.json", patchText("bs", "Back slash"));
    writeFile("bell.json", patchText("bell", "Bell\\u0007"));
    ASSERT_TRUE(outsideFile.createSymbolicLink(folder_.getChildFile("escape.json"), true));
    ASSERT_EQ(::mkfifo(folder_.getChildFile("pipe.json").getFullPathName().toRawUTF8(), 0644), 0);
    folder_.getChildFile("sub.json").createDirectory();
    folder_.getChildFile("sub.json").getChildFile("inner.json").replaceWithText(patchText("inner", "Inner"));
    writeFile(".hidden.json", patchText("hidden", "Hidden"));
    writeFile("UPPER.JSON", patchText("upper", "Upper"));
    writeFile("library.json", "\x01\x02 not json");
    ASSERT_TRUE(outsideProbeTarget.createSymbolicLink(folder_.getChildFile(".orvane-write-probe"), true));

    send("listPatches");
    const auto status = waitFor("folderStatus");
    EXPECT_TRUE(static_cast<bool>(status["writable"]));
    const auto chunk = listing(1)[0];

    std::set<juce::String> listed, refused;
    for (const auto& e : *chunk["entries"].getArray())
        listed.insert(e["file"].toString() + "=" + e["id"].toString());
    // The "*.json" match ignores letter case, as on the shipped platform.
    const std::set<juce::String> expectedListed { "types.json=" + derivedIdForFile("types.json"), "back\\slash.json=bs",
                                                  "bell.json=bell", "UPPER.JSON=upper" };
    EXPECT_EQ(listed, expectedListed);
    for (const auto& r : *chunk["refused"].getArray())
        refused.insert(r["file"].toString() + ": " + r["reason"].toString());
    const std::set<juce::String> expectedRefused {
        "binary.json: not JSON: the text is not UTF-8",
        "deep.json: not JSON: 1:257: error: nested deeper than 256 levels",
        "escape.json: could not be opened for reading: a symbolic link to a file outside the folder",
        "huge.json: larger than 4 MB",
        "pipe.json: could not be opened for reading: not a regular file",
    };
    EXPECT_EQ(refused, expectedRefused);
    for (const auto& e : *chunk["entries"].getArray())
        if (e["file"].toString() == "types.json") {
            EXPECT_FALSE(e.hasProperty("bank"));
        }

    // The link named like the write probe was neither followed nor taken
    // for a probe: every check makes a file of its own.
    EXPECT_FALSE(outsideProbeTarget.exists());
    EXPECT_TRUE(folder_.getChildFile(".orvane-write-probe").isSymbolicLink());
    // Every answer is strict JSON, the bell character included.
    for (const auto& a : *answers_)
        EXPECT_TRUE(StrictJson::valid(a.text)) << a.text.substring(0, 300);

    // The worker is alive and serves the next request.
    send("readPatch", obj({ { "id", "bs" } }));
    const auto read = waitFor("patchRead");
    EXPECT_TRUE(static_cast<bool>(read["ok"])) << read["error"].toString();
    EXPECT_EQ(read["patch"]["name"].toString(), "Back slash");
}

} // namespace

}  // namespace patch_listing_test
