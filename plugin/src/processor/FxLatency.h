// FxLatency: the latency the plug-in reports to the host, in samples, from
// the effect stages that are engaged. The oversampled stages have the same
// latency at every sample rate:
//
//   stage       samples  engaged when
//   stomp           70   stomp_on >= 0.5 and stomp_mix > 0
//   amplifier       81   amp_on >= 0.5
//   cabinet        128   cab_on >= 0.5
//   fat stage       31   fat_on >= 0.5, fat_mode rounds to 3 (SQUASH),
//                        fat_drive > 0 and render_quality (rounded, clamped
//                        to 0..4) is not 0
//
// A stage adds to effect bus B when its bus parameter is >= 0.5, else to bus
// A; the two buses run side by side, so the larger total is the latency.
// Rounding here adds 0.5 and truncates toward zero.
#pragma once

#include <array>
#include <cstdint>

namespace fxlatency {

// The parameters the report depends on, in this order.
enum Param : int {
    kStompOn,
    kStompMix,
    kAmpOn,
    kCabOn,
    kFatOn,
    kFatMode,
    kFatDrive,
    kRenderQuality,
    kStompBus,
    kAmpBus,
    kCabBus,
    kFatBus,
    kParamCount
};

inline constexpr std::array<const char*, kParamCount> kParamIds = {
    "stomp_on", "stomp_mix", "amp_on", "cab_on", "fat_on", "fat_mode",
    "fat_drive", "render_quality", "stomp_fx_bus", "amp_fx_bus", "cab_fx_bus", "fat_fx_bus"};

inline constexpr int kStompSamples = 70;
inline constexpr int kAmpSamples = 81;
inline constexpr int kCabSamples = 128;
inline constexpr int kFatSamples = 31;

// values[k] is the value of kParamIds[k] as the engine receives it.
int latencySamples(const std::array<float, kParamCount>& values) noexcept;

}  // namespace fxlatency
