// Writes tests/data/ladder_reference.f32, the stored ladder renders that
// tests/filters/ladder_reference_test.cpp compares the ladder against (the cases, stimuli and
// file layout are in tests/filters/ladder_reference_cases.h).
//
// Build and run from the repository root, after building orvane_core in build-<name>:
//   g++ -std=c++20 -O2 -Icore/include -Itests/filters tools/ladder_reference/gen_ladder_reference.cpp
//       build-<name>/liborvane_core.a -o /tmp/gen_ladder_reference   (one line)
//   /tmp/gen_ladder_reference tests/data/ladder_reference.f32
//
// The stored file was rendered by the ladder that evaluated log cosh and tanh with libm (exp,
// log1p, tanh) and its design tangents with std::tan. It is the yardstick for later
// optimisations, which must stay within the test's tolerance of it; regenerate it only when
// the sound of the ladder is meant to change.
#include <cmath>
#include <cstdio>
#include <vector>

#include "ladder_reference_cases.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    FILE* f = std::fopen(argv[1], "wb");
    if (f == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const uint32_t header[3] = {ladder_reference::kVersion, static_cast<uint32_t>(ladder_reference::kCaseCount),
                                static_cast<uint32_t>(ladder_reference::kSamples)};
    bool ok = std::fwrite(ladder_reference::kMagic, 1, 8, f) == 8 && std::fwrite(header, 4, 3, f) == 3;
    for (const ladder_reference::Case& c : ladder_reference::kCases) {
        const std::vector<float> y = ladder_reference::render(c);
        ok = ok && std::fwrite(y.data(), sizeof(float), y.size(), f) == y.size();
        double sum = 0.0;
        float peak = 0.0f;
        for (float v : y) {
            sum += static_cast<double>(v) * v;
            peak = v > peak ? v : (-v > peak ? -v : peak);
        }
        std::printf("%-24s rms %.6f peak %.6f\n", c.name, std::sqrt(sum / y.size()), peak);
    }
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "%s: write failed\n", argv[1]);
        return 1;
    }
    return 0;
}
