// orvane_state_fixture: writes a plug-in state for the host tool's
// round-trip check (tests/data/orvane_state_v9.bin), saved by the processor
// itself. Every host parameter is moved, as a host moves it, to a value whose
// text differs from its default's, so a parameter the round trip loses shows
// as a default; 43 of the 64 route slots hold routes, among them the extreme
// sources and destinations; the patch identity has text that needs escaping.
// Deterministic: the same registry gives the same bytes.
//
//   orvane_state_fixture FILE
#include "processor/PluginProcessor.h"

#include <cstdint>
#include <cstdio>
#include <random>

namespace {

// A normalised value in [0, 1) from 24 random bits, the same on every
// standard library (the distributions are not).
float unitFrom(std::mt19937& rng) { return static_cast<float>(rng() >> 8) * 0x1.0p-24f; }

bool moveOffDefault(juce::RangedAudioParameter& p, std::mt19937& rng) {
    const juce::String defaultText = p.getText(p.getDefaultValue(), 256);
    for (int attempt = 0; attempt < 64; ++attempt) {
        const float normalised = unitFrom(rng);
        if (p.getText(normalised, 256) == defaultText) continue;
        p.setValueNotifyingHost(normalised);
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvane_state_fixture FILE\n");
        return 2;
    }
    OrvaneAudioProcessor processor;
    std::mt19937 rng(20240611u);
    for (int i = 0; i < OrvaneAudioProcessor::kParamCount; ++i) {
        juce::RangedAudioParameter& p = *processor.paramSlot(i).parameter;
        if (!moveOffDefault(p, rng)) {
            std::fprintf(stderr, "orvane_state_fixture: no value of %s reads differently from its default\n",
                         p.getParameterID().toRawUTF8());
            return 1;
        }
    }
    int routes = 0;
    for (int slot = 0; slot < 64; ++slot) {
        const int source = static_cast<int>(rng() % 50), destination = static_cast<int>(rng() % 216);
        if (slot % 3 == 1) continue;
        if (slot == 0) processor.setModRouteFromUi(slot, 0, 0);
        else if (slot == 63) processor.setModRouteFromUi(slot, 49, 215);
        else processor.setModRouteFromUi(slot, source, destination);
        ++routes;
    }
    processor.setPatchIdentityFromUi(juce::String::fromUTF8("Factory/Pads/Gl\xC3\xA4s & \"Eis\""),
                                     juce::String::fromUTF8("Gl\xC3\xA4s <Eis> \xE2\x99\xAA 'n' \xF0\x9F\x8E\xB9"), true);

    juce::MemoryBlock state;
    processor.getStateInformation(state);
    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    if (!out.replaceWithData(state.getData(), state.getSize())) {
        std::fprintf(stderr, "orvane_state_fixture: cannot write %s\n", out.getFullPathName().toRawUTF8());
        return 1;
    }
    std::printf("wrote %s: %zu bytes, %d parameters off their defaults, %d routes\n", out.getFullPathName().toRawUTF8(),
                state.getSize(), OrvaneAudioProcessor::kParamCount, routes);
    return 0;
}
