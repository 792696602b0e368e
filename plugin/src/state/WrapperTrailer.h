// The framework's VST3 wrapper appends its own private data (the bypass state)
// to the plug-in's component state and, on a load, cuts it off again before
// the plug-in's parser sees the rest. Its layout, at the very end of the blob:
//
//   [plug-in state][int64 0][private data][int64 LE private size]["JUCEPrivateData"]
//
// The wrapper trusts the stored size: a damaged one (one flipped bit) makes it
// read before or past the blob and crash the host before the plug-in is asked.
// It trusts the private data too: it reads them with the framework's value
// tree reader, which believes every count it meets (a section of 21 bytes
// claiming 2^31 - 1 properties keeps it busy for minutes, one of 33 bytes
// holding an array of 2^31 - 1 elements grows without limit, a child count
// reserves eight bytes a child before any is read).
//
// checkWrapperTrailer tells what the wrapper may be given:
//  - none: no trailer; the wrapper hands the whole blob to the plug-in;
//  - sound: the stored size fits inside the blob, with room for both size
//    fields, within kMaxPrivateBytes, and the private data are one value tree
//    that isReadablePrivateData accepts: the blob goes to the wrapper as it is;
//  - unreadable: the size fits, but the private data are not such a tree:
//    the wrapper gets the plug-in's own part alone (pluginBytes), and the
//    framework's part is dropped;
//  - damaged: the size does not fit: the blob must not reach the wrapper.
// The identifier is compared as the wrapper compares it (decoded as UTF-8),
// so a blob the wrapper takes for a trailer is one this check measured.
//
// What the wrapper writes there is 29 bytes (a tree "JUCEPrivateData" with
// one property, "Bypass", a bool, and no children); the bounds leave room for
// far more than any framework version has written.
#pragma once

#include <cstddef>

namespace pluginstate {

inline constexpr const char* kWrapperTrailerId = "JUCEPrivateData";
inline constexpr std::size_t kMaxPrivateBytes = 4096;
// Deepest nesting of trees in trees, or arrays in arrays, in the private data.
inline constexpr int kMaxPrivateDepth = 16;

enum class WrapperTrailer {
    none,        // no trailer: the whole blob is the plug-in's
    sound,       // a trailer whose size fits around private data the framework reads
    unreadable,  // a trailer whose size fits around private data the framework must not read
    damaged,     // a trailer whose size does not fit: the blob must not reach the wrapper
};

struct TrailerCheck {
    WrapperTrailer trailer = WrapperTrailer::none;
    // The plug-in's own part at the start of the blob: the whole blob without
    // a trailer, the bytes before the trailer's zero field with one, 0 when
    // the trailer is damaged.
    std::size_t pluginBytes = 0;
};

TrailerCheck checkWrapperTrailer(const void* data, std::size_t size);

// Whether the framework's value tree reader, given these bytes, reads one
// whole tree from them as they are: every string ends inside the bytes,
// every count is one it can meet with the bytes left (so its work and memory
// stay in proportion to the bytes), every value is of a kind it knows, the
// nesting stays within kMaxPrivateDepth, and no tree or property is nameless.
// Bytes after the tree are ignored, as the reader ignores them. At most
// kMaxPrivateBytes are looked at; more are refused.
bool isReadablePrivateData(const void* data, std::size_t size);

}  // namespace pluginstate
