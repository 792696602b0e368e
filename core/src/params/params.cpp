/*
 * Keeps a registry in which a definition, its current value and its write stamp share one index
 * across three parallel arrays. Registration hands out that index, and later reads and writes
 * check it before touching the arrays. Writes are clamped to the registered range.
 */
#include "params/params.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace {

using params_atomic::loadRelaxed;
using params_atomic::storeRelaxed;

uint32_t bitsOf(float x) {
    uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

}  // namespace

// Reversed limits are swapped in the caller's own definition, since it is taken by reference. The
// three arrays must grow together, or the returned index would no longer match.
int32_t Params::add(ParamDef& d) {
    if (d.min > d.max) {
        const float t = d.min;
        d.min = d.max;
        d.max = t;
    }
    // Only the starting value is clamped; with range 0 to 1 and default 2 it starts at 1, while
    // the stored definition still says 2.
    float initial = d.def;
    if (initial < d.min) initial = d.min;
    if (initial > d.max) initial = d.max;
    const auto index = static_cast<int32_t>(specs_.size());
    specs_.push_back(d);
    values_.push_back(initial);
    stamps_.push_back(0);
    return index;
}

void Params::set(int32_t i, float x) {
    // A value that is not a number would fail both clamps and poison every
    // reader (and the JSON export), so such a write is refused outright.
    if (!isValidIndex(i) || std::isnan(x)) return;
    const auto k = static_cast<size_t>(i);
    const ParamDef& d = specs_[k];
    ++setCounter_;
    // The stamp advances even when the value stays the same.
    storeRelaxed(stamps_[k], setCounter_);
    float v = x;
    if (x < d.min) v = d.min;
    else if (x > d.max) v = d.max;
    // Comparing bits makes 0.0 and -0.0 count as different. Writing 5 to a parameter already at
    // its maximum of 1 clamps to 1 and leaves the change counter alone.
    if (bitsOf(v) != bitsOf(loadRelaxed(values_[k]))) {
        storeRelaxed(values_[k], v);
        ++changeCounter_;
    }
}

const ParamDef& Params::spec(int32_t i) const {
    // Static, so the returned reference outlives the call.
    static const ParamDef kEmpty{};
    if (!isValidIndex(i)) return kEmpty;
    return specs_[static_cast<size_t>(i)];
}

uint64_t Params::stamp(int32_t i) const {
    if (!isValidIndex(i)) return 0;
    return loadRelaxed(stamps_[static_cast<size_t>(i)]);
}
