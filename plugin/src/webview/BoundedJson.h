// parseBoundedJson: JSON text from the web view's process turned into a var,
// refusing what could hurt the parser instead of trusting the other side:
// text that is not well-formed UTF-8, holds a NUL, or nests arrays and
// objects deeper than kMaxJsonDepth (the framework's parser recurses once per
// level). Any JSON value is accepted at the top level; null reads as a void
// var. Cost: one scan of the text, then the framework's parse.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

namespace orvane {

inline constexpr int kMaxJsonDepth = 256;

std::optional<juce::var> parseBoundedJson(const char* text, std::size_t size);

// The deepest nesting of arrays and objects in the text, strings skipped;
// stops counting (and returns) once it passes limit.
int jsonNestingDepth(const char* text, std::size_t size, int limit);

}  // namespace orvane
