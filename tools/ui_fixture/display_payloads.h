// The display pushes the page's fixture records: one "analysis" payload and one "fxMeters"
// payload in its shape form, each the object the editor hands the page's bridge method,
// written by the editor's own writers (AnalysisScript, FxMeterScript).
#pragma once

#include <string>

struct OvEngine;

namespace ui_fixture {

struct DisplayPayloads {
    std::string analysis;  // the analysis object: scope, spectrum, prePeak, counters, rate
    std::string fxMeters;  // the shape form's object: frame and shape keys
};

// On a fresh engine at `rate`: holds middle C (velocity 0.8), renders 0.25 s in stereo blocks
// of 256 through the same output window the processor keeps for the editor, and reads what
// the editor's analysis and meter pushes would send (with the spectrum on, as before the page
// names its view). False when the engine hands back another length than it reports.
bool engineDisplayPayloads(OvEngine* engine, double rate, DisplayPayloads& out);

}  // namespace ui_fixture
