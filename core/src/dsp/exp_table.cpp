#include "dsp/exp_table.h"

namespace ov {

ExpTable::ExpTable() {
    for (int i = 0; i < kSize; ++i) {
        entries_[i] = std::exp(static_cast<double>(i) / kPointsPerUnit + kLow);
    }
}

namespace {
// Builds the table while the library loads, before any engine exists.
[[maybe_unused]] const ExpTable& gExpTableAtLoad = ExpTable::get();
}  // namespace

}  // namespace ov
