// Writing a file of the patch folder so that it is never seen half-written:
// the text goes to a hidden temporary sibling (".<name>_temp<random>.<ext>",
// skipped by every scan), is flushed to disk, and the sibling is then renamed
// over the target, which the file system does in one step. A failure at any
// point leaves the target as it was and removes the temporary file.
// Carriage-return bytes are left out, so lines end with a single line feed.
// Cost: one pass over the text through a 16 KiB buffer, one fsync, one rename.
#pragma once

#include <juce_core/juce_core.h>

bool writeFileAtomically(const juce::File& target, const juce::String& text);
