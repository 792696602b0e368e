// parseBoundedJson: JSON text from the web view's process turned into a var,
// refusing what could hurt the parser instead of trusting the other side.
// The guards are the patch library's reader (parseJsonBytes, PatchJson.h):
// well-formed UTF-8 without NUL, nesting no deeper than kMaxJsonDepth,
// numbers the framework's parser can hold, and nothing after the value. Any
// JSON value is accepted at the top level; null reads as a void var.
// Cost: one scan of the text, then the framework's parse.
#pragma once

#include "patches/PatchJson.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

namespace orvane {

std::optional<juce::var> parseBoundedJson(const char* text, std::size_t size);

}  // namespace orvane
