// FxMeterScript: the two forms in which the editor hands the effect meter
// frame (1198 floats whose header describes the frame's own layout) to the
// page's fxMeters.
//
// Shape form, sent until the page confirms one: the frame together with what
// the page needs to decode it (slot ids, names and position parameters, the
// level floor and over mark, three aux labels and kinds per slot, the
// spectrum's range and floor, the cabinet table), as one-line JSON in a script
// whose value is true when the page's bridge object took it. About 14 kB.
//
// Frame form, afterwards: the values alone, written by hand with a count of
// decimals chosen by region, so the packed scope columns (integers) cost no
// decimals and the dB blocks one. About 7 kB, a fraction of the JSON writer's
// time.
//
// Message thread; the shape form allocates (framework values), the frame form
// writes into the string it is given.
#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace fxmeters {

// Where the frame form's regions end, from the frame's own header:
// [0, slotsEnd)        header and slot records, 4 decimals
// [slotsEnd, scopeEnd) packed scope columns, 0 decimals
// [scopeEnd, dbEnd)    spectrum and cabinet dB, 1 decimal
// [dbEnd, n)           packed feedback scope, 0 decimals
// Header fields: [0] header length H, [1] slot record stride S, [2] slot
// records N, [10] scope boundaries B, [11] scope columns (read as 0 when H is
// below 12), [17] feedback signals (the feedback block, columns x signals, is
// empty when H is below 18). A header that is missing, negative, not finite
// or too large for the frame is clamped into it, so every value is written
// exactly once whatever the header says.
struct Regions {
    int slotsEnd = 0;
    int scopeEnd = 0;
    int dbEnd = 0;
};
Regions regionsOf(const float* frame, int n);

// The shape object as one-line JSON. Keys in order: "frame", "ids", "names", "posParams",
// "floorDb", "overDb", "auxLabels", "auxKinds", "specLoHz", "specHiHz", "specFloorDb", "cabSpecs".
juce::String shapeJson(const float* frame, int n);

// "(function(){ if (!window.orvaneFromHost) return false; window.orvaneFromHost.fxMeters(" + the
// shape object + "); return true; })()".
juce::String shapeScript(const float* frame, int n);

// Replaces text with "window.orvaneFromHost && window.orvaneFromHost.fxMeters({\"frame\":[" +
// the n values, by region + "]});". Reserves 8 bytes a value and 96 more.
void writeFrameScript(std::string& text, const float* frame, int n);

}  // namespace fxmeters
