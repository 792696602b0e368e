#include "patches/PatchFileWriter.h"

#include "patches/PatchFileKind.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#if !JUCE_WINDOWS
    #include <dirent.h>
    #include <fcntl.h>
    #include <pthread.h>
    #include <sys/file.h>
    #include <sys/random.h>
    #include <sys/stat.h>
    #include <unistd.h>
#endif

namespace {

// How long a writer waits for a folder another instance holds (a sweep of
// leftovers or an index update, each a few milliseconds of work).
constexpr int kFolderLockWaitMs = 10000;
constexpr int kMaxTemporaryNameTries = 16;
// The random part of a temporary name: always this many lower-case hex digits.
constexpr int kHexDigits = 8;

std::string withoutCarriageReturns(const juce::String& text)
{
    const char* bytes = text.toRawUTF8();
    const size_t n = text.getNumBytesAsUTF8();
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i)
        if (bytes[i] != '\r')
            out.push_back(bytes[i]);
    return out;
}

// 32 random bits for a temporary name, drawn from the system at each call:
// the framework's shared generator is not safe to draw from on two threads at
// once (two instances' workers write and probe at the same time), and names
// must differ between processes as well. Without the system's entropy, a count
// mixed with the clock; the exclusive creation turns away a name in use.
juce::uint32 randomWord()
{
#if !JUCE_WINDOWS
    juce::uint32 word = 0;
    if (::getrandom(&word, sizeof word, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof word))
        return word;
#endif
    static std::atomic<juce::uint32> drawn { 0 };
    return drawn.fetch_add(0x9E3779B9u) ^ static_cast<juce::uint32>(juce::Time::getHighResolutionTicks());
}

// The extension is what follows the name's last dot (".bank-version" is all
// extension), as the framework splits a file name.
juce::String temporaryNameFor(const juce::String& fileName)
{
    const auto random = randomWord();
    const int dot = fileName.lastIndexOfChar('.');
    const auto stem = dot >= 0 ? fileName.substring(0, dot) : fileName;
    const auto extension = dot >= 0 ? fileName.substring(dot) : juce::String();
    return "." + stem + "_temp" + juce::String::toHexString(static_cast<juce::int64>(random)).paddedLeft('0', kHexDigits)
           + extension;
}

bool isLowerHexDigit(juce::juce_wchar c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

} // namespace

juce::String fileErrorText(int errorNumber)
{
    switch (errorNumber) {
#if !JUCE_WINDOWS
    case ENOSPC:
        return "the disk is full";
    case EDQUOT:
        return "the disk quota is used up";
    case EROFS:
        return "the disk is read-only";
    case EPIPE:
        return "the pipe's reader closed it";
#endif
    default:
        return juce::String(std::strerror(errorNumber));
    }
}

juce::String targetOfTemporaryName(const juce::String& name)
{
    if (!name.startsWithChar('.'))
        return {};
    const int mark = name.lastIndexOf("_temp");
    if (mark < 1)
        return {};
    const int end = mark + 5 + kHexDigits;
    if (end > name.length())
        return {};
    for (int i = mark + 5; i < end; ++i)
        if (!isLowerHexDigit(name[i]))
            return {};
    // The extension is what follows the target's last dot.
    const auto extension = name.substring(end);
    if (extension.isNotEmpty() && (!extension.startsWithChar('.') || extension.lastIndexOfChar('.') != 0))
        return {};
    return name.substring(1, mark) + extension;
}

#if JUCE_WINDOWS

FolderLock::FolderLock(const juce::File&, Mode, int) {}
FolderLock::~FolderLock() = default;

juce::Result writeStreamAtomically(const juce::File& target, const std::function<bool(juce::OutputStream&)>& produce, bool)
{
    juce::TemporaryFile temp(target, juce::TemporaryFile::useHiddenFile);
    juce::int64 end = 0;
    {
        juce::FileOutputStream out(temp.getFile());
        if (out.failedToOpen())
            return juce::Result::fail(out.getStatus().getErrorMessage());
        const bool produced = produce(out);
        end = out.getPosition();
        out.flush();
        if (out.getStatus().failed())
            return juce::Result::fail(out.getStatus().getErrorMessage());
        if (!produced)
            return juce::Result::fail("the file's contents could not be made");
    }
    // The stream does not report a short write of its buffer: the size does.
    if (temp.getFile().getSize() < end)
        return juce::Result::fail("the disk is full");
    return temp.overwriteTargetFileWithTemporary() ? juce::Result::ok() : juce::Result::fail("the file could not be replaced");
}

juce::Result writeFileAtomically(const juce::File& target, const juce::String& text, bool folderLocked)
{
    const auto bytes = withoutCarriageReturns(text);
    return writeStreamAtomically(target, [&](juce::OutputStream& out) { return out.write(bytes.data(), bytes.size()); },
                                 folderLocked);
}

juce::Result writeOutputFile(const juce::File& target, const std::function<bool(juce::OutputStream&)>& produce)
{
    return writeStreamAtomically(target, produce, false);
}

juce::Result replaceNameAtomically(const juce::File& target, const juce::String& text, bool readOnly)
{
    if (target.isSymbolicLink() && !target.deleteFile())
        return juce::Result::fail("the symbolic link could not be replaced");
    // A read-only file cannot be replaced here: it is made writable for the
    // write, and read-only again when the write failed.
    const bool wasReadOnly = target.existsAsFile() && !target.hasWriteAccess();
    if (wasReadOnly)
        target.setReadOnly(false);
    const auto written = writeFileAtomically(target, text);
    if (written.wasOk() ? readOnly : wasReadOnly)
        target.setReadOnly(true);
    return written;
}

int removeAbandonedTemporaryFiles(const juce::File&, const std::function<bool(const juce::String&)>&,
                                  const std::function<void(const juce::String&)>&)
{
    return 0;
}

juce::Result probeFolderWrite(const juce::File& folder, const juce::String& name,
                              const std::function<void(const juce::String&)>& whileThere)
{
    const juce::TemporaryFile temp(folder.getChildFile(name), juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out(temp.getFile());
        if (out.failedToOpen())
            return juce::Result::fail(out.getStatus().getErrorMessage());
    }
    if (whileThere)
        whileThere(temp.getFile().getFileName());
    return juce::Result::ok();
}

#else

FolderLock::FolderLock(const juce::File& folder, Mode mode, int waitMs)
{
    const int fd = ::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    const int operation = (mode == Mode::shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    const auto giveUp = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(juce::jmax(0, waitMs));
    for (;;) {
        if (::flock(fd, operation) == 0) {
            fd_ = fd;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;  // no locking on this file system
        if (errno == EWOULDBLOCK
            && (juce::Time::getMillisecondCounter() >= giveUp || juce::Thread::currentThreadShouldExit())) {
            busy_ = true;
            break;
        }
        juce::Thread::sleep(2);
    }
    ::close(fd);
}

FolderLock::~FolderLock()
{
    if (fd_ >= 0)
        ::close(fd_);  // closing the descriptor releases the lock
}

namespace {

// Writes the bytes to the descriptor, a short write continued; how many went,
// with `error` the system's reason when not all did (a write of nothing: the
// disk took no more).
size_t writeWhole(int fd, const void* data, size_t bytes, int& error)
{
    const auto* from = static_cast<const char*>(data);
    size_t done = 0;
    while (done < bytes) {
        const ssize_t n = ::write(fd, from + done, bytes - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<size_t>(n);
    }
    return done;
}

// The temporary file's stream: each write goes to the disk whole (a short
// write is continued), or the stream keeps the system's reason and takes
// nothing more.
class TemporaryFileStream final : public juce::OutputStream {
public:
    explicit TemporaryFileStream(int fd) : fd_(fd) {}

    bool write(const void* data, size_t bytes) override
    {
        if (error_ != 0)
            return false;
        const size_t done = writeWhole(fd_, data, bytes, error_);
        position_ += static_cast<juce::int64>(done);
        end_ = juce::jmax(end_, position_);
        return error_ == 0;
    }
    bool setPosition(juce::int64 position) override
    {
        if (error_ != 0)
            return false;
        if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) {
            error_ = errno;
            return false;
        }
        position_ = position;
        return true;
    }
    juce::int64 getPosition() override { return position_; }
    void flush() override {}

    // The system's reason for the first refused write or move (0: none).
    int error() const noexcept { return error_; }
    // The furthest the stream wrote: the size the file should have.
    juce::int64 end() const noexcept { return end_; }

private:
    int fd_;
    int error_ = 0;
    juce::int64 position_ = 0, end_ = 0;
};

// Where a write to a name lands: the end of its chain of symbolic links
// (PatchFileKind.h), so that the link stays and its target is what is written.
using Destination = LinkChainEnd;

juce::String nameOf(const std::string& path)
{
    return juce::String::fromUTF8(path.c_str() + path.find_last_of('/') + 1);
}

// What a destination of this kind is, for a reason: "a folder", "a pipe" ...
juce::String kindText(unsigned kind)
{
    switch (kind) {
    case S_IFDIR: return "a folder";
    case S_IFIFO: return "a pipe";
    case S_IFCHR: return "a character device";
    case S_IFBLK: return "a block device";
    case S_IFSOCK: return "a socket";
    default: return "not a regular file";
    }
}

// The start of a reason about the destination: "it is a pipe" or "it is a
// symbolic link to /x/y, a pipe".
juce::String destinationText(const Destination& d, const juce::String& what)
{
    return d.throughLink ? "it is a symbolic link to " + juce::String::fromUTF8(d.path.c_str()) + ", " + what
                         : "it is " + what;
}

// Writes the bytes `produce` makes into an open pipe or device, in order:
// they are made in memory first (the stream may be moved back, as a WAV
// writer does), then written whole or the reason said. A reader that closes
// the pipe early is an error (EPIPE), never the end of the process.
juce::Result writeInto(const Destination& d, const std::function<bool(juce::OutputStream&)>& produce)
{
    juce::MemoryOutputStream bytes;
    if (!produce(bytes))
        return juce::Result::fail("the file's contents could not be made");
    // A pipe opens once a reader has it open, as for any program writing to one.
    const int fd = ::open(d.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return juce::Result::fail(fileErrorText(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || (st.st_mode & S_IFMT) != d.kind) {
        ::close(fd);
        return juce::Result::fail("it changed from " + kindText(d.kind) + " while it was written");
    }
    sigset_t pipeSignal, before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    const size_t total = bytes.getDataSize();
    int error = 0;
    const size_t done = writeWhole(fd, bytes.getData(), total, error);
    if (error == EPIPE) {
        // The signal the failed write raised for this thread, taken before it is let through.
        const timespec none {};
        ::sigtimedwait(&pipeSignal, nullptr, &none);
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error != 0)
        return juce::Result::fail(fileErrorText(error) + "; " + juce::String(static_cast<juce::int64>(done)) + " of "
                                  + juce::String(static_cast<juce::int64>(total)) + " bytes written");
    return juce::Result::ok();
}

// Makes a new temporary file standing for `name` in `folder`, as every write
// starts: a fresh random name, created exclusively and never through a link,
// under the folder's shared lock (unless the caller holds its exclusive one),
// then flock()ed for as long as it is open. So a sweep of leftovers, which
// holds the folder exclusively, never finds it created but not yet locked and
// takes it for a writer's that died. The open descriptor and its path, or -1
// with the system's error number (EEXIST: no free name was found).
int createTemporaryFile(const std::string& folder, const juce::String& name, bool folderLocked, std::string& path,
                        int& error)
{
    std::optional<FolderLock> creating;
    if (!folderLocked)
        creating.emplace(juce::File(juce::String::fromUTF8(folder.c_str())), FolderLock::Mode::shared, kFolderLockWaitMs);
    for (int attempt = 0; attempt < kMaxTemporaryNameTries; ++attempt) {
        path = folder + "/" + temporaryNameFor(name).toStdString();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd >= 0) {
            ::flock(fd, LOCK_EX | LOCK_NB);
            return fd;
        }
        if (errno != EEXIST)
            break;
    }
    error = errno;
    return -1;
}

// Why createTemporaryFile failed, from its error number.
juce::String temporaryFileError(int error)
{
    return error == EEXIST ? juce::String("no free name for a temporary file") : fileErrorText(error);
}

enum class OtherKinds {
    takeTheirName,  // a pipe, device or socket at the name (or at the end of its links) keeps its place: the new file takes the name
    writeInto,      // a pipe or character device is written into; a block device or socket is refused
    replaceLinks,   // as takeTheirName, and a symbolic link is not followed either: the new file takes its name
};

// What the name itself holds, as the end of a chain that stops at once: a
// link is a name of its own kind (S_IFLNK), which no regular file's rules fit.
juce::Result lookAtNameAlone(const std::string& named, Destination& d)
{
    d = {};
    d.path = named;
    struct stat st {};
    if (::lstat(named.c_str(), &st) == 0) {
        d.exists = true;
        d.kind = st.st_mode & S_IFMT;
    } else if (errno != ENOENT) {
        return juce::Result::fail(fileErrorText(errno));
    }
    return juce::Result::ok();
}

// The writer of every public form; `expectedBytes` (negative: unknown) is
// named in the reason for a refused write. A `readOnly` file loses its write
// permission before it takes its name.
juce::Result writeAtomically(const juce::File& target, const std::function<bool(juce::OutputStream&)>& produce,
                             juce::int64 expectedBytes, bool folderLocked, OtherKinds others, bool readOnly = false)
{
    const std::string named = target.getFullPathName().toStdString();
    Destination d;
    const auto found = others == OtherKinds::replaceLinks ? lookAtNameAlone(named, d) : followLinkChain(named, d);
    if (found.failed())
        return found;
    if (d.exists && d.kind == S_IFDIR)
        return juce::Result::fail(d.throughLink ? destinationText(d, "a folder") : fileErrorText(EISDIR));
    // The name replaced: the end of the links, unless that is no file to replace.
    std::string replaced = d.path;
    if (d.exists && d.kind != S_IFREG) {
        if (others == OtherKinds::writeInto) {
            if (d.kind == S_IFIFO || d.kind == S_IFCHR)
                return writeInto(d, produce);
            return juce::Result::fail(destinationText(d, kindText(d.kind))
                                      + "; a regular file, a pipe or a character device is written");
        }
        replaced = named;
    }
    const auto folder = folderOfPath(replaced);

    // The caller's lock is the target's folder's; the end of a link may be in another.
    std::string temp;
    int error = 0;
    const bool lockHeld = folderLocked && !(d.throughLink && !leadToSameFile(folder, folderOfPath(named)));
    const int fd = createTemporaryFile(folder, nameOf(replaced), lockHeld, temp, error);
    if (fd < 0 && error == ENOENT && d.throughLink)
        return juce::Result::fail(destinationText(d, "in a folder that does not exist"));
    if (fd < 0)
        return juce::Result::fail(temporaryFileError(error));

    auto abandon = [&](const juce::String& why) {
        ::unlink(temp.c_str());
        ::close(fd);
        return juce::Result::fail(why);
    };
    TemporaryFileStream stream(fd);
    const bool produced = produce(stream);
    if (stream.error() != 0)
        return abandon(fileErrorText(stream.error()) + "; " + juce::String(stream.end())
                       + (expectedBytes >= 0 ? " of " + juce::String(expectedBytes) : juce::String()) + " bytes written");
    if (!produced)
        return abandon("the file's contents could not be made");
    if (::fsync(fd) != 0)
        return abandon(fileErrorText(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return abandon(fileErrorText(errno));
    if (st.st_size != static_cast<off_t>(stream.end()))
        return abandon("the file holds " + juce::String(static_cast<juce::int64>(st.st_size)) + " of "
                       + juce::String(stream.end()) + " bytes");
    if (readOnly && ::fchmod(fd, st.st_mode & 0555) != 0)
        return abandon(fileErrorText(errno));
    if (::rename(temp.c_str(), replaced.c_str()) != 0)
        return abandon(fileErrorText(errno));
    // The rename is a change of the folder it happened in: synced too, so
    // that after a power cut the folder holds the new file under its name,
    // not the old one.
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    ::close(fd);
    return juce::Result::ok();
}

} // namespace

juce::Result writeFileAtomically(const juce::File& target, const juce::String& text, bool folderLocked)
{
    const auto bytes = withoutCarriageReturns(text);
    return writeAtomically(
        target, [&](juce::OutputStream& out) { return out.write(bytes.data(), bytes.size()); },
        static_cast<juce::int64>(bytes.size()), folderLocked, OtherKinds::takeTheirName);
}

juce::Result writeStreamAtomically(const juce::File& target, const std::function<bool(juce::OutputStream&)>& produce,
                                   bool folderLocked)
{
    return writeAtomically(target, produce, -1, folderLocked, OtherKinds::takeTheirName);
}

juce::Result replaceNameAtomically(const juce::File& target, const juce::String& text, bool readOnly)
{
    const auto bytes = withoutCarriageReturns(text);
    return writeAtomically(
        target, [&](juce::OutputStream& out) { return out.write(bytes.data(), bytes.size()); },
        static_cast<juce::int64>(bytes.size()), false, OtherKinds::replaceLinks, readOnly);
}

juce::Result writeOutputFile(const juce::File& target, const std::function<bool(juce::OutputStream&)>& produce)
{
    return writeAtomically(target, produce, -1, false, OtherKinds::writeInto);
}

juce::Result probeFolderWrite(const juce::File& folder, const juce::String& name,
                              const std::function<void(const juce::String&)>& whileThere)
{
    std::string path;
    int error = 0;
    const int fd = createTemporaryFile(folder.getFullPathName().toStdString(), name, false, path, error);
    if (fd < 0)
        return juce::Result::fail(temporaryFileError(error));
    if (whileThere)
        whileThere(nameOf(path));
    // Removed while still locked: a sweep never finds it unheld.
    ::unlink(path.c_str());
    ::close(fd);
    return juce::Result::ok();
}

int removeAbandonedTemporaryFiles(const juce::File& folder, const std::function<bool(const juce::String&)>& isOwnTarget,
                                  const std::function<void(const juce::String&)>& beforeRemoving)
{
    const FolderLock lock(folder, FolderLock::Mode::exclusive, 0);
    if (!lock.held())
        return 0;
    const auto folderPath = folder.getFullPathName();
    DIR* dir = ::opendir(folderPath.toRawUTF8());
    if (dir == nullptr)
        return 0;
    juce::StringArray candidates;
    while (const auto* item = ::readdir(dir)) {
        const auto name = juce::String::fromUTF8(item->d_name);
        const auto target = targetOfTemporaryName(name);
        if (target.isNotEmpty() && isOwnTarget(target))
            candidates.add(name);
    }
    ::closedir(dir);

    int removed = 0;
    for (const auto& name : candidates) {
        const auto path = folder.getChildFile(name).getFullPathName();
        const int fd = ::open(path.toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {}, named {};
        // Taken only when no writer holds it (a write in progress keeps its
        // lock until its file has its final name) and it has not been written
        // for a while (an older writer held no lock). A time ahead of the
        // clock counts as young.
        const bool abandoned = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)
                               && ::time(nullptr) - opened.st_mtim.tv_sec >= kAbandonedAfterSeconds
                               && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.toRawUTF8(), &named) == 0
                               && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
        if (abandoned) {
            beforeRemoving(name);
            removed += ::unlink(path.toRawUTF8()) == 0 ? 1 : 0;
        }
        ::close(fd);
    }
    return removed;
}

#endif
