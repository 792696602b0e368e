// Where the web view's helper program is: beside the binary that holds this
// code. In the VST3 bundle that is Contents/x86_64-linux/ next to the .so
// (found from the loaded module's own path, not the host's); in the
// Standalone and in test programs it is the executable's folder.
#pragma once

#include <juce_core/juce_core.h>

namespace orvane {

inline constexpr const char* kWebViewHelperFileName = "orvane_webview_helper";

juce::File findWebViewHelper();

}  // namespace orvane
