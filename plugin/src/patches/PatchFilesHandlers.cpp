// PatchFiles: the handlers of "readPatch", "writePatch", "deletePatch" and
// "writeFavorites", the validation of a patch sent by the page, and the
// writing of patch files and of the library index. Each handler answers; no
// exception leaves a handler. The factory export and the move of the page's
// browser-kept patches are in PatchFilesFactory.cpp and PatchFilesMigration.cpp.
#include "patches/PatchFiles.h"

#include "patches/PatchJson.h"

namespace {

juce::String stringOrEmpty(const juce::var& value)
{
    return value.isString() ? value.toString() : juce::String();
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
    if (!writeText(target, text)) {
        error = "could not write " + target.getFullPathName();
        return false;
    }
    // File's equality follows the platform's rule for names, so the file just
    // written is never taken for the old one.
    if (previous != juce::File() && previous != target && previous.existsAsFile())
        removeFile(previous);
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
            scan();
            path = written.getFullPathName();
            error.clear();
        }
    }
    emit("patchWritten", jsonObject({ { "id", id }, { "path", path }, { "ok", ok }, { "error", nullIfEmpty(error) } }));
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
    const auto entry = readEntry(file, file.getSize(), modificationTimeMs(file));
    if (!entry.ok) {
        reply({}, entry.error);
        return;
    }
    storeEntry(entry);
    reply(entry.patch, {});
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
    auto file = fileForId(id);
    if (file == juce::File()) {
        scan();
        file = fileForId(id);
    }
    if (file == juce::File() || !file.existsAsFile()) {
        reply("no patch with that id");
        return;
    }
    if (!removeFile(file)) {
        reply("could not delete " + file.getFullPathName());
        return;
    }
    scan();
    reply({});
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
    favorites_ = newFavourites;
    acknowledged_ = newAcknowledged;
    if (hasBanks)
        banks_ = newBanks;
    if (!writeLibrary()) {
        fail("could not write " + libraryFile_.getFullPathName());
        return;
    }
    // The folder changed because of this write alone: keep the poll quiet.
    lastFolderMtime_ = modificationTimeMs(folder_);
    emit("favoritesWritten", jsonObject({ { "ok", true }, { "error", juce::var() } }));
}

juce::var PatchFiles::libraryDocument() const
{
    return jsonObject({ { "schema", "orvane.library" },
                    { "version", 1 },
                    { "favorites", favorites_ },
                    { "acknowledged", acknowledged_ },
                    { "factoryExported", factoryExported_ },
                    { "banks", banks_ } });
}

bool PatchFiles::writeLibrary()
{
    if (!writable_)
        checkFolder();
    bool written = false;
    if (writable_) {
        if (!folder_.isDirectory())
            folder_.createDirectory();
        written = writeText(libraryFile_, toMultiLineJson(libraryDocument()));
    }
    // What could not be written is not kept as if it were: the index goes
    // back to what the file holds, so the next listing tells the truth.
    if (!written)
        loadLibrary();
    return written;
}
