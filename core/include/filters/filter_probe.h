#pragma once
// ov::FilterProbe: the private filter the response measurement plays an impulse through, with
// the buffers of the measurement. It holds its own ov::FilterBank (configured like a voice's
// slot by its user, never shared with the voices), the captured impulse response and the
// Goertzel work arrays, and the capture's sizing for the rate:
//   R             the rate given to prepare, 96000 when that is not positive
//   windowBlocks  W = clamp(ceil(R / 20 / 256), 8, 32): half the decay window in 256-sample
//                 blocks, at least a twentieth of a second up to 32 blocks
//   minLength     512 W samples before a stalled decay may end the capture
//   maxLength     clamp(256 ceil(0.17 R / 256), 1024, 32768), about 0.17 s
// At 48000 Hz: W 10, 5120, 8192; at 96000 Hz: W 19, 9728, 16384.
// prepare allocates (once per rate); a measurement allocates nothing. Used on one thread at a
// time (the one that asks for the response).
#include <cstdint>
#include <vector>

#include "filters/filter_bank.h"

namespace ov {

class FilterProbe {
public:
    static constexpr int32_t kCapacity = 32768;   // impulse-response samples
    static constexpr int32_t kMaxPoints = 512;    // grid points
    static constexpr int32_t kBlock = 256;        // samples per decay-window block
    static constexpr double kFallbackRate = 96000.0;

    // Sizes everything for `rate`, prepares the bank, zeroes the buffers; prepared() is then true.
    void prepare(double rate);

    FilterBank& bank() { return bank_; }
    double rate() const { return rate_; }
    int32_t maxLength() const { return maxLength_; }
    int32_t windowBlocks() const { return windowBlocks_; }
    int32_t minLength() const { return minLength_; }
    bool prepared() const { return prepared_; }

    std::vector<double>& impulseResponse() { return impulseResponse_; }
    const std::vector<double>& impulseResponse() const { return impulseResponse_; }
    std::vector<double>& goertzelCoefficient() { return goertzelCoefficient_; }
    std::vector<double>& goertzelState1() { return goertzelState1_; }
    std::vector<double>& goertzelState2() { return goertzelState2_; }

private:
    FilterBank bank_;
    std::vector<double> impulseResponse_;
    std::vector<double> goertzelCoefficient_;
    std::vector<double> goertzelState1_;
    std::vector<double> goertzelState2_;
    double rate_ = kFallbackRate;
    int32_t maxLength_ = 16384;
    int32_t windowBlocks_ = 8;
    int32_t minLength_ = 4096;
    bool prepared_ = false;
};

}  // namespace ov
