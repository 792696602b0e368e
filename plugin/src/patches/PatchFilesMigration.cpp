// PatchFiles: moving the patches and stars a page kept in its own browser
// storage into the folder ("migrateFromBrowserStore"). Each patch is
// validated and written like a "writePatch", unless the folder already holds
// a file for its id: the folder is never overwritten, and a star already in
// the library index keeps its colour. The answer says which patches failed
// and, in "error", a library index that could not be written (the stars then
// were not kept); it is followed by the folder status and a full listing.
#include "patches/PatchFiles.h"

#include "patches/PatchJson.h"

#include <utility>
#include <vector>

namespace {

// One failed element: the validated id and name when there are any, else
// whatever the element itself holds under "id" and "name" (null when absent).
void addMigrationFailure(juce::Array<juce::var>& failed, const juce::var& element, const juce::String& id,
                         const juce::String& name, const juce::String& error)
{
    auto own = [&](const char* key) {
        auto* object = element.getDynamicObject();
        return object != nullptr && object->hasProperty(key) ? object->getProperty(key) : juce::var();
    };
    failed.add(jsonObject({ { "id", id.isNotEmpty() ? juce::var(id) : own("id") },
                            { "name", name.isNotEmpty() ? juce::var(name) : own("name") },
                            { "error", error } }));
}

} // namespace

void PatchFiles::handleMigrate(const juce::var& event)
{
    ensureChecked();
    scan();
    int written = 0;
    int skipped = 0;
    juce::Array<juce::var> failed;
    // The stars the move brings, in order; each is added to the index as the
    // file holds it when it is written, unless that already has a star for the id.
    std::vector<std::pair<juce::String, juce::var>> stars;

    if (const auto* patches = event.getProperty("patches", {}).getArray()) {
        for (const auto& element : *patches) {
            if (threadShouldExit())
                return;
            juce::var stored;
            juce::String id, name, error;
            if (!validatePatch(element, stored, id, name, error)) {
                addMigrationFailure(failed, element, id, name, error);
                continue;
            }
            if (fileForId(id) != juce::File()) {
                ++skipped;
                continue;
            }
            juce::File file;
            if (!writePatchFile(stored, id, name, file, error)) {
                addMigrationFailure(failed, element, id, name, error);
                continue;
            }
            ++written;
            if (static_cast<bool>(element.getProperty("favorite", {}))) {
                const auto& colour = element.getProperty("favoriteColor", {});
                stars.emplace_back(id, isFavoriteColour(colour) ? colour : juce::var(""));
            }
            // A later element with this id in the same request is skipped.
            const juce::ScopedLock lock(indexLock_);
            fileById_[id] = file.getFileName();
        }
    }

    const int patchStars = static_cast<int>(stars.size());
    if (auto* given = event.getProperty("favorites", {}).getDynamicObject())
        for (const auto& member : given->getProperties())
            if (isLibraryKey(member.name.toString()) && isFavoriteColour(member.value))
                stars.emplace_back(member.name.toString(), member.value);

    // The stars live in the index alone: a failed write loses them, and the
    // page must not take the move as done.
    juce::String libraryError;
    writeLibrary(
        [&](LibraryIndex& index) -> juce::String {
            auto* favourites = index.favorites.getDynamicObject();
            int added = 0;
            for (int i = 0; i < static_cast<int>(stars.size()); ++i) {
                const bool fromTheMap = i >= patchStars;
                if (fromTheMap && added >= kMaxMigratedStars)
                    break;
                const juce::Identifier key(stars[static_cast<size_t>(i)].first);
                if (favourites->hasProperty(key))
                    continue;
                favourites->setProperty(key, stars[static_cast<size_t>(i)].second);
                added += fromTheMap ? 1 : 0;
            }
            return {};
        },
        libraryError);
    scan();
    if (threadShouldExit())
        return;
    emit("patchesMigrated", jsonObject({ { "written", written },
                                         { "skipped", skipped },
                                         { "failed", failed },
                                         { "error", nullIfEmpty(libraryError) } }));
    emitFolderStatus();
    emitListing();
}
