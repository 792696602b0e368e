#include "webview/HelperLocation.h"

#include <dlfcn.h>

namespace orvane {

juce::File findWebViewHelper()
{
    // dladdr names the shared object this function was loaded from. For code
    // linked into the executable it gives the program's name as started
    // (maybe relative, maybe empty), so the executable's own path is used then.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&findWebViewHelper), &info) != 0 && info.dli_fname != nullptr) {
        const juce::String path = juce::CharPointer_UTF8(info.dli_fname);
        if (juce::File::isAbsolutePath(path) && juce::File(path).existsAsFile())
            return juce::File(path).getSiblingFile(kWebViewHelperFileName);
    }
    return juce::File::getSpecialLocation(juce::File::currentExecutableFile).getSiblingFile(kWebViewHelperFileName);
}

}  // namespace orvane
