// The engine's mix64 at the inputs the wavetable pictures scatter their phases with: the
// seed 0x5731c0de00000000 with x = 1..96 (GLASS, one per harmonic) and x = 4097..4192
// (METAL, harmonic + 4096) in its low word. The page computes the same hashes with BigInt
// and checks them against these; 64-bit values are written as decimal strings, since a
// JSON number holds only 53 bits exactly.
#pragma once

#include <string>
#include <string_view>

namespace ui_fixture {

// Appends a JSON array of [x, "mix64(seed | x) in decimal"] pairs, one to a line, each line
// starting with indent and the closing bracket two spaces less indented.
void appendScatterHashes(std::string& out, std::string_view indent);

}  // namespace ui_fixture
