#include "state/WrapperTrailer.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>

namespace pluginstate {
namespace {

// Walks the bytes as the framework's value tree reader (ValueTree::readFromStream
// and var::readFromStream) consumes them, and fails wherever that reader
// would read past the end, believe a count the bytes cannot hold, meet a kind
// of value it does not know, or nest deeper than kMaxPrivateDepth. A count
// is believed only when every element it announces could have its smallest
// form in the bytes left, so the reader's loops and reservations stay in
// proportion to the bytes.
class PrivateDataWalk {
public:
    PrivateDataWalk(const unsigned char* bytes, std::size_t size) : at_(bytes), left_(size) {}

    // One tree: a name, its properties (each a name and a value), its children.
    bool tree(int depth) {
        // Smallest forms: a property is a one-character name and its end
        // (2 bytes) and a void value (1); a child is a one-character name
        // and its end and two zero counts (4).
        constexpr std::size_t kSmallestProperty = 3;
        constexpr std::size_t kSmallestChild = 4;
        int properties = 0;
        if (depth > kMaxPrivateDepth || !name() || !count(properties, kSmallestProperty)) return false;
        for (int i = 0; i < properties; ++i)
            if (!name() || !value(depth)) return false;
        int children = 0;
        if (!count(children, kSmallestChild)) return false;
        for (int i = 0; i < children; ++i)
            if (!tree(depth + 1)) return false;
        return true;
    }

private:
    // The value kinds the framework writes (var::writeToStream).
    enum Marker : unsigned char { Int = 1, BoolTrue, BoolFalse, Double, String, Int64, Array, Binary, Undefined };

    bool take(std::size_t n) {
        if (n > left_) return false;
        at_ += n;
        left_ -= n;
        return true;
    }

    // A zero-terminated text of at least one character.
    bool name() {
        const void* end = left_ > 0 ? std::memchr(at_, 0, left_) : nullptr;
        if (end == nullptr || end == at_) return false;
        return take(static_cast<std::size_t>(static_cast<const unsigned char*>(end) - at_) + 1);
    }

    // The framework's compressed integer: a byte holding the sign (top bit)
    // and the number of bytes (at most 4) of the little-endian magnitude that
    // follow, read as a 32-bit int.
    bool compressedInt(int& out) {
        if (left_ == 0) return false;
        const unsigned char head = *at_;
        const std::size_t n = head & 0x7fu;
        if (n > 4 || !take(1)) return false;
        std::uint32_t magnitude = 0;
        for (std::size_t k = 0; k < n && k < left_; ++k) magnitude |= static_cast<std::uint32_t>(at_[k]) << (8 * k);
        if (!take(n)) return false;
        const auto value = static_cast<std::int64_t>(static_cast<std::int32_t>(magnitude));
        out = static_cast<int>((head & 0x80u) != 0 ? -value : value);
        return true;
    }

    // A count whose elements, each at least `smallest` bytes, fit in what is left.
    bool count(int& out, std::size_t smallest) {
        return compressedInt(out) && out >= 0 && static_cast<std::size_t>(out) <= left_ / smallest;
    }

    // One value: its byte count (0 for void), then its kind and contents.
    bool value(int depth) {
        int bytes = 0;
        if (!compressedInt(bytes) || bytes < 0) return false;
        if (bytes == 0) return true;
        if (left_ == 0) return false;
        const unsigned char marker = *at_;
        take(1);
        const auto rest = static_cast<std::size_t>(bytes) - 1;
        switch (marker) {
            case Int:
                return take(4);
            case Int64:
            case Double:
                return take(8);
            case BoolTrue:
            case BoolFalse:
                return true;
            case String:
            case Binary:
            case Undefined:
                return take(rest);
            case Array: {
                int elements = 0;
                if (depth >= kMaxPrivateDepth || !count(elements, 1)) return false;
                for (int i = 0; i < elements; ++i)
                    if (!value(depth + 1)) return false;
                return true;
            }
            default:
                return false;
        }
    }

    const unsigned char* at_;
    std::size_t left_;
};

}  // namespace

bool isReadablePrivateData(const void* data, std::size_t size) {
    if (data == nullptr || size == 0 || size > kMaxPrivateBytes) return false;
    return PrivateDataWalk(static_cast<const unsigned char*>(data), size).tree(1);
}

TrailerCheck checkWrapperTrailer(const void* data, std::size_t size) {
    const std::size_t idBytes = std::strlen(kWrapperTrailerId);
    constexpr std::size_t kSizeField = sizeof(std::uint64_t);
    // The wrapper looks for its identifier only in a blob this long.
    if (data == nullptr || size < idBytes + kSizeField) return {WrapperTrailer::none, data != nullptr ? size : 0};
    const char* bytes = static_cast<const char*>(data);
    const juce::String tail(juce::CharPointer_UTF8(bytes + size - idBytes), juce::CharPointer_UTF8(bytes + size));
    if (tail != kWrapperTrailerId) return {WrapperTrailer::none, size};

    std::uint64_t stored = 0;
    std::memcpy(&stored, bytes + size - idBytes - kSizeField, kSizeField);
    stored = juce::ByteOrder::swapIfBigEndian(stored);
    // The private data, its size field, the identifier and the zero field before it.
    const std::size_t fixed = idBytes + 2 * kSizeField;
    if (stored > kMaxPrivateBytes || size < fixed || stored > size - fixed) return {WrapperTrailer::damaged, 0};
    const std::size_t privateBytes = static_cast<std::size_t>(stored);
    const std::size_t pluginBytes = size - fixed - privateBytes;
    // The wrapper reads no private data of size 0.
    if (privateBytes > 0 && !isReadablePrivateData(bytes + pluginBytes + kSizeField, privateBytes))
        return {WrapperTrailer::unreadable, pluginBytes};
    return {WrapperTrailer::sound, pluginBytes};
}

}  // namespace pluginstate
