#include "state/ProcessorStateBinding.h"

#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace pluginstate {
namespace {

// Normalised steps tried either side of convertTo0to1(plain).
constexpr int kNormalisedSearch = 8;

// The processor's records as a load writes them.
class ProcessorTarget {
public:
    explicit ProcessorTarget(OrvaneAudioProcessor& processor) : processor_(processor) {}

    void installRoutes(const RouteSlots& routes) { processor_.restoreModRoutes(routes); }

    void restoreIdentity(const PatchIdentity& identity) { processor_.restorePatchIdentity(identity); }

    void setParameterValues(const std::vector<float>& values) {
        const size_t n = std::min(values.size(), static_cast<size_t>(OrvaneAudioProcessor::kParamCount));
        for (size_t i = 0; i < n; ++i) {
            const ParamSlot& slot = processor_.paramSlot(static_cast<int>(i));
            if (slot.parameter != nullptr) setPlainExactly(*slot.parameter, slot.kind, values[i]);
        }
    }

private:
    OrvaneAudioProcessor& processor_;
};

}  // namespace

ParamCatalogue catalogueOf(const OrvaneAudioProcessor& processor) {
    ParamCatalogue catalogue;
    catalogue.reserve(OrvaneAudioProcessor::kParamCount);
    for (int i = 0; i < OrvaneAudioProcessor::kParamCount; ++i) {
        const juce::RangedAudioParameter* p = processor.paramSlot(i).parameter;
        ParamInfo info;
        if (p != nullptr) {
            const juce::NormalisableRange<float>& range = p->getNormalisableRange();
            info.id = p->getParameterID().toStdString();
            info.min = range.start;
            info.max = range.end;
            info.step = range.interval;
            info.def = p->convertFrom0to1(p->getDefaultValue());
        }
        catalogue.push_back(std::move(info));
    }
    return catalogue;
}

StateSnapshot captureState(const OrvaneAudioProcessor& processor) {
    StateSnapshot snapshot;
    snapshot.values.reserve(OrvaneAudioProcessor::kParamCount);
    for (int i = 0; i < OrvaneAudioProcessor::kParamCount; ++i)
        snapshot.values.push_back(processor.paramSlot(i).read());
    for (int s = 0; s < RouteTable::kSlots; ++s) snapshot.routes[static_cast<size_t>(s)] = processor.routes().read(s);
    snapshot.identity = processor.getPatchIdentity();
    return snapshot;
}

bool setPlainExactly(juce::RangedAudioParameter& parameter, ParamSlot::Kind kind, float plain) {
    const ParamSlot slot{kind, &parameter};
    if (slot.read() == plain) return true;
    float normalised = parameter.convertTo0to1(plain);
    if (kind == ParamSlot::Float) {
        const auto miss = [&](float n) { return std::fabs(parameter.convertFrom0to1(n) - plain); };
        float best = normalised, bestMiss = miss(normalised);
        float up = normalised, down = normalised;
        for (int k = 0; k < kNormalisedSearch && bestMiss != 0.0f; ++k) {
            up = std::nextafter(up, 1.0f);
            down = std::nextafter(down, 0.0f);
            for (const float n : {up, down}) {
                const float m = miss(n);
                if (m < bestMiss) {
                    best = n;
                    bestMiss = m;
                }
            }
        }
        normalised = best;
    }
    parameter.setValueNotifyingHost(normalised);
    return slot.read() == plain;
}

void saveProcessorState(const OrvaneAudioProcessor& processor, juce::MemoryBlock& dest) {
    writeState(catalogueOf(processor), captureState(processor), dest);
}

LoadReport loadProcessorState(OrvaneAudioProcessor& processor, const void* data, int sizeInBytes) {
    ProcessorTarget target(processor);
    const size_t size = sizeInBytes > 0 ? static_cast<size_t>(sizeInBytes) : 0;
    return loadState(data, size, catalogueOf(processor), target);
}

}  // namespace pluginstate
