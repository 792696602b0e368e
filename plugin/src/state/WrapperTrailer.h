// The framework's VST3 wrapper appends its own private data (the bypass state)
// to the plug-in's component state and, on a load, cuts it off again before
// the plug-in's parser sees the rest. Its layout, at the very end of the blob:
//
//   [plug-in state][int64 0][private data][int64 LE private size]["JUCEPrivateData"]
//
// The wrapper trusts the stored size: a damaged one (one flipped bit) makes it
// read before or past the blob and crash the host before the plug-in is asked.
// checkWrapperTrailer tells whether the wrapper can cut a blob safely: true
// when the blob has no trailer (the wrapper hands it all to the plug-in) or
// when the stored size fits inside the blob, with room for both size fields,
// and stays within kMaxPrivateBytes (the wrapper writes a few dozen bytes; the
// bound also keeps its recursive reader of that data shallow). The identifier
// is compared as the wrapper compares it (decoded as UTF-8), so a blob the
// wrapper takes for a trailer is one this check measured.
#pragma once

#include <cstddef>

namespace pluginstate {

inline constexpr const char* kWrapperTrailerId = "JUCEPrivateData";
inline constexpr std::size_t kMaxPrivateBytes = 4096;

enum class WrapperTrailer {
    none,     // no trailer: the whole blob is the plug-in's
    sound,    // a trailer whose size fits
    damaged,  // a trailer whose size does not fit: the blob must not reach the wrapper
};

WrapperTrailer checkWrapperTrailer(const void* data, std::size_t size);

}  // namespace pluginstate
