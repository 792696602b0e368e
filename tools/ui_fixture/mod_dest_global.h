// The engine's global modulation destinations (ov::isGlobalDestination) as the page's fixture
// records them: the indices, ascending, of the destinations that act once on the effects bus
// rather than in each voice. The page's destination prose is checked against them.
#pragma once

#include <vector>

namespace ui_fixture {

std::vector<int> engineGlobalDestinations();

}  // namespace ui_fixture
