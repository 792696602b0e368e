// A name or value quoted in one of the host's lines (a path, a --set key or
// value, an id a snapshot names), shown as the refusal of an argument that is
// not UTF-8 text shows its bytes: each control character (U+0000 to U+001F
// and U+007F) as \xNN and each backslash doubled, so that a line stays one
// line, nothing in it is hidden from the terminal, and \xNN is never a name's
// own text. Everything else is kept as given.
#pragma once

#include <juce_core/juce_core.h>

namespace orvanehost {

inline juce::String shown(const juce::String& text) {
    juce::String out;
    out.preallocateBytes(text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); !p.isEmpty();) {
        const juce::juce_wchar c = p.getAndAdvance();
        if (c < 0x20 || c == 0x7f)
            out << "\\x" << juce::String::toHexString(static_cast<int>(c)).paddedLeft('0', 2).toUpperCase();
        else if (c == '\\')
            out << "\\\\";
        else
            out << juce::String::charToString(c);
    }
    return out;
}

}  // namespace orvanehost
