// Writing a file of the patch folder so that it is never seen half-written,
// and never reported written when it was not.
//
// The text goes to a hidden temporary sibling (".<name>_temp<8 hex digits><ext>",
// skipped by every scan), created new, written to the last byte (a short
// write is continued, and the disk's refusal of the rest reported), synced to
// the disk, its size checked, and only then renamed over the target, which
// the file system does in one step; the folder is synced after the rename so
// the new name survives a power cut. Any failure leaves the target as it was,
// removes the temporary file, and says why ("the disk is full; 8192 of 12000
// bytes written"). Carriage-return bytes are left out, so lines end with a
// single line feed.
//
// A target that is a symbolic link is written through: the link is followed
// to the end of its chain (40 links at most, as the system follows), the
// temporary file is made in that folder and renamed over the file there, and
// that folder is synced; the link stays a link. A link whose file is not
// there yet makes it (as a missing target is made); one into a folder that
// does not exist, to a folder, or in a loop is refused with the reason, and
// nothing changes. A target (or the end of its links) that is a pipe, a
// device or a socket is never opened: the new file takes the target's name.
// (This writer takes any name it is given; a patch file is first held to the
// patch folder's rule, PatchFileKind.h, which refuses links out of the folder,
// pipes and devices, as the listing does.)
//
// Other instances of the plug-in (two plug-ins in one project, or the
// Standalone beside one) write to the same folder. A temporary file is
// flock()ed by its writer from before it is given its name until after the
// rename, under a shared lock of the folder; a temporary file nobody holds is
// the leftover of a writer that was killed, and removeAbandonedTemporaryFiles
// takes it away under the folder's exclusive lock. The same exclusive lock
// guards the library index's read-modify-write (PatchFiles::writeLibrary).
// Locks are advisory: on a file system without flock() the writes still
// happen, unguarded, and no leftover is removed.
//
// Cost: one pass over the text, one write() per 64 KiB at least, two fsync().
#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Writes `text` over `target` as above. `folderLocked` is true when the caller
// already holds the target folder's exclusive lock. The Result's message is
// the reason alone (no path), for "could not write <path> (<reason>)".
juce::Result writeFileAtomically(const juce::File& target, const juce::String& text, bool folderLocked = false);

// Writes `text` over the name `target` itself, as writeFileAtomically does,
// but through no symbolic link: a link there is replaced by the new file (as a
// pipe or a device is), and what it led to, wherever that is, stays as it was.
// With `readOnly` the new file has no write permission from before it takes
// its name, so no mode is changed by name afterwards (which would follow a
// link put there meanwhile). For the files a folder's owner makes whole (the
// factory copy in "Factory"), where no link is the player's way to a file.
juce::Result replaceNameAtomically(const juce::File& target, const juce::String& text, bool readOnly);

// Writes over `target`, as above, the bytes `produce` writes to the stream it
// is given, as they are (binary files: no byte left out). The stream may be
// moved back over what it wrote (a WAV writer completes its header last);
// the file's size is the furthest it reached. A write the disk refuses fails,
// and so does every later one: `produce` then answers false, and the reason
// is the disk's ("the disk is full; 8192 bytes written"). `produce` answering
// false on its own fails the write as well.
juce::Result writeStreamAtomically(const juce::File& target, const std::function<bool(juce::OutputStream&)>& produce,
                                   bool folderLocked = false);

// Writes a file a user names as an output (the offline host's WAV and state
// files), as writeStreamAtomically, but for what the name holds (or what its
// links lead to) when it is no regular file: a pipe or a character device is
// written into, in order, every byte or the reason (a reader that closed the
// pipe: "the pipe's reader closed it; 8192 of 614444 bytes written"), the
// bytes made in memory first; a folder, block device or socket is refused.
// Nothing but a regular file is ever replaced.
juce::Result writeOutputFile(const juce::File& target, const std::function<bool(juce::OutputStream&)>& produce);

// Tries a write into `folder` the way every write starts: a temporary file
// standing for `name` is made as above (a fresh random name, created
// exclusively, never through a link, locked while it lives), `whileThere` is
// called with its file name, and it is removed. Ok, or the reason no file can
// be made there ("the disk is read-only"). Instances probing one folder at
// once never meet, each making and removing its own file; one killed in
// between leaves a temporary file that removeAbandonedTemporaryFiles takes
// for `name`'s.
juce::Result probeFolderWrite(const juce::File& folder, const juce::String& name,
                              const std::function<void(const juce::String& fileName)>& whileThere);

// The reason for a failed file operation, from the system's error number:
// the few a player can act on in plain words, the others as the system says.
juce::String fileErrorText(int errorNumber);

// An advisory lock of a folder (flock() on the folder itself), shared or
// exclusive, tried until it is had or `waitMs` has passed (or the calling
// thread is asked to exit). A folder that cannot be locked at all (a file
// system without flock()) is neither held nor busy.
class FolderLock {
public:
    enum class Mode { shared, exclusive };
    FolderLock(const juce::File& folder, Mode mode, int waitMs);
    ~FolderLock();
    bool held() const noexcept { return fd_ >= 0; }
    // Another instance kept the lock for the whole wait.
    bool busy() const noexcept { return busy_; }

private:
    int fd_ = -1;
    bool busy_ = false;
    JUCE_DECLARE_NON_COPYABLE(FolderLock)
};

// The target a temporary file of this writer stands for (".lead.p1_temp0a1b2c3d.json"
// gives "lead.p1.json", "._temp0a1b2c3d.bank-version" gives ".bank-version"), or
// an empty string for any other name: the writer's random part is exactly 8
// lower-case hex digits.
juce::String targetOfTemporaryName(const juce::String& name);

// Removes the temporary files directly in `folder` whose target `isOwnTarget`
// accepts, whose writer no longer holds them and that nothing has written for
// kAbandonedAfterSeconds (a writer of an older version, which took no lock,
// may still be writing a younger one), each announced to `beforeRemoving`
// first. Does nothing while another instance holds the folder's lock, or
// where files cannot be locked. Returns how many went.
inline constexpr int kAbandonedAfterSeconds = 300;
int removeAbandonedTemporaryFiles(const juce::File& folder, const std::function<bool(const juce::String&)>& isOwnTarget,
                                  const std::function<void(const juce::String&)>& beforeRemoving);
