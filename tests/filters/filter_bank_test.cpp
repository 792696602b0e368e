// The filter bank: model selection, resonance taper, drive gain, options that wait for their
// model, every slot holding its own circuit, and robustness of every slot.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "filter_bench.h"
#include "filters/filter_bank.h"
#include "filters/filter_drive_gain.h"
#include "filters/resonance_taper.h"
#include "support/allocation_counter.h"

namespace filter_bank_test {

namespace {

constexpr double kRate = 48000.0;

TEST(FilterBank, NewBankRunsTheLadderUnscaled) {
    ov::FilterBank bank;
    bank.prepare(kRate);
    EXPECT_EQ(bank.model(), ov::kFilterLadder);
    EXPECT_EQ(bank.gain(), 1.0f);
    EXPECT_EQ(bank.activeModel(), &bank.ladder());
    EXPECT_EQ(bank.numInputs(), 2);
    EXPECT_EQ(bank.numOutputs(), 1);

    ov::Ladder reference;
    reference.prepare(kRate);
    const std::vector<float> x = tone::sine(2000, 300.0 / kRate, 0.8);
    const std::vector<float> y = bench::run(bank, x);
    EXPECT_EQ(y, bench::run(reference, x));
    EXPECT_EQ(bank.lastOutput(), y.back());
}

TEST(FilterBank, ResonanceTaperMapsTheUserRangeOntoEachModel) {
    struct Case {
        int32_t model;
        float user;
        float expected;
    };
    const Case cases[] = {
        {ov::kFilterDiode, 10.0f, 29.5877f},
        {ov::kFilterDiode, 2.1f, 29.5877f * 0.5f / (0.5f + 0.5f * 0.914f)},  // ~15.459
        {ov::kFilterDiode, -1.0f, 0.0f},
        {ov::kFilterDiode, std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {ov::kFilterComb, 4.2f, 1.0f},
        {ov::kFilterCascade, 2.1f, 4.5f * 0.5f / (0.5f + 0.5f * 1.4146f)},
        {ov::kFilterLowpassGate, 4.2f, 4.0f},
        {ov::kFilterFormant, 1.05f, 1.0f},  // B = 1: linear
        {ov::kFilterPro2, 4.2f, 4.3626f},
        {ov::kFilterOnePole, 3.3f, 3.3f},    // untapered
        {ov::kFilterXpander, 10.0f, 10.0f},  // untapered
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(ov::taperResonance(c.model, c.user), c.expected) << c.model;
    EXPECT_NEAR(ov::taperResonance(ov::kFilterDiode, 2.1f), 15.459f, 5e-4f);

    // Through the bank: the active model receives the tapered value.
    ov::FilterBank bank;
    bank.setModel(ov::kFilterDiode);
    bank.setResonance(10.0f);
    EXPECT_FLOAT_EQ(bank.diodeLadder().resonance(), 29.5877f);
    bank.setResonance(2.1f);
    EXPECT_NEAR(bank.diodeLadder().resonance(), 15.459f, 5e-4f);
    // The ladder gets the user value and clamps it itself.
    bank.setModel(ov::kFilterLadder);
    bank.setResonance(10.0f);
    EXPECT_EQ(bank.ladder().resonance(), 4.2f);
}

TEST(FilterBank, DriveGainFollowsEachModelsCurve) {
    struct Case {
        int32_t model;
        float drive;
        double expected;
    };
    // Expected values worked from the per-model curves by hand: c = ((d^p + k^p)/(k^p + 1))^(1/p)
    // / d, times base times make-up, capped at 4.5 / peak factor.
    const double ladderAt10 = std::pow((std::pow(10.0, 1.264) + std::pow(1.3713, 1.264)) /
                                           (std::pow(1.3713, 1.264) + 1.0), 1.0 / 1.264) / 10.0;
    const double ladderAtHalf = std::pow((std::pow(0.5, 1.96) + std::pow(2.6441, 1.96)) /
                                             (std::pow(2.6441, 1.96) + 1.0), 1.0 / 1.96);  // no 1/d
    const double lpgAt3 = std::pow((std::pow(3.0, 1.755) + std::pow(2.0638, 1.755)) /
                                       (std::pow(2.0638, 1.755) + 1.0), 1.0 / 1.755) / 3.0;
    const double lpgPos = 2.0 * std::log10(3.0);
    const double lpgMakeUp = 1.0 + (lpgPos) * (1.334348 - 1.0);
    const Case cases[] = {
        {ov::kFilterLadder, 1.0f, 1.0},
        {ov::kFilterFormant, 1.0f, 2.535211},  // below its limit 4.5 / 1.42
        {ov::kFilterDiode, 1.0f, 1.303742},    // below its limit 4.5 / 0.62
        {ov::kFilterLadder, 10.0f, ladderAt10},
        {ov::kFilterLadder, 0.5f, ladderAtHalf},
        {ov::kFilterLowpassGate, 3.0f, lpgAt3 * 0.656114 * lpgMakeUp},
        {ov::kFilterFormant, 100.0f, 2.535211 * 0.818897},  // k = 0, p = 1 above 1: c = 1
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ov::filterDriveGain(c.model, c.drive), c.expected, 2e-6 * c.expected)
            << "model " << c.model << " drive " << c.drive;

    // The peak limit caps the gain at 4.5 / peak factor.
    for (int32_t m = 0; m < ov::kFilterModelCount; ++m)
        for (float d : {0.1f, 0.3f, 1.0f, 3.0f, 30.0f, 100.0f}) {
            const float g = ov::filterDriveGain(m, d);
            EXPECT_TRUE(std::isfinite(g) && g > 0.0f) << m << " " << d;
        }
    EXPECT_LE(ov::filterDriveGain(ov::kFilterCascade, 0.1f), 4.5f / 1.68f + 1e-6f);
    // Out-of-range drives and models are clamped.
    EXPECT_EQ(ov::filterDriveGain(ov::kFilterSvf, 1000.0f), ov::filterDriveGain(ov::kFilterSvf, 100.0f));
    EXPECT_EQ(ov::filterDriveGain(99, 3.0f), ov::filterDriveGain(ov::kFilterPro2, 3.0f));
}

TEST(FilterBank, DriveReachesTheModelAndTheGainFollowsItClamped) {
    ov::FilterBank bank;
    bank.setModel(ov::kFilterPro2);
    bank.setDrive(1000.0f);
    EXPECT_EQ(bank.drive(), 100.0f);
    EXPECT_EQ(bank.gain(), ov::filterDriveGain(ov::kFilterPro2, 100.0f));
    EXPECT_EQ(bank.pro2().drive(), 100.0f);
    bank.setDrive(0.01f);
    EXPECT_EQ(bank.drive(), 0.1f);
    EXPECT_EQ(bank.gain(), ov::filterDriveGain(ov::kFilterPro2, 0.1f));
    EXPECT_EQ(bank.pro2().drive(), 0.1f);
    bank.setDrive(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(bank.drive(), 0.1f) << "NaN ignored";
    EXPECT_EQ(bank.pro2().drive(), 0.1f);

    // The gain follows a model switch at the stored drive.
    bank.setModel(ov::kFilterFormant);
    EXPECT_EQ(bank.gain(), ov::filterDriveGain(ov::kFilterFormant, 0.1f));
}

// A bank following another (a slot's twin) takes its gain only when the other holds the
// same model at the same clamped drive; otherwise it works the gain out for itself.
TEST(FilterBank, AFollowingBankTakesTheGainOnlyFromTheSameModelAndDrive) {
    struct Case {
        const char* name;
        int32_t lenderModel;
        float lenderDrive;
    };
    const Case cases[] = {{"same", ov::kFilterWasp, 7.0f},
                          {"other model", ov::kFilterSteiner, 7.0f},
                          {"other drive", ov::kFilterWasp, 3.0f}};
    for (const Case& c : cases) {
        ov::FilterBank lender, bank;
        lender.setModel(c.lenderModel);
        lender.setDrive(c.lenderDrive);
        bank.setModelAs(ov::kFilterWasp, lender);
        bank.setDriveAs(7.0f, lender);
        EXPECT_EQ(bank.model(), ov::kFilterWasp) << c.name;
        EXPECT_EQ(bank.gain(), ov::filterDriveGain(ov::kFilterWasp, 7.0f)) << c.name;
        bank.setDriveAs(500.0f, lender);  // clamped to 100: the lender's 7 is not it
        EXPECT_EQ(bank.gain(), ov::filterDriveGain(ov::kFilterWasp, 100.0f)) << c.name;
        bank.setModelAs(ov::kFilterSteiner, lender);
        EXPECT_EQ(bank.gain(), ov::filterDriveGain(ov::kFilterSteiner, 100.0f)) << c.name;
    }
}

TEST(FilterBank, ModelSelectionClampsResetsTheNewModelOnlyAndKeepsTheOldState) {
    ov::FilterBank bank;
    bank.prepare(kRate);
    // Mend: indices outside 0..13 are clamped instead of indexing the per-model tables.
    bank.setModel(42);
    EXPECT_EQ(bank.model(), ov::kFilterPro2);
    EXPECT_EQ(bank.gain(), ov::filterDriveGain(ov::kFilterPro2, 1.0f));
    bank.setModel(-3);
    EXPECT_EQ(bank.model(), ov::kFilterLadder);

    // Re-selecting the active model does not reset it.
    ov::FilterBank reference;
    reference.prepare(kRate);
    const std::vector<float> x = tone::sine(600, 500.0 / kRate, 0.5);
    bench::run(bank, x);
    bench::run(reference, x);
    bank.setModel(ov::kFilterLadder);
    EXPECT_EQ(bench::step(bank, 0.0f), bench::step(reference, 0.0f)) << "ringing state kept";

    // The LPG keeps its state while the ladder runs; reselecting it clears it.
    bank.setModel(ov::kFilterLowpassGate);
    bench::run(bank, x);
    const float lpgRinging = bench::step(bank, 0.0f);
    EXPECT_NE(lpgRinging, 0.0f);
    bank.setModel(ov::kFilterLadder);
    bank.setModel(ov::kFilterLowpassGate);
    EXPECT_EQ(bench::step(bank, 0.0f), 0.0f) << "a reselected model starts from rest";
    EXPECT_EQ(bank.resetCount(), 0u) << "switches reset one model, not the bank";
    bank.reset();
    EXPECT_EQ(bank.resetCount(), 1u);
}

TEST(FilterBank, ThicknessAndDriveCharacterWaitForTheirModel) {
    ov::FilterBank bank;
    bank.setModel(ov::kFilterSvf);
    bank.setThickness(0.7f);
    bank.setDriveChar(9);
    EXPECT_EQ(bank.thickness(), 0.7f);
    EXPECT_EQ(bank.driveChar(), 4);
    EXPECT_EQ(bank.ladder().thickness(), 0.0f) << "not active: not written";
    EXPECT_EQ(bank.xpander().driveChar(), 1) << "not active: not written";
    bank.setModel(ov::kFilterXpander);
    EXPECT_EQ(bank.xpander().driveChar(), 4);
    bank.setDriveChar(2);
    EXPECT_EQ(bank.xpander().driveChar(), 2) << "active: written at once";
    bank.setModel(ov::kFilterLadder);
    EXPECT_EQ(bank.ladder().thickness(), 0.7f);
    bank.setThickness(3.0f);
    EXPECT_EQ(bank.ladder().thickness(), 1.0f) << "active: written at once, clamped";
    bank.setDriveChar(-2);
    EXPECT_EQ(bank.driveChar(), 0);
}

// Options applied while the ladder runs, then `model` selected: the bank sounds as `alone`
// (already given those options) at the same settings, times the bank's gain.
void expectBankSoundsAsTheModelAlone(const float (&raw)[ov::kFilterOptionCount], int32_t model,
                                     ov::FilterModel& alone) {
    ov::FilterBank bank;
    bank.prepare(kRate);
    bank.applyOptions(ov::filterOptionsFromValues(raw));
    bank.setModel(model);
    bank.setCutoff(500.0);
    bank.setResonance(3.0f);
    alone.prepare(kRate);
    alone.setCutoff(500.0);
    alone.setResonance(ov::taperResonance(model, 3.0f));
    const std::vector<float> x = tone::sine(1500, 300.0 / kRate, 0.8);
    const std::vector<float> fromBank = bench::run(bank, x);
    const std::vector<float> direct = bench::run(alone, x);
    for (std::size_t i = 0; i < x.size(); ++i) ASSERT_EQ(fromBank[i], direct[i] * bank.gain()) << model << " " << i;
}

TEST(FilterBank, OptionsAreConvertedAndReachTheirModelsWhicheverIsActive) {
    struct Case {
        float raw[ov::kFilterOptionCount];
        ov::FilterOptions expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        // Registry defaults.
        {{3, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0}, {3, 0.0f, 1, 0, 0.0f, 0, 1, 0.0f, 0, 0, 0}},
        // Nearest choice, then clamped; continuous values clamped.
        {{14.4f, 0.25f, 2.6f, 1.5f, 0.3f, 2.49f, 0.5f, 0.75f, 1.0f, 0.6f, 0.4f},
         {14, 0.25f, 3, 2, 0.3f, 2, 1, 0.75f, 1, 1, 0}},
        {{99, 5, 9, 7, 3, 8, 4, 2, 3, 2, 5}, {14, 5.0f, 9, 2, 1.0f, 3, 1, 1.0f, 1, 1, 1}},
        {{-4, -1, -0.4f, -2, -1, -0.7f, -3, -0.5f, -1, -2, -1}, {0, -1.0f, 0, 0, 0.0f, 0, 0, 0.0f, 0, 1, 0}},
        {{nan, 0, nan, nan, nan, nan, nan, nan, nan, nan, nan}, {0, 0.0f, 0, 0, 0.0f, 0, 0, 0.0f, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const ov::FilterOptions o = ov::filterOptionsFromValues(c.raw);
        const ov::FilterOptions& e = c.expected;
        EXPECT_EQ(o.xpanderMode, e.xpanderMode);
        EXPECT_EQ(o.thickness, e.thickness);
        EXPECT_EQ(o.driveChar, e.driveChar);
        EXPECT_EQ(o.lpgMode, e.lpgMode);
        EXPECT_EQ(o.input, e.input);
        EXPECT_EQ(o.waspResponse, e.waspResponse);
        EXPECT_EQ(o.waspVariant, e.waspVariant);
        EXPECT_EQ(o.vowel, e.vowel);
        EXPECT_EQ(o.skRevision, e.skRevision);
        EXPECT_EQ(o.skResponse, e.skResponse);
        EXPECT_EQ(o.cemSlope, e.cemSlope);
    }

    // With the ladder active the gate still takes its mode (and its network and table row).
    ov::FilterBank bank;
    bank.prepare(kRate);
    bank.setModel(ov::kFilterSvf);
    const float raw[ov::kFilterOptionCount] = {5, 0.6f, 4, 2, 0, 0, 1, 0, 0, 0, 0};
    bank.applyOptions(ov::filterOptionsFromValues(raw));
    EXPECT_EQ(bank.lowpassGate().mode(), ov::LowpassGate::kLowpass);
    EXPECT_EQ(bank.lowpassGate().extraCapacitance(), 4.7e-9);
    EXPECT_EQ(bank.thickness(), 0.6f);
    EXPECT_EQ(bank.driveChar(), 4);
    EXPECT_EQ(bank.ladder().thickness(), 0.0f);
    EXPECT_EQ(bank.xpander().mode(), 5) << "the 15-mode filter takes its mode while another model runs";
    EXPECT_EQ(bank.xpander().driveChar(), 1) << "the drive character waits in the bank";

    // The Sallen-Key's revision and response set while the ladder runs are in force when it is
    // selected: the bank then sounds as a LATE, HP 6 filter on its own (times the bank's gain).
    const float late[ov::kFilterOptionCount] = {3, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    ov::SallenKey sallenKey;
    sallenKey.setRevision(ov::SallenKey::kLate);
    sallenKey.setResponse(ov::SallenKey::kHighpass6);
    expectBankSoundsAsTheModelAlone(late, ov::kFilterSallenKey, sallenKey);
    // Likewise the PRO 3 slope: the two-pole wiring.
    const float twoPole[ov::kFilterOptionCount] = {3, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    ov::Cem3320 pro3;
    pro3.setSlope(ov::Cem3320::kTwoPole);
    expectBankSoundsAsTheModelAlone(twoPole, ov::kFilterPro3, pro3);
    // The 15-mode filter's mode, and the drive character the bank hands over on selection.
    const float notchTube[ov::kFilterOptionCount] = {9, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    ov::Xpander xpander;
    xpander.setMode(9);
    xpander.setDriveChar(ov::Xpander::kTube);
    expectBankSoundsAsTheModelAlone(notchTube, ov::kFilterXpander, xpander);
    // The Steiner's input blend.
    const float highpassNode[ov::kFilterOptionCount] = {3, 0, 1, 0, 0.8f, 0, 1, 0, 0, 0, 0};
    ov::SteinerParker steiner;
    steiner.setInputBlend(0.8f);
    expectBankSoundsAsTheModelAlone(highpassNode, ov::kFilterSteiner, steiner);
    // The Wasp's response and build.
    const float edpBandpass[ov::kFilterOptionCount] = {3, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0};
    ov::WaspFilter wasp;
    wasp.setResponse(ov::WaspFilter::kBandpass);
    wasp.setVariant(ov::WaspFilter::kEdp);
    expectBankSoundsAsTheModelAlone(edpBandpass, ov::kFilterWasp, wasp);
    // The formant's vowel.
    const float vowelO[ov::kFilterOptionCount] = {3, 0, 1, 0, 0, 0, 1, 0.75f, 0, 0, 0};
    ov::Formant formant;
    formant.setVowel(0.75f);
    expectBankSoundsAsTheModelAlone(vowelO, ov::kFilterFormant, formant);
}

TEST(FilterBank, EveryModelIsBuiltAndSoundsItsOwnWay) {
    // Each of the fourteen slots holds its own circuit: every one sounds, and no two give the
    // same output for the same tone and settings.
    EXPECT_FALSE(ov::FilterBank::modelBuilt(-1));
    EXPECT_FALSE(ov::FilterBank::modelBuilt(ov::kFilterModelCount));
    ov::FilterBank bank;
    bank.prepare(kRate);
    const std::vector<float> x = tone::sine(512, 440.0 / kRate, 0.7);
    std::vector<std::vector<float>> outputs;
    for (int32_t m = 0; m < ov::kFilterModelCount; ++m) {
        EXPECT_TRUE(ov::FilterBank::modelBuilt(m)) << m;
        bank.setModel(m);
        bank.setCutoff(900.0);
        bank.setResonance(1.0f);
        outputs.push_back(bench::run(bank, x));
        EXPECT_GT(bench::peak(outputs.back()), 0.05f) << m;
        for (int32_t other = 0; other < m; ++other) EXPECT_NE(outputs[other], outputs.back()) << other << " " << m;
    }
}

TEST(FilterBank, EverySlotSurvivesSilenceFullScaleNanAndARateChange) {
    ov::FilterBank bank;
    for (int32_t m = 0; m < ov::kFilterModelCount; ++m) {
        bank.setModel(m);
        bank.prepare(kRate);
        bank.setResonance(4.2f);
        bank.setDrive(100.0f);
        std::vector<float> silence(2000, 0.0f);
        EXPECT_EQ(bench::peak(bench::run(bank, silence)), 0.0f) << m;

        std::vector<float> loud(4000);
        for (std::size_t i = 0; i < loud.size(); ++i) loud[i] = (i / 37) % 2 ? 1.0f : -1.0f;
        EXPECT_TRUE(bench::allFinite(bench::run(bank, loud, 3.0f))) << m;

        std::vector<float> burst = loud;
        for (std::size_t i = 100; i < 140; ++i)
            burst[i] = i % 2 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
        EXPECT_TRUE(bench::allFinite(bench::run(bank, burst, std::numeric_limits<float>::quiet_NaN()))) << m;

        bank.prepare(44100.0);
        EXPECT_TRUE(bench::allFinite(bench::run(bank, loud, -2.0f))) << m;
    }
}

TEST(FilterBank, TopOfTheResonanceRangeRingsWhereTheCircuitsCan) {
    // The taper puts the diode ladder's 29.5877 and the Sallen-Key's 2.3129 at the top of the
    // user range. Kicked once, each either keeps ringing (self-oscillation) or dies away. The
    // diode ladder's loop turns -180 degrees well above its -3 dB cutoff (about four times it
    // at low cutoffs, nearer it towards the top of the band) and needs less feedback there
    // (about 40 at low cutoffs, 29 at 500 Hz at 48 kHz), so it rings from a few hundred hertz
    // up. The Sallen-Key rings at a 2.2 loop threshold, lost near the top of the band where the
    // anti-aliasing's averages take the loop gain away.
    struct Case {
        int32_t model;
        int32_t revision, response;  // Sallen-Key variant
        double rate, cutoff;
        bool rings;
    };
    const Case cases[] = {
        {ov::kFilterDiode, 0, 0, 48000.0, 200.0, false},     {ov::kFilterDiode, 0, 0, 48000.0, 1000.0, true},
        {ov::kFilterDiode, 0, 0, 48000.0, 5000.0, true},     {ov::kFilterDiode, 0, 0, 96000.0, 1000.0, true},
        {ov::kFilterSallenKey, 0, 0, 48000.0, 200.0, true},  {ov::kFilterSallenKey, 0, 1, 48000.0, 200.0, true},
        {ov::kFilterSallenKey, 1, 0, 48000.0, 200.0, true},  {ov::kFilterSallenKey, 1, 1, 48000.0, 200.0, true},
        {ov::kFilterSallenKey, 0, 0, 48000.0, 1000.0, true}, {ov::kFilterSallenKey, 1, 1, 48000.0, 1000.0, true},
        {ov::kFilterSallenKey, 0, 0, 48000.0, 5000.0, false}, {ov::kFilterSallenKey, 1, 0, 96000.0, 5000.0, false},
        {ov::kFilterSallenKey, 0, 1, 96000.0, 5000.0, true},
    };
    for (const Case& c : cases) {
        ov::FilterBank bank;
        bank.prepare(c.rate);
        bank.setModel(c.model);
        bank.sallenKey().setRevision(c.revision);
        bank.sallenKey().setResponse(c.response);
        bank.setCutoff(c.cutoff);
        bank.setResonance(ov::kUserResonanceMax);
        std::vector<float> kick(static_cast<std::size_t>(c.rate), 0.0f);
        kick[0] = 0.1f;
        const std::vector<float> y = bench::run(bank, kick);
        const float third = bench::peak(std::vector<float>(y.begin() + y.size() / 2, y.begin() + 3 * y.size() / 4));
        const float last = bench::peak(y, 3 * y.size() / 4);
        const double hz = bench::oscillationHz(y, y.size() / 2, c.rate);
        std::printf("[ bench    ] top resonance, model %d (%d/%d) %.0f Hz at %.0f kHz: %s, %.1f Hz at peak %.3g\n",
                    c.model, c.revision, c.response, c.cutoff, c.rate / 1000.0, last > 1e-3f ? "rings" : "dies away", hz,
                    last);
        EXPECT_TRUE(bench::allFinite(y));
        if (c.rings) {
            EXPECT_GT(third, 0.005f) << c.model << " " << c.cutoff;
            EXPECT_GT(last, 0.9f * third) << c.model << " " << c.cutoff << ": sustained";
        } else {
            EXPECT_LT(last, 1e-3f) << c.model << " " << c.cutoff;
        }
    }
}

TEST(FilterBank, ModelsRunSwitchAndTakeTheirSettingsWithoutAllocating) {
    ov::FilterBank bank;
    bank.prepare(kRate);
    const std::vector<float> x = tone::sine(600, 220.0 / kRate, 0.9);
    const float raw[ov::kFilterOptionCount] = {5, 0.6f, 4, 2, 0.5f, 1, 0, 0.3f, 1, 1, 1};
    const ov::FilterOptions options = ov::filterOptionsFromValues(raw);
    const ovtest::AllocationScope scope;
    for (int32_t m = 0; m < ov::kFilterModelCount; ++m) {
        bank.applyOptions(options);
        bank.setModel(m);
        bank.setCutoff(300.0 + 100.0 * m);
        bank.setResonance(3.0f);
        bank.svf().setMorph(0.4f);
        // Drive 3 takes the models that oversample when driven hard onto their 2x path.
        for (float drive : {2.0f, 3.0f}) {
            bank.setDrive(drive);
            for (std::size_t i = 0; i < x.size(); ++i) bench::step(bank, x[i], 0.002f * static_cast<float>(i));
        }
    }
    bank.reset();
    EXPECT_EQ(scope.count(), 0u);
}

TEST(FilterBank, ScaledInputClampStopsJustBelowFive) {
    EXPECT_EQ(ov::kScaledInputLimit, std::nextafter(5.0f, 0.0f));
    EXPECT_EQ(ov::clampScaledInput(10.0, 1.0), 4.9999995f);
    EXPECT_EQ(ov::clampScaledInput(-10.0, 1.0), -4.9999995f);
    EXPECT_EQ(ov::clampScaledInput(1.5, 2.0), 3.0f);
    EXPECT_EQ(ov::clampScaledInput(std::numeric_limits<double>::quiet_NaN(), 1.0), 0.0f);
}

}  // namespace

}  // namespace filter_bank_test
