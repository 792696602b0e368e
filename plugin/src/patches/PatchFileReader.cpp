/*
 * Reads patch files into PatchEntry records and single-line JSON, with a limit on the bytes taken
 * from a file. A candidate passes the size, kind and read checks of readCandidate(), and its bytes
 * then take one of two paths. describePlainPatch() measures the members of a plain object and
 * parses just those it needs; when it declines, parsePatchBytes() builds the whole tree, which
 * keepListedMembers() trims for a listing. Both paths have to agree on the id, the dropped members
 * and the byte count, so a change to the normalising rules belongs in both.
 */
#include "patches/PatchFileReader.h"

#include "patches/PatchJson.h"
#include "patches/PatchRules.h"

#include <algorithm>
#include <iterator>

#if !JUCE_WINDOWS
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
    // Skips a UTF-8 byte order mark, so a file holding nothing else counts as empty. With no bytes
    // at all, `s` is never read.
    if (n >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF) {
        s += 3;
        n -= 3;
    }
    for (size_t i = 0; i < n; ++i)
        if (!(s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' || s[i] == '\f' || s[i] == '\v'))
            return false;
    return true;
}

} // namespace

juce::int64 modificationTimeMs(const juce::File& file)
{
#if JUCE_WINDOWS
    return file.getLastModificationTime().toMilliseconds();
#else
    struct stat st {};
    if (::stat(file.getFullPathName().toRawUTF8(), &st) != 0)
        return 0;
    // Seconds and nanoseconds are joined as milliseconds: 12 s and 345678901 ns give 12345. A file
    // that cannot be examined gives 0.
    return static_cast<juce::int64>(st.st_mtim.tv_sec) * 1000 + static_cast<juce::int64>(st.st_mtim.tv_nsec) / 1000000;
#endif
}

// Success does not mean the file fitted: reading stops once more than `maxBytes` have been
// gathered, so `out` can exceed the limit by up to one chunk. That surplus is how callers
// recognise a file that is too large, so they must compare the size themselves, as
// readFolderFile() and parsePatchBytes() do.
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
        // A signal arrived before any data was read; that is no failure of the file, so the read
        // is repeated.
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
    // The stream grows its block ahead of the data. Trimming it makes the block's size the number
    // of bytes read, which the callers rely on.
    buffer.flush();
    out.setSize(buffer.getDataSize());
    return true;
#endif
}

// Gives one false for a refused kind, a failed read and a file over the limit, and drops the
// reason. After a false, `out` may still hold bytes and must not be used.
bool readFolderFile(const juce::File& file, const juce::File& folder, juce::int64 maxBytes, juce::MemoryBlock& out)
{
    out.reset();
    juce::String error;
    return patchFileKind(file, folder) == PatchFileKind::regular && readBounded(file, maxBytes, out, error)
           && out.getSize() <= static_cast<size_t>(maxBytes);
}

namespace {

// The bytes of a candidate file, or false with the entry's refusal.
bool readCandidate(PatchEntry& entry, const juce::File& file, const juce::File& folder, juce::MemoryBlock& bytes)
{
    // Uses the size from the folder scan, so a large file is refused without being opened. The
    // parsers check the real byte count again, as the file may have grown since.
    if (entry.size > kMaxPatchFileBytes) {
        entry.error = "larger than 4 MB";
        return false;
    }
    // The kind is asked for before the file is opened, because opening follows links wherever they
    // lead.
    if (const auto refused = patchFileKindReason(patchFileKind(file, folder)); refused.isNotEmpty()) {
        entry.error = "could not be opened for reading: " + refused;
        return false;
    }
    return readBounded(file, kMaxPatchFileBytes, bytes, entry.error);
}

PatchEntry candidateEntry(const juce::File& file, juce::int64 size, juce::int64 mtime)
{
    PatchEntry entry;
    entry.file = file.getFileName();
    entry.size = size;
    entry.mtime = mtime;
    return entry;
}

bool isListedMember(const juce::String& key)
{
    return std::any_of(std::begin(kListedMembers), std::end(kListedMembers), [&](const char* k) { return key == k; });
}

// The members whose value decides the normalised patch (parsePatchBytes), read
// whatever their size.
bool isNormalisedMember(const juce::String& key)
{
    // These values can be dropped or replaced, so they have to be parsed at any size. A key added
    // to optionalStringRules belongs here too: left unparsed, its value would be judged as void.
    return key == "id" || key == "name" || key == "bank" || key == "teaches" || key == "category" || key == "factoryId";
}

size_t singleLineBytes(const juce::var& value)
{
    return toSingleLineJson(value).getNumBytesAsUTF8();
}

// A plain patch text (splitPlainObject) described as parsePatchBytes would
// normalise it, member by member, without its whole tree: the members that
// normalising or listing needs are parsed, the others only measured.
struct PlainPatch {
    // `values`, `parsed` and `dropped` run parallel to `members`: the same index means the same
    // member.
    std::vector<PlainMember> members;
    std::vector<juce::var> values;
    std::vector<bool> parsed, dropped;
    juce::String id;
    // The text has no "id" of its own; the id is then written after the other members, where
    // setProperty() in parsePatchBytes() also puts a new one.
    bool idAppended = false;
    juce::int64 jsonBytes = 0;
};

bool describePlainPatch(const void* data, size_t numBytes, const juce::String& fileName, PlainPatch& p)
{
    // False here is no verdict on the patch. It sends the caller to parsePatchBytes(), which
    // accepts the text or words the error.
    if (numBytes > static_cast<size_t>(kMaxPatchFileBytes) || !splitPlainObject(data, numBytes, p.members))
        return false;
    const auto count = p.members.size();
    p.values.assign(count, {});
    p.parsed.assign(count, false);
    p.dropped.assign(count, false);
    const auto* bytes = static_cast<const char*>(data);
    int idMember = -1;
    for (size_t i = 0; i < count; ++i) {
        const auto& m = p.members[i];
        const bool small = m.valueBytes <= static_cast<size_t>(kMaxListedMemberBytes);
        // A large listed member is not parsed, since the listing would leave it out anyway; its
        // bytes are still counted below.
        if (isNormalisedMember(m.key) || (isListedMember(m.key) && small)) {
            if (parseJsonBytes(bytes + m.begin, m.end - m.begin, p.values[i]).failed())
                return false;
            p.parsed[i] = true;
        }
        if (m.key == "id")
            idMember = static_cast<int>(i);
        for (const auto& rule : optionalStringRules)
            if (m.key == rule.key && optionalStringError(rule, p.values[i]).isNotEmpty())
                p.dropped[i] = true;
        if (m.key == "factoryId" && factoryIdError(p.values[i]).isNotEmpty())
            p.dropped[i] = true;
    }
    const auto given = idMember >= 0 ? p.values[static_cast<size_t>(idMember)] : juce::var();
    // An id that is missing, not a string, malformed or starting with "factory:" is replaced by
    // one made from the file name. The test must stay the same as in parsePatchBytes().
    const bool usable = given.isString() && isValidPatchId(given.toString()) && !given.toString().startsWith("factory:");
    p.id = usable ? given.toString() : derivedIdForFile(fileName);
    p.idAppended = idMember < 0;

    const auto idBytes = static_cast<juce::int64>(singleLineBytes(p.id));
    // Adds up the length of the text without building it. The 2 is for the braces; a kept member
    // adds its key, ": " and its value, and from the second one on also ", ". For {"id": "a", "n":
    // 1} that is 2 + (4 + 2 + 3) + 2 + (3 + 2 + 1) = 19 bytes. The spacing has to match
    // writePlainPatchMembers().
    juce::int64 total = 2;
    bool first = true;
    for (size_t i = 0; i < count; ++i) {
        if (p.dropped[i])
            continue;
        const auto& m = p.members[i];
        const auto valueBytes = m.key == "id" ? idBytes : static_cast<juce::int64>(m.valueBytes);
        total += (first ? 0 : 2) + static_cast<juce::int64>(m.keyBytes) + 2 + valueBytes;
        first = false;
    }
    // The 4 is "id" with its quotes. When no other member is kept, the id "a" gives 2 + 4 + 2 + 3
    // = 11, the length of {"id": "a"}.
    if (p.idAppended)
        total += (first ? 0 : 2) + 4 + 2 + idBytes;
    p.jsonBytes = total;
    return true;
}

// Writes the normalised patch's members, in single-line form and without the
// braces; false when none was written.
bool writePlainPatchMembers(const void* data, const PlainPatch& p, juce::MemoryOutputStream& out)
{
    bool first = true;
    // Puts the separator before a key instead of after a value, so dropped members leave no stray
    // comma.
    auto key = [&](const juce::String& k) {
        if (!first)
            out << ", ";
        first = false;
        writeSingleLineJson(out, k);
        out << ": ";
    };
    // Values other than the id are written from the original text, so `data` must be the same
    // bytes that describePlainPatch() measured.
    for (size_t i = 0; i < p.members.size(); ++i) {
        if (p.dropped[i])
            continue;
        const auto& m = p.members[i];
        key(m.key);
        if (m.key == "id")
            writeSingleLineJson(out, p.id);
        else
            writePlainValue(data, m, out);
    }
    if (p.idAppended) {
        key("id");
        writeSingleLineJson(out, p.id);
    }
    return !first;
}

// The entry parseListedBytes makes of a plain patch text: the listed members
// alone, the id and the byte count of the whole patch.
void listPlainPatch(PatchEntry& entry, const PlainPatch& p)
{
    auto* listed = new juce::DynamicObject();
    // The var takes a counted reference to the new object, so `listed` stays valid while
    // entry.patch holds it.
    entry.patch = juce::var(listed);
    for (size_t i = 0; i < p.members.size(); ++i) {
        const auto& m = p.members[i];
        if (p.dropped[i] || !p.parsed[i] || !isListedMember(m.key))
            continue;
        const auto& value = m.key == "id" ? juce::var(p.id) : p.values[i];
        // Being parsed does not make a member small: "teaches" or "bank" is parsed at any size and
        // has to pass the limit here. The id and the name are listed whatever their length, as in
        // keepListedMembers().
        const bool bounded = m.key == "id" || m.key == "name" || m.valueBytes <= static_cast<size_t>(kMaxListedMemberBytes);
        if (bounded)
            listed->setProperty(m.key, value);
    }
    if (p.idAppended)
        listed->setProperty("id", p.id);
    entry.id = p.id;
    entry.jsonBytes = static_cast<int>(p.jsonBytes);
    entry.error.clear();
    entry.ok = true;
}

} // namespace

namespace {

PatchEntry readCandidateWith(const juce::File& file, const juce::File& folder, juce::int64 size, juce::int64 mtime,
                             void (*parse)(PatchEntry&, const void*, size_t))
{
    auto entry = candidateEntry(file, size, mtime);
    juce::MemoryBlock bytes;
    // A refused file is not parsed, so the error set by readCandidate() stays in the entry.
    if (readCandidate(entry, file, folder, bytes))
        parse(entry, bytes.getData(), bytes.getSize());
    return entry;
}

} // namespace

// Keeps the whole normalised patch in the entry; readListedEntry() keeps its listed members.
PatchEntry readPatchFile(const juce::File& file, const juce::File& folder, juce::int64 size, juce::int64 mtime)
{
    return readCandidateWith(file, folder, size, mtime, parsePatchBytes);
}

PatchEntry readListedEntry(const juce::File& file, const juce::File& folder, juce::int64 size, juce::int64 mtime)
{
    return readCandidateWith(file, folder, size, mtime, parseListedBytes);
}

void parseListedBytes(PatchEntry& entry, const void* data, size_t numBytes)
{
    PlainPatch p;
    if (!describePlainPatch(data, numBytes, entry.file, p)) {
        // The whole text is parsed before trimming, so jsonBytes counts the full patch and not the
        // shortened one.
        parsePatchBytes(entry, data, numBytes);
        keepListedMembers(entry);
        return;
    }
    listPlainPatch(entry, p);
}

// The result says whether the work ran to its end, not whether the patch is good: a refused file
// returns true, with the error in `entry` and nothing written. False means that `giveWay` asked to
// stop; it is asked after the read and again after the parse, both before the first write, so
// `out` is then untouched.
bool readWholePatch(const juce::File& file, const juce::File& folder, juce::int64 size, juce::int64 mtime, PatchEntry& entry,
                    juce::MemoryOutputStream& out, const std::function<bool()>& giveWay)
{
    entry = candidateEntry(file, size, mtime);
    // An empty `giveWay` never stops the work.
    const auto stop = [&] { return giveWay && giveWay(); };
    juce::MemoryBlock bytes;
    if (!readCandidate(entry, file, folder, bytes))
        return true;
    if (stop())
        return false;
    PlainPatch p;
    if (describePlainPatch(bytes.getData(), bytes.getSize(), entry.file, p)) {
        if (stop())
            return false;
        listPlainPatch(entry, p);
        out << "{";
        writePlainPatchMembers(bytes.getData(), p, out);
        out << "}";
        return true;
    }
    parsePatchBytes(entry, bytes.getData(), bytes.getSize());
    // The file's bytes are no longer needed once the tree exists; freeing them keeps up to 4 MB
    // from lying beside the tree and its text.
    bytes.reset();
    if (!entry.ok)
        return true;
    if (stop())
        return false;
    // Has to come before keepListedMembers(), which replaces the full tree with the listed
    // members.
    writeSingleLineJson(out, entry.patch);
    keepListedMembers(entry);
    return true;
}

// Reads the file again and writes its members without braces, leaving those to the caller. False
// means the file was refused or no longer matches `listed`; nothing has been written then, and
// `wroteAny` keeps its old value.
bool writeWholePatchMembers(const juce::File& file, const juce::File& folder, const PatchEntry& listed,
                            juce::MemoryOutputStream& out, bool& wroteAny)
{
    auto entry = candidateEntry(file, listed.size, listed.mtime);
    juce::MemoryBlock bytes;
    if (!readCandidate(entry, file, folder, bytes))
        return false;
    PlainPatch p;
    if (describePlainPatch(bytes.getData(), bytes.getSize(), entry.file, p)) {
        // The id and the byte count stand for the patch as it was listed; a difference shows that
        // the file has changed since.
        if (p.id != listed.id || p.jsonBytes != listed.jsonBytes)
            return false;
        wroteAny = writePlainPatchMembers(bytes.getData(), p, out);
        return true;
    }
    parsePatchBytes(entry, bytes.getData(), bytes.getSize());
    bytes.reset();
    if (!entry.ok || entry.id != listed.id || entry.jsonBytes != listed.jsonBytes)
        return false;
    wroteAny = false;
    // The object is certain to be there: parsePatchBytes() sets `ok` only after finding one.
    for (const auto& member : entry.patch.getDynamicObject()->getProperties()) {
        if (wroteAny)
            out << ", ";
        wroteAny = true;
        writeSingleLineJson(out, member.name.toString());
        out << ": ";
        writeSingleLineJson(out, member.value);
    }
    return true;
}

// Clears the results of an earlier parse but keeps `file` and `size`, which it needs: the name for
// a derived id, the size for the message about an empty file.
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
        // `size` comes from the folder scan. Zero means the file was already empty; with 12 on
        // disk but only blanks read, the message is "read back empty (12 bytes on disk)".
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
    // Copied into the entry before setProperty() runs, because `given` refers to the value inside
    // the object that is about to be overwritten.
    entry.id = usable ? given.toString() : derivedIdForFile(entry.file);
    obj->setProperty("id", entry.id);

    // An optional member that breaks its rule is removed and the rest of the patch stays usable;
    // describePlainPatch() marks the same members as dropped.
    for (const auto& rule : optionalStringRules) {
        const juce::Identifier key { rule.key };
        if (obj->hasProperty(key) && optionalStringError(rule, obj->getProperty(key)).isNotEmpty())
            obj->removeProperty(key);
    }
    if (obj->hasProperty("factoryId") && factoryIdError(obj->getProperty("factoryId")).isNotEmpty())
        obj->removeProperty("factoryId");

    entry.patch = parsed;
    // Counted after the id and the removals are settled, so it is the size of the normalised text,
    // not of the file.
    entry.jsonBytes = static_cast<int>(toSingleLineJson(parsed).getNumBytesAsUTF8());
    entry.ok = true;
}

void keepListedMembers(PatchEntry& entry)
{
    auto* whole = entry.patch.getDynamicObject();
    // A refused entry is left as it is, with its error.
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
        // Plain numbers, booleans and null skip the measuring; other values are turned into text
        // to learn their size.
        const bool bounded = key == "id" || key == "name" || member.value.isBool() || member.value.isInt()
                             || member.value.isInt64() || member.value.isDouble() || member.value.isVoid()
                             || toSingleLineJson(member.value).getNumBytesAsUTF8() <= static_cast<size_t>(kMaxListedMemberBytes);
        if (bounded)
            listed->setProperty(member.name, member.value);
    }
    // Comes last because entry.patch owns the object the loop walks through; replacing it sooner
    // could free that object during the loop.
    entry.patch = kept;
}
