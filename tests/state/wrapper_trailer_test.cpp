// The check in front of the framework wrapper's trailer: which blobs the
// wrapper may cut (no trailer, or one whose stored size fits around private
// data its value tree reader can read), which it may have without their
// private data, and which it must never see.
#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "state/WrapperTrailer.h"

namespace wrapper_trailer_test {

namespace {

using pluginstate::WrapperTrailer;
using Bytes = std::vector<char>;

// A plug-in part, the zero field, private data, its size as stored, the identifier.
Bytes blob(size_t pluginBytes, const Bytes& privateData, uint64_t storedSize, const char* id = "JUCEPrivateData") {
    Bytes b(pluginBytes + 8 + privateData.size(), 'p');
    std::memset(b.data() + pluginBytes, 0, 8);
    std::copy(privateData.begin(), privateData.end(), b.begin() + static_cast<long>(pluginBytes) + 8);
    const char* size = reinterpret_cast<const char*>(&storedSize);
    b.insert(b.end(), size, size + 8);
    b.insert(b.end(), id, id + std::strlen(id));
    return b;
}

Bytes written(const juce::ValueTree& tree) {
    juce::MemoryOutputStream out;
    tree.writeToStream(out);
    const char* p = static_cast<const char*>(out.getData());
    return Bytes(p, p + out.getDataSize());
}

// The private data exactly as the wrapper writes them.
Bytes wrapperPrivateData(bool bypassed) {
    juce::ValueTree tree("JUCEPrivateData");
    tree.setProperty("Bypass", juce::var(bypassed), nullptr);
    return written(tree);
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Bytes bytes(std::initializer_list<int> values) {
    Bytes b;
    for (const int v : values) b.push_back(static_cast<char>(v));
    return b;
}
Bytes text(const char* s) { return Bytes(s, s + std::strlen(s) + 1); }
// The framework's compressed integer: 4 magnitude bytes, little-endian.
Bytes compressed(uint32_t magnitude, bool negative = false) {
    return bytes({negative ? 0x84 : 0x04, static_cast<int>(magnitude & 0xff), static_cast<int>((magnitude >> 8) & 0xff),
                  static_cast<int>((magnitude >> 16) & 0xff), static_cast<int>(magnitude >> 24)});
}

TEST(WrapperTrailer, SizesThatFitPassAndOthersAreCaught) {
    const Bytes good = wrapperPrivateData(false);
    ASSERT_EQ(good.size(), 29u) << "what the wrapper writes";
    struct Row {
        const char* what;
        Bytes bytes;
        WrapperTrailer expected;
        size_t pluginBytes;
    };
    const Row rows[] = {
        {"as the wrapper writes it", blob(100, good, 29), WrapperTrailer::sound, 100},
        {"no private data", blob(100, {}, 0), WrapperTrailer::sound, 100},
        {"private data filling the blob", blob(0, good, 29), WrapperTrailer::sound, 0},
        {"one byte more than the blob holds", blob(0, good, 30), WrapperTrailer::damaged, 0},
        {"top bit of the size", blob(100, good, 29 | (uint64_t{1} << 63)), WrapperTrailer::damaged, 0},
        {"inside the blob but beyond any private data", blob(9000, good, 5000), WrapperTrailer::damaged, 0},
        {"all ones", blob(100, good, ~uint64_t{0}), WrapperTrailer::damaged, 0},
        {"no identifier", blob(100, good, ~uint64_t{0}, "JUCEPrivateDatb"), WrapperTrailer::none, 160},
        {"shorter than the size and identifier", Bytes{'J', 'U', 'C', 'E'}, WrapperTrailer::none, 4},
        {"empty", Bytes{}, WrapperTrailer::none, 0},
        // A size that fits around private data the wrapper's reader must not
        // be given: the plug-in's part goes on alone.
        {"private data that are no tree", blob(100, Bytes(29, 'x'), 29), WrapperTrailer::unreadable, 100},
        {"private data cut short", blob(100, Bytes(good.begin(), good.begin() + 20), 20), WrapperTrailer::unreadable,
         100},
    };
    for (const Row& r : rows) {
        const pluginstate::TrailerCheck check = pluginstate::checkWrapperTrailer(r.bytes.data(), r.bytes.size());
        EXPECT_EQ(check.trailer, r.expected) << r.what;
        EXPECT_EQ(check.pluginBytes, r.pluginBytes) << r.what;
    }
}

// Trees the framework writes are read; sections whose counts, lengths, kinds
// or nesting the framework's reader would believe to its cost are not.
TEST(WrapperTrailer, PrivateDataAreReadOnlyWhenTheReaderCanTakeThemWhole) {
    // Every kind of value and nested children, written by the framework.
    juce::ValueTree rich("JUCEPrivateData");
    rich.setProperty("Bypass", true, nullptr);
    rich.setProperty("int", 7, nullptr);
    rich.setProperty("int64", juce::int64{1} << 40, nullptr);
    rich.setProperty("double", 0.25, nullptr);
    rich.setProperty("text", "some words", nullptr);
    rich.setProperty("void", juce::var(), nullptr);
    rich.setProperty("undefined", juce::var::undefined(), nullptr);
    rich.setProperty("binary", juce::var(juce::MemoryBlock("\x01\x02\x03", 3)), nullptr);
    rich.setProperty("array", juce::Array<juce::var>{1, "two", juce::Array<juce::var>{3.0}}, nullptr);
    juce::ValueTree child("Child");
    child.appendChild(juce::ValueTree("Grandchild").setProperty("x", 1, nullptr), nullptr);
    rich.appendChild(child, nullptr);
    juce::ValueTree deepest("Level");
    for (int depth = 1; depth < pluginstate::kMaxPrivateDepth; ++depth) {
        juce::ValueTree outer("Level");
        outer.appendChild(deepest, nullptr);
        deepest = outer;
    }
    juce::ValueTree tooDeep("Level");
    tooDeep.appendChild(deepest.createCopy(), nullptr);

    const Bytes type = text("JUCEPrivateData");
    const Bytes bypass = text("Bypass");
    const Bytes good = wrapperPrivateData(true);
    struct Row {
        const char* what;
        Bytes bytes;
        bool readable;
    };
    std::vector<Row> rows = {
        {"as the wrapper writes it", good, true},
        {"every kind of value, children and grandchildren", written(rich), true},
        {"nested as deep as allowed", written(deepest), true},
        {"a tree followed by bytes the reader leaves alone", good + Bytes(40, 'z'), true},
        // The two sections that held a host for minutes, and their kin.
        {"2^31 - 1 properties in 21 bytes", type + compressed(0x7fffffff), false},
        {"an array of 2^31 - 1 elements in 33 bytes",
         type + bytes({1, 1}) + bypass + bytes({1, 6, 7}) + compressed(0x7fffffff), false},
        {"2^31 - 1 children", type + bytes({0}) + compressed(0x7fffffff), false},
        {"a binary value of 2^31 - 1 bytes", type + bytes({1, 1}) + bypass + compressed(0x7fffffff) + bytes({8}),
         false},
        {"a text value longer than the section",
         type + bytes({1, 1}) + bypass + bytes({1, 40, 5}) + text("short") + bytes({0}), false},
        {"properties that cannot fit the bytes left", type + bytes({1, 9}) + bypass + bytes({1, 1, 2, 0}), false},
        {"a negative property count", type + compressed(1, true) + bytes({0}), false},
        {"a negative child count", type + bytes({0}) + compressed(1, true), false},
        {"a count of more than four bytes", type + bytes({5, 1, 0, 0, 0, 0, 0}), false},
        {"a count whose bytes are missing", type + bytes({4, 1}), false},
        {"a value of an unknown kind", type + bytes({1, 1}) + bypass + bytes({1, 1, 42, 0}), false},
        {"a nameless tree", bytes({0, 0, 0}), false},
        {"a nameless property", type + bytes({1, 1, 0, 1, 1, 2, 0}), false},
        {"a name without its end", Bytes(type.begin(), type.end() - 1), false},
        {"nested one level too deep", written(tooDeep), false},
        {"nothing at all", {}, false},
        {"more than the bound", good + Bytes(pluginstate::kMaxPrivateBytes, 'z'), false},
    };
    // Every cut of what the wrapper writes.
    for (size_t n = 1; n < good.size(); ++n)
        rows.push_back({"cut short", Bytes(good.begin(), good.begin() + static_cast<long>(n)), false});
    // Arrays nested past the bound.
    Bytes arrays = type + bytes({1, 1}) + bypass;
    for (int depth = 0; depth < pluginstate::kMaxPrivateDepth + 1; ++depth) arrays = arrays + bytes({1, 2, 7, 1, 1});
    rows.push_back({"arrays nested past the bound", arrays + bytes({0, 0}), false});

    for (const Row& r : rows)
        EXPECT_EQ(pluginstate::isReadablePrivateData(r.bytes.data(), r.bytes.size()), r.readable)
            << r.what << " (" << r.bytes.size() << " bytes)";
    // What the framework's own reader makes of a readable section: the tree written.
    const Bytes richBytes = written(rich);
    EXPECT_TRUE(juce::ValueTree::readFromData(richBytes.data(), richBytes.size()).isEquivalentTo(rich));
}

}  // namespace

}  // namespace wrapper_trailer_test
