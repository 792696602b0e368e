// The state on a real processor: a save and load restores every host
// parameter bit for bit, every route and the identity; a refused blob leaves
// the processor as it was; absent parts behave as documented.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "processor/PluginProcessor.h"
#include "state/ProcessorStateBinding.h"
#include "state_test_support.h"

namespace processor_state_test {

namespace {

using namespace statetest;

// Goes through the state records and not through getStateInformation, so one test can compare the
// two paths. The result is a byte vector, so whole saved states can be compared with ==.
Bytes save(OrvaneAudioProcessor& p) {
    juce::MemoryBlock block;
    pluginstate::saveProcessorState(p.stateRecords(), block);
    return bytesOf(block);
}

pluginstate::LoadReport load(OrvaneAudioProcessor& p, const Bytes& blob) {
    return pluginstate::loadProcessorState(p.stateRecords(), blob.data(), static_cast<int>(blob.size()));
}

// Every parameter moved the way a host moves it (normalised values), some
// routes and an identity.
void scramble(OrvaneAudioProcessor& p, uint32_t seed) {
    // The generator is seeded, so one seed gives the same state again within a build; the tests
    // pick different seeds to make sure a load has something to change.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < OrvaneAudioProcessor::kParamCount; ++i)
        p.paramSlot(i).parameter->setValueNotifyingHost(unit(rng));
    for (int slot = 0; slot < 64; ++slot) {
        // The remainders give sources 0 to 49 and destinations 0 to 215, the range a load accepts.
        // The other slots are cleared explicitly, so a second scramble leaves no route of the
        // first.
        if (rng() % 2 == 0) p.setModRouteFromUi(slot, static_cast<int>(rng() % 50), static_cast<int>(rng() % 216));
        else p.clearModRouteFromUi(slot);
    }
    // The name holds a character outside ASCII, which tests the text encoding. Odd seeds set the
    // edited flag and even ones clear it, so loading the state of seed 11 over that of seed 12 has
    // to flip it.
    p.setPatchIdentityFromUi("lib/" + juce::String(seed),
                             juce::String::fromUTF8("Patch \xE2\x99\xAA ") + juce::String(seed), seed % 2 == 1);
}

void expectSameRecords(const OrvaneAudioProcessor& got, const OrvaneAudioProcessor& want) {
    int differing = 0;
    for (int i = 0; i < OrvaneAudioProcessor::kParamCount; ++i)
        if (bitsOf(got.paramSlot(i).read()) != bitsOf(want.paramSlot(i).read())) {
            // Every difference is counted but only the first five are printed, so a load that
            // misses everything does not flood the log.
            if (++differing <= 5)
                ADD_FAILURE() << want.paramSlot(i).parameter->getParameterID() << ": " << got.paramSlot(i).read()
                              << " != " << want.paramSlot(i).read();
        }
    EXPECT_EQ(differing, 0);
    for (int slot = 0; slot < 64; ++slot) {
        const RouteSlot g = got.routes().read(slot), w = want.routes().read(slot);
        EXPECT_TRUE(g.active == w.active && g.source == w.source && g.destination == w.destination) << slot;
    }
    const PatchIdentity g = got.getPatchIdentity(), w = want.getPatchIdentity();
    EXPECT_EQ(g.id, w.id);
    EXPECT_EQ(g.name, w.name);
    EXPECT_EQ(g.edited, w.edited);
}

TEST(ProcessorState, RoundTripRestoresEveryParameterBitExactly) {
    OrvaneAudioProcessor original;
    scramble(original, 11);
    const Bytes blob = save(original);

    // Into a fresh processor, and into one whose every value differs.
    for (uint32_t startSeed : {0u, 12u}) {
        SCOPED_TRACE(startSeed);
        OrvaneAudioProcessor restored;
        if (startSeed != 0) scramble(restored, startSeed);
        // Both counters are read after the scramble, which may move them itself, so the checks
        // below see only the steps the load makes.
        const uint32_t identityGeneration = restored.patchIdentityGeneration();
        const uint32_t routesGeneration = restored.routesGeneration();
        const pluginstate::LoadReport report = load(restored, blob);
        ASSERT_TRUE(report.loaded()) << report.detail;
        EXPECT_EQ(report.clampedValues + report.repairedValues, 0);
        expectSameRecords(restored, original);
        EXPECT_EQ(restored.patchIdentityGeneration(), identityGeneration + 1);
        EXPECT_EQ(restored.routesGeneration(), routesGeneration + 1);  // one step for the whole table
        EXPECT_TRUE(restored.routes().isDirty());
        // Saving again must give the same bytes, which also covers anything in the blob that
        // expectSameRecords does not look at.
        EXPECT_EQ(save(restored), blob);
    }
}

// About one host-set value in two thousand is missed by the direct
// normalised conversion (convertFrom0to1(convertTo0to1(v)) != v, mostly on
// pulse widths and gates); a neighbouring normalised value lands exactly.
TEST(ProcessorState, HostSetValuesMissedByTheDirectConversionAreRestoredExactly) {
    OrvaneAudioProcessor p;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int cases = 0;
    for (int i = 0; i < OrvaneAudioProcessor::kParamCount; ++i) {
        const ParamSlot& slot = p.paramSlot(i);
        juce::RangedAudioParameter& par = *slot.parameter;
        // Only continuous float parameters are scanned; an interval above zero would snap the
        // value.
        if (slot.kind != ParamSlot::Float || par.getNormalisableRange().interval > 0.0f) continue;
        for (int k = 0; k < 500; ++k) {
            // v comes from a normalised position, so it is a value a host can really set. Values
            // that survive the direct way back are skipped, leaving those for which
            // setPlainExactly must find a neighbouring position.
            const float v = par.convertFrom0to1(unit(rng));
            if (par.convertFrom0to1(par.convertTo0to1(v)) == v) continue;
            ++cases;
            EXPECT_TRUE(pluginstate::setPlainExactly(par, slot.kind, v)) << par.getParameterID() << " " << v;
            EXPECT_EQ(bitsOf(slot.read()), bitsOf(v));
        }
    }
    // Without this the test would pass even when no value got past the filter.
    EXPECT_GT(cases, 50) << "the scan found too few values to show anything";
}

// The blob goes through the host's own entry points in both directions, so a processor that did
// not forward them to the state code fails here.
TEST(ProcessorState, ProcessorCallsSaveAndLoadTheState) {
    OrvaneAudioProcessor original;
    scramble(original, 21);
    juce::MemoryBlock block;
    original.getStateInformation(block);
    EXPECT_EQ(bytesOf(block), save(original));
    OrvaneAudioProcessor restored;
    restored.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    expectSameRecords(restored, original);
}

TEST(ProcessorState, RefusedBlobLeavesEverythingAsItWas) {
    OrvaneAudioProcessor p;
    scramble(p, 5);
    const Bytes before = save(p);
    const uint32_t identityGeneration = p.patchIdentityGeneration();
    const uint32_t routesGeneration = p.routesGeneration();
    std::string wrongCase = xmlTextOf(before);
    wrongCase.replace(wrongCase.find("OrvaneState"), 11, "orvaneState");
    // The cut at 4000 bytes needs a saved state longer than that; the stored length then promises
    // more text than follows.
    const Bytes blobs[] = {blobOf(wrongCase), Bytes(before.begin(), before.begin() + 4000), blobOf("<OrvaneState"),
                           Bytes{}};
    for (const Bytes& blob : blobs) {
        EXPECT_FALSE(load(p, blob).loaded());
        EXPECT_EQ(save(p), before);
        EXPECT_EQ(p.patchIdentityGeneration(), identityGeneration);
        EXPECT_EQ(p.routesGeneration(), routesGeneration);
    }
}

TEST(ProcessorState, AbsentBusAssignmentTakesBusZeroOthersTheirDefault) {
    OrvaneAudioProcessor p;
    scramble(p, 8);
    juce::RangedAudioParameter& tapeBus = *p.parameters().getParameter("tape_fx_bus");
    // The bus is moved to 1 first, and the assertion below confirms it, so a 0 afterwards can only
    // come from the load. The setter takes normalised positions, hence the conversion.
    tapeBus.setValueNotifyingHost(tapeBus.convertTo0to1(1.0f));
    ASSERT_EQ(p.readParam(tapeBus.getParameterIndex()), 1.0f);
    ASSERT_TRUE(load(p, blobOf(documentText(9, {{"volume", "2"}}, {}))).loaded());
    EXPECT_EQ(p.readParam(tapeBus.getParameterIndex()), 0.0f);
    EXPECT_EQ(p.readParam(p.parameters().getParameter("volume")->getParameterIndex()), 2.0f);
    const pluginstate::ParamCatalogue catalogue = pluginstate::catalogueOf(p.stateRecords().params);
    // Index i serves both the processor and the catalogue, so the catalogue must list the
    // parameters in the processor's order.
    for (const char* id : {"cutoff", "reverb_model", "mod1_depth", "poly"}) {
        const int i = p.parameters().getParameter(id)->getParameterIndex();
        EXPECT_EQ(p.readParam(i), catalogue[static_cast<size_t>(i)].def) << id;
    }
    for (int slot = 0; slot < 64; ++slot) EXPECT_FALSE(p.routes().read(slot).active);
    EXPECT_TRUE(p.getPatchIdentity().name.isEmpty());
}

TEST(ProcessorState, WithoutParametersOnlyRoutesAndIdentityChange) {
    OrvaneAudioProcessor p;
    scramble(p, 9);
    // Read before the load, because with no PARAMETERS element each value has to stay where the
    // scramble put it instead of going to its default.
    std::vector<float> before;
    for (int i = 0; i < OrvaneAudioProcessor::kParamCount; ++i) before.push_back(p.readParam(i));
    const uint32_t identityGeneration = p.patchIdentityGeneration();
    ASSERT_TRUE(load(p, blobOf("<OrvaneState formatVersion=\"9\"><ModRoutes><Route slot=\"2\" source=\"4\" "
                               "destination=\"6\"/></ModRoutes></OrvaneState>"))
                    .loaded());
    for (int i = 0; i < OrvaneAudioProcessor::kParamCount; ++i)
        ASSERT_EQ(p.readParam(i), before[static_cast<size_t>(i)]);
    // Slot 2 is the document's sole route, so the routes left by the scramble must be gone from
    // the other 63 slots.
    for (int slot = 0; slot < 64; ++slot) EXPECT_EQ(p.routes().read(slot).active, slot == 2);
    EXPECT_EQ(p.routes().read(2).source, 4);
    EXPECT_EQ(p.routes().read(2).destination, 6);
    // No Patch element: the identity is emptied, and the page is told.
    EXPECT_TRUE(p.getPatchIdentity().name.isEmpty());
    EXPECT_EQ(p.patchIdentityGeneration(), identityGeneration + 1);
}

}  // namespace

}  // namespace processor_state_test
