#include "webview/ResourceRoot.h"

namespace orvane {

std::optional<juce::String> resourcePathForUrl(const juce::String& url)
{
    // The root without its final "/": the scheme and host.
    const juce::String origin = juce::String(kResourceRoot).dropLastCharacters(1);
    if (!url.startsWith(origin))
        return std::nullopt;
    juce::String rest = url.substring(origin.length());
    if (rest.isNotEmpty() && rest[0] != '/' && rest[0] != '?' && rest[0] != '#')
        return std::nullopt;  // another host that merely begins the same way
    if (const int hash = rest.indexOfChar('#'); hash >= 0)
        rest = rest.substring(0, hash);
    if (!rest.startsWithChar('/'))
        rest = "/" + rest;
    return rest;
}

}  // namespace orvane
