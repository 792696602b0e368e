#include "fx/cabinet/cab_response.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "fx/cabinet/cab.h"
#include "fx/cabinet/mic_chain.h"

namespace ov {

double cabResponseBandHz(int32_t band) {
    return 20.0 * std::pow(1000.0, (static_cast<double>(band) + 0.5) / kCabResponseBands);
}

// A non-finite band reads 0 dB.
void writeCabResponse(const float bandsDb[kCabResponseBands], float* out, int32_t count) {
    if (out == nullptr || count <= 0) return;
    const int32_t n = std::min(count, kCabResponseBands);
    float bands[kCabResponseBands];
    for (int32_t i = 0; i < n; ++i) bands[i] = std::isfinite(bandsDb[i]) ? bandsDb[i] : 0.0f;
    double sum = 0.0;
    int32_t inMidRange = 0;
    for (int32_t i = 0; i < n; ++i) {
        const double hz = cabResponseBandHz(i);
        if (hz >= 250.0 && hz <= 2500.0) {
            sum += bands[i];
            ++inMidRange;
        }
    }
    const float mean = inMidRange > 0 ? static_cast<float>(sum / inMidRange) : 0.0f;
    for (int32_t i = 0; i < n; ++i) out[i] = bands[i] - mean;
    for (int32_t i = n; i < count; ++i) out[i] = 0.0f;
}

// The selected kernel's band level plus the size stage's, the reflections' and the microphone
// chain's magnitudes, each floored at 1e-6 before its logarithm, and while the room runs the
// air branch 10 log10(max(1e-12, (0.598 air A)^2 + direct^2)), A the room's filter pair. Reads
// only what the audio thread publishes (selection, size ratio, resonance amount, microphone,
// air and dry level) and rebuilds the stages' responses here from the cabinet's description.
void Cab::responseDb(float* out, int32_t count) const {
    if (out == nullptr || count <= 0) return;
    const double rate = sampleRate_ > 0.0 ? sampleRate_ : kFxDefaultRate;
    const int32_t ir = shownIr_.load(std::memory_order_relaxed);
    const MicChain mic = buildMicChain(shownMic_.load(std::memory_order_relaxed),
                                       shownMicPos_.load(std::memory_order_relaxed),
                                       shownMicDist_.load(std::memory_order_relaxed), rate);
    const float ratio = shownRatio_.load(std::memory_order_relaxed);
    const float reso = shownReso_.load(std::memory_order_relaxed);
    const double send = 0.598 * shownAir_.load(std::memory_order_relaxed);
    const double direct = shownDirect_.load(std::memory_order_relaxed);
    float bandsDb[kCabResponseBands] = {};
    for (int32_t i = 0; i < kCabResponseBands; ++i) {
        const double w = 2.0 * std::numbers::pi * cabResponseBandHz(i) / rate;
        double db = (ir >= 0 && ir < kCabinetModelCount) ? kernelBandDb_[ir][i] : 0.0;
        if (ratio != 1.0f) db += 20.0 * std::log10(std::max(CabSizeStage::settledMagnitude(ir, ratio, rate, w), 1e-6));
        if (reso > 0.0f)
            db += 20.0 * std::log10(std::max(EnclosureReflections::responseMagnitude(ir, ratio, reso, rate, w), 1e-6));
        if (!mic.identity) {
            double magnitude = std::fabs(mic.gain);
            for (int32_t k = 0; k < mic.count; ++k) magnitude *= std::abs(responseAt(mic.biquads[k], w));
            db += 20.0 * std::log10(std::max(magnitude, 1e-6));
        }
        if (send > 0.0) {
            const double a = send * CabAirRoom::filterMagnitude(rate, w);
            db += 10.0 * std::log10(std::max(1e-12, a * a + direct * direct));
        }
        bandsDb[i] = static_cast<float>(db);
    }
    writeCabResponse(bandsDb, out, count);
}

}  // namespace ov
