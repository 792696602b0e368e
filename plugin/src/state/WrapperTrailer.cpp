#include "state/WrapperTrailer.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>

namespace pluginstate {

WrapperTrailer checkWrapperTrailer(const void* data, std::size_t size) {
    const std::size_t idBytes = std::strlen(kWrapperTrailerId);
    constexpr std::size_t kSizeField = sizeof(std::uint64_t);
    // The wrapper looks for its identifier only in a blob this long.
    if (data == nullptr || size < idBytes + kSizeField) return WrapperTrailer::none;
    const char* bytes = static_cast<const char*>(data);
    const juce::String tail(juce::CharPointer_UTF8(bytes + size - idBytes), juce::CharPointer_UTF8(bytes + size));
    if (tail != kWrapperTrailerId) return WrapperTrailer::none;

    std::uint64_t stored = 0;
    std::memcpy(&stored, bytes + size - idBytes - kSizeField, kSizeField);
    stored = juce::ByteOrder::swapIfBigEndian(stored);
    // The private data, its size field, the identifier and the zero field before it.
    const std::size_t fixed = idBytes + 2 * kSizeField;
    if (stored > kMaxPrivateBytes || size < fixed || stored > size - fixed) return WrapperTrailer::damaged;
    return WrapperTrailer::sound;
}

}  // namespace pluginstate
