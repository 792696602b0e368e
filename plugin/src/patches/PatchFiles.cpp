#include "patches/PatchFiles.h"

#include "patches/PatchFileWriter.h"
#include "patches/PatchJson.h"

#if JUCE_WINDOWS
    #include <windows.h>
#else
    #include <dlfcn.h>
#endif

#include <thread>

namespace {

enum Retirement { kRunning, kWorkerDone, kOrphaned };

juce::var emptyObject()
{
    return juce::var(new juce::DynamicObject());
}

// A worker left to finish a system call runs this library's code when the
// call returns, perhaps after the host has unloaded the plug-in: the library
// takes a reference to itself that no unloading drops, for the rest of the
// process.
void keepCodeLoaded()
{
#if JUCE_WINDOWS
    HMODULE self = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                         reinterpret_cast<LPCWSTR>(&keepCodeLoaded), &self);
#else
    Dl_info self {};
    if (::dladdr(reinterpret_cast<const void*>(&keepCodeLoaded), &self) != 0 && self.dli_fname != nullptr)
        ::dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

} // namespace

juce::File PatchFiles::resolveFolder()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable("ORVANE_PATCH_DIR", {}).trim();
    if (fromEnvironment.isNotEmpty()) {
        if (juce::File::isAbsolutePath(fromEnvironment))
            return juce::File(fromEnvironment);
        return juce::File::getCurrentWorkingDirectory().getChildFile(fromEnvironment);
    }
    auto documents = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    if (documents.getFullPathName().isEmpty())
        documents = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("Documents");
    if (documents.getFullPathName().isEmpty())
        documents = juce::File::getCurrentWorkingDirectory();
    return documents.getChildFile("Pelmarion").getChildFile("Orvane").getChildFile("Presets");
}

PatchFiles::PatchFiles()
    : juce::Thread("Orvane patch files"),
      folder_(resolveFolder()),
      factoryFolder_(folder_.getChildFile("Factory")),
      libraryFile_(folder_.getChildFile("library.json")),
      favorites_(emptyObject()),
      acknowledged_(emptyObject()),
      banks_(emptyObject()),
      reveal_([this](const juce::File& f) { showInFileManager(f); })
{
}

// Reached once the worker has left its loop; the thread's own destructor then
// waits for the thread's last step, which touches the thread's members only.
PatchFiles::~PatchFiles()
{
    clearSink();
}

void PatchFiles::Retire::operator()(PatchFiles* files) const noexcept
{
    if (files == nullptr)
        return;
    // No answer goes out from here on, whoever deletes the object.
    files->clearSink();
    files->signalThreadShouldExit();
    files->notify();
    // A worker that did not stop in time, unless it stopped just now, keeps
    // the object (run() deletes it) and this library's code.
    if (files->waitForThreadToExit(kStopWaitMs) || files->retirement_.exchange(kOrphaned) == kWorkerDone) {
        delete files;
        return;
    }
    keepCodeLoaded();
}

bool PatchFiles::handleMessage(const juce::String& type, const juce::var& event)
{
    if (type == "listPatches") {
        setListingWanted(true);
        enqueue(0, juce::var());
        return true;
    }
    static const char* const kinds[] = { "readPatch", "writePatch", "deletePatch", "writeFavorites", "exportFactory" };
    for (int k = 0; k < 5; ++k) {
        if (type == kinds[k]) {
            enqueue(k + 1, event);
            return true;
        }
    }
    if (type == "migrateFromBrowserStore") {
        enqueue(6, event);
        return true;
    }
    if (type == "revealFolder") {
        revealFolder(event);
        return true;
    }
    return false;
}

void PatchFiles::setSink(AnswerSink sink)
{
    const juce::ScopedLock lock(sinkLock_);
    sink_ = std::move(sink);
}

void PatchFiles::clearSink()
{
    AnswerSink old;
    {
        const juce::ScopedLock lock(sinkLock_);
        std::swap(old, sink_);
    }
    // `old` is destroyed here, outside the lock.
}

void PatchFiles::enqueue(int kind, const juce::var& payload)
{
    {
        const juce::ScopedLock lock(queueLock_);
        // A list request is never queued right behind another one: the later
        // listing would show the same folder.
        if (kind == 0 && !requests_.empty() && requests_.back().kind == 0)
            return;
        // A deep copy, so the worker shares no object with the message thread.
        requests_.push_back({ kind, payload.clone() });
    }
    if (!isThreadRunning())
        startThread();
    notify();
}

void PatchFiles::run()
{
    serveUntilExit();
    // Let go of by an owner that could not wait: the object is this thread's
    // to delete, from another thread, since the thread's last step after this
    // function still reads its members (and the thread's destructor waits for it).
    if (retirement_.exchange(kWorkerDone) == kOrphaned)
        std::thread([this] { delete this; }).detach();
}

void PatchFiles::serveUntilExit()
{
    while (!threadShouldExit()) {
        Request request;
        if (!takeRequest(request)) {
            const bool watching = listingWanted_.load();
            const int timeoutMs = watching ? pollIntervalMs_.load() : -1;
            if (idleProbe_)
                idleProbe_("wait:" + juce::String(timeoutMs));
            wait(timeoutMs);
            if (threadShouldExit())
                return;
            if (watching)
                pollFolder();
            continue;
        }
        serve(request);
    }
}

void PatchFiles::serve(const Request& request)
{
    probe("request:" + juce::String(request.kind));
    switch (request.kind) {
    case 0:
        handleList();
        break;
    case 1:
        handleReadPatch(request.payload);
        break;
    case 2:
        handleWritePatch(request.payload);
        break;
    case 3:
        handleDeletePatch(request.payload);
        break;
    case 4:
        handleWriteFavorites(request.payload);
        break;
    case 5:
        handleExportFactory(request.payload);
        break;
    case 6:
        handleMigrate(request.payload);
        break;
    default:
        break;
    }
}

void PatchFiles::pollFolder()
{
    if (idleProbe_)
        idleProbe_("poll:" + folder_.getFileName());
    {
        const juce::ScopedLock lock(queueLock_);
        if (!requests_.empty())
            return;  // the waiting request is served first
    }
    if (!folderChecked_ || !folder_.isDirectory())
        return;
    if (modificationTimeMs(folder_) == lastFolderMtime_)
        return;
    const bool filesChanged = scan(true);
    if (scanStopped_)
        return;  // a request came: it goes first, and the next poll scans again
    // Another instance's change of the library index (a star, an answer, a
    // bank flag) is shown here as a change of a file is.
    const bool libraryChanged = libraryStampOnDisk() != libraryStamp_;
    if (libraryChanged)
        loadLibrary();
    if ((filesChanged || libraryChanged) && !threadShouldExit())
        emitListing();
}

void PatchFiles::emit(const juce::String& name, const juce::var& payload)
{
    emitText(name, toSingleLineJson(payload));
}

void PatchFiles::emitText(const juce::String& name, juce::String text)
{
    AnswerSink copy;
    {
        const juce::ScopedLock lock(sinkLock_);
        copy = sink_;
    }
    if (!copy)
        return;
    juce::MessageManager::callAsync([copy = std::move(copy), name, text = std::move(text)] { copy(name, text); });
}

juce::File PatchFiles::fileForId(const juce::String& id)
{
    const juce::ScopedLock lock(indexLock_);
    const auto it = fileById_.find(id);
    if (it == fileById_.end())
        return {};
    return folder_.getChildFile(it->second);
}

void PatchFiles::revealFolder(const juce::var& event)
{
    auto target = folder_;
    const auto& id = event.getProperty("id", juce::var());
    if (id.isString() && isValidId(id.toString())) {
        const auto file = fileForId(id.toString());
        if (file != juce::File() && file.existsAsFile())
            target = file;
    }
    if (target != juce::File() && target.exists() && reveal_)
        reveal_(target);
}

// Shows the folder (a file's own folder: the file manager is asked for a folder, never to
// open a patch file) and, when no file manager answers, tells the page in
// "folderRevealed" {ok: false, error, path}.
void PatchFiles::showInFileManager(const juce::File& target)
{
    const auto folder = target.isDirectory() ? target : target.getParentDirectory();
    const auto path = folder.getFullPathName();
    desktop_.open(path, [this, path](const juce::String& error) {
        auto* answer = new juce::DynamicObject();
        answer->setProperty("ok", false);
        answer->setProperty("error", error);
        answer->setProperty("path", path);
        emit("folderRevealed", juce::var(answer));
    });
}

juce::Result PatchFiles::writeText(const juce::File& target, const juce::String& text, bool folderLocked)
{
    probe("write:" + target.getFileName());
    return writeFileAtomically(target, text, folderLocked);
}

juce::Result PatchFiles::replaceText(const juce::File& target, const juce::String& text, bool readOnly)
{
    probe("write:" + target.getFileName());
    return replaceNameAtomically(target, text, readOnly);
}

juce::String PatchFiles::couldNotWrite(const juce::File& file, const juce::Result& result)
{
    auto text = "could not write " + file.getFullPathName();
    if (result.getErrorMessage().isNotEmpty())
        text << " (" << result.getErrorMessage() << ")";
    return text;
}

bool PatchFiles::requestWaiting()
{
    const juce::ScopedLock lock(queueLock_);
    for (const auto& request : requests_)
        if (request.kind != 0)
            return true;
    return false;
}

std::deque<PatchFiles::Request>::iterator PatchFiles::firstUrgentRequest()
{
    auto it = requests_.begin();
    while (it != requests_.end() && (it->kind == 0 || it->kind == 1))
        ++it;
    const bool urgent = it != requests_.end() && (it->kind == 2 || it->kind == 3 || it->kind == 4);
    return urgent ? it : requests_.end();
}

bool PatchFiles::takeRequest(Request& request)
{
    const juce::ScopedLock lock(queueLock_);
    if (requests_.empty())
        return false;
    auto taken = firstUrgentRequest();
    if (taken == requests_.end())
        taken = requests_.begin();
    request = std::move(*taken);
    requests_.erase(taken);
    return true;
}

bool PatchFiles::urgentRequestWaiting()
{
    const juce::ScopedLock lock(queueLock_);
    return firstUrgentRequest() != requests_.end();
}

void PatchFiles::putBack(int kind, const juce::var& payload)
{
    const juce::ScopedLock lock(queueLock_);
    requests_.push_front({ kind, payload });
}

bool PatchFiles::removeFile(const juce::File& file)
{
    probe("delete:" + file.getFileName());
    return file.deleteFile();
}

void PatchFiles::probe(const juce::String& stage)
{
    if (probe_)
        probe_(stage);
}
