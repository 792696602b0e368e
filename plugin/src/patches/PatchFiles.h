// PatchFiles: the native half of the patch library. It keeps the player's
// patches as JSON files in one folder (ORVANE_PATCH_DIR, else
// Documents/Pelmarion/Orvane/Presets), beside the library index
// "library.json", and answers the page's patch requests.
//
// Threads. Every disk operation runs on one worker thread, "Orvane patch
// files", started by the first request. The message thread only queues
// requests (handleMessage), installs or clears the answer sink, and reveals
// the folder to the user (through the desktop's file manager; when none
// answers, "folderRevealed" says so). Answers are serialised on the worker and delivered
// to the sink on the message thread (MessageManager::callAsync); a closure
// owns its copy of the sink, so an answer posted before the sink was cleared
// still runs that copy. While a listing is wanted the worker wakes every
// 2000 ms and rescans when the folder's modification time moved, and lists
// again when a file or "library.json" changed (another instance of the
// plug-in on the same folder writes it too: see writeLibrary).
//
// Order. Requests are served first in, first out, but for a save, a delete or
// a star change: those go ahead of the reads and listings queued before them
// (a page may ask for many large files at once), and a read in progress gives
// way to one and is done again right after it. Reads keep their order among
// themselves, as the other requests do, and answers leave in the order the
// requests are served.
//
// Memory. The file index keeps of each file only what the browser lists;
// a listing streams the files it sends whole into its chunks one at a time,
// and a scan of a file in plain JSON never builds its sound (PatchJson.h),
// so a folder of large files costs about one file and one chunk at a time.
// A long scan gives way to a waiting request and goes on after it.
//
// Locks. queueLock_ guards the request queue, sinkLock_ the sink, indexLock_
// the file index (the only state the message thread reads, for
// "revealFolder"). Each is held only to copy, push, pop or replace; never two
// at once, never during file I/O, never while calling the sink.
//
// Lifetime. A PatchFiles is made by create() and let go of by its Retire
// deleter (the destructor is private), which asks the worker to stop and
// waits at most kStopWaitMs for it. Handlers that walk many files look at the
// exit flag between files and no read blocks (pipes and devices are never
// opened, every read is bounded), so stopping takes one file's work. A worker
// still inside a file operation at the deadline (a system call that does not
// return, as on a network mount that stopped answering) is not killed, which
// could leave a lock held or a temporary file half-written, but left to
// finish it: the owner returns, the answer sink is already cleared, the
// worker keeps the object and deletes it once it leaves its loop (its next
// look at the exit flag ends it), and the library's code stays loaded for
// the rest of the process, so that the thread can still run it after the host
// has unloaded the plug-in. Until the system call returns, a stuck worker
// costs one blocked thread and the object's memory.
//
// The audio thread never touches this class.
#pragma once

#include "patches/PatchFileReader.h"
#include "patches/PatchRules.h"
#include "platform/DesktopOpener.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class PatchFiles : public juce::Thread {
public:
    // (answer name, one-line JSON text); always called on the message thread.
    using AnswerSink = std::function<void(const juce::String& name, const juce::String& json)>;

    // One queued request: kind 0 list, 1 read, 2 write, 3 delete,
    // 4 favourites, 5 factory export, 6 browser-store migration; the payload
    // is the page event (void for a list).
    struct Request {
        int kind = 0;
        juce::var payload;
    };

    struct RefusedFile {
        juce::String file;
        juce::String reason;
    };

    static constexpr int kPollIntervalMs = 2000;
    static constexpr int kEntriesPerChunk = 16;
    static constexpr juce::int64 kListingBudgetBytes = 8388608;  // 8 MiB inline per listing
    static constexpr int kMaxFavourites = 4096;
    static constexpr int kMaxAcknowledgements = 4096;
    static constexpr int kMaxBanks = 256;
    static constexpr int kMaxNameChars = 120;
    static constexpr int kMaxFactoryExtras = 256;
    static constexpr int kMaxMigratedStars = 4096;
    // The maps of the library index, by their names in "library.json" (a
    // "writeFavorites" change names one).
    static constexpr const char* kLibraryMaps[3] = { "favorites", "acknowledged", "banks" };
    // The most changes one "writeFavorites" may carry.
    static constexpr int kMaxLibraryChanges = kMaxFavourites + kMaxAcknowledgements + kMaxBanks;

    // The longest time letting go of a PatchFiles waits for its worker.
    static constexpr int kStopWaitMs = 2000;

    // Stops the worker and deletes the object, or leaves both to a worker
    // that cannot stop in time (see Lifetime above).
    struct Retire {
        void operator()(PatchFiles* files) const noexcept;
    };
    using Owned = std::unique_ptr<PatchFiles, Retire>;

    // Names the thread and resolves the folder; touches no file, starts nothing.
    static Owned create() { return Owned(new PatchFiles()); }

    // Message thread. Queues the page's patch requests (or reveals the folder)
    // and returns true; false for any other type, the empty one included.
    bool handleMessage(const juce::String& type, const juce::var& event);

    // Message thread: the editor installs its sink when it opens and clears
    // it when it closes. Answers sent while no sink is installed are dropped.
    void setSink(AnswerSink sink);
    void clearSink();

    // Set by "listPatches"; the editor clears it when it closes, which stops
    // the polling after at most one more wait.
    void setListingWanted(bool wanted) noexcept { listingWanted_.store(wanted); }
    bool isListingWanted() const noexcept { return listingWanted_.load(); }

    const juce::File& getFolder() const noexcept { return folder_; }

    // ORVANE_PATCH_DIR trimmed (absolute, or under the working directory),
    // else Documents/Pelmarion/Orvane/Presets. Never fails, creates nothing.
    static juce::File resolveFolder();

    static bool isValidId(const juce::String& id) { return isValidPatchId(id); }

private:
    friend struct PatchFilesTestAccess;

    PatchFiles();
    ~PatchFiles() override;

    void run() override;
    void serveUntilExit();
    void enqueue(int kind, const juce::var& payload);
    // The next request to serve (false when none waits): the front one, or a
    // save, delete or star change ahead of the reads and listings queued
    // before it, so that a click is answered within a read's time however
    // many reads wait. Reads keep their order among themselves, and so do
    // the others; nothing passes an export or a migration.
    bool takeRequest(Request& request);
    // The request takeRequest would serve ahead of the front, or the end
    // (queueLock_ held).
    std::deque<Request>::iterator firstUrgentRequest();
    // True when such a request waits: a read in progress gives way to it.
    bool urgentRequestWaiting();
    // Puts a request that gave way back at the front of the queue.
    void putBack(int kind, const juce::var& payload);
    void serve(const Request& request);
    void emit(const juce::String& name, const juce::var& payload);
    // An answer whose single-line JSON text is already made.
    void emitText(const juce::String& name, juce::String text);
    void revealFolder(const juce::var& event);
    void showInFileManager(const juce::File& target);
    void pollFolder();
    juce::File fileForId(const juce::String& id);

    // Folder, library index and listing (PatchFilesListing.cpp).
    void checkFolder();
    void ensureChecked();
    void loadLibrary();
    // Rebuilds the file index; true when something changed. A scan that
    // `yields` stops at the next file while another request waits, keeping
    // what it has read (scanStopped_), so the request is served first.
    bool scan(bool yields = false);
    // Installs `fresh` as the file index (swapping the old one into it), with
    // the id map and the refused list made from it.
    void installIndex(std::map<juce::String, PatchEntry>& fresh);
    // The index after this instance wrote one patch file (and removed the
    // other files that held its id), without a scan of the folder.
    void indexWrittenFile(const juce::File& written, const juce::Array<juce::File>& removed);
    // The file's entry as the index keeps it: what the browser lists.
    PatchEntry readEntry(const juce::File& file, juce::int64 size, juce::int64 mtime);
    void emitFolderStatus();
    void emitListing();
    void handleList();

    // Read, write, delete, favourites, factory export and migration
    // (PatchFilesHandlers.cpp).
    void handleReadPatch(const juce::var& event);
    void handleWritePatch(const juce::var& event);
    void handleDeletePatch(const juce::var& event);
    void handleWriteFavorites(const juce::var& event);
    void handleExportFactory(const juce::var& event);
    void handleMigrate(const juce::var& event);
    // Every file of the index whose patch carries the id (duplicates included).
    juce::Array<juce::File> filesWithId(const juce::String& id);
    bool validatePatch(const juce::var& page, juce::var& stored, juce::String& id, juce::String& name,
                       juce::String& error);
    // Writes the patch under its file name and removes every other file of
    // the index holding its id; the caller has the index up to date.
    bool writePatchFile(const juce::var& stored, const juce::String& id, const juce::String& name,
                        juce::File& path, juce::String& error);
    // Why a save of patch `id` may not write through `target`: a symbolic
    // link whose chain ends at a file in the folder that holds another patch
    // (writePatchFile). Empty when the save may go on.
    juce::String otherPatchBehindLink(const juce::File& target, const juce::String& id);
    // The library index: the four maps of "library.json" (and why the file
    // could not be read, when it is there but could not be: the maps are then
    // empty and the file is never written over), and what tells one version
    // of the file from another (a rename gives it a new inode).
    //
    // What the file holds that is not taken into the maps (a member of a map
    // this version does not read: a colour, a key or a bank name it does not
    // know, a bank's member besides its flag; a member of the file it does
    // not know) is kept as it is, in `unread` (one object per map, in the
    // order of kLibraryMaps: the members not taken, and each bank as the file
    // holds it when that is more than its flag) and `unknown` (the file's
    // other members), and every write puts it back (libraryDocument). A
    // change decides the members it names: a star or an answer it sets or
    // takes away, a bank it takes away; a bank whose flag it sets keeps its
    // other members. The maps are taken whole, past their limits too.
    struct LibraryIndex {
        juce::var favorites, acknowledged, banks;
        juce::int32 factoryExported = 0;
        juce::String unreadable;
        juce::var unread[3];
        juce::var unknown;
    };
    // The members of the file this version writes: the maps, and "schema", "version", "factoryExported".
    static bool isLibraryMember(const juce::String& name);
    struct FileStamp {
        juce::uint64 device = 0, inode = 0;
        juce::int64 size = -1, mtimeNs = 0;
        bool operator==(const FileStamp& o) const
        {
            return device == o.device && inode == o.inode && size == o.size && mtimeNs == o.mtimeNs;
        }
        bool operator!=(const FileStamp& o) const { return !(*this == o); }
    };
    // Changes the index in place; a text says why it must not be written.
    using LibraryChange = std::function<juce::String(LibraryIndex&)>;
    LibraryIndex readLibraryFile();
    FileStamp libraryStampOnDisk() const;
    void adoptLibrary(const LibraryIndex& index);
    // Applies `change` to the index as the file holds it now (another
    // instance may have written it since this one read it), under the
    // folder's exclusive lock, and writes the result; the index in memory
    // becomes what the file holds, written or not. A file that is there but
    // cannot be read is left as it is. False with the reason.
    bool writeLibrary(const LibraryChange& change, juce::String& error);
    static juce::var libraryDocument(const LibraryIndex& index);
    void storeEntry(const PatchEntry& entry);

    // The factory export into "Factory" (PatchFilesFactory.cpp). One run
    // keeps the file names it tried to write (a name whose write failed is
    // kept too, so a good older copy under it is never removed as stale),
    // the ids taken from the bank, the failures and the files written.
    struct ExportRun {
        std::set<juce::String> names;
        std::set<juce::String> bankIds;
        int failures = 0;
        juce::String firstFailure;
        int written = 0;
    };
    const juce::var& compiledBank();
    bool exportFactoryBank(bool force, const juce::var& extras, int& written, juce::String& error);
    void writeFactoryFile(const juce::var& body, const juce::String& id, const juce::String& name, ExportRun& run);
    void removeStaleFactoryFiles(const ExportRun& run);

    // File I/O of the worker, each announced to the test probe first.
    juce::Result writeText(const juce::File& target, const juce::String& text, bool folderLocked = false);
    // A file of the export's own in "Factory": the name itself is replaced, never followed (replaceNameAtomically).
    juce::Result replaceText(const juce::File& target, const juce::String& text, bool readOnly);
    bool removeFile(const juce::File& file);
    void probe(const juce::String& stage);
    // Removes what killed writes left in the folder and in "Factory".
    void removeLeftovers();
    // True when a request other than a listing waits: a long scan gives way to it.
    bool requestWaiting();

    // "could not write <path> (<reason>)"
    static juce::String couldNotWrite(const juce::File& file, const juce::Result& result);

    // Fixed paths.
    const juce::File folder_;
    const juce::File factoryFolder_;
    const juce::File libraryFile_;

    // Folder state (worker).
    bool folderChecked_ = false;
    bool folderExists_ = false;
    bool writable_ = false;
    juce::String folderError_;
    juce::int64 lastFolderMtime_ = 0;
    juce::int32 listingGeneration_ = 0;

    // Library index (worker), as "library.json" held it when this instance
    // last read or wrote it (libraryStamp_).
    juce::var favorites_;
    juce::var acknowledged_;
    juce::var banks_;
    juce::int32 factoryExported_ = 0;
    FileStamp libraryStamp_;
    // Why "library.json" could not be read when it was last read (empty: it
    // was read, or is not there); listings carry it.
    juce::String libraryUnreadable_;
    bool scanStopped_ = false;

    // The compiled factory bank, parsed on first use (worker); a bank that
    // does not parse is not tried again. Tests may hand their own module text.
    juce::var compiledBank_;
    bool compiledBankParsed_ = false;
    std::optional<juce::String> bankModule_;

    // File index (worker writes, message thread reads fileById_), under indexLock_.
    juce::CriticalSection indexLock_;
    std::map<juce::String, PatchEntry> entriesByFile_;
    std::map<juce::String, juce::String> fileById_;
    std::vector<RefusedFile> refusedFiles_;

    // Request queue, under queueLock_.
    juce::CriticalSection queueLock_;
    std::deque<Request> requests_;
    std::atomic<bool> listingWanted_ { false };
    std::atomic<int> pollIntervalMs_ { kPollIntervalMs };

    // Who deletes the object once the worker has stopped: the owner, or the
    // worker when the owner could not wait for it (kRunning, kWorkerDone, kOrphaned).
    std::atomic<int> retirement_ { 0 };

    // Answer sink, under sinkLock_.
    juce::CriticalSection sinkLock_;
    AnswerSink sink_;

    // Seams for tests: the probe is called on the worker before each request
    // ("request:<kind>") and before each file operation ("list:", "read:",
    // "write:", "delete:" + file name); the idle probe before each idle wait
    // ("wait:2000" while watching, "wait:-1" for a wait without limit) and at
    // each poll ("poll:" + folder name). Both must be set before the first
    // request. The reveal action shows a file or folder in the file manager.
    std::function<void(const juce::String& stage)> probe_;
    std::function<void(const juce::String& stage)> idleProbe_;
    std::function<void(const juce::File&)> reveal_;

    // Starts the file manager for the reveal action; declared after the sink, which its
    // answers use, so it is destroyed first.
    DesktopOpener desktop_;

    JUCE_DECLARE_NON_COPYABLE(PatchFiles)
};
