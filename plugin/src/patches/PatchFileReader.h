// Reading one patch file of the patch folder into a PatchEntry: the bytes are
// read with a hard bound, checked, parsed and normalised, or the file is
// refused with a reason the page shows ("larger than 4 MB", "empty file",
// "read back empty (N bytes on disk)", "not JSON: ...", "not a JSON object",
// "could not be opened for reading: ...", "could not be read: ...").
//
// Hostile folders are expected: a symbolic link is followed only to a regular
// file directly inside the folder (PatchFileKind.h, the rule a save obeys
// too), pipes and devices are never opened (opening
// a pipe would block the worker), a file that grew past the bound after it
// was listed is still read only up to the bound, and the JSON guards of
// PatchJson apply. Cost: one bounded read of about 4 MiB at most and one parse.
#pragma once

#include "patches/PatchFileKind.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>

// Largest patch text in bytes, read or written (4 MiB).
inline constexpr juce::int64 kMaxPatchFileBytes = 4194304;

// One scanned patch file.
struct PatchEntry {
    juce::String file;        // file name without the folder
    juce::int64 size = 0;     // bytes when scanned
    juce::int64 mtime = 0;    // last modification, ms since 1970 UTC, when scanned
    bool ok = false;          // read, and a JSON object
    juce::String error;       // why it was refused, when not ok
    juce::String id;          // effective id, when ok
    juce::var patch;          // the normalised object, when ok
    int jsonBytes = 0;        // UTF-8 bytes of the object as single-line JSON, when ok
};

// Last modification time in milliseconds since 1970 UTC, 0 when unreadable.
// Millisecond resolution: JUCE's own reading on this platform keeps whole
// seconds only, which would hide a change made within the same second.
juce::int64 modificationTimeMs(const juce::File& file);

// Reads a file into `out`, stopping once more than `maxBytes` are in (so at
// most one 64 KiB chunk past the bound); false with the refusal text
// ("could not be opened for reading: ..." or "could not be read: ...") on
// failure. The caller compares out.getSize() with maxBytes.
bool readBounded(const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& out, juce::String& error);

// Reads any other file of the patch folder or of its "Factory" subfolder
// (the library index, the export marker, an exported factory file) the same
// way: only a regular file, or a link to one directly inside `folder`, is
// opened, without blocking, and at most `maxBytes` of it are taken. False
// when the file is anything else, cannot be read, or holds more than that.
bool readFolderFile(const juce::File& file, const juce::File& folder, juce::int64 maxBytes, juce::MemoryBlock& out);

// The whole reading of one candidate file (size and mtime as the directory
// scan found them).
PatchEntry readPatchFile(const juce::File& file, const juce::File& folder, juce::int64 size, juce::int64 mtime);

// The part of readPatchFile after the bytes are in memory: checks, parses and
// normalises them into `entry` (whose file, size and mtime are already set).
void parsePatchBytes(PatchEntry& entry, const void* data, size_t numBytes);

// What the browser lists a row by: every member of a patch but its sound
// ("values", "routes") and the members only the page's own builds know. The
// file index keeps these alone, so it holds a few hundred bytes per file
// whatever the files hold; the whole patch is read again when it is sent.
inline constexpr const char* kListedMembers[] = { "schema", "format",  "id",     "name",      "author",
                                                  "tags",   "madeWith", "bankVersion", "basedOn", "factoryId",
                                                  "bank",   "category", "teaches" };
// A listed member (but "id" and "name") larger than this as JSON is left out too.
inline constexpr int kMaxListedMemberBytes = 65536;

// Keeps only the listed members of an ok entry's patch, in the file's order;
// jsonBytes stays that of the whole patch.
void keepListedMembers(PatchEntry& entry);

// readPatchFile followed by keepListedMembers, the same entry, made without
// the whole patch in memory when the file is in plain JSON (PatchJson.h):
// the sound's members are checked and measured, never built. Cost: one pass
// over the file, and a parse of the few members kept.
PatchEntry readListedEntry(const juce::File& file, const juce::File& folder, juce::int64 size, juce::int64 mtime);
void parseListedBytes(PatchEntry& entry, const void* data, size_t numBytes);

// The whole reading of a file a read request asks for: `entry` is the one
// readListedEntry makes, and the whole normalised patch (readPatchFile's) goes
// to `out` as one line of JSON (toSingleLineJson's text), streamed from the
// file's text when it is plain JSON, so that a large sound is neither built nor
// written twice; nothing is written when the file is refused. `giveWay` is
// asked between the steps (the bytes read, checked, written out): once it says
// yes the reading stops and returns false, having written nothing, for the
// caller to do it again later. Cost as readListedEntry, and one pass writing.
bool readWholePatch(const juce::File& file, const juce::File& folder, juce::int64 size, juce::int64 mtime, PatchEntry& entry,
                    juce::MemoryOutputStream& out, const std::function<bool()>& giveWay);

// Writes the whole normalised patch of a listed file (readPatchFile's, in
// single-line form, members only, without the braces) to `out`, streamed from
// the file's text when it is plain JSON; false, writing nothing, when the file
// cannot be read or is no longer the one listed (another id or size of JSON).
bool writeWholePatchMembers(const juce::File& file, const juce::File& folder, const PatchEntry& listed,
                            juce::MemoryOutputStream& out, bool& wroteAny);
