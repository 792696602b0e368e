// The check in front of the framework wrapper's trailer: which blobs the
// wrapper may cut (no trailer, or one whose stored size fits) and which it
// must never see.
#include "state/WrapperTrailer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using pluginstate::WrapperTrailer;

// A plug-in part, the zero field, private data, its size as stored, the identifier.
std::vector<char> blob(size_t pluginBytes, size_t privateBytes, uint64_t storedSize, const char* id = "JUCEPrivateData") {
    std::vector<char> b(pluginBytes + 8 + privateBytes, 'p');
    std::memset(b.data() + pluginBytes, 0, 8);
    const char* size = reinterpret_cast<const char*>(&storedSize);
    b.insert(b.end(), size, size + 8);
    b.insert(b.end(), id, id + std::strlen(id));
    return b;
}

TEST(WrapperTrailer, SizesThatFitPassAndOthersAreCaught) {
    struct Row {
        const char* what;
        std::vector<char> bytes;
        WrapperTrailer expected;
    };
    const Row rows[] = {
        {"as the wrapper writes it", blob(100, 29, 29), WrapperTrailer::sound},
        {"no private data", blob(100, 0, 0), WrapperTrailer::sound},
        {"private data filling the blob", blob(0, 29, 29), WrapperTrailer::sound},
        {"one byte more than the blob holds", blob(0, 29, 30), WrapperTrailer::damaged},
        {"top bit of the size", blob(100, 29, 29 | (uint64_t{1} << 63)), WrapperTrailer::damaged},
        {"inside the blob but beyond any private data", blob(9000, 29, 5000), WrapperTrailer::damaged},
        {"all ones", blob(100, 29, ~uint64_t{0}), WrapperTrailer::damaged},
        {"no identifier", blob(100, 29, ~uint64_t{0}, "JUCEPrivateDatb"), WrapperTrailer::none},
        {"shorter than the size and identifier", std::vector<char>{'J', 'U', 'C', 'E'}, WrapperTrailer::none},
        {"empty", std::vector<char>{}, WrapperTrailer::none},
    };
    for (const Row& r : rows) EXPECT_EQ(pluginstate::checkWrapperTrailer(r.bytes.data(), r.bytes.size()), r.expected) << r.what;
}

}  // namespace
