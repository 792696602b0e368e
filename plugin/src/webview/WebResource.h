// WebResource: one file served to the web view by a resource provider: its
// bytes and its MIME type (for example "text/javascript; charset=utf-8").
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <vector>

namespace orvane {

struct WebResource {
    std::vector<std::byte> data;
    juce::String mimeType;
};

}  // namespace orvane
