#pragma once
// The 243-tap low-pass of Fir243 decimating by two a block at a time: each
// output is the same sum as Fir243::output() after the pair's two pushes, term
// by term in increasing k from 0, so the outputs are Fir243's to the bit. The
// single chain of one output is kept; the speed comes from running the chains
// of a block's outputs side by side (the k loop outside, the outputs inside),
// which vector units do several at a time (eight at a time where the processor
// has 256-bit vectors, with a separate multiply and add as in the scalar chain).
//
// The history is kept split into even and odd samples, so each tap reads a
// contiguous run. Cost per output: 243 multiply-adds spread over the block's
// outputs; a block whose outputs are not wanted costs a copy of its samples.
#include <cstdint>

#include "dsp/fir243.h"

namespace ov {

class Fir243Decimator {
public:
    static constexpr int kTaps = Fir243::kTaps;
    static constexpr int32_t kMaxOutputs = 256;

    // wideVectors false keeps the portable path even where 256-bit vectors exist (the
    // tests compare the two).
    explicit Fir243Decimator(bool wideVectors = true);

    // Takes 2n input samples (n up to kMaxOutputs) and, when out is not null,
    // writes the n outputs: output i follows input samples 2i and 2i + 1.
    void process(const float* in, float* out, int32_t n);

    void reset();

private:
    static constexpr int32_t kHalfHistory = (kTaps - 1) / 2;  // 121 even and 121 odd samples

    float taps_[kTaps] = {};
    // The processor runs eight-wide vectors (checked once): the outputs go eight to a register.
    bool avx_ = false;
    // The 242 newest samples, then a block's, by parity: sample L of the
    // line (0 = oldest kept) is even_[L / 2] or odd_[L / 2].
    float even_[kHalfHistory + kMaxOutputs] = {};
    float odd_[kHalfHistory + kMaxOutputs] = {};
};

}  // namespace ov
