// Each slot type's three meter readings as the effect telemetry publishes them, in the engine's
// units (kind 1 linear, kind 5 dB, the others as measured). One row per case: the row sets its
// effect up and plays whole meter periods; the published snapshot holds the last period's
// readings. An effect that starts measuring replaces its resting row with rows of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

#include "fx/comp_fixture.h"
#include "fx/fx_chain.h"
#include "tape_settings_fixture.h"
#include "wah_fixture.h"

namespace fx_slot_aux_test {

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

// Feeds the reverb slot's wet meter directly for the given periods (a known wet signal), the
// slot itself switched off so its engine adds nothing to it.
void feedPlateWet(FxChain& chain, int32_t periods) {
    for (int32_t i = 0; i < periods * kWindow; ++i) {
        chain.plate().meterWet(0.0f, wet300(i));
        chain.processMono(0.0f);
    }
}

// The tape delay on at 20 ms without wow, flutter, feedback or ping-pong.
ov::TapeSettings tape(int32_t mode, float feedback, float drive) {
    ov::TapeSettings s = fxtest::tapeDefaults();
    s.mode = mode;
    s.timeMs = 20.0f;
    s.feedback = feedback;
    s.drive = drive;
    s.wow = s.flutter = s.pingpong = 0.0f;
    return s;
}

// The modulation slot as a plain flanger: depth 0 (a fixed 5.05 ms), no feedback, wet only.
ov::ModulationSettings flanger() {
    ov::ModulationSettings s;
    s.bypassed = false;
    s.mode = 1;
    s.rate = 0.5f;
    s.depth = 0.0f;
    s.mix = 1.0f;
    return s;
}

// The modulation slot in ENSEMBLE mode with the ensemble at depth 0, wet only.
void engageEnsemble(FxChain& chain) {
    ov::ModulationSettings m = flanger();
    m.mode = ov::Modulation::kEnsembleMode;
    chain.modulation().setSettings(m);
    ov::EnsembleSettings e;
    e.bypassed = false;
    e.rate = 0.5f;
    e.depth = 0.0f;
    e.mix = 1.0f;
    chain.ensemble().setSettings(e);
}

// The share of a sine of the given amplitude spent above up or below -down.
float saturatedShare(double amplitude, double up, double down) {
    auto beyond = [amplitude](double level) { return 0.5 - std::asin(level / amplitude) / std::numbers::pi; };
    return static_cast<float>(beyond(up) + beyond(down));
}

// The pedal on (left instance only: the right one is not read) with one circuit at one drive.
void stompOn(FxChain& chain, int32_t circuit, float drive) {
    ov::StompSettings s;
    s.off = false;
    s.circuit = s.circuitModel = circuit;
    s.drive = drive;
    chain.stomp(0).setSettings(s);
}

// The amplifier on (left instance only) with one model, input trim and drive, sag off.
void ampOn(FxChain& chain, int32_t model, float inputDb, float drive) {
    ov::AmpSettings s;
    s.off = false;
    s.model = model;
    ++s.modelChanges;
    s.setInput(inputDb);
    s.drive = drive;
    s.sag = 0.0f;
    chain.amp(0).setSettings(s);
}

float half(int32_t) { return 0.5f; }

// The fat stage on in TUBE at one drive and density, no transient, body or automatic gain.
ov::FatSettings fatTube(float drive, float density) {
    ov::FatSettings s;
    s.bypassed = false;
    s.mode = 1;
    s.drive = drive;
    s.density = density;
    s.setMix(1.0f);
    return s;
}

// The wah on in MANUAL at one model and pedal.
ov::WahSettings wah(int32_t model, float pedal) { return fxtest::wahSettings(model, 0, pedal, 0.6f); }

// The compressor on a constant 0.5 for the given periods, then silence: threshold -20 dB, ratio
// 4, depth 1, attack 1 ms, release 5 ms, no automatic make-up.
void compressHalf(FxChain& chain, bool multiband, int32_t loudPeriods, int32_t silentPeriods) {
    ov::CompSettings s = compbench::registryDefaults();
    s.thresholdDb = -20.0f;
    s.ratio = 4.0f;
    s.multibandDepth = 1.0f;
    s.attack = 1.0f;
    s.release = 5.0f;
    s.autoMakeup = false;
    s.multiband = multiband;
    chain.comp().setSettings(s);
    playPeriods(chain, loudPeriods, half);
    playPeriods(chain, silentPeriods, [](int32_t) { return 0.0f; });
}

struct AuxRow {
    const char* name;
    FxSlotType slot;
    std::function<void(FxChain&)> play;
    float expected[3];
    float tolerance;
};

const AuxRow kRows[] = {
    // A quiet sine at the lowest drive: nothing clips and SCREAM passes it at about unity (once its
    // tone control has glided from where a new pedal starts it: six periods).
    {"stomp clean", FxSlotType::Stomp,
     [](FxChain& c) {
         stompOn(c, ov::StompSettings::kScream, 0.02f);
         playPeriods(c, 6, [](int32_t i) { return 0.05f * std::sin(0.05f * static_cast<float>(i)); });
     },
     {0.05f, 0.0f, 0.05f}, 1e-3f},
    // The loud sine at the top drive: RAT clips all but the zero crossings (its op-amp swings 90
    // times past the 1.2 V diodes) and its square wave reaches the diodes' level (and 1.5 % more
    // where the band limit rings at its edges).
    {"stomp clipping", FxSlotType::Stomp,
     [](FxChain& c) {
         stompOn(c, ov::StompSettings::kRat, 100.0f);
         playPeriods(c, 2, loud);
     },
     {0.9f, 0.99f, 1.2f}, 0.02f},
    {"stomp cleared when read", FxSlotType::Stomp,
     [](FxChain& c) {
         stompOn(c, ov::StompSettings::kRat, 100.0f);
         playPeriods(c, 1, loud);
         playPeriods(c, 2, [](int32_t) { return 0.0f; });  // the first silent period holds the tail
     },
     {0.0f, 0.0f, 0.0f}, 0.0f},
    // CLEAN at the default trim (-36 dB) and no drive: the loud sine reaches the preamp at
    // 0.9 x 10^(-36/20), far from the grids' conduction; without sag the rail stays at 1.
    {"amp clean", FxSlotType::Amp,
     [](FxChain& c) {
         ampOn(c, 0, -36.0f, 0.0f);
         playPeriods(c, 1, loud);
     },
     {0.0142642f, 0.0f, 1.0f}, 1e-6f},
    // HI-GAIN at full trim and drive: its grids conduct or its tubes cut off for much of the
    // wave (measured 0.72 of the stage evaluations).
    {"amp clipping", FxSlotType::Amp,
     [](FxChain& c) {
         ampOn(c, 3, 0.0f, 1.0f);
         playPeriods(c, 1, loud);
     },
     {0.9f, 0.72f, 1.0f}, 0.03f},
    {"amp cleared when read", FxSlotType::Amp,
     [](FxChain& c) {
         ampOn(c, 0, 0.0f, 1.0f);
         playPeriods(c, 1, loud);
         playPeriods(c, 2, [](int32_t) { return 0.0f; });
     },
     {0.0f, 0.0f, 1.0f}, 0.0f},
    // After the loud sine, ten silent periods: the kernel's tail (33 blocks) ends in exact zeros
    // and the 150 Hz follower decays below its floor, so the last period reads nothing.
    {"cab cleared when read, room send at its floor", FxSlotType::Cab,
     [](FxChain& c) {
         c.cab(0).setOff(false);
         playPeriods(c, 1, loud);
         playPeriods(c, 10, [](int32_t) { return 0.0f; });
     },
     {0.0f, -120.0f, 0.0f}, 0.0f},
    // A constant 0.5 (-6.02 dBFS) against a -20 dB threshold at ratio 4 and full depth: the single
    // band reduces (13.98 - 4 / 2) x 0.75 dB; the multiband detectors (threshold -8 dB) hear it
    // in the low band alone, 6:1 above -26 dB: (19.98 - 2) x 5 / 6 dB.
    {"comp single band", FxSlotType::Comp, [](FxChain& c) { compressHalf(c, false, 3, 0); },
     {-8.9845f, -6.0206f, 0.0f}, 2e-3f},
    {"comp multiband", FxSlotType::Comp, [](FxChain& c) { compressHalf(c, true, 3, 0); },
     {-14.9828f, -6.0206f, -14.9828f}, 2e-3f},
    // The detector level starts again at its floor after each read; the reduction has recovered.
    {"comp after silence", FxSlotType::Comp, [](FxChain& c) { compressHalf(c, false, 2, 2); },
     {0.0f, -140.0f, 0.0f}, 0.02f},
    {"comp switched off reduces nothing", FxSlotType::Comp,
     [](FxChain& c) {
         compressHalf(c, false, 2, 0);
         c.comp().setOff(true);
         playPeriods(c, 1, half);
     },
     {0.0f, -140.0f, 0.0f}, 0.0f},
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
    // "WAH VOX" toe down on silence, once the pot has glided there: no envelope; the corner
    // where the pot sets the node resonating (1 / (2 pi sqrt(1 H x pot T)) = 1055.41 Hz) and the
    // effective voice resistance 33 k || 223.5 k over pi x corner.
    {"wah vox corner and Q", FxSlotType::Wah,
     [](FxChain& c) {
         c.wah().setSettings(wah(ov::Wah::kVox, 1.0f));
         playPeriods(c, 6, [](int32_t) { return 0.0f; });
     },
     {0.0f, 1055.4074f, 8.6722961f}, 2e-3f},
    // "WAH MU-TRON" heel down under a constant 0.5: the slow envelope has reached it (3 periods
    // against an 8 ms attack), the corner is the range's 200 Hz and the Q 11.4 x 1.5 / 4.2 + 0.6.
    {"wah mu-tron envelope, corner and Q", FxSlotType::Wah,
     [](FxChain& c) {
         c.wah().setSettings(wah(ov::Wah::kMuTron, 0.0f));
         playPeriods(c, 3, half);
     },
     {0.5f, 200.0f, 4.6714286f}, 2e-3f},
    // TUBE at full drive (+30 dB) without density or transient: the loud sine at the drive
    // stage is 0.9 x 31.62 (the 25 Hz split takes nothing measurable at 382 Hz); nothing changed
    // its gain.
    {"fat drive peak", FxSlotType::Fat,
     [](FxChain& c) {
         c.fat().setSettings(fatTube(1.0f, 0.0f));
         playPeriods(c, 2, loud);
     },
     {0.0f, 28.4605f, 0.0f}, 0.02f},
    // Density at drive 0 turns the loud sine down: the level + 12 dB above 0 pulls 2/3 dB per dB.
    // The 2 ms attack follows the power nearly to its crests (0.81 would give -7.39 dB; the
    // envelope peaks a little below).
    {"fat density reduction", FxSlotType::Fat,
     [](FxChain& c) {
         c.fat().setSettings(fatTube(0.0f, 1.0f));
         playPeriods(c, 2, loud);
     },
     {-7.15f, 0.0f, 0.0f}, 0.05f},
    {"fat cleared when read", FxSlotType::Fat,
     [](FxChain& c) {
         c.fat().setSettings(fatTube(1.0f, 1.0f));
         playPeriods(c, 1, loud);
         c.fat().setOff(true);
         playPeriods(c, 1, loud);
     },
     {0.0f, 0.0f, 0.0f}, 0.0f},
    // Depth 0, silence in, the second period read: every voice at 15 ms; voice 0's LFO phase moved
    // 1600 samples at 0.5 Hz; the wet peak is the clock bleed (0.004 after the normaliser) on the
    // brigade's offset (0.0015 through the expander at its 0.2 floor, x pi/2) and noise floor.
    {"ensemble LFO phase, wet level, delay", FxSlotType::EnsemblePosition,
     [](FxChain& c) {
         engageEnsemble(c);
         playPeriods(c, 2, [](int32_t) { return 0.0f; });
     },
     {1600.0f * 0.5f / 48000.0f, 0.004f + 0.0015f * 0.2f * 1.5707963f, 15.0f}, 1e-4f},
    {"modulation in ENSEMBLE mode carries the ensemble's readings", FxSlotType::Modulation,
     [](FxChain& c) {
         engageEnsemble(c);
         playPeriods(c, 2, [](int32_t) { return 0.0f; });
     },
     {1600.0f * 0.5f / 48000.0f, 0.004f + 0.0015f * 0.2f * 1.5707963f, 15.0f}, 1e-4f},
    // DIGITAL, 20 ms (960 samples), no chorus depth, no feedback: the second period reads the
    // first 640 samples of the sine back (peak 0.89999), the delay reads 20 ms, and the chorus
    // phase has moved 1600 samples at 0.1 Hz.
    {"tape delay now, loop level, chorus phase", FxSlotType::Tape,
     [](FxChain& c) {
         c.tape().setSettings(tape(1, 0.0f, 1.0f));
         playPeriods(c, 2, loud);
     },
     {20.0f, 0.8999944f, 1600.0f * 0.1f / 48000.0f}, 1e-5f},
    // TAPE at drive 6: the record head sees 5.4 sin; it counts as saturated where
    // 1.3 tanh(u / 1.3) >= 1.3 / sqrt 2 (u >= 1.1458) or 1.6 tanh(u / 1.6) <= -1.6 / sqrt 2
    // (u <= -1.4103), about 0.848 of a sine's time. Nothing has come back yet (loop level 0).
    {"tape record saturation", FxSlotType::Tape,
     [](FxChain& c) {
         c.tape().setSettings(tape(0, 0.0f, 6.0f));
         playPeriods(c, 1, loud);
     },
     {20.0f, 0.0f, saturatedShare(5.4, 1.1458, 1.4103)}, 0.01f},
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
    // FLANGER at depth 0 (smoothers at their targets), wet only: the sine comes back 5.05 ms (242.4 samples) late at its full
    // 0.9, and the 0.5 Hz LFO has moved 800 samples.
    {"modulation LFO phase, wet level, delay", FxSlotType::Modulation,
     [](FxChain& c) {
         c.modulation().setSettings(flanger());
         c.modulation().reset();  // the depth smoother starts at 0
         playPeriods(c, 1, loud);
     },
     {800.0f * 0.5f / 48000.0f, 0.9f, 5.05f}, 2e-3f},
    {"modulation cleared when read", FxSlotType::Modulation,
     [](FxChain& c) {
         c.modulation().setSettings(flanger());
         c.modulation().reset();
         playPeriods(c, 1, loud);
         playPeriods(c, 2, [](int32_t) { return 0.0f; });  // the first one still hears the echo
     },
     {2400.0f * 0.5f / 48000.0f, 0.0f, 5.05f}, 2e-3f},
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

}  // namespace fx_slot_aux_test
