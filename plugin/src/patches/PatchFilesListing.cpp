// PatchFiles: the folder check, the library index, the file index kept by
// scanning, and the listing sent to the page in chunks.
#include "patches/PatchFiles.h"

#include "patches/FactoryBank.h"
#include "patches/PatchJson.h"

#include <algorithm>

namespace {

constexpr juce::int64 kMaxLibraryFileBytes = 16 * 1024 * 1024;

// Listing order: newest first, then by file name (code point order).
bool listedBefore(const PatchEntry& a, const PatchEntry& b)
{
    if (a.mtime != b.mtime)
        return a.mtime > b.mtime;
    return a.file.compare(b.file) < 0;
}

juce::var objectWith(std::initializer_list<std::pair<const char*, juce::var>> members)
{
    auto* obj = new juce::DynamicObject();
    for (const auto& [key, value] : members)
        obj->setProperty(key, value);
    return juce::var(obj);
}

} // namespace

void PatchFiles::handleList()
{
    // A list request always looks at the disk afresh.
    checkFolder();
    loadLibrary();
    // The factory export when the exported copy is stale; a failure here is
    // not reported (the next listing tries again).
    if (writable_) {
        int written = 0;
        juce::String error;
        if (exportFactoryBank(false, {}, written, error) && written > 0) {
            factoryExported_ = bankVersionOf(compiledBank());
            writeLibrary();
        }
    }
    scan();
    if (threadShouldExit())
        return;
    emitFolderStatus();
    emitListing();
}

void PatchFiles::ensureChecked()
{
    if (folderChecked_)
        return;
    checkFolder();
    loadLibrary();
}

void PatchFiles::checkFolder()
{
    folderExists_ = folder_.isDirectory();
    folderError_.clear();
    if (!folderExists_) {
        const auto made = folder_.createDirectory();
        if (made.wasOk() && folder_.isDirectory()) {
            folderExists_ = true;
        } else {
            folderError_ = made.getErrorMessage().isNotEmpty() ? made.getErrorMessage()
                                                                : juce::String("could not create the folder");
        }
    }

    writable_ = false;
    if (folderExists_) {
        const auto cannotWrite = "could not write inside " + folder_.getFullPathName();
        const auto probeFile = folder_.getChildFile(".orvane-write-probe");
        // A leftover probe is removed first; so is a link of that name, which
        // must not lead the probe's creation to a file outside the folder.
        if ((probeFile.existsAsFile() || probeFile.isSymbolicLink()) && !removeFile(probeFile)) {
            folderError_ = cannotWrite;
        } else {
            probe("write:" + probeFile.getFileName());
            const auto created = probeFile.create();
            if (created.wasOk() && probeFile.existsAsFile() && !probeFile.isSymbolicLink()) {
                writable_ = true;
                removeFile(probeFile);
            } else {
                folderError_ = cannotWrite;
                if (created.failed() && created.getErrorMessage().isNotEmpty())
                    folderError_ << " (" << created.getErrorMessage() << ")";
            }
        }
    }
    folderChecked_ = true;
}

void PatchFiles::loadLibrary()
{
    favorites_ = juce::var(new juce::DynamicObject());
    acknowledged_ = juce::var(new juce::DynamicObject());
    banks_ = juce::var(new juce::DynamicObject());
    factoryExported_ = 0;

    // The index is read like a patch file: a link out of the folder, a pipe
    // or an endless device is refused, and the read is bounded.
    if (patchFileKind(libraryFile_, folder_) != PatchFileKind::regular)
        return;
    probe("read:" + libraryFile_.getFileName());
    juce::MemoryBlock bytes;
    if (!readFolderFile(libraryFile_, folder_, kMaxLibraryFileBytes, bytes))
        return;
    juce::var parsed;
    if (parseJsonBytes(bytes.getData(), bytes.getSize(), parsed).failed())
        return;
    auto* library = parsed.getDynamicObject();
    if (library == nullptr)
        return;

    if (auto* given = library->getProperty("favorites").getDynamicObject())
        for (const auto& member : given->getProperties())
            if (isLibraryKey(member.name.toString()) && isFavoriteColour(member.value))
                favorites_.getDynamicObject()->setProperty(member.name, member.value);
    if (auto* given = library->getProperty("acknowledged").getDynamicObject())
        for (const auto& member : given->getProperties())
            if (isLibraryKey(member.name.toString()) && isHashValue(member.value))
                acknowledged_.getDynamicObject()->setProperty(member.name, member.value);
    if (auto* given = library->getProperty("banks").getDynamicObject()) {
        int taken = 0;
        for (const auto& member : given->getProperties()) {
            if (taken >= kMaxBanks)
                break;
            if (bankError(member.name.toString(), member.value).isEmpty()) {
                banks_.getDynamicObject()->setProperty(member.name, normaliseBankFlags(member.value));
                ++taken;
            }
        }
    }
    if (library->hasProperty("factoryExported"))
        factoryExported_ = integerOf(library->getProperty("factoryExported"));
}

PatchEntry PatchFiles::readEntry(const juce::File& file, juce::int64 size, juce::int64 mtime)
{
    probe("read:" + file.getFileName());
    return readPatchFile(file, folder_, size, mtime);
}

bool PatchFiles::scan()
{
    const bool isDir = folder_.isDirectory();
    lastFolderMtime_ = isDir ? modificationTimeMs(folder_) : 0;

    std::map<juce::String, PatchEntry> old;
    {
        const juce::ScopedLock lock(indexLock_);
        old = entriesByFile_;
    }

    std::map<juce::String, PatchEntry> fresh;
    bool changed = false;
    if (isDir) {
        probe("list:" + folder_.getFileName());
        const auto candidates = folder_.findChildFiles(juce::File::findFiles, false, "*.json");
        for (const auto& file : candidates) {
            // Destruction waits for this scan; give up at the next file.
            if (threadShouldExit())
                return false;
            const auto name = file.getFileName();
            if (name == "library.json" || name.startsWithChar('.'))
                continue;
            const auto size = file.getSize();
            const auto mtime = modificationTimeMs(file);
            const auto it = old.find(name);
            if (it != old.end() && it->second.ok && it->second.size == size && it->second.mtime == mtime) {
                fresh[name] = it->second;
            } else {
                fresh[name] = readEntry(file, size, mtime);
                changed = true;
            }
        }
    }
    if (fresh.size() != old.size())
        changed = true;

    std::vector<const PatchEntry*> ordered;
    ordered.reserve(fresh.size());
    for (const auto& [name, entry] : fresh)
        ordered.push_back(&entry);
    std::sort(ordered.begin(), ordered.end(), [](auto* a, auto* b) { return listedBefore(*a, *b); });

    std::map<juce::String, juce::String> byId;
    std::vector<RefusedFile> refused;
    for (const auto* entry : ordered) {
        if (!entry->ok) {
            refused.push_back({ entry->file, entry->error });
            continue;
        }
        const auto [it, inserted] = byId.emplace(entry->id, entry->file);
        if (!inserted)
            refused.push_back({ entry->file, "duplicate id " + entry->id + " (newer file " + it->second + " wins)" });
    }

    {
        const juce::ScopedLock lock(indexLock_);
        entriesByFile_.swap(fresh);
        fileById_.swap(byId);
        refusedFiles_.swap(refused);
    }
    // The old index (now in `fresh`) is freed here, outside the lock.
    return changed;
}

void PatchFiles::emitFolderStatus()
{
    emit("folderStatus",
         objectWith({ { "path", folder_.getFullPathName() },
                      { "exists", folderExists_ },
                      { "writable", writable_ },
                      { "source", writable_ ? "files" : "browser" },
                      { "error", folderError_.isEmpty() ? juce::var() : juce::var(folderError_) } }));
}

void PatchFiles::emitListing()
{
    ++listingGeneration_;

    std::vector<PatchEntry> entries;
    juce::Array<juce::var> refused;
    {
        const juce::ScopedLock lock(indexLock_);
        entries.reserve(fileById_.size());
        for (const auto& [id, file] : fileById_)
            if (const auto it = entriesByFile_.find(file); it != entriesByFile_.end())
                entries.push_back(it->second);
        for (const auto& r : refusedFiles_)
            refused.add(objectWith({ { "file", r.file }, { "reason", r.reason } }));
    }
    std::sort(entries.begin(), entries.end(), listedBefore);

    // Entries past the budget go without their values; the page fetches a
    // stub's body with "readPatch" when it needs it. The copy is shallow: only
    // the top level is changed, and it is serialised before this returns.
    juce::Array<juce::var> rows;
    juce::int64 total = 0;
    for (const auto& entry : entries) {
        auto row = shallowCopyObject(entry.patch);
        auto* obj = row.getDynamicObject();
        if (total + entry.jsonBytes > kListingBudgetBytes) {
            obj->removeProperty("values");
            obj->setProperty("stub", true);
        } else {
            total += entry.jsonBytes;
        }
        obj->setProperty("file", entry.file);
        obj->setProperty("size", entry.size);
        obj->setProperty("mtime", entry.mtime);
        obj->setProperty("readOnly", !writable_);
        rows.add(row);
    }

    // The refused list goes whole in the last chunk and empty in the others:
    // the page appends "refused" over the chunks of one generation, so any
    // file sent in every chunk would be shown once per chunk.
    const int count = rows.size();
    const int chunks = std::max(1, (count + kEntriesPerChunk - 1) / kEntriesPerChunk);
    for (int k = 0; k < chunks; ++k) {
        juce::Array<juce::var> slice;
        for (int i = k * kEntriesPerChunk; i < std::min(count, (k + 1) * kEntriesPerChunk); ++i)
            slice.add(rows.getReference(i));
        emit("patchesListed",
             objectWith({ { "generation", listingGeneration_ },
                          { "chunk", k },
                          { "chunks", chunks },
                          { "entries", slice },
                          { "favorites", favorites_ },
                          { "acknowledged", acknowledged_ },
                          { "factoryExported", factoryExported_ },
                          { "banks", banks_ },
                          { "refused", k == chunks - 1 ? juce::var(refused) : juce::var(juce::Array<juce::var>()) } }));
    }
}
