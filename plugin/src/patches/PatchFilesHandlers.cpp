// PatchFiles: the handlers of "readPatch", "writePatch", "deletePatch" and
// "writeFavorites", the validation of a patch sent by the page, and the
// writing of patch files and of the library index. Each handler answers; no
// exception leaves a handler. The factory export and the move of the page's
// browser-kept patches are in PatchFilesFactory.cpp and PatchFilesMigration.cpp.
#include "patches/PatchFiles.h"

#include "patches/PatchFileWriter.h"
#include "patches/PatchJson.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

juce::String stringOrEmpty(const juce::var& value)
{
    return value.isString() ? value.toString() : juce::String();
}

// How long an index update waits for another instance's (a few milliseconds of work).
constexpr int kLibraryLockWaitMs = 10000;

// One change: the member `key` of map `map` (an index of PatchFiles::kLibraryMaps) set to
// `to`, or taken away when `to` is void.
struct LibraryEdit {
    int map = 0;
    juce::Identifier key;
    juce::var to;
};

// Checks one change the page sent ({"map", "key", "to"}; "to" null takes the
// member away) and fills `edit`; the error text, empty when it is acceptable.
juce::String readLibraryEdit(const juce::var& given, LibraryEdit& edit)
{
    auto* change = given.getDynamicObject();
    if (change == nullptr)
        return "changes: each change must be an object";
    const auto mapName = stringOrEmpty(change->getProperty("map"));
    const auto& maps = PatchFiles::kLibraryMaps;
    const auto* const found = std::find(std::begin(maps), std::end(maps), mapName);
    if (found == std::end(maps))
        return "changes: unknown map " + mapName.substring(0, 40);
    edit.map = static_cast<int>(found - std::begin(maps));
    const auto& key = change->getProperty("key");
    if (!key.isString() || key.toString().isEmpty())
        return "changes: key must be a non-empty string";
    if (!change->hasProperty("to"))
        return "changes: no value (to) for " + key.toString().substring(0, 80);
    edit.key = key.toString();
    edit.to = change->getProperty("to");
    const bool removes = edit.to.isVoid();
    const auto name = key.toString();
    if (edit.map < 2) {
        // The stars and the answers: a library key, and a colour or a hash.
        const bool stars = edit.map == 0;
        if (!isLibraryKey(name))
            return mapName + ": bad id " + name.substring(0, 80);
        if (!removes && !(stars ? isFavoriteColour(edit.to) : isHashValue(edit.to)))
            return mapName + (stars ? ": bad colour for " : ": bad hash for ") + name;
        return {};
    }
    // A bank's name is checked whether its flags are set or taken away.
    if (const auto error = bankError(name, removes ? juce::var(new juce::DynamicObject()) : edit.to); error.isNotEmpty())
        return error;
    if (!removes)
        edit.to = normaliseBankFlags(edit.to);
    return {};
}

int memberCount(const juce::var& map)
{
    auto* object = map.getDynamicObject();
    return object != nullptr ? object->getProperties().size() : 0;
}

} // namespace

bool PatchFiles::validatePatch(const juce::var& page, juce::var& stored, juce::String& id, juce::String& name,
                               juce::String& error)
{
    id.clear();
    name.clear();
    auto* obj = page.getDynamicObject();
    if (obj == nullptr) {
        error = "patch is not an object";
        return false;
    }
    const auto& givenId = obj->getProperty("id");
    if (!givenId.isString()) {
        error = "id must be a string";
        return false;
    }
    id = givenId.toString();
    if (id.startsWith("factory:")) {
        error = "factory patches are read-only";
        return false;
    }
    if (!isValidId(id)) {
        error = "id must match [A-Za-z0-9_.-]{1,64}";
        return false;
    }
    const auto& givenName = obj->getProperty("name");
    if (!givenName.isString()) {
        error = "name must be a string";
        return false;
    }
    name = givenName.toString();
    if (name.length() < 1 || name.length() > kMaxNameChars) {
        error = "name must be 1 to 120 characters";
        return false;
    }
    if (hasControlCharacter(name)) {
        error = "name contains a control character";
        return false;
    }
    if (obj->hasProperty("values") && obj->getProperty("values").getDynamicObject() == nullptr) {
        error = "values must be an object";
        return false;
    }
    if (obj->hasProperty("routes") && !obj->getProperty("routes").isArray()) {
        error = "routes must be an array";
        return false;
    }
    for (const auto& rule : optionalStringRules) {
        if (obj->hasProperty(rule.key)) {
            error = optionalStringError(rule, obj->getProperty(rule.key));
            if (error.isNotEmpty())
                return false;
        }
    }
    if (obj->hasProperty("factoryId")) {
        error = factoryIdError(obj->getProperty("factoryId"));
        if (error.isNotEmpty())
            return false;
    }

    stored = page.clone();
    auto* copy = stored.getDynamicObject();
    copy->setProperty("schema", "orvane.patch");
    copy->setProperty("id", id);
    copy->removeProperty("favorite");
    copy->removeProperty("favoriteColor");
    copy->removeProperty("factory");
    error.clear();
    return true;
}

bool PatchFiles::writePatchFile(const juce::var& stored, const juce::String& id, const juce::String& name,
                                juce::File& path, juce::String& error)
{
    const auto text = toMultiLineJson(stored);
    if (static_cast<juce::int64>(text.getNumBytesAsUTF8()) > kMaxPatchFileBytes) {
        error = "patch exceeds 4 MB";
        return false;
    }
    if (!writable_) {
        checkFolder();
        if (!writable_) {
            error = "folder not writable: " + folder_.getFullPathName();
            return false;
        }
    }
    // The name is built from a validated id and a stem of [a-z0-9-] only, so
    // the target is always a direct child of the folder. What is there is held
    // to the listing's own rule: a file the listing would refuse (a link out
    // of the folder, a pipe) is refused here with the same reason, and neither
    // it nor what it leads to is touched, so a save answered ok is listed. A
    // link onto the file of another patch (otherPatchBehindLink) is refused
    // as well, and that patch stays listed and readable.
    const auto target = folder_.getChildFile(patchFileName(name, id));
    auto refused = patchFileKindReason(patchFileKind(target, folder_));
    if (refused.isEmpty())
        refused = otherPatchBehindLink(target, id);
    if (refused.isNotEmpty()) {
        error = couldNotWrite(target, juce::Result::fail(refused));
        return false;
    }
    if (const auto written = writeText(target, text); written.failed()) {
        error = couldNotWrite(target, written);
        return false;
    }
    // The saved file takes the place of every other file the index holds
    // with the id: the file the patch had under its former name, and copies
    // made by hand, which the listing, taking the newest file of an id, would
    // show instead of the save when they are dated ahead of it. (A delete
    // takes them all as well.) A name that leads to the file just written (a
    // link, or the file a saved link leads to) is that file, and stays.
    // File's equality follows the platform's rule for names, so the file just
    // written is never taken for another.
    juce::Array<juce::File> removed;
    for (const auto& copy : filesWithId(id)) {
        if (copy == target || isSameFile(copy, target))
            continue;
        if (!removeFile(copy)) {
            indexWrittenFile(target, removed);
            error = "saved as " + target.getFullPathName() + ", but could not remove " + copy.getFullPathName()
                    + ", another file holding id " + id;
            return false;
        }
        removed.add(copy);
    }
    indexWrittenFile(target, removed);
    path = target;
    return true;
}

juce::String PatchFiles::otherPatchBehindLink(const juce::File& target, const juce::String& id)
{
    // A save through a link replaces the file at the end of its chain, and
    // with it what every name leading there holds: it is this patch's file
    // only when each of those names the listing reads is read as this patch.
    // A file no name shows as a patch (a text file the player links the patch
    // to) is written through. A second name of the same file made with a hard
    // link is no concern: the new file takes the end's name alone, and the
    // other name keeps the old one.
    const auto end = linkEndName(target, folder_);
    if (end.isEmpty() || !folder_.getChildFile(end).existsAsFile())
        return {};
    const auto read = [this](const juce::File& file) {
        return readListedEntry(file, folder_, file.getSize(), modificationTimeMs(file));
    };
    const auto linkTo = "a symbolic link to " + end + ", ";

    // The other names first, the file at the end itself and other links
    // leading to it, each read as the listing reads it, under its own name (a
    // file with no usable id of its own is listed under one made from its
    // name). The names are taken from the index, and read outside its lock.
    juce::StringArray listedNames;
    {
        const juce::ScopedLock lock(indexLock_);
        for (const auto& [fileName, entry] : entriesByFile_)
            if (fileName != target.getFileName())
                listedNames.add(fileName);
    }
    for (const auto& other : listedNames) {
        const auto file = folder_.getChildFile(other);
        if (other != end && linkEndName(file, folder_) != end)
            continue;
        const auto entry = read(file);
        if (entry.ok && entry.id == id)
            continue;
        const auto as = other == end ? juce::String() : "as " + other + " is, ";
        return linkTo + as + (entry.ok ? "the file of patch " + entry.id : "a patch file the listing refuses: " + entry.error);
    }
    // The saved name itself, which the listing reads too: a patch of another
    // id that only this link shows would be lost under it.
    if (const auto entry = read(target); entry.ok && entry.id != id)
        return linkTo + "the file of patch " + entry.id;
    return {};
}

void PatchFiles::handleWritePatch(const juce::var& event)
{
    juce::var stored;
    juce::String id, name, error;
    juce::var path;
    bool ok = validatePatch(event.getProperty("patch", juce::var()), stored, id, name, error);
    if (ok) {
        ensureChecked();
        // The folder read afresh, so that the save sees a copy of the patch
        // made since the last scan (writePatchFile).
        scan();
        juce::File written;
        ok = writePatchFile(stored, id, name, written, error);
        if (ok) {
            path = written.getFullPathName();
            error.clear();
        }
    }
    emit("patchWritten", jsonObject({ { "id", id }, { "path", path }, { "ok", ok }, { "error", nullIfEmpty(error) } }));
    // The index learns of the new file after the answer has gone: in a folder
    // whose other files are still to be read, the save is not kept waiting.
    if (ok)
        scan(true);
}

void PatchFiles::storeEntry(const PatchEntry& entry)
{
    const juce::ScopedLock lock(indexLock_);
    entriesByFile_[entry.file] = entry;
}

void PatchFiles::handleReadPatch(const juce::var& event)
{
    const auto id = stringOrEmpty(event.getProperty("id", juce::var()));
    auto reply = [&](const juce::var& patch, const juce::String& error) {
        emit("patchRead", jsonObject({ { "id", id }, { "patch", patch }, { "ok", error.isEmpty() }, { "error", nullIfEmpty(error) } }));
    };
    if (!isValidId(id)) {
        reply({}, "invalid id");
        return;
    }
    ensureChecked();
    auto file = fileForId(id);
    if (file == juce::File()) {
        scan();
        file = fileForId(id);
    }
    if (file == juce::File() || !file.existsAsFile()) {
        reply({}, "no patch with that id");
        return;
    }
    // The patch is written into the answer's text as it is read.
    probe("read:" + file.getFileName());
    juce::MemoryOutputStream answer;
    answer << "{\"id\": ";
    writeSingleLineJson(answer, id);
    answer << ", \"patch\": ";
    PatchEntry entry;
    if (!readWholePatch(file, folder_, file.getSize(), modificationTimeMs(file), entry, answer,
                        [this] { return urgentRequestWaiting(); })) {
        // A save, delete or star change came meanwhile: it goes first, and
        // this read again after it, still ahead of the reads queued behind it.
        putBack(1, event);
        return;
    }
    if (!entry.ok) {
        reply({}, entry.error);
        return;
    }
    answer << ", \"ok\": true, \"error\": null}";
    emitText("patchRead", answer.toUTF8());
    storeEntry(entry);
}

void PatchFiles::handleDeletePatch(const juce::var& event)
{
    const auto id = stringOrEmpty(event.getProperty("id", juce::var()));
    auto reply = [&](const juce::String& error) {
        emit("patchDeleted", jsonObject({ { "id", id }, { "ok", error.isEmpty() }, { "error", nullIfEmpty(error) } }));
    };
    if (id.startsWith("factory:")) {
        reply("factory patches are read-only");
        return;
    }
    if (!isValidId(id)) {
        reply("invalid id");
        return;
    }
    ensureChecked();
    // Every file that carries the id goes, not only the one listed under it:
    // a copy made by hand would otherwise come back under the id, older. The
    // folder is read afresh first, so a copy made since the last scan is seen.
    scan();
    const auto copies = filesWithId(id);
    if (copies.isEmpty()) {
        reply("no patch with that id");
        return;
    }
    for (const auto& file : copies) {
        if (!removeFile(file)) {
            scan();
            reply("could not delete " + file.getFullPathName());
            return;
        }
    }
    scan();
    if (const auto left = filesWithId(id); !left.isEmpty()) {
        reply("could not delete " + left[0].getFullPathName());
        return;
    }
    reply({});
}

juce::Array<juce::File> PatchFiles::filesWithId(const juce::String& id)
{
    juce::Array<juce::File> found;
    const juce::ScopedLock lock(indexLock_);
    for (const auto& [name, entry] : entriesByFile_)
        if (entry.ok && entry.id == id)
            found.add(folder_.getChildFile(name));
    return found;
}

void PatchFiles::handleWriteFavorites(const juce::var& event)
{
    auto fail = [&](const juce::String& error) {
        emit("favoritesWritten", jsonObject({ { "ok", false }, { "error", error } }));
    };
    // The page sends each change the player made as it was made: a member of
    // one map set to a value, or taken away. Applied in order over what the
    // file holds now, they touch nothing else, so a star another instance
    // (or an earlier change still on its way) wrote stays as it is.
    const auto* given = event.getProperty("changes", {}).getArray();
    if (given == nullptr) {
        fail("changes must be an array");
        return;
    }
    if (given->size() > kMaxLibraryChanges) {
        fail("more than " + juce::String(kMaxLibraryChanges) + " changes");
        return;
    }
    std::vector<LibraryEdit> edits(static_cast<size_t>(given->size()));
    for (int i = 0; i < given->size(); ++i) {
        if (const auto error = readLibraryEdit(given->getReference(i), edits[static_cast<size_t>(i)]); error.isNotEmpty()) {
            fail(error);
            return;
        }
    }

    ensureChecked();
    // The file as this instance last read or wrote it: a file that changed
    // since holds another instance's changes, which the page is then shown.
    const auto known = libraryStamp_;
    bool othersWrote = false;
    juce::String error;
    const bool written = writeLibrary(
        [&](LibraryIndex& index) -> juce::String {
            othersWrote = libraryStampOnDisk() != known;
            juce::var* maps[] = { &index.favorites, &index.acknowledged, &index.banks };
            const int before[] = { memberCount(index.favorites), memberCount(index.acknowledged), memberCount(index.banks) };
            for (const auto& edit : edits) {
                auto* map = maps[edit.map]->getDynamicObject();
                // What the file held under the key and this version did not
                // read goes with the member; a bank's other members stay
                // beside a flag that is set.
                if (edit.to.isVoid() || edit.map < 2)
                    index.unread[edit.map].getDynamicObject()->removeProperty(edit.key);
                if (edit.to.isVoid())
                    map->removeProperty(edit.key);
                else
                    map->setProperty(edit.key, edit.to);
            }
            // Only a request that raises a map's count past its limit is
            // refused: an index already past it (stars merged by hand, which
            // are read whole) still takes every change that lowers the count
            // or keeps it, an unstar or a new colour among them.
            const struct {
                int limit;
                const char* refusal;
            } limits[] = { { kMaxFavourites, "more than 4096 favourites" },
                           { kMaxAcknowledgements, "more than 4096 acknowledgements" },
                           { kMaxBanks, "more than 256 banks" } };
            for (int m = 0; m < 3; ++m) {
                const int after = memberCount(*maps[m]);
                if (after > limits[m].limit && after > before[m])
                    return limits[m].refusal;
            }
            return {};
        },
        error);
    if (!written) {
        fail(error);
        return;
    }
    // The folder changed because of this write alone: keep the poll quiet.
    lastFolderMtime_ = modificationTimeMs(folder_);
    emit("favoritesWritten", jsonObject({ { "ok", true }, { "error", juce::var() } }));
    if (othersWrote)
        emitListing();
}

bool PatchFiles::isLibraryMember(const juce::String& name)
{
    return name == "schema" || name == "version" || name == "factoryExported"
           || std::find(std::begin(kLibraryMaps), std::end(kLibraryMaps), name) != std::end(kLibraryMaps);
}

juce::var PatchFiles::libraryDocument(const LibraryIndex& index)
{
    // Each map as this version holds it, then what the file held beside it
    // and this version did not read. A bank the file held with more than its
    // flag is written as it was while its flag is unchanged, else with its
    // members and the flag set over them.
    const juce::var* taken[] = { &index.favorites, &index.acknowledged, &index.banks };
    juce::var written[3];
    for (int m = 0; m < 3; ++m) {
        auto* unread = index.unread[m].getDynamicObject();
        if (unread == nullptr || unread->getProperties().isEmpty()) {
            written[m] = *taken[m];
            continue;
        }
        written[m] = shallowCopyObject(*taken[m]);
        auto* out = written[m].getDynamicObject();
        for (const auto& member : unread->getProperties()) {
            if (!out->hasProperty(member.name)) {
                out->setProperty(member.name, member.value);
                continue;
            }
            const auto flags = out->getProperty(member.name);
            if (m != 2 || member.value.getDynamicObject() == nullptr || flags.getDynamicObject() == nullptr)
                continue;
            if (toSingleLineJson(normaliseBankFlags(member.value)) == toSingleLineJson(flags)) {
                out->setProperty(member.name, member.value);
            } else {
                auto bank = shallowCopyObject(member.value);
                for (const auto& flag : flags.getDynamicObject()->getProperties())
                    bank.getDynamicObject()->setProperty(flag.name, flag.value);
                out->setProperty(member.name, bank);
            }
        }
    }
    auto document = jsonObject({ { "schema", "orvane.library" },
                                 { "version", 1 },
                                 { "favorites", written[0] },
                                 { "acknowledged", written[1] },
                                 { "factoryExported", index.factoryExported },
                                 { "banks", written[2] } });
    if (auto* unknown = index.unknown.getDynamicObject())
        for (const auto& member : unknown->getProperties())
            document.getDynamicObject()->setProperty(member.name, member.value);
    return document;
}

bool PatchFiles::writeLibrary(const LibraryChange& change, juce::String& error)
{
    error.clear();
    if (!writable_)
        checkFolder();
    if (!writable_) {
        error = couldNotWrite(libraryFile_, juce::Result::fail("the folder cannot be written"));
        loadLibrary();
        return false;
    }
    if (!folder_.isDirectory())
        folder_.createDirectory();
    // Read, changed and written while no other instance can do the same.
    const FolderLock lock(folder_, FolderLock::Mode::exclusive, kLibraryLockWaitMs);
    if (lock.busy()) {
        error = couldNotWrite(libraryFile_, juce::Result::fail("another Orvane kept the patch folder locked"));
        loadLibrary();
        return false;
    }
    auto index = readLibraryFile();
    // An index that is there but cannot be read is never written over: the
    // stars, answers and bank flags it holds would go with it.
    if (index.unreadable.isNotEmpty()) {
        error = couldNotWrite(libraryFile_, juce::Result::fail("it could not be read: " + index.unreadable
                                                               + "; it is left as it is until it is fixed or removed"));
        libraryStamp_ = libraryStampOnDisk();
        adoptLibrary(index);
        return false;
    }
    if (const auto refused = change(index); refused.isNotEmpty()) {
        error = refused;
        loadLibrary();
        return false;
    }
    const auto written = writeText(libraryFile_, toMultiLineJson(libraryDocument(index)), lock.held());
    if (written.failed())
        error = couldNotWrite(libraryFile_, written);
    // What could not be written is not kept as if it were: the index in
    // memory is what the file holds, so the next listing tells the truth.
    if (written.wasOk()) {
        libraryStamp_ = libraryStampOnDisk();
        adoptLibrary(index);
    } else {
        loadLibrary();
    }
    return written.wasOk();
}
