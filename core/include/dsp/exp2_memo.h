#pragma once
// ov::Exp2Memo: std::exp2 that keeps its last argument and result. exp2 is a pure function
// (and exp2(-0) == exp2(+0) == 1, the one pair of distinct arguments that compare equal), so
// an unchanged argument returns the very bits a new call would, for one comparison. For the
// per-sample pitch refresh, where most terms stand still while one moves.
#include <cmath>
#include <limits>

namespace ov {

struct Exp2Memo {
    double argument = std::numeric_limits<double>::quiet_NaN();  // a NaN matches nothing
    double value = std::numeric_limits<double>::quiet_NaN();

    double operator()(double x) {
        if (!(x == argument)) {
            argument = x;
            value = std::exp2(x);
        }
        return value;
    }
};

}  // namespace ov
