// The page's files, compiled into the library (OrvaneUiData) and served to
// the web view by exact path.
#include "editor/PluginEditor.h"

#include "OrvaneUiData.h"

#include <cstring>

namespace {

struct ServedFile {
    const char* path;          // as the page asks for it, without the leading "/"
    const char* originalName;  // the embedded file's name
    const char* mimeType;
};

constexpr ServedFile kServedFiles[] = {
    {"index.html", "index.html", "text/html; charset=utf-8"},
    {"app.js", "app.js", "text/javascript; charset=utf-8"},
    {"style.css", "style.css", "text/css; charset=utf-8"},
    {"presets/factory-bank.mjs", "factory-bank.mjs", "text/javascript; charset=utf-8"},
};

// The embedded bytes of a file, by its original name.
const char* embedded(const char* originalName, int& size) {
    for (int i = 0; i < OrvaneUiData::namedResourceListSize; ++i) {
        const char* resource = OrvaneUiData::namedResourceList[i];
        const char* original = OrvaneUiData::getNamedResourceOriginalFilename(resource);
        if (original != nullptr && std::strcmp(original, originalName) == 0)
            return OrvaneUiData::getNamedResource(resource, size);
    }
    size = 0;
    return nullptr;
}

}  // namespace

std::optional<orvane::WebBrowserComponent::Resource> resourceForUrl(const juce::String& requested) {
    juce::String path = requested.isEmpty() || requested == "/" ? juce::String("/index.html") : requested;
    if (path.startsWithChar('/')) path = path.substring(1);
    for (const ServedFile& file : kServedFiles) {
        if (path != file.path) continue;  // exact and case-sensitive
        int size = 0;
        const char* bytes = embedded(file.originalName, size);
        if (bytes == nullptr) return std::nullopt;
        orvane::WebBrowserComponent::Resource resource;
        resource.data.resize(static_cast<size_t>(size));
        std::memcpy(resource.data.data(), bytes, static_cast<size_t>(size));
        resource.mimeType = file.mimeType;
        return resource;
    }
    return std::nullopt;
}
