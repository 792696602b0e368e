// The origin the web view serves provider files from, and the path a
// resource provider is asked for.
//
// Pages load from "juce://juce.backend/" (a URI scheme of our own, secure and
// CORS-enabled, answered by the resource provider), so a page's relative
// URLs, ES-module imports and local storage all live under one origin.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace orvane {

inline constexpr const char* kResourceRoot = "juce://juce.backend/";

// The provider's path for a URL under the root: everything from the first
// "/" after the host, query included, fragment dropped ("juce://juce.backend"
// and ".../" give "/", ".../app.js?x" gives "/app.js?x"). Nothing for a URL
// on another scheme or host.
std::optional<juce::String> resourcePathForUrl(const juce::String& url);

}  // namespace orvane
