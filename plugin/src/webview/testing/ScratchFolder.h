// ScratchFolder: a fresh folder under the temporary directory, made when the
// object is and removed with everything in it when the object goes, also
// when a test ends early. The folder is made with mkdtemp, so test programs
// running side by side (ctest -j) never share one.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

namespace orvane {

class ScratchFolder {
public:
    // The folder's name starts with `prefix`.
    explicit ScratchFolder(const juce::String& prefix) : folder_(makeUnique(prefix)) {}
    ~ScratchFolder() { folder_.deleteRecursively(); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const juce::File& get() const { return folder_; }

private:
    static juce::File makeUnique(const juce::String& prefix)
    {
        const auto base = juce::File::getSpecialLocation(juce::File::tempDirectory);
        base.createDirectory();
        std::string pattern = base.getChildFile(prefix + "-XXXXXX").getFullPathName().toStdString();
        if (::mkdtemp(pattern.data()) == nullptr) {
            // Fall back to a name of JUCE's choosing; only a full disk gets here.
            auto f = base.getNonexistentChildFile(prefix, "", false);
            f.createDirectory();
            return f;
        }
        return juce::File(juce::String(pattern));
    }

    juce::File folder_;
};

}  // namespace orvane
