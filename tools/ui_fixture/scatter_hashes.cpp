/*
 * Writes pairs of an input and its mix64 hash as a JSON array, in two runs of kHarmonics inputs:
 * first from offset zero, then from kMetalScatterOffset.
 */
#include "scatter_hashes.h"

#include <cstdint>

#include "dsp/mix64.h"
#include "modules/wavetable_set.h"

namespace ui_fixture {

namespace {

constexpr uint64_t kHarmonics = 96;  // the pictures' partials

}  // namespace

void appendScatterHashes(std::string& out, std::string_view indent) {
    out += '[';
    // One flag spans both runs, since h restarts at 1 in the second and could not tell whether a
    // comma is due.
    bool first = true;
    for (const uint64_t offset : {uint64_t{0}, ov::wt::kMetalScatterOffset}) {
        for (uint64_t h = 1; h <= kHarmonics; ++h) {
            const uint64_t x = offset + h;
            if (!first) out += ',';
            first = false;
            out += '\n';
            out += indent;
            out += '[' + std::to_string(x) + ", \"" + std::to_string(ov::mix64(ov::wt::kScatterSeed | x)) + "\"]";
        }
    }
    out += '\n';
    out += indent.substr(0, indent.size() >= 2 ? indent.size() - 2 : 0);
    out += ']';
}

}  // namespace ui_fixture
