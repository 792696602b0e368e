/*
 * Turns one effect meter frame into the text of a JavaScript call on the page's bridge object. The
 * shape path gathers the processor's static slot, spectrum and cabinet tables around the frame,
 * serializes them as JSON and wraps that in a function whose result the editor reads back. The
 * frame path first derives region boundaries from the frame's own header, then appends the values
 * with the precision each region needs. Nothing is kept between calls, so the caller decides which
 * form to send.
 */
#include "editor/FxMeterScript.h"

#include "editor/FixedDecimal.h"
#include "editor/PageScripts.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace fxmeters {

namespace {

using Processor = OrvaneAudioProcessor;

// A header count, clamped to 0..limit (a missing or non-finite field reads 0).
int64_t headerCount(const float* frame, int n, int index, int64_t limit) {
    if (index >= n) return 0;
    const double v = static_cast<double>(frame[index]);
    // The limit is applied while the value is still a double, because converting one beyond the
    // int64 range is undefined. With a limit of 1198, 3.9 gives 3 and 1e30 gives 1198.
    if (!std::isfinite(v) || v <= 0.0) return 0;
    return static_cast<int64_t>(std::min(std::trunc(v), static_cast<double>(limit)));
}

juce::var strings(const char* (*read)(int), int count) {
    juce::Array<juce::var> list;
    for (int i = 0; i < count; ++i) list.add(juce::String::fromUTF8(read(i)));
    return list;
}

// One array of three per slot, from the per-slot aux table.
template <typename Read>
juce::var perSlotAux(int slots, Read read) {
    juce::Array<juce::var> list;
    for (int s = 0; s < slots; ++s) {
        juce::Array<juce::var> three;
        for (int a = 0; a < Processor::fxAuxMetersPerSlot(); ++a) three.add(read(s, a));
        list.add(three);
    }
    return list;
}

// One array of the cabinet record's values per model whose record reads whole.
juce::var cabinetSpecs() {
    const int size = Processor::cabIrSpecSize();
    juce::Array<juce::var> list;
    if (size < 1) return list;
    std::vector<float> record(static_cast<size_t>(size));
    for (int model = 0; model < Processor::cabIrCount(); ++model) {
        std::fill(record.begin(), record.end(), 0.0f);
        // A skipped model leaves no gap, so an entry's position matches its model number only
        // while every earlier record was read whole.
        if (Processor::cabIrSpec(model, record.data(), size) != size) continue;
        list.add(pagescript::numberArray(record.data(), size));
    }
    return list;
}

double number(float v) { return static_cast<double>(v); }

}  // namespace

Regions regionsOf(const float* frame, int n) {
    Regions r;
    if (frame == nullptr || n <= 0) return r;
    const int64_t limit = n;
    const int64_t header = headerCount(frame, n, 0, limit);
    const int64_t stride = headerCount(frame, n, 1, limit);
    const int64_t records = headerCount(frame, n, 2, limit);
    const int64_t boundaries = headerCount(frame, n, 10, limit);
    // In a shorter header, index 11 already falls among the slot records, so its value must not be
    // taken for a column count.
    const int64_t columns = header >= 12 ? headerCount(frame, n, 11, limit) : 0;
    const int64_t signals = header >= 18 ? headerCount(frame, n, 17, limit) : 0;
    // Each factor is at most n, so no product overflows.
    const int64_t slotsEnd = std::min(limit, header + records * stride);
    // For example, header 18, stride 10 and 12 records end the slots at 138; 13 boundaries of 32
    // columns then end the scope at 554.
    const int64_t scopeEnd = std::min(limit, slotsEnd + boundaries * columns);
    const int64_t feedback = std::min(limit, columns * signals);
    r.slotsEnd = static_cast<int>(slotsEnd);
    r.scopeEnd = static_cast<int>(scopeEnd);
    // The feedback block is located from the frame's end: 32 columns by 2 signals in 1198 values
    // start it at 1134. The max keeps the boundaries in ascending order when the header claims
    // more than fits.
    r.dbEnd = static_cast<int>(std::max(scopeEnd, limit - feedback));
    return r;
}

juce::String shapeJson(const float* frame, int n) {
    const int slots = Processor::fxSlotCount();
    auto shape = std::make_unique<juce::DynamicObject>();
    shape->setProperty("frame", pagescript::numberArray(frame, n));
    shape->setProperty("ids", strings(Processor::fxSlotId, slots));
    shape->setProperty("names", strings(Processor::fxSlotName, slots));
    shape->setProperty("posParams", strings(Processor::fxSlotPosParam, slots));
    shape->setProperty("floorDb", number(Processor::fxFloorDb()));
    shape->setProperty("overDb", number(Processor::fxOverDb()));
    shape->setProperty("auxLabels", perSlotAux(slots, [](int s, int a) {
                           return juce::var(juce::String::fromUTF8(Processor::fxAuxLabel(s, a)));
                       }));
    shape->setProperty("auxKinds", perSlotAux(slots, [](int s, int a) { return juce::var(Processor::fxAuxKind(s, a)); }));
    shape->setProperty("specLoHz", number(Processor::fxSpecLoHz()));
    shape->setProperty("specHiHz", number(Processor::fxSpecHiHz()));
    shape->setProperty("specFloorDb", number(Processor::fxSpecFloorDb()));
    shape->setProperty("cabSpecs", cabinetSpecs());
    return pagescript::toJson(juce::var(shape.release()));
}

juce::String shapeScript(const float* frame, int n) {
    // True is returned only after fxMeters has run without throwing; the editor keeps sending this
    // form until it sees that result.
    return "(function(){ if (!window.orvaneFromHost) return false; window.orvaneFromHost.fxMeters(" +
           shapeJson(frame, n) + "); return true; })()";
}

void writeFrameScript(std::string& text, const float* frame, int n) {
    text.clear();
    text.reserve(static_cast<size_t>(std::max(n, 0)) * 8 + 96);
    text += "window.orvaneFromHost && window.orvaneFromHost.fxMeters({\"frame\":[";
    const Regions r = regionsOf(frame, n);
    for (int i = 0; i < n; ++i) {
        if (i > 0) text += ',';
        // The tests rely on ascending boundaries, and an empty region is simply passed over. At 1
        // decimal, -23.456 becomes -23.5.
        const int decimals = i < r.slotsEnd ? 4 : i < r.scopeEnd ? 0 : i < r.dbEnd ? 1 : 0;
        orvane::appendFixed(text, frame[i], decimals);
    }
    text += "]});";
}

}  // namespace fxmeters
