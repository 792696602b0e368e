#include "patches/PatchFileWriter.h"

namespace {

constexpr size_t kWriteBufferBytes = 16384;

} // namespace

bool writeFileAtomically(const juce::File& target, const juce::String& text)
{
    juce::TemporaryFile temp(target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out(temp.getFile(), kWriteBufferBytes);
        if (out.failedToOpen())
            return false;
        const char* bytes = text.toRawUTF8();
        const size_t n = text.getNumBytesAsUTF8();
        size_t runStart = 0;
        for (size_t i = 0; i <= n; ++i) {
            if (i < n && bytes[i] != '\r')
                continue;
            if (i > runStart && !out.write(bytes + runStart, i - runStart))
                return false;
            runStart = i + 1;
        }
        // flush() also syncs the file to disk, so the rename below never
        // exposes a file whose blocks are not yet written.
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temp.overwriteTargetFileWithTemporary();
}
