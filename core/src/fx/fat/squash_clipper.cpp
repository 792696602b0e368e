#include "fx/fat/squash_clipper.h"

#include <array>

#include "dsp/fir_design.h"
#include "fx/fat/fat_curves.h"

namespace ov {

void SquashClipper::design() {
    const std::array<float, 65> h = designKaiserSinc65(0.22, 9.0);
    // Oldest sample first: the first high-rate sample takes h[1], h[3] .. h[63], the second
    // h[0], h[2] .. h[62] (the mirror of h[2] .. h[64]).
    for (int32_t i = 0; i < 32; ++i) {
        up_.phaseA[i] = 2.0f * h[static_cast<size_t>(2 * i + 1)];
        up_.phaseB[i] = 2.0f * h[static_cast<size_t>(2 * i)];
    }
    std::array<float, 63> inner{};
    for (int32_t i = 0; i < 63; ++i) inner[static_cast<size_t>(i)] = h[static_cast<size_t>(i + 1)];
    down_.setTaps(inner);
    reset();
}

void SquashClipper::reset() {
    up_.reset();
    down_.reset();
    kept_ = 0.0f;
}

float SquashClipper::process(float x, float shape) {
    const HalfbandPair pair = up_.process(x);
    const float first = static_cast<float>(squashClip(pair.even, shape));
    const float y = down_.process(kept_, first);
    kept_ = static_cast<float>(squashClip(pair.odd, shape));
    return y;
}

}  // namespace ov
