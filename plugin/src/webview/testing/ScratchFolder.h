// ScratchFolder: a fresh folder under the temporary directory, made when the
// object is and removed with everything in it when the object goes, also
// when a test ends early.
#pragma once

#include <juce_core/juce_core.h>

namespace orvane {

class ScratchFolder {
public:
    // The folder's name starts with `prefix`.
    explicit ScratchFolder(const juce::String& prefix)
        : folder_(juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile(prefix, "", false))
    {
        folder_.createDirectory();
    }
    ~ScratchFolder() { folder_.deleteRecursively(); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const juce::File& get() const { return folder_; }

private:
    juce::File folder_;
};

}  // namespace orvane
