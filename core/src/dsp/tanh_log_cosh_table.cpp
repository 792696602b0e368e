#include "dsp/tanh_log_cosh_table.h"

namespace ov {

TanhLogCoshTable::TanhLogCoshTable() {
    for (int i = 0; i < kSize; ++i) {
        const double x = static_cast<double>(i) / kPointsPerUnit;
        entries_[i] = {std::tanh(x), ov::logCosh(x)};
    }
}

namespace {
// Builds the table while the library loads, before any engine exists.
[[maybe_unused]] const TanhLogCoshTable& gTanhLogCoshTableAtLoad = TanhLogCoshTable::get();
}  // namespace

}  // namespace ov
