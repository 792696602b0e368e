/*
 * Flattens the meters' latest telemetry snapshot into one array of floats at fixed offsets: a
 * header, one record per slot, the boundary scopes and the feedback scope. A read takes the
 * snapshot from the chain first, lays it out, then adds the spectrum bands and the cabinet
 * response, which come from the chain itself. Levels become decibels on the way, and the output
 * must have room for every block.
 */
#include "fx/fx_meter_frame.h"

#include <cmath>

#include "dsp/spectrum_bands.h"
#include "fx/cabinet/cab_response.h"
#include "fx/fx_chain.h"

namespace ov {
namespace {

constexpr float kLevelFloor = 1e-6f;
constexpr int32_t kKindLevel = 1;

float flag(bool on) { return on ? 1.0f : 0.0f; }

// Level values go through the decibel floor; other kinds pass unchanged, with NaN and infinity
// replaced by 0.
float auxValue(int32_t kind, float v) {
    if (kind == kKindLevel) return FxMeterFrame::levelDb(v);
    return std::isfinite(v) ? v : 0.0f;
}

// Four values (peak, RMS, hold, over) of one boundary side into record offsets from `at`.
void writeSide(const float peak[2], const float rms[2], const float hold[2], bool over, float* at) {
    at[0] = FxMeterFrame::levelDb(peak[0]);
    at[1] = FxMeterFrame::levelDb(peak[1]);
    at[2] = FxMeterFrame::levelDb(rms[0]);
    at[3] = FxMeterFrame::levelDb(rms[1]);
    at[4] = FxMeterFrame::levelDb(hold[0]);
    at[5] = FxMeterFrame::levelDb(hold[1]);
    at[6] = flag(over);
}

}  // namespace

// Amplitude to decibels: 0.5 gives about -6.02. Zero, negatives, NaN, infinity and anything up to
// 1e-6 (-120 dB) give the floor, so log10 never sees an invalid input.
float FxMeterFrame::levelDb(float v) {
    return (v > kLevelFloor && std::isfinite(v)) ? 20.0f * std::log10(v) : kFxFloorDb;
}

// Shifts both codes to 0..255 and puts the maximum in the high byte: min -64 and max 64 give 192 *
// 256 + 64 = 49216. The largest result, 65535, is exact in a float. A silent column packs to
// 32896, not 0.
float FxMeterFrame::packScopeColumn(int8_t minCode, int8_t maxCode) {
    return static_cast<float>((maxCode + 128) * 256 + (minCode + 128));
}

void FxMeterFrame::writeSnapshot(const FxTelemetrySnapshot& s, float* out) {
    // Readers find these fields by index, so their order is part of the layout. The generation
    // keeps its low 24 bits because a float holds such integers exactly; it wraps to 0 after
    // 16777215.
    const float header[kHeader] = {
        static_cast<float>(kHeader),
        static_cast<float>(kSlotStride),
        static_cast<float>(kFxSlotCount),
        s.sampleRate,
        static_cast<float>(s.window),
        static_cast<float>(s.generation & 0xFFFFFFu),
        flag(s.sleeping != 0),
        flag(s.enabled != 0),
        levelDb(s.headIn),
        levelDb(s.headOut),
        static_cast<float>(FxMeters::kBoundaries),
        static_cast<float>(FxMeters::kScopeColumns),
        0.5f,
        static_cast<float>(kSpectrumBands),
        static_cast<float>(kCabResponseBands),
        levelDb(s.feedbackIn),
        levelDb(s.feedbackOut),
        2.0f,
    };
    for (int32_t i = 0; i < kHeader; ++i) out[i] = header[i];

    // Records are indexed by slot type, not chain order; r[0] carries the position in the chain.
    // Each side fills seven floats, hence offsets 3, 10 and 17.
    for (int32_t t = 0; t < kFxSlotCount; ++t) {
        const FxSlotTelemetry& slot = s.slots[t];
        float* r = out + kSlotsAt + kSlotStride * t;
        r[0] = static_cast<float>(slot.position);
        r[1] = flag(slot.bypassed != 0);
        // Bit 0 is the input, bit 1 the output: mono in and stereo out gives 2.
        r[2] = static_cast<float>((slot.inStereo ? 1 : 0) | (slot.outStereo ? 2 : 0));
        writeSide(slot.inPeak, slot.inRms, slot.inHold, slot.inOver != 0, r + 3);
        writeSide(slot.outPeak, slot.outRms, slot.outHold, slot.outOver != 0, r + 10);
        for (int32_t k = 0; k < 3; ++k) r[17 + k] = auxValue(kFxSlotVocabulary[t].auxKind[k], slot.aux[k]);
    }

    for (int32_t b = 0; b < FxMeters::kBoundaries; ++b)
        for (int32_t c = 0; c < FxMeters::kScopeColumns; ++c)
            out[kScopeAt + FxMeters::kScopeColumns * b + c] = packScopeColumn(s.scope[b][c][0], s.scope[b][c][1]);
    for (int32_t k = 0; k < 2; ++k)
        for (int32_t c = 0; c < FxMeters::kScopeColumns; ++c)
            out[kFeedbackScopeAt + FxMeters::kScopeColumns * k + c] =
                packScopeColumn(s.feedbackScope[k][c][0], s.feedbackScope[k][c][1]);
}

void FxMeterFrame::read(FxChain& chain, float* out) {
    FxTelemetrySnapshot s;
    chain.meters().readLatest(s);
    writeSnapshot(s, out);
    // The EQ's engaged state comes from the snapshot, not from the equaliser the audio thread
    // keeps writing; the ring itself is published race-free.
    float* spectrum = out + kSpectrumAt;
    if (s.slots[slotIndex(FxSlotType::Eq)].bypassed == 0) {
        computeSpectrumBands(chain.eq(0).analysisRing(), s.sampleRate, spectrum);
    } else {
        // Every band is overwritten, so no earlier spectrum stays in the caller's buffer.
        for (int32_t i = 0; i < kSpectrumBands; ++i) spectrum[i] = kSpectrumFloorDb;
    }
    chain.cab(0).responseDb(out + kCabinetAt, kCabResponseBands);
}

}  // namespace ov
