#include "patches/PatchFileWriter.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#if !JUCE_WINDOWS
    #include <dirent.h>
    #include <fcntl.h>
    #include <sys/file.h>
    #include <sys/stat.h>
    #include <unistd.h>
#endif

namespace {

// How long a writer waits for a folder another instance holds (a sweep of
// leftovers or an index update, each a few milliseconds of work).
constexpr int kFolderLockWaitMs = 10000;
constexpr int kMaxTemporaryNameTries = 16;
constexpr int kMaxHexDigits = 12;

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

juce::String temporaryNameFor(const juce::File& target)
{
    const auto random = static_cast<juce::uint32>(juce::Random::getSystemRandom().nextInt());
    return "." + target.getFileNameWithoutExtension() + "_temp"
           + juce::String::toHexString(static_cast<juce::int64>(random)).paddedLeft('0', 8) + target.getFileExtension();
}

bool isHexDigit(juce::juce_wchar c)
{
    return juce::CharacterFunctions::getHexDigitValue(c) >= 0;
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
    int end = mark + 5;
    while (end < name.length() && isHexDigit(name[end]))
        ++end;
    const int digits = end - (mark + 5);
    if (digits < 1 || digits > kMaxHexDigits)
        return {};
    const auto extension = name.substring(end);
    // JUCE's own temporary files (of older versions of this writer) carry the
    // extension too; the extension is what follows the target's last dot.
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

int removeAbandonedTemporaryFiles(const juce::File&, const std::function<bool(const juce::String&)>&,
                                  const std::function<void(const juce::String&)>&)
{
    return 0;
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
        const auto* from = static_cast<const char*>(data);
        size_t done = 0;
        while (done < bytes) {
            const ssize_t n = ::write(fd_, from + done, bytes - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                error_ = n < 0 ? errno : ENOSPC;
                break;
            }
            done += static_cast<size_t>(n);
        }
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

// The writer of both public forms; `expectedBytes` (negative: unknown) is
// named in the reason for a refused write.
juce::Result writeAtomically(const juce::File& target, const std::function<bool(juce::OutputStream&)>& produce,
                             juce::int64 expectedBytes, bool folderLocked)
{
    const auto folder = target.getParentDirectory();

    // The temporary file is created and locked under the folder's shared lock,
    // so a sweep (which holds it exclusively) never finds it created but not
    // yet locked, and takes it for a leftover.
    int fd = -1;
    juce::File temp;
    {
        std::optional<FolderLock> creating;
        if (!folderLocked)
            creating.emplace(folder, FolderLock::Mode::shared, kFolderLockWaitMs);
        for (int attempt = 0; attempt < kMaxTemporaryNameTries && fd < 0; ++attempt) {
            temp = folder.getChildFile(temporaryNameFor(target));
            fd = ::open(temp.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
            if (fd < 0 && errno != EEXIST)
                return juce::Result::fail(fileErrorText(errno));
        }
        if (fd < 0)
            return juce::Result::fail("no free name for a temporary file");
        ::flock(fd, LOCK_EX | LOCK_NB);
    }

    const auto tempPath = temp.getFullPathName();
    auto abandon = [&](const juce::String& why) {
        ::unlink(tempPath.toRawUTF8());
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
    if (::rename(tempPath.toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return abandon(fileErrorText(errno));
    // The rename is a change of the folder: synced too, so that after a power
    // cut the folder holds the new file under its name, not the old one.
    if (const int dir = ::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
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
        static_cast<juce::int64>(bytes.size()), folderLocked);
}

juce::Result writeStreamAtomically(const juce::File& target, const std::function<bool(juce::OutputStream&)>& produce,
                                   bool folderLocked)
{
    return writeAtomically(target, produce, -1, folderLocked);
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
        // Taken only when no writer holds it: a write in progress keeps its lock
        // until its file has its final name.
        const bool abandoned = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
                               && ::lstat(path.toRawUTF8(), &named) == 0 && named.st_dev == opened.st_dev
                               && named.st_ino == opened.st_ino;
        if (abandoned) {
            beforeRemoving(name);
            removed += ::unlink(path.toRawUTF8()) == 0 ? 1 : 0;
        }
        ::close(fd);
    }
    return removed;
}

#endif
