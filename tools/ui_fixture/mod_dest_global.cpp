/*
 * Tests the engine's destination indices from 0 upwards, which makes the resulting list ascending.
 */
#include "mod_dest_global.h"

#include "voice/mod_routing.h"

namespace ui_fixture {

std::vector<int> engineGlobalDestinations() {
    std::vector<int> out;
    for (int d = 0; d < ov::kModDestinationCount; ++d)
        if (ov::isGlobalDestination(d)) out.push_back(d);
    return out;
}

}  // namespace ui_fixture
