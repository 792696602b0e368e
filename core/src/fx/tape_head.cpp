// The tape delay's head: lines, Lagrange reads, the prime-length allpass diffuser and the
// per-head states (fx/tape_head.h).
#include "fx/tape_head.h"

#include <algorithm>
#include <cmath>


namespace ov {
namespace {

// Holds one head's sample line and its diffuser, a chain of allpass stages packed end to end in a
// single buffer. allocate() sizes both and must run before any read or diffuse() call; clear()
// empties everything, while clearFilters() leaves the recorded line alone for mode changes.
bool isPrime(int32_t n) {
    if (n < 2) return false;
    if (n % 2 == 0) return n == 2;
    for (int32_t d = 3; d * d <= n; d += 2)
        if (n % d == 0) return false;
    return true;
}

}  // namespace

int32_t TapeHead::nearestPrime(int32_t n) {
    if (n <= 2) return 2;
    for (int32_t d = 0;; ++d) {
        if (isPrime(n + d)) return n + d;  // the larger first: it wins a tie
        if (isPrime(n - d)) return n - d;
    }
}

// At 48000 Hz a 10 ms stage is 480 samples and becomes 479; with scale 1.07 it is 514 and becomes
// 509. Distinct primes keep the stages' echoes from coinciding.
int32_t TapeHead::diffuserStageLength(double ms, double scale, double sampleRate) {
    int32_t n = static_cast<int32_t>(std::lround(ms * scale * 0.001 * sampleRate));
    if (n < 3) n = 2;
    return nearestPrime(n);
}

void TapeHead::allocate(int32_t mainLength, int32_t longLength, double sampleRate, double diffuserScale) {
    line_.assign(static_cast<size_t>(std::max({longLength, mainLength, 8})), 0.0f);
    // At least 8 samples keeps the callers' clamp range of 4 to length - 4 valid.
    mainLength_ = std::max(mainLength, 8);
    int32_t total = 0;
    for (int32_t k = 0; k < kDiffuserStages; ++k) {
        stageLength_[k] = diffuserStageLength(kDiffuserMs[k], diffuserScale, sampleRate);
        stageOffset_[k] = total;
        total += stageLength_[k];
    }
    diffuserLength_ = total;
    diffuser_.assign(static_cast<size_t>(total), 0.0f);
    clear();
}

void TapeHead::clear() {
    std::fill(line_.begin(), line_.end(), 0.0f);
    write_ = 0;
    clearDiffuser();
    clearFilters();
    record.reset();
}

void TapeHead::clearFilters() {
    bump.reset();
    highCut.reset();
    damping.reset();
    toneLow.reset();
    toneHigh.reset();
    antiAlias.reset();
    for (TapeGrain& g : grains) g = TapeGrain{};
    // A zero countdown makes grainSum() start a grain on its next call.
    grainCountdown = 0.0;
}

void TapeHead::clearDiffuser() {
    std::fill(diffuser_.begin(), diffuser_.end(), 0.0f);
    for (int32_t& i : stageIndex_) i = 0;
}

float TapeHead::diffuse(float x, float a) {
    float v = x;
    for (int32_t k = 0; k < kDiffuserStages; ++k) {
        float& cell = diffuser_[static_cast<size_t>(stageOffset_[k] + stageIndex_[k])];
        // Each stage passes all frequencies equally but spreads them in time; with a = 0 it is a
        // plain delay of its length.
        const float y = cell - a * v;
        cell = cleanSample(v + a * y);
        if (++stageIndex_[k] == stageLength_[k]) stageIndex_[k] = 0;
        v = y;
    }
    return v;
}

}  // namespace ov
