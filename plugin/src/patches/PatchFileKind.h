// What a name in the patch folder is, for the listing and for a save alike:
// one rule, so that a save answered ok is always listed, and a name the
// listing refuses is refused by a save with the same reason, nothing written.
//
// A symbolic link counts by where the end of its chain is (or would be,
// when no file is there yet): directly inside the folder, or anywhere else
// ("Factory", a synced folder). A link leading out of the folder is told by
// what it leads to: a file (or a pipe, or nothing yet), a folder, or a name in
// a folder that does not exist, so that the reason says what the player made.
// A link whose chain cannot be followed (a loop) is `missing`: there is
// nothing to read, and a write fails on the same system error the read gives.
//
// A link is never a way onto a file the folder keeps for itself: the library
// index "library.json" (or the file it leads to) and the hidden names (the
// temporary files of writes in progress, the export's ".bank-version" marker).
// A chain that reaches one of them, at its end or on the way, is
// `linkToOwnFile`, so that no save writes a patch over the index.
//
// The library index is the one name of the folder read and written through a
// link that leads out of it (PatchFiles::readLibraryFile).
//
// Cost: one lstat() per link of the chain, a realpath() of the folder for each
// name the chain reaches, two stat() for a link that ends in the folder, and
// one for a link out of it whose file is not there.
#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

enum class PatchFileKind {
    regular,          // a regular file, or a link whose chain ends at one directly inside the folder
    missing,          // no such name, a link whose chain ends at a name directly inside the folder that is not there yet, or a loop
    notRegular,       // a directory, pipe, socket or device (or a link to one inside the folder)
    linkOutside,      // a link whose chain ends (or would end) at a file anywhere but directly inside the folder
    linkToFolder,     // a link whose chain ends at a folder anywhere but directly inside the folder
    linkIntoMissingFolder,  // a link whose chain would end at a name in a folder that does not exist
    linkToOwnFile,    // a link whose chain reaches one of the folder's own files (above)
};
PatchFileKind patchFileKind(const juce::File& file, const juce::File& folder);

// Why a name of this kind is neither read nor written as a patch file: "a
// symbolic link to a file outside the folder", "a symbolic link to a folder",
// "a symbolic link into a folder that does not exist", "a symbolic link to a
// file the folder keeps for itself", "not a regular file"; empty for a
// regular file or a missing one. The listing says "could not be opened for
// reading: " and the reason, a save "could not write <path> (<reason>)".
juce::String patchFileKindReason(PatchFileKind kind);

#if !JUCE_WINDOWS
// The end of a chain of symbolic links: the name a write to the start lands
// on. A relative link is read from its own folder, as the system reads it.
struct LinkChainEnd {
    std::string path;          // the name at the end of the chain (the start itself when it is no link)
    bool throughLink = false;
    bool exists = false;
    unsigned kind = 0;         // S_IFREG, S_IFDIR, S_IFIFO ... when it exists
    std::vector<std::string> reached;  // every name a link of the chain led to, in order (the last is `path`)
};

// True when both paths lead to one and the same file or folder (links
// followed); false when either is not there.
bool leadToSameFile(const std::string& a, const std::string& b);

// The folder part of a path: "." for a bare name, "/" for a name in the root.
std::string folderOfPath(const std::string& path);

// Follows `start` to the end of its chain (40 links at most, as the system
// follows); fails with the reason ("Too many levels of symbolic links", "a
// symbolic link to nothing" ...) when the chain cannot be followed.
juce::Result followLinkChain(const std::string& start, LinkChainEnd& end);
#endif

// True when both names lead to one and the same file (links followed); false
// when either is not there.
bool isSameFile(const juce::File& a, const juce::File& b);

// The name directly inside `folder` that a write to `link` replaces, when it
// is a symbolic link whose chain ends (or would end) there: the writer
// replaces the file at the end of the chain and keeps the links
// (PatchFileWriter.h). Empty for a name that is no link, and for a chain that
// ends anywhere else or cannot be followed.
juce::String linkEndName(const juce::File& link, const juce::File& folder);

// The name of the patch file `link` leads to, when it is a symbolic link whose
// chain ends (or would end) at a name directly inside `folder` that the
// listing reads as a patch file ("*.json", neither hidden nor "library.json");
// else empty. The library index is never read or written through such a
// link: the patch would be taken for the index and written over.
juce::String linkedPatchFileName(const juce::File& link, const juce::File& folder);
