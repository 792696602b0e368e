// PatchFiles: the folder check, the library index, the file index kept by
// scanning, and the listing sent to the page in chunks.
#include "patches/PatchFiles.h"

#include "patches/FactoryBank.h"
#include "patches/PatchFileWriter.h"
#include "patches/PatchJson.h"

#include <algorithm>

#if !JUCE_WINDOWS
    #include <sys/stat.h>
#endif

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

bool isStemCharacter(juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

bool isStem(const juce::String& stem)
{
    if (stem.isEmpty())
        return false;
    for (auto p = stem.getCharPointer(); !p.isEmpty();)
        if (!isStemCharacter(p.getAndAdvance()))
            return false;
    return true;
}

// What the folder check's probe stands for: each check makes a temporary file
// for it ("._temp<8 hex digits>.orvane-write-probe") and removes it at once.
// Older versions made a file of exactly this name.
const char* const kWriteProbeName = ".orvane-write-probe";

// The names this library writes in the folder: a patch file (stem "." id ".json"),
// the library index or the write probe; in "Factory": a factory file (stem
// ".json") or the marker.
bool isOwnFolderFile(const juce::String& name)
{
    if (name == "library.json" || name == kWriteProbeName)
        return true;
    if (!name.endsWith(".json"))
        return false;
    const auto base = name.dropLastCharacters(5);
    const int dot = base.indexOfChar('.');
    return dot > 0 && isStem(base.substring(0, dot)) && isValidPatchId(base.substring(dot + 1));
}

bool isOwnFactoryFile(const juce::String& name)
{
    return name == ".bank-version" || (name.endsWith(".json") && isStem(name.dropLastCharacters(5)));
}

} // namespace

void PatchFiles::handleList()
{
    // A list request always looks at the disk afresh.
    checkFolder();
    loadLibrary();
    if (writable_) {
        removeLeftovers();
        // The factory export when the exported copy is stale; a failure here is
        // not reported (the next listing tries again).
        int written = 0;
        juce::String error;
        if (exportFactoryBank(false, {}, written, error) && written > 0) {
            const auto version = bankVersionOf(compiledBank());
            writeLibrary(
                [version](LibraryIndex& index) {
                    index.factoryExported = version;
                    return juce::String();
                },
                error);
        }
    }
    scan(true);
    if (threadShouldExit())
        return;
    // A request came while the folder was read: it goes first, and the
    // listing goes on after it from where the scan stopped.
    if (scanStopped_) {
        enqueue(0, {});
        return;
    }
    emitFolderStatus();
    emitListing();
}

void PatchFiles::removeLeftovers()
{
    // The temporary files of killed writes, and the probes of killed checks.
    const auto announce = [this](const juce::String& name) { probe("delete:" + name); };
    removeAbandonedTemporaryFiles(folder_, isOwnFolderFile, announce);
    if (factoryFolder_.isDirectory())
        removeAbandonedTemporaryFiles(factoryFolder_, isOwnFactoryFile, announce);
    // An older version's probe, an empty file of the fixed name, once it is as
    // old as an abandoned temporary file: such a version checking the folder
    // beside this one right now keeps the probe it just made.
    const auto oldProbe = folder_.getChildFile(kWriteProbeName);
    const auto age = juce::Time::getCurrentTime() - oldProbe.getLastModificationTime();
    if (!oldProbe.isSymbolicLink() && oldProbe.existsAsFile() && oldProbe.getSize() == 0
        && age.inSeconds() >= kAbandonedAfterSeconds)
        removeFile(oldProbe);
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
        // The probe is a file of this check's own (PatchFileWriter.h): another
        // instance checking the folder at the same time makes and removes its
        // own, so neither takes the other's for a leftover or sees it vanish,
        // and the folder is found not writable only when making a file in it
        // failed, for the reason it failed.
        probe("write:" + juce::String(kWriteProbeName));
        const auto made = probeFolderWrite(folder_, kWriteProbeName, [this](const juce::String& name) { probe("delete:" + name); });
        writable_ = made.wasOk();
        if (!writable_) {
            folderError_ = "could not write inside " + folder_.getFullPathName();
            if (made.getErrorMessage().isNotEmpty())
                folderError_ << " (" << made.getErrorMessage() << ")";
        }
    }
    folderChecked_ = true;
}

PatchFiles::FileStamp PatchFiles::libraryStampOnDisk() const
{
    FileStamp stamp;
#if !JUCE_WINDOWS
    // Through a link: a write replaces the file the link leads to.
    struct stat st {};
    if (::stat(libraryFile_.getFullPathName().toRawUTF8(), &st) == 0) {
        stamp.device = static_cast<juce::uint64>(st.st_dev);
        stamp.inode = static_cast<juce::uint64>(st.st_ino);
        stamp.size = static_cast<juce::int64>(st.st_size);
        stamp.mtimeNs = static_cast<juce::int64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
#else
    if (libraryFile_.existsAsFile()) {
        stamp.size = libraryFile_.getSize();
        stamp.mtimeNs = libraryFile_.getLastModificationTime().toMilliseconds() * 1000000;
    }
#endif
    return stamp;
}

PatchFiles::LibraryIndex PatchFiles::readLibraryFile()
{
    LibraryIndex index;
    for (auto* map : { &index.favorites, &index.acknowledged, &index.banks, &index.unread[0], &index.unread[1],
                       &index.unread[2], &index.unknown })
        *map = juce::var(new juce::DynamicObject());

    // The index may be a link to a file kept elsewhere (a synced folder): it
    // is read through the link, as it is written. A pipe or an endless device
    // is not read, and the read is bounded. No file (or a pipe or device,
    // which holds no index a write could lose, or a link to a file not made
    // yet, or into a folder not made yet) is an empty index; a file that is
    // there but cannot be read says why.
    if (const auto patch = linkedPatchFileName(libraryFile_, folder_); patch.isNotEmpty()) {
        index.unreadable = "a symbolic link to " + patch + ", a patch file of the folder";
        return index;
    }
    const auto kind = patchFileKind(libraryFile_, folder_);
    if (kind == PatchFileKind::missing || kind == PatchFileKind::notRegular || kind == PatchFileKind::linkIntoMissingFolder
        || (kind == PatchFileKind::linkOutside && !libraryFile_.exists()))
        return index;
    probe("read:" + libraryFile_.getFileName());
    juce::MemoryBlock bytes;
    if (!readBounded(libraryFile_, kMaxLibraryFileBytes, bytes, index.unreadable))
        return index;
    if (bytes.getSize() > static_cast<size_t>(kMaxLibraryFileBytes)) {
        index.unreadable = "larger than 16 MB";
        return index;
    }
    // An empty file holds nothing that a write could lose.
    const auto* text = static_cast<const char*>(bytes.getData());
    if (std::all_of(text, text + bytes.getSize(), [](char c) { return juce::CharacterFunctions::isWhitespace(c); }))
        return index;
    juce::var parsed;
    if (const auto parse = parseJsonBytes(bytes.getData(), bytes.getSize(), parsed); parse.failed()) {
        index.unreadable = "not JSON: " + parse.getErrorMessage();
        return index;
    }
    auto* library = parsed.getDynamicObject();
    if (library == nullptr) {
        index.unreadable = "not a JSON object";
        return index;
    }

    // Each map is taken whole, however many members it holds past its limit
    // (a change is judged by what it does to the count: writeFavorites), and
    // what is not taken is kept aside for the next write.
    juce::var* taken[] = { &index.favorites, &index.acknowledged, &index.banks };
    for (int m = 0; m < 3; ++m) {
        auto* given = library->getProperty(kLibraryMaps[m]).getDynamicObject();
        if (given == nullptr)
            continue;
        for (const auto& member : given->getProperties()) {
            const auto key = member.name.toString();
            bool takes = false;
            if (m == 2)
                takes = bankError(key, member.value).isEmpty();
            else
                takes = isLibraryKey(key) && (m == 0 ? isFavoriteColour(member.value) : isHashValue(member.value));
            if (!takes) {
                index.unread[m].getDynamicObject()->setProperty(member.name, member.value);
                continue;
            }
            if (m < 2) {
                taken[m]->getDynamicObject()->setProperty(member.name, member.value);
                continue;
            }
            // A bank's flag is what the browser reads of it; the bank as the file holds it is kept when it is more.
            const auto flags = normaliseBankFlags(member.value);
            taken[m]->getDynamicObject()->setProperty(member.name, flags);
            if (toSingleLineJson(flags) != toSingleLineJson(member.value))
                index.unread[m].getDynamicObject()->setProperty(member.name, member.value);
        }
    }
    for (const auto& member : library->getProperties())
        if (!isLibraryMember(member.name.toString()))
            index.unknown.getDynamicObject()->setProperty(member.name, member.value);
    if (library->hasProperty("factoryExported"))
        index.factoryExported = integerOf(library->getProperty("factoryExported"));
    return index;
}

void PatchFiles::adoptLibrary(const LibraryIndex& index)
{
    favorites_ = index.favorites;
    acknowledged_ = index.acknowledged;
    banks_ = index.banks;
    factoryExported_ = index.factoryExported;
    libraryUnreadable_ = index.unreadable;
}

void PatchFiles::loadLibrary()
{
    // The stamp first: a write that lands in between is seen by the next poll.
    libraryStamp_ = libraryStampOnDisk();
    adoptLibrary(readLibraryFile());
}

PatchEntry PatchFiles::readEntry(const juce::File& file, juce::int64 size, juce::int64 mtime)
{
    probe("read:" + file.getFileName());
    return readListedEntry(file, folder_, size, mtime);
}

bool PatchFiles::scan(bool yields)
{
    scanStopped_ = false;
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
                continue;
            }
            if (yields && requestWaiting()) {
                // The files not read yet keep their entries until the scan goes
                // on; the poll will not take the folder's time as scanned.
                for (const auto& [oldName, entry] : old)
                    fresh.emplace(oldName, entry);
                scanStopped_ = true;
                lastFolderMtime_ = 0;
                break;
            }
            fresh[name] = readEntry(file, size, mtime);
            changed = true;
        }
    }
    if (fresh.size() != old.size())
        changed = true;
    installIndex(fresh);
    // The old index (now in `fresh`) is freed here, outside the lock.
    return changed;
}

void PatchFiles::installIndex(std::map<juce::String, PatchEntry>& fresh)
{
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
}

void PatchFiles::indexWrittenFile(const juce::File& written, const juce::Array<juce::File>& removed)
{
    auto entry = readEntry(written, written.getSize(), modificationTimeMs(written));
    std::map<juce::String, PatchEntry> fresh;
    {
        const juce::ScopedLock lock(indexLock_);
        fresh = entriesByFile_;
    }
    fresh[entry.file] = std::move(entry);
    for (const auto& file : removed)
        fresh.erase(file.getFileName());
    installIndex(fresh);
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

    // Entries within the budget go whole, streamed from their files one at a
    // time into their chunk's text; the others (and a file that changed since
    // it was scanned) go as stubs, with the listed members alone, and the page
    // fetches a stub's body with "readPatch" when it needs it. So a listing
    // holds one chunk's text and at most one file at once.
    //
    // The refused list goes whole in the last chunk and empty in the others:
    // the page appends "refused" over the chunks of one generation, so any
    // file sent in every chunk would be shown once per chunk.
    const int count = static_cast<int>(entries.size());
    const int chunks = std::max(1, (count + kEntriesPerChunk - 1) / kEntriesPerChunk);
    juce::int64 total = 0;
    for (int k = 0; k < chunks; ++k) {
        juce::MemoryOutputStream text;
        text << "{\"generation\": " << listingGeneration_ << ", \"chunk\": " << k << ", \"chunks\": " << chunks
             << ", \"entries\": [";
        for (int i = k * kEntriesPerChunk; i < std::min(count, (k + 1) * kEntriesPerChunk); ++i) {
            if (threadShouldExit())
                return;
            const auto& entry = entries[static_cast<size_t>(i)];
            if (i > k * kEntriesPerChunk)
                text << ", ";
            juce::MemoryOutputStream row;
            row << "{";
            bool wroteAny = false;
            bool whole = false;
            if (total + entry.jsonBytes <= kListingBudgetBytes) {
                probe("reread:" + entry.file);
                whole = writeWholePatchMembers(folder_.getChildFile(entry.file), folder_, entry, row, wroteAny);
            }
            if (whole) {
                total += entry.jsonBytes;
                row << (wroteAny ? ", " : "") << "\"file\": ";
                writeSingleLineJson(row, entry.file);
                row << ", \"size\": " << entry.size << ", \"mtime\": " << entry.mtime << ", \"readOnly\": "
                    << (writable_ ? "false" : "true") << "}";
                text << row;
                continue;
            }
            auto stub = shallowCopyObject(entry.patch);
            auto* obj = stub.getDynamicObject();
            obj->setProperty("stub", true);
            obj->setProperty("file", entry.file);
            obj->setProperty("size", entry.size);
            obj->setProperty("mtime", entry.mtime);
            obj->setProperty("readOnly", !writable_);
            writeSingleLineJson(text, stub);
        }
        text << "], \"favorites\": ";
        writeSingleLineJson(text, favorites_);
        text << ", \"acknowledged\": ";
        writeSingleLineJson(text, acknowledged_);
        text << ", \"factoryExported\": " << factoryExported_ << ", \"banks\": ";
        writeSingleLineJson(text, banks_);
        // An index that could not be read is shown with its reason, as a
        // refused patch file is: its stars are not in this listing.
        text << ", \"libraryError\": ";
        writeSingleLineJson(text, nullIfEmpty(libraryUnreadable_));
        text << ", \"refused\": ";
        writeSingleLineJson(text, k == chunks - 1 ? juce::var(refused) : juce::var(juce::Array<juce::var>()));
        text << "}";
        emitText("patchesListed", text.toUTF8());
    }
}
