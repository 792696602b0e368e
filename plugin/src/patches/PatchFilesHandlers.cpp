// PatchFiles: the handlers of "readPatch", "writePatch", "deletePatch" and
// "writeFavorites", the validation of a patch sent by the page, and the
// writing of patch files and of the library index. Each handler answers; no
// exception leaves a handler. The factory export and the move of the page's
// browser-kept patches are in PatchFilesFactory.cpp and PatchFilesMigration.cpp.
#include "patches/PatchFiles.h"

#include "patches/PatchFileWriter.h"
#include "patches/PatchJson.h"

namespace {

juce::String stringOrEmpty(const juce::var& value)
{
    return value.isString() ? value.toString() : juce::String();
}

// How long an index update waits for another instance's (a few milliseconds of work).
constexpr int kLibraryLockWaitMs = 10000;

bool sameValue(const juce::var& a, const juce::var& b)
{
    return toSingleLineJson(a) == toSingleLineJson(b);
}

// Writes into `target` each member `now` sets differently from `was`, and
// removes from it each member `was` had that `now` has not.
void applyChanges(juce::var& target, const juce::var& was, const juce::var& now)
{
    auto* into = target.getDynamicObject();
    if (into == nullptr)
        return;
    auto* before = was.getDynamicObject();
    auto* after = now.getDynamicObject();
    if (after != nullptr)
        for (const auto& member : after->getProperties())
            if (before == nullptr || !before->hasProperty(member.name) || !sameValue(before->getProperty(member.name), member.value))
                into->setProperty(member.name, member.value);
    if (before != nullptr)
        for (const auto& member : before->getProperties())
            if (after == nullptr || !after->hasProperty(member.name))
                into->removeProperty(member.name);
}

// The same keys with the same values, in any order.
bool sameMembers(const juce::var& a, const juce::var& b)
{
    auto* x = a.getDynamicObject();
    auto* y = b.getDynamicObject();
    const int xs = x != nullptr ? x->getProperties().size() : 0;
    const int ys = y != nullptr ? y->getProperties().size() : 0;
    if (xs != ys)
        return false;
    if (xs == 0)
        return true;
    for (const auto& member : x->getProperties())
        if (!y->hasProperty(member.name) || !sameValue(y->getProperty(member.name), member.value))
            return false;
    return true;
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
    // the target is always a direct child of the folder.
    const auto target = folder_.getChildFile(patchFileName(name, id));
    const auto previous = fileForId(id);
    if (const auto written = writeText(target, text); written.failed()) {
        error = couldNotWrite(target, written);
        return false;
    }
    // File's equality follows the platform's rule for names, so the file just
    // written is never taken for the old one.
    const bool renamed = previous != juce::File() && previous != target && previous.existsAsFile();
    if (renamed)
        removeFile(previous);
    indexWrittenFile(target, renamed && !previous.existsAsFile() ? previous : juce::File());
    path = target;
    return true;
}

void PatchFiles::handleWritePatch(const juce::var& event)
{
    juce::var stored;
    juce::String id, name, error;
    juce::var path;
    bool ok = validatePatch(event.getProperty("patch", juce::var()), stored, id, name, error);
    if (ok) {
        ensureChecked();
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
    auto* request = event.getDynamicObject();
    const auto given = [&](const char* key) { return request != nullptr ? request->getProperty(key) : juce::var(); };
    const auto f = given("favorites");
    const auto a = given("acknowledged");
    if (!f.isVoid() && f.getDynamicObject() == nullptr) {
        fail("favorites must be an object");
        return;
    }
    if (!a.isVoid() && a.getDynamicObject() == nullptr) {
        fail("acknowledged must be an object");
        return;
    }

    auto* favourites = new juce::DynamicObject();
    juce::var newFavourites(favourites);
    if (auto* obj = f.getDynamicObject()) {
        if (obj->getProperties().size() > kMaxFavourites) {
            fail("more than 4096 favourites");
            return;
        }
        for (const auto& member : obj->getProperties()) {
            const auto key = member.name.toString();
            if (!isLibraryKey(key)) {
                fail("favorites: bad id " + key);
                return;
            }
            if (!isFavoriteColour(member.value)) {
                fail("favorites: bad colour for " + key);
                return;
            }
            favourites->setProperty(member.name, member.value);
        }
    }

    auto* acknowledgements = new juce::DynamicObject();
    juce::var newAcknowledged(acknowledgements);
    if (auto* obj = a.getDynamicObject()) {
        if (obj->getProperties().size() > kMaxAcknowledgements) {
            fail("more than 4096 acknowledgements");
            return;
        }
        for (const auto& member : obj->getProperties()) {
            const auto key = member.name.toString();
            if (!isLibraryKey(key)) {
                fail("acknowledged: bad id " + key);
                return;
            }
            if (!isHashValue(member.value)) {
                fail("acknowledged: bad hash for " + key);
                return;
            }
            acknowledgements->setProperty(member.name, member.value);
        }
    }

    const bool hasBanks = request != nullptr && request->hasProperty("banks");
    juce::var newBanks;
    if (hasBanks) {
        auto* obj = request->getProperty("banks").getDynamicObject();
        if (obj == nullptr) {
            fail("banks must be an object");
            return;
        }
        if (obj->getProperties().size() > kMaxBanks) {
            fail("more than 256 banks");
            return;
        }
        auto* banks = new juce::DynamicObject();
        newBanks = juce::var(banks);
        for (const auto& member : obj->getProperties()) {
            if (const auto error = bankError(member.name.toString(), member.value); error.isNotEmpty()) {
                fail(error);
                return;
            }
            banks->setProperty(member.name, normaliseBankFlags(member.value));
        }
    }

    ensureChecked();
    // The page sends its whole maps; what it changed is what differs from the
    // maps it had ("was", when it says so; else the maps this instance last
    // listed to it or had from it). Only those keys are written over what the
    // file holds now, so the stars of another instance are kept.
    const auto was = given("was");
    auto base = [&](const char* key, const juce::var& listed) {
        const auto& sent = was.getProperty(key, {});
        return sent.getDynamicObject() != nullptr ? sent : listed;
    };
    const auto favouritesWere = base("favorites", pageView_.favorites);
    const auto acknowledgementsWere = base("acknowledged", pageView_.acknowledged);
    const auto banksWere = base("banks", pageView_.banks);

    juce::String error;
    const bool written = writeLibrary(
        [&](LibraryIndex& index) {
            applyChanges(index.favorites, favouritesWere, newFavourites);
            applyChanges(index.acknowledged, acknowledgementsWere, newAcknowledged);
            if (hasBanks)
                applyChanges(index.banks, banksWere, newBanks);
        },
        error);
    if (!written) {
        // The page's view stays what it was, so its next write brings this
        // change again.
        fail(error);
        return;
    }
    pageView_.favorites = newFavourites;
    pageView_.acknowledged = newAcknowledged;
    if (hasBanks)
        pageView_.banks = newBanks;
    // The folder changed because of this write alone: keep the poll quiet.
    lastFolderMtime_ = modificationTimeMs(folder_);
    emit("favoritesWritten", jsonObject({ { "ok", true }, { "error", juce::var() } }));
    // The file held changes of another instance the page has not seen: it
    // gets the index as it now stands.
    if (!sameMembers(favorites_, newFavourites) || !sameMembers(acknowledged_, newAcknowledged)
        || (hasBanks && !sameMembers(banks_, newBanks)))
        emitListing();
}

juce::var PatchFiles::libraryDocument(const LibraryIndex& index)
{
    return jsonObject({ { "schema", "orvane.library" },
                        { "version", 1 },
                        { "favorites", index.favorites },
                        { "acknowledged", index.acknowledged },
                        { "factoryExported", index.factoryExported },
                        { "banks", index.banks } });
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
    change(index);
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
