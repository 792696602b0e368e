/*
 * Classifies a name in a folder by walking its symbolic links one by one. followLinkChain()
 * records the end of the chain and the names passed on the way in a LinkChainEnd; patchFileKind()
 * and linkEndName() judge that record with isDirectlyInside(), and linkedPatchFileName() narrows
 * the result of linkEndName(). The walk is done by hand because stat() fails on a link whose file
 * is not there yet and so cannot tell where it leads. Nothing is cached: an answer describes the
 * disk at the time of the call. On Windows links are not examined, and the link functions return
 * empty names.
 */
#include "patches/PatchFileKind.h"

#if !JUCE_WINDOWS
    #include <cerrno>
    #include <climits>
    #include <cstdlib>
    #include <cstring>
    #include <sys/stat.h>
    #include <unistd.h>
#endif

#if !JUCE_WINDOWS

namespace {

constexpr int kMaxLinksFollowed = 40;  // the system's own limit

std::string realPathOf(const std::string& path)
{
    char buffer[PATH_MAX];
    // realpath() fails when a part of the path does not exist, so an empty result means there is
    // no such place.
    if (::realpath(path.c_str(), buffer) == nullptr)
        return {};
    return buffer;
}

std::string nameOfPath(const std::string& path)
{
    return path.substr(path.find_last_of('/') + 1);
}

// True when `path` names an entry directly inside `folder` (followed to its
// real place), whether or not anything is there yet.
bool isDirectlyInside(const std::string& path, const juce::File& folder)
{
    const auto name = nameOfPath(path);
    // "folder/.." has `folder` as its parent part but names another directory, so the parent test
    // alone would accept it.
    if (name.empty() || name == "." || name == "..")
        return false;
    // Only the parent is resolved, which lets a name count before its file exists. The test for
    // empty keeps two folders that cannot be resolved from comparing equal.
    const auto parent = realPathOf(folderOfPath(path));
    return !parent.empty() && parent == realPathOf(folder.getFullPathName().toStdString());
}

// The names the folder keeps for itself: the library index and every hidden name.
bool isOwnName(const std::string& name)
{
    return name == "library.json" || (!name.empty() && name.front() == '.');
}

// True when a link of the chain reaches one of the folder's own files: a name
// of its own directly inside it, or the file its library index leads to.
bool reachesOwnFile(const LinkChainEnd& end, const juce::File& folder)
{
    // Looks at the names on the way too: in a.json -> .x -> b.json the end is harmless, but .x
    // belongs to the folder.
    for (const auto& reached : end.reached)
        if (isOwnName(nameOfPath(reached)) && isDirectlyInside(reached, folder))
            return true;
    // Covers an index that is itself a link: with library.json -> index.json, a link to index.json
    // reaches the same file without naming library.json.
    return end.exists && leadToSameFile(end.path, folder.getChildFile("library.json").getFullPathName().toStdString());
}

} // namespace

bool leadToSameFile(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    // An inode number is unique only within its file system, so the device has to match as well.
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string folderOfPath(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

juce::Result followLinkChain(const std::string& start, LinkChainEnd& end)
{
    end = {};
    end.path = start;
    for (int followed = 0;; ++followed) {
        struct stat st {};
        if (::lstat(end.path.c_str(), &st) != 0) {
            // A name that is not there is a valid end, with `exists` left false. Other errors,
            // such as a folder that may not be searched, fail the walk.
            if (errno == ENOENT)
                return juce::Result::ok();
            return juce::Result::fail(std::strerror(errno));
        }
        if (!S_ISLNK(st.st_mode)) {
            end.exists = true;
            end.kind = st.st_mode & S_IFMT;
            return juce::Result::ok();
        }
        // `followed` counts links already passed: a chain of 40 links is accepted, and a 41st link
        // fails.
        if (followed == kMaxLinksFollowed)
            return juce::Result::fail(std::strerror(ELOOP));
        // One byte more than the target needs, because readlink() cuts long text without saying
        // so. A target of 10 bytes gets 11; if 11 come back, the link has changed since lstat(). A
        // reported size of 0 gets 256 bytes.
        std::string to(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(end.path.c_str(), to.data(), to.size());
        if (n < 0)
            return juce::Result::fail(std::strerror(errno));
        if (static_cast<size_t>(n) >= to.size())
            return juce::Result::fail("a symbolic link changed while it was read");
        if (n == 0)
            return juce::Result::fail("a symbolic link to nothing");
        to.resize(static_cast<size_t>(n));
        // A relative target starts at the folder holding the link: /p/a.json -> ../b.json becomes
        // /p/../b.json, and is left in that form.
        end.path = to.front() == '/' ? to : folderOfPath(end.path) + "/" + to;
        end.throughLink = true;
        end.reached.push_back(end.path);
    }
}

#endif

PatchFileKind patchFileKind(const juce::File& file, const juce::File& folder)
{
#if JUCE_WINDOWS
    juce::ignoreUnused(folder);
    if (file.isDirectory())
        return PatchFileKind::notRegular;
    return file.existsAsFile() ? PatchFileKind::regular : PatchFileKind::missing;
#else
    LinkChainEnd end;
    if (followLinkChain(file.getFullPathName().toStdString(), end).failed())
        return PatchFileKind::missing;
    // The end's place is judged before anything else, so a chain that ends outside gets an outside
    // kind even when it passes one of the folder's own names.
    if (end.throughLink && !isDirectlyInside(end.path, folder)) {
        if (end.exists)
            return end.kind == S_IFDIR ? PatchFileKind::linkToFolder : PatchFileKind::linkOutside;
        struct stat parent {};
        const bool parentIsFolder = ::stat(folderOfPath(end.path).c_str(), &parent) == 0 && S_ISDIR(parent.st_mode);
        return parentIsFolder ? PatchFileKind::linkOutside : PatchFileKind::linkIntoMissingFolder;
    }
    // Comes before the test for existence: a link to a hidden name that is not there yet must be
    // refused, not reported as missing and free to write.
    if (end.throughLink && reachesOwnFile(end, folder))
        return PatchFileKind::linkToOwnFile;
    if (!end.exists)
        return PatchFileKind::missing;
    return end.kind == S_IFREG ? PatchFileKind::regular : PatchFileKind::notRegular;
#endif
}

bool isSameFile(const juce::File& a, const juce::File& b)
{
#if JUCE_WINDOWS
    return a.exists() && a == b;
#else
    return leadToSameFile(a.getFullPathName().toStdString(), b.getFullPathName().toStdString());
#endif
}

juce::String linkEndName(const juce::File& link, const juce::File& folder)
{
#if JUCE_WINDOWS
    juce::ignoreUnused(link, folder);
    return {};
#else
    LinkChainEnd end;
    if (followLinkChain(link.getFullPathName().toStdString(), end).failed() || !end.throughLink
        || !isDirectlyInside(end.path, folder))
        return {};
    return juce::String::fromUTF8(nameOfPath(end.path).c_str());
#endif
}

juce::String linkedPatchFileName(const juce::File& link, const juce::File& folder)
{
#if !JUCE_WINDOWS
    // Tests the name at the end of the chain, not the link's: a link "x" to "lead.json" gives
    // "lead.json".
    if (const auto name = linkEndName(link, folder); name.endsWithIgnoreCase(".json") && !isOwnName(name.toStdString()))
        return name;
#else
    juce::ignoreUnused(link, folder);
#endif
    return {};
}

juce::String patchFileKindReason(PatchFileKind kind)
{
    switch (kind) {
    case PatchFileKind::notRegular:
        return "not a regular file";
    case PatchFileKind::linkOutside:
        return "a symbolic link to a file outside the folder";
    case PatchFileKind::linkToFolder:
        return "a symbolic link to a folder";
    case PatchFileKind::linkIntoMissingFolder:
        return "a symbolic link into a folder that does not exist";
    case PatchFileKind::linkToOwnFile:
        return "a symbolic link to a file the folder keeps for itself";
    case PatchFileKind::regular:
    case PatchFileKind::missing:
        // No reason is given for these two, and readCandidate() takes that as leave to go on; a
        // missing file then fails on opening, with the system's own message.
        break;
    }
    return {};
}
