#include "filters/log_cosh_grid.h"

#include "dsp/tanh_log_cosh_table.h"

namespace ov {

LogCoshGrid::LogCoshGrid() {
    for (int i = 0; i < kSize; ++i) {
        const double x = static_cast<double>(i) / kPointsPerUnit;
        points_[i] = {ov::logCosh(x), std::tanh(x)};
    }
}

}  // namespace ov
