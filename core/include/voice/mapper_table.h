#pragma once
// ov::MapperTable: the engine's Mapper, a table of up to 128 values that the voices read as the
// "Mapper" modulation source. Mode 0 steps through the table at every note start (the step
// index is shared by all voices), mode 1 reads the entry of the note (note mod count); other
// modes are read continuously by the voice tick from a selected source. The engine owns it
// and guarantees 1 <= count <= 128 and stepIndex < count. Plain data.
#include <cstdint>

namespace ov {

struct MapperTable {
    static constexpr int32_t kCapacity = 128;

    float values[kCapacity] = {};
    int32_t count = 1;
    uint16_t mode = 0;
    int32_t stepIndex = 0;
};

}  // namespace ov
