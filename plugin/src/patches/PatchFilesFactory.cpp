// PatchFiles: the factory export. Every shipped patch of the compiled
// factory bank is written, read-only, into the folder's "Factory" subfolder,
// so the folder a player opens on disk holds every patch. A listing exports
// without force whenever the marker ".bank-version" does not match the
// compiled bank; "exportFactory" exports with force and may add entries the
// page sends (Init among them). Nothing reads the exported files back as
// patches; the marker, and the files the stale sweep looks at, are read the
// patch folder's safe way (readFolderFile): "Factory" is the player's folder
// as much as the folder above it, and may hold links, pipes and devices.
//
// File names are a stem of [a-z0-9-] and ".json", so every target is a direct
// child of "Factory". A name this run tried to write counts as kept even when
// the write failed: the stale sweep never removes a good older copy under it,
// and the marker is rewritten only after a run in which every write worked.
//
// The export writes its names themselves, never through a link: a symbolic
// link under a name it writes (wherever it leads: out of "Factory", into the
// player's folder, to the marker, to a file of the player's own beside it) is
// replaced by the exported file, as a pipe there is, and what it led to keeps
// its text and its mode. An exported file is read-only from before it takes
// its name, so no mode is changed by name. The player's folder is another
// matter: a save writes through a link it holds to a file of its own
// (PatchFileKind.h); the export is no player's choice of a file.
//
// Cost: the bank is parsed once per PatchFiles; an up-to-date export reads
// one small file.
#include "patches/PatchFiles.h"

#include "patches/FactoryBank.h"
#include "patches/PatchJson.h"

namespace {

constexpr juce::int64 kMaxMarkerBytes = 4096;
const char* const kPluginVersion = "0.5.0";

bool isFactoryId(const juce::var& id)
{
    return id.isString() && id.toString().startsWith("factory:")
           && isValidPatchId(id.toString().fromFirstOccurrenceOf("factory:", false, false));
}

// The file's value when it is JSON, read the patch folder's safe way (a
// regular file of the folder, opened without blocking, at most as long as a
// patch file may be): a pipe, a device or a link out of the folder in
// "Factory" is never opened.
juce::var readSmallJson(const juce::File& file, const juce::File& folder)
{
    juce::MemoryBlock bytes;
    juce::var value;
    if (!readFolderFile(file, folder, kMaxPatchFileBytes, bytes)
        || parseJsonBytes(bytes.getData(), bytes.getSize(), value).failed())
        return {};
    return value;
}

} // namespace

const juce::var& PatchFiles::compiledBank()
{
    if (!compiledBankParsed_) {
        compiledBankParsed_ = true;
        compiledBank_ = compiledFactoryBank(bankModule_.has_value() ? *bankModule_ : embeddedFactoryBankModule());
    }
    return compiledBank_;
}

bool PatchFiles::exportFactoryBank(bool force, const juce::var& extras, int& written, juce::String& error)
{
    written = 0;
    error.clear();
    const auto& bank = compiledBank();
    auto* bankObject = bank.getDynamicObject();
    if (bankObject == nullptr) {
        error = "the compiled factory bank did not parse";
        return false;
    }
    const auto* presets = bankObject->getProperty("presets").getArray();
    if (presets == nullptr) {
        error = "the compiled factory bank has no presets";
        return false;
    }

    const auto marker = toSingleLineJson(jsonObject({
        { "bankVersion", bankVersionOf(bank) },
        { "schemaVersion", bankObject->hasProperty("schemaVersion") ? integerOf(bankObject->getProperty("schemaVersion")) : 0 },
        { "plugin", kPluginVersion },
        { "entries", presets->size() },
    }));
    const auto markerFile = factoryFolder_.getChildFile(".bank-version");
    juce::MemoryBlock markerText;
    if (!force && readFolderFile(markerFile, factoryFolder_, kMaxMarkerBytes, markerText)
        && markerText.toString().trim() == marker)
        return true;

    if (!writable_) {
        error = "folder not writable";
        return false;
    }
    if (!factoryFolder_.isDirectory() && (factoryFolder_.createDirectory().failed() || !factoryFolder_.isDirectory())) {
        error = "could not create " + factoryFolder_.getFullPathName();
        return false;
    }

    ExportRun run;
    for (const auto& entry : *presets) {
        if (threadShouldExit())
            return false;
        const auto& id = entry.getProperty("id", {});
        const auto& name = entry.getProperty("name", {});
        if (entry.getDynamicObject() == nullptr || !id.isString() || !name.isString()
            || !id.toString().startsWith("factory:"))
            continue;
        run.bankIds.insert(id.toString());
        writeFactoryFile(entry, id.toString(), name.toString(), run);
    }

    if (const auto* extraList = extras.getArray()) {
        // An extra is written once per id, the first one sent winning.
        std::set<juce::String> extraIds;
        for (int i = 0; i < juce::jmin(extraList->size(), kMaxFactoryExtras); ++i) {
            if (threadShouldExit())
                return false;
            const auto& extra = extraList->getReference(i);
            const auto& id = extra.getProperty("id", {});
            const auto& name = extra.getProperty("name", {});
            const auto& body = extra.getProperty("body", {});
            if (extra.getDynamicObject() == nullptr || !isFactoryId(id) || !name.isString()
                || body.getDynamicObject() == nullptr)
                continue;
            const auto idText = id.toString();
            const auto nameText = name.toString();
            if (run.bankIds.count(idText) != 0 || nameText.isEmpty() || nameText.length() > kMaxNameChars
                || !extraIds.insert(idText).second)
                continue;
            writeFactoryFile(body, idText, nameText, run);
        }
    }

    removeStaleFactoryFiles(run);
    written = run.written;
    if (run.failures > 0) {
        error = run.firstFailure;
        return false;
    }
    // A marker that could not be written leaves the export stale (the next
    // listing tries again), and is said as the export's failure.
    if (const auto markerWritten = replaceText(markerFile, marker + "\n", false); markerWritten.failed()) {
        error = couldNotWrite(markerFile, markerWritten);
        return false;
    }
    return true;
}

void PatchFiles::writeFactoryFile(const juce::var& body, const juce::String& id, const juce::String& name,
                                  ExportRun& run)
{
    const auto stem = fileStemForName(name);
    auto fileName = stem + ".json";
    for (int n = 2; run.names.count(fileName) != 0; ++n)
        fileName = stem + "-" + juce::String(n) + ".json";
    run.names.insert(fileName);

    auto copy = body.clone();
    setMember(copy, "schema", "orvane.patch");
    setMember(copy, "id", id);
    const auto target = factoryFolder_.getChildFile(fileName);
    const auto text = toMultiLineJson(copy);
    bool ok = static_cast<juce::int64>(text.getNumBytesAsUTF8()) <= kMaxPatchFileBytes;
    auto written = ok ? juce::Result::ok() : juce::Result::fail("larger than 4 MB");
    if (ok) {
        // A good older copy stays as it was when the write fails.
        written = replaceText(target, text, true);
        ok = written.wasOk();
    }
    if (ok) {
        ++run.written;
        return;
    }
    ++run.failures;
    if (run.firstFailure.isEmpty())
        run.firstFailure = couldNotWrite(target, written);
}

void PatchFiles::removeStaleFactoryFiles(const ExportRun& run)
{
    for (const auto& file : factoryFolder_.findChildFiles(juce::File::findFiles, false, "*.json")) {
        if (threadShouldExit())
            return;
        if (run.names.count(file.getFileName()) != 0)
            continue;
        const auto document = readSmallJson(file, factoryFolder_);
        const auto& id = document.getProperty("id", {});
        if (document.getDynamicObject() == nullptr || !id.isString() || !id.toString().startsWith("factory:"))
            continue;
        // A link goes alone, and what it leads to keeps its mode; a file is
        // made writable first, as some platforms remove no read-only file.
        if (!file.isSymbolicLink())
            file.setReadOnly(false);
        removeFile(file);
    }
}

void PatchFiles::handleExportFactory(const juce::var& event)
{
    ensureChecked();
    int written = 0;
    juce::String error;
    bool ok = exportFactoryBank(true, event.getProperty("patches", {}), written, error);
    if (threadShouldExit())
        return;
    if (ok) {
        const auto& asked = event.getProperty("bankVersion", {});
        const bool isNumber = asked.isInt() || asked.isInt64() || asked.isDouble();
        const auto version = isNumber ? integerOf(asked) : bankVersionOf(compiledBank());
        // The index records the export: without it the page would not know
        // to export again, so its failure is the export's.
        ok = writeLibrary(
            [version](LibraryIndex& index) {
                index.factoryExported = version;
                return juce::String();
            },
            error);
        lastFolderMtime_ = folder_.isDirectory() ? modificationTimeMs(folder_) : 0;
    }
    emit("factoryExported", jsonObject({ { "ok", ok }, { "written", written }, { "error", nullIfEmpty(error) } }));
}
