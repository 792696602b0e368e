#include "fx/cab_response.h"

#include <algorithm>
#include <cmath>

#include "fx/cab.h"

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

// The model's band level, the size stage, the enclosure reflections, the microphone chain and
// the air room each contribute 0 dB until the cabinet models them.
void Cab::responseDb(float* out, int32_t count) const {
    if (out == nullptr || count <= 0) return;
    const float bandsDb[kCabResponseBands] = {};
    writeCabResponse(bandsDb, out, count);
}

}  // namespace ov
