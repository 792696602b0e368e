/*
 * Formats one analysis frame as a guarded script call, appended piece by piece to the caller's
 * string.
 */
#include "editor/AnalysisScript.h"

#include <algorithm>

#include "editor/FixedDecimal.h"

namespace analysisscript {

using orvane::appendFixedList;

void appendPayload(std::string& text, const Frame& frame) {
    text += "{\"scope\":[";
    // Frame holds two channel pointers, so a count of 3 becomes 2 and -1 becomes 0.
    const int channels = std::clamp(frame.channelCount, 0, 2);
    for (int c = 0; c < channels; ++c) {
        if (c > 0) text += ',';
        // A null channel is passed with length 0, so its samples are never read.
        appendFixedList(text, frame.channels[c], frame.channels[c] != nullptr ? frame.samples : 0, 4);
    }
    text += ']';
    // Each later key brings its own leading comma, so an optional one can drop out cleanly.
    if (frame.spectrum != nullptr) {
        text += ",\"spectrum\":";
        appendFixedList(text, frame.spectrum, frame.bands, 2);
    }
    if (frame.prePeak != nullptr) {
        text += ",\"prePeak\":";
        appendFixedList(text, frame.prePeak, 2, 3);
    }
    text += ",\"voices\":" + std::to_string(frame.voices);
    text += ",\"lastNote\":" + std::to_string(frame.lastNote);
    text += ",\"audioPatchRejected\":" + std::to_string(frame.audioPatchRejected);
    text += ",\"sampleRate\":";
    orvane::appendFixed(text, frame.sampleRate, 0);
    text += '}';
}

void writeScript(std::string& text, const Frame& frame) {
    // appendPayload only appends, so the previous script must go first.
    text.clear();
    text += "window.orvaneFromHost && window.orvaneFromHost.analysis(";
    appendPayload(text, frame);
    text += ");";
}

}  // namespace analysisscript
