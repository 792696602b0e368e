#include "patches/PatchFileReader.h"

#include "patches/PatchJson.h"
#include "patches/PatchRules.h"

#include <algorithm>
#include <iterator>

#if !JUCE_WINDOWS
    #include <climits>
    #include <cstdlib>
    #include <cerrno>
    #include <cstring>
    #include <fcntl.h>
    #include <sys/stat.h>
    #include <unistd.h>
#endif

namespace {

constexpr int kReadChunkBytes = 65536;

bool isAllSpace(const unsigned char* s, size_t n)
{
    if (n >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF) {
        s += 3;
        n -= 3;
    }
    for (size_t i = 0; i < n; ++i)
        if (!(s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' || s[i] == '\f' || s[i] == '\v'))
            return false;
    return true;
}

#if !JUCE_WINDOWS
juce::String realPathOf(const juce::String& path)
{
    char buffer[PATH_MAX];
    if (::realpath(path.toRawUTF8(), buffer) == nullptr)
        return {};
    return juce::String::fromUTF8(buffer);
}
#endif

} // namespace

PatchFileKind patchFileKind(const juce::File& file, const juce::File& folder)
{
#if JUCE_WINDOWS
    juce::ignoreUnused(folder);
    if (file.isDirectory())
        return PatchFileKind::notRegular;
    return file.existsAsFile() ? PatchFileKind::regular : PatchFileKind::missing;
#else
    const auto path = file.getFullPathName();
    struct stat st {};
    if (::lstat(path.toRawUTF8(), &st) != 0)
        return PatchFileKind::missing;
    if (S_ISLNK(st.st_mode)) {
        if (::stat(path.toRawUTF8(), &st) != 0)
            return PatchFileKind::missing;
        const auto target = realPathOf(path);
        const auto home = realPathOf(folder.getFullPathName());
        if (target.isEmpty() || home.isEmpty()
            || juce::File(target).getParentDirectory().getFullPathName() != home)
            return PatchFileKind::linkOutside;
    }
    return S_ISREG(st.st_mode) ? PatchFileKind::regular : PatchFileKind::notRegular;
#endif
}

juce::int64 modificationTimeMs(const juce::File& file)
{
#if JUCE_WINDOWS
    return file.getLastModificationTime().toMilliseconds();
#else
    struct stat st {};
    if (::stat(file.getFullPathName().toRawUTF8(), &st) != 0)
        return 0;
    return static_cast<juce::int64>(st.st_mtim.tv_sec) * 1000 + static_cast<juce::int64>(st.st_mtim.tv_nsec) / 1000000;
#endif
}

bool readBounded(const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& out, juce::String& error)
{
    out.reset();
#if JUCE_WINDOWS
    juce::FileInputStream in(file);
    if (in.failedToOpen()) {
        error = "could not be opened for reading: " + in.getStatus().getErrorMessage();
        return false;
    }
    juce::MemoryOutputStream buffer(out, false);
    char chunk[kReadChunkBytes];
    while (buffer.getDataSize() <= static_cast<size_t>(maxBytes)) {
        const int got = in.read(chunk, kReadChunkBytes);
        if (got <= 0)
            break;
        buffer.write(chunk, static_cast<size_t>(got));
    }
    if (in.getStatus().failed()) {
        error = "could not be read: " + in.getStatus().getErrorMessage();
        return false;
    }
    buffer.flush();
    out.setSize(buffer.getDataSize());
    return true;
#else
    // Opened without blocking and checked on the open descriptor: a name swapped for a pipe or
    // a device after the folder was scanned must not stall the worker (and with it the
    // library's shutdown) waiting for a writer that never comes.
    const int fd = ::open(file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "could not be opened for reading: " + juce::String(std::strerror(errno));
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "could not be opened for reading: not a regular file";
        return false;
    }
    juce::MemoryOutputStream buffer(out, false);
    char chunk[kReadChunkBytes];
    bool failed = false;
    while (buffer.getDataSize() <= static_cast<size_t>(maxBytes)) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = "could not be read: " + juce::String(std::strerror(errno));
            failed = true;
            break;
        }
        if (got == 0)
            break;
        buffer.write(chunk, static_cast<size_t>(got));
    }
    ::close(fd);
    if (failed)
        return false;
    buffer.flush();
    out.setSize(buffer.getDataSize());
    return true;
#endif
}

bool readFolderFile(const juce::File& file, const juce::File& folder, juce::int64 maxBytes, juce::MemoryBlock& out)
{
    out.reset();
    juce::String error;
    return patchFileKind(file, folder) == PatchFileKind::regular && readBounded(file, maxBytes, out, error)
           && out.getSize() <= static_cast<size_t>(maxBytes);
}

PatchEntry readPatchFile(const juce::File& file, const juce::File& folder, juce::int64 size, juce::int64 mtime)
{
    PatchEntry entry;
    entry.file = file.getFileName();
    entry.size = size;
    entry.mtime = mtime;
    if (size > kMaxPatchFileBytes) {
        entry.error = "larger than 4 MB";
        return entry;
    }
    switch (patchFileKind(file, folder)) {
    case PatchFileKind::notRegular:
        entry.error = "could not be opened for reading: not a regular file";
        return entry;
    case PatchFileKind::linkOutside:
        entry.error = "could not be opened for reading: a symbolic link to a file outside the folder";
        return entry;
    case PatchFileKind::regular:
    case PatchFileKind::missing:
        break;
    }
    juce::MemoryBlock bytes;
    if (!readBounded(file, kMaxPatchFileBytes, bytes, entry.error))
        return entry;
    parsePatchBytes(entry, bytes.getData(), bytes.getSize());
    return entry;
}

void parsePatchBytes(PatchEntry& entry, const void* data, size_t numBytes)
{
    entry.ok = false;
    entry.error.clear();
    entry.id.clear();
    entry.patch = juce::var();
    entry.jsonBytes = 0;

    // The file may have grown since the directory was read.
    if (numBytes > static_cast<size_t>(kMaxPatchFileBytes)) {
        entry.error = "larger than 4 MB";
        return;
    }
    if (isAllSpace(static_cast<const unsigned char*>(data), numBytes)) {
        entry.error = entry.size == 0 ? juce::String("empty file")
                                      : "read back empty (" + juce::String(entry.size) + " bytes on disk)";
        return;
    }
    juce::var parsed;
    if (auto r = parseJsonBytes(data, numBytes, parsed); r.failed()) {
        entry.error = "not JSON: " + r.getErrorMessage();
        return;
    }
    if (parsed.getDynamicObject() == nullptr) {
        entry.error = "not a JSON object";
        return;
    }

    auto* obj = parsed.getDynamicObject();
    const auto& given = obj->getProperty("id");
    const bool usable = given.isString() && isValidPatchId(given.toString())
                        && !given.toString().startsWith("factory:");
    entry.id = usable ? given.toString() : derivedIdForFile(entry.file);
    obj->setProperty("id", entry.id);

    for (const auto& rule : optionalStringRules) {
        const juce::Identifier key { rule.key };
        if (obj->hasProperty(key) && optionalStringError(rule, obj->getProperty(key)).isNotEmpty())
            obj->removeProperty(key);
    }
    if (obj->hasProperty("factoryId") && factoryIdError(obj->getProperty("factoryId")).isNotEmpty())
        obj->removeProperty("factoryId");

    entry.patch = parsed;
    entry.jsonBytes = static_cast<int>(toSingleLineJson(parsed).getNumBytesAsUTF8());
    entry.ok = true;
}

void keepListedMembers(PatchEntry& entry)
{
    auto* whole = entry.patch.getDynamicObject();
    if (!entry.ok || whole == nullptr)
        return;
    auto* listed = new juce::DynamicObject();
    juce::var kept(listed);
    for (const auto& member : whole->getProperties()) {
        const auto key = member.name.toString();
        const bool wanted = std::any_of(std::begin(kListedMembers), std::end(kListedMembers),
                                        [&](const char* k) { return key == k; });
        if (!wanted)
            continue;
        const bool bounded = key == "id" || key == "name" || member.value.isBool() || member.value.isInt()
                             || member.value.isInt64() || member.value.isDouble() || member.value.isVoid()
                             || toSingleLineJson(member.value).getNumBytesAsUTF8() <= static_cast<size_t>(kMaxListedMemberBytes);
        if (bounded)
            listed->setProperty(member.name, member.value);
    }
    entry.patch = kept;
}
