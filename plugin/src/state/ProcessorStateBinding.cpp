/*
 * Connects the state code to the live processor. A save reads the parameter slots, routes and
 * identity into a snapshot and writes it; a load decodes a blob and pushes the result back through
 * a small adapter that the loadState template calls. Catalogue and captured values are both built
 * from the same parameter span in the same order, so index i means the same parameter in each
 * step.
 */
#include "state/ProcessorStateBinding.h"

#include <algorithm>
#include <cmath>

namespace pluginstate {
namespace {

// Normalised steps tried either side of convertTo0to1(plain).
constexpr int kNormalisedSearch = 8;

// The processor's records as a load writes them.
class RecordsTarget {
public:
    // Keeps only a reference, so the records must outlive this object; loadProcessorState creates
    // it on the stack for a single load.
    explicit RecordsTarget(const ProcessorRecords& records) : records_(records) {}

    void installRoutes(const RouteSlots& routes) { records_.routes.replaceAll(routes); }

    void restoreIdentity(const PatchIdentity& identity) { records_.identity.restore(identity); }

    void setParameterValues(const std::vector<float>& values) {
        const size_t n = std::min(values.size(), records_.params.size());
        for (size_t i = 0; i < n; ++i) {
            const ParamSlot& slot = records_.params[i];
            if (slot.parameter != nullptr) setPlainExactly(*slot.parameter, slot.kind, values[i]);
        }
    }

private:
    const ProcessorRecords& records_;
};

}  // namespace

ParamCatalogue catalogueOf(std::span<const ParamSlot> params) {
    ParamCatalogue catalogue;
    catalogue.reserve(params.size());
    for (const ParamSlot& slot : params) {
        const juce::RangedAudioParameter* p = slot.parameter;
        ParamInfo info;
        if (p != nullptr) {
            const juce::NormalisableRange<float>& range = p->getNormalisableRange();
            info.id = p->getParameterID().toStdString();
            info.min = range.start;
            info.max = range.end;
            info.step = range.interval;
            // The framework gives the default in normalised form, while the catalogue holds plain
            // values.
            info.def = p->convertFrom0to1(p->getDefaultValue());
        }
        // A null parameter still adds an entry, with an empty identifier; skipping it would shift
        // the values after it.
        catalogue.push_back(std::move(info));
    }
    return catalogue;
}

StateSnapshot captureState(const ProcessorRecords& records) {
    StateSnapshot snapshot;
    snapshot.values.reserve(records.params.size());
    for (const ParamSlot& slot : records.params) snapshot.values.push_back(slot.read());
    for (int s = 0; s < RouteTable::kSlots; ++s) snapshot.routes[static_cast<size_t>(s)] = records.routes.read(s);
    snapshot.identity = records.identity.get();
    return snapshot;
}

bool setPlainExactly(juce::RangedAudioParameter& parameter, ParamSlot::Kind kind, float plain) {
    const ParamSlot slot{kind, &parameter};
    // Returning here spares the host a notification when nothing changes.
    if (slot.read() == plain) return true;
    float normalised = parameter.convertTo0to1(plain);
    if (kind == ParamSlot::Float) {
        const auto miss = [&](float n) { return std::fabs(parameter.convertFrom0to1(n) - plain); };
        float best = normalised, bestMiss = miss(normalised);
        float up = normalised, down = normalised;
        // Moves outwards one representable float at a time, up and down, for at most 16 further
        // candidates. The strict comparison keeps the earlier candidate on a tie, and an exact hit
        // ends the search.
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

void saveProcessorState(const ProcessorRecords& records, juce::MemoryBlock& dest) {
    writeState(catalogueOf(records.params), captureState(records), dest);
}

LoadReport loadProcessorState(const ProcessorRecords& records, const void* data, int sizeInBytes) {
    RecordsTarget target(records);
    // A negative size becomes 0, which decodeState refuses as NotAState.
    const size_t size = sizeInBytes > 0 ? static_cast<size_t>(sizeInBytes) : 0;
    return loadState(data, size, catalogueOf(records.params), target);
}

}  // namespace pluginstate
