#include "dsp/sinh_cosh_table.h"

namespace ov {

SinhCoshTable::SinhCoshTable() {
    for (int i = 0; i < kSize; ++i) {
        const double x = static_cast<double>(i) / kPointsPerUnit;
        const double sh = std::sinh(0.5 * x);
        pairs_[i] = {std::sinh(x), std::cosh(x)};
        coshMinus1_[i] = 2.0 * sh * sh;
    }
}

namespace {
// Builds the table while the library loads, before any engine exists.
[[maybe_unused]] const SinhCoshTable& gSinhCoshTableAtLoad = SinhCoshTable::get();
}  // namespace

}  // namespace ov
