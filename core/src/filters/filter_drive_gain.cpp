#include "filters/filter_drive_gain.h"

#include <algorithm>
#include <cmath>

#include "filters/filter_model.h"

namespace ov {
namespace {

// Per-model drive compensation, measured on each model with a sine at its default cutoff.
// The knee k and exponent p shape c(d) = ((d^p + k^p) / (k^p + 1))^(1/p): about 1 for drives
// well below the knee, growing like d beyond it.
struct DriveGainRow {
    float base;          // output gain at drive 1
    float kBelow, pBelow;  // knee and exponent for drive < 1
    float kAbove, pAbove;  // knee and exponent for drive > 1
    float peakFactor;    // loudest output per unit gain; 0 = no limit
    float makeUp[5];     // at drive 1, 3.162, 10, 31.62, 100
};

constexpr DriveGainRow kDriveGain[kFilterModelCount] = {
    {1.0f, 2.6441f, 1.96f, 1.3713f, 1.264f, 4.08f, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    {0.693721f, 1.6976f, 1.84f, 1.5926f, 1.655f, 0.0f, {1.0f, 1.298737f, 1.365214f, 1.348487f, 1.337783f}},
    {1.303742f, 2.645f, 1.46f, 0.7388f, 0.745f, 0.62f, {1.0f, 0.916412f, 0.900339f, 0.937084f, 0.966406f}},
    {0.646445f, 1.6841f, 1.82f, 1.0528f, 1.714f, 0.0f, {1.0f, 1.100014f, 1.078385f, 1.048899f, 1.038112f}},
    {0.578059f, 1.115f, 1.64f, 0.2605f, 0.883f, 0.0f, {1.0f, 1.04205f, 1.065911f, 1.059892f, 1.055368f}},
    {0.53549f, 5.0685f, 1.82f, 3.1227f, 1.111f, 3.0f, {1.0f, 1.033375f, 0.969072f, 0.984597f, 0.992772f}},
    {0.720155f, 1.7387f, 1.948f, 1.0714f, 2.4f, 4.08f, {1.0f, 1.054419f, 1.014514f, 0.991647f, 0.984668f}},
    {0.672649f, 5.6859f, 1.885f, 1.4493f, 1.845f, 1.68f, {1.0f, 0.780054f, 0.518252f, 0.461179f, 0.450683f}},
    {0.656114f, 1.9371f, 1.995f, 2.0638f, 1.755f, 0.0f, {1.0f, 1.334348f, 1.41515f, 1.394402f, 1.380992f}},
    {0.376615f, 2.5597f, 1.97f, 1.4122f, 1.865f, 1.93f, {1.0f, 1.113325f, 1.071875f, 1.036829f, 1.022557f}},
    {0.477394f, 10.4443f, 1.875f, 1.3441f, 3.82f, 1.67f, {1.0f, 0.760222f, 0.644272f, 0.616456f, 0.609919f}},
    {2.535211f, 1.1378f, 2.115f, 0.0f, 1.0f, 1.42f, {1.0f, 1.0f, 1.0f, 0.883913f, 0.818897f}},
    {0.849601f, 50.0f, 2.0f, 0.6566f, 1.18f, 1.2f, {1.0f, 0.718806f, 0.703395f, 0.698124f, 0.697193f}},
    {0.865833f, 79.2805f, 7.906f, 4.8578f, 2.774f, 1.27f, {1.0f, 0.983705f, 0.902682f, 0.858254f, 0.843169f}},
};

// The peak limit keeps gain x peak factor at or below this level.
constexpr double kPeakCeiling = 4.5;

}  // namespace

float filterDriveGain(int32_t model, float drive) {
    const int32_t m = std::clamp(model, 0, kFilterModelCount - 1);
    const DriveGainRow& row = kDriveGain[m];
    const double driveIn = drive == drive ? static_cast<double>(drive) : 1.0;

    double c = 1.0;
    if (driveIn != 1.0) {
        const double d = std::clamp(driveIn, 0.1, 100.0);
        const bool above = d > 1.0;
        const double k = above ? row.kAbove : row.kBelow;
        const double p = above ? row.pAbove : row.pBelow;
        const double kp = std::pow(k, p);
        c = std::pow((std::pow(d, p) + kp) / (kp + 1.0), 1.0 / p);
        // The ladder and the 15-mode filter lose no level below drive 1 (their input gain
        // is compensated inside the model), so only their knee term applies there.
        const bool keepsLevelBelowOne = (m == kFilterLadder || m == kFilterXpander) && d < 1.0;
        if (!keepsLevelBelowOne) c /= d;
    }

    double makeUp = 1.0;
    if (driveIn > 1.0) {
        const double pos = std::min(2.0 * std::log10(std::min(driveIn, 100.0)), 4.0);
        const int i = static_cast<int>(pos);
        if (i >= 4) {
            makeUp = row.makeUp[4];
        } else {
            const double t = pos - i;
            makeUp = row.makeUp[i] + t * (static_cast<double>(row.makeUp[i + 1]) - row.makeUp[i]);
        }
    }

    double gain = c * row.base * makeUp;
    if (row.peakFactor != 0.0f) gain = std::min(gain, kPeakCeiling / row.peakFactor);
    return static_cast<float>(gain);
}

}  // namespace ov
