// Each slot type's three meter readings as the effect telemetry publishes them, in the engine's
// units (kind 1 linear, kind 5 dB, the others as measured). One row per case: the row sets its
// effect up and plays whole meter periods; the published snapshot holds the last period's
// readings. An effect that starts measuring replaces its resting row with rows of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

#include "fx/fx_chain.h"

namespace {

using ov::FxChain;
using ov::FxSlotType;

constexpr double kRate = 48000.0;
constexpr int32_t kWindow = 800;  // one meter period at 48 kHz

float loud(int32_t i) { return 0.9f * std::sin(0.05f * static_cast<float>(i)); }

// Plays periods x one meter period of signal(i) through the mono entry.
void playPeriods(FxChain& chain, int32_t periods, float (*signal)(int32_t)) {
    for (int32_t i = 0; i < periods * kWindow; ++i) chain.processMono(signal(i));
}

// A wet contribution of 0.5 sin at 300 Hz (five whole cycles per period, a sample on each crest).
float wet300(int32_t i) {
    return 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 300.0 * i / kRate));
}

// Feeds the reverb slot's wet meter directly for the given periods (the reverb engine does not
// run yet), the slot itself switched off so the chain adds nothing to it.
void feedPlateWet(FxChain& chain, int32_t periods) {
    for (int32_t i = 0; i < periods * kWindow; ++i) {
        chain.plate().meterWet(0.0f, wet300(i));
        chain.processMono(0.0f);
    }
}

struct AuxRow {
    const char* name;
    FxSlotType slot;
    std::function<void(FxChain&)> play;
    float expected[3];
    float tolerance;
};

const AuxRow kRows[] = {
    {"stomp at rest", FxSlotType::Stomp, [](FxChain& c) { c.stomp(0).setOff(false); playPeriods(c, 1, loud); },
     {0.0f, 0.0f, 0.0f}, 0.0f},
    {"amp at rest, rail at 1", FxSlotType::Amp, [](FxChain& c) { c.amp(0).setOff(false); playPeriods(c, 1, loud); },
     {0.0f, 0.0f, 1.0f}, 0.0f},
    {"cab at rest, room send at its floor", FxSlotType::Cab,
     [](FxChain& c) { c.cab(0).setOff(false); playPeriods(c, 1, loud); }, {0.0f, -120.0f, 0.0f}, 0.0f},
    {"comp at rest, detector at its floor", FxSlotType::Comp,
     [](FxChain& c) { c.comp().setOff(false); playPeriods(c, 1, loud); }, {0.0f, -140.0f, 0.0f}, 0.0f},
    // The loud sine (0.9) at 382 Hz: flat after the low shelf, 12 dB down after a narrow cut
    // there, unchanged by the flat high shelf. Left instance only: the right one is not read.
    {"eq band peaks", FxSlotType::Eq,
     [](FxChain& c) {
         c.eq(0).setOff(false);
         c.eq(0).setMid(382.0f, -12.0f, 2.0f);
         c.eq(1).setOff(false);
         c.eq(1).setMid(382.0f, 12.0f, 2.0f);
         playPeriods(c, 3, loud);
     },
     {0.9f, 0.2260f, 0.2260f}, 1e-3f},
    {"eq cleared when read", FxSlotType::Eq,
     [](FxChain& c) {
         c.eq(0).setOff(false);
         playPeriods(c, 1, loud);
         playPeriods(c, 1, [](int32_t) { return 0.0f; });
     },
     {0.0f, 0.0f, 0.0f}, 0.0f},
    {"wah at rest", FxSlotType::Wah, [](FxChain& c) { c.wah().setOff(false); playPeriods(c, 1, loud); },
     {0.0f, 0.0f, 0.0f}, 0.0f},
    {"fat at rest", FxSlotType::Fat, [](FxChain& c) { c.fat().setOff(false); playPeriods(c, 1, loud); },
     {0.0f, 0.0f, 0.0f}, 0.0f},
    {"ensemble at rest", FxSlotType::EnsemblePosition,
     [](FxChain& c) {
         c.modulation().setMode(ov::Modulation::kEnsembleMode);
         c.ensemble().setOff(false);
         playPeriods(c, 1, loud);
     },
     {0.0f, 0.0f, 0.0f}, 0.0f},
    {"tape at rest", FxSlotType::Tape, [](FxChain& c) { c.tape().setOff(false); playPeriods(c, 1, loud); },
     {0.0f, 0.0f, 0.0f}, 0.0f},
    // Tail level = the wet peak 0.5; tank energy = its RMS 0.5 / sqrt 2; damped band = the
    // residue above the 2 kHz follower, 0.5 x |b (1 - e^-jw) / (1 - b e^-jw)| with
    // b = e^(-2 pi 2000 / 48000) at 300 Hz. The first period settles the follower; the second is
    // read, so its peaks are the steady ones (the first period's were cleared when read).
    {"plate wet sine", FxSlotType::Reverb, [](FxChain& c) { feedPlateWet(c, 2); },
     {0.5f, 0.35355339f, 0.0648845f}, 2e-4f},
    {"plate cleared when read", FxSlotType::Reverb,
     [](FxChain& c) {
         feedPlateWet(c, 1);
         playPeriods(c, 1, [](int32_t) { return 0.0f; });
     },
     {0.0f, 0.0f, 0.0f}, 0.0f},
    {"modulation at rest", FxSlotType::Modulation,
     [](FxChain& c) { c.modulation().setOff(false); playPeriods(c, 1, loud); }, {0.0f, 0.0f, 0.0f}, 0.0f},
};

TEST(FxSlotAux, EachSlotTypePublishesItsReadingsOfThePeriod) {
    for (const AuxRow& row : kRows) {
        SCOPED_TRACE(row.name);
        auto chain = std::make_unique<FxChain>();
        chain->prepare(kRate);
        chain->setSilentInput(false);
        row.play(*chain);
        ov::FxTelemetrySnapshot s;
        chain->meters().readLatest(s);
        ASSERT_GT(s.generation, 0u);
        ASSERT_EQ(chain->meters().periodCount, 0) << "the row must play whole periods";
        const float* aux = s.slots[ov::slotIndex(row.slot)].aux;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(aux[k], row.expected[k], row.tolerance) << "aux " << k;
    }
}

}  // namespace
