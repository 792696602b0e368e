// AnalysisScript: the text of the editor's "analysis" push, the page's view
// of the instrument's output about ten times a second. Written by hand into
// one string (the JSON writer would cost several times the text), keys in
// this order, no spaces:
//   "scope"       one list per output channel (0, 1 or 2), each window of
//                 samples with 4 decimals, oldest first ("scope":[] without
//                 a channel);
//   "spectrum"    only with a spectrum: its bands in dB, 2 decimals;
//   "prePeak"     only with the pre-clip peaks: left and right, 3 decimals;
//   "voices", "lastNote", "audioPatchRejected"   plain decimal integers;
//   "sampleRate"  the rate the samples were rendered at, in whole hertz, so
//                 the page's time base and frequency axis follow it.
// The editor and the page's test fixture both write it through here.
#pragma once

#include <cstdint>
#include <string>

namespace analysisscript {

struct Frame {
    const float* channels[2] = {nullptr, nullptr};
    int channelCount = 0;     // 0..2
    int samples = 0;          // per channel
    const float* spectrum = nullptr;  // null: no "spectrum" key
    int bands = 0;
    const float* prePeak = nullptr;   // left, right; null: no "prePeak" key
    int32_t voices = 0;
    int32_t lastNote = -1;
    int32_t audioPatchRejected = 0;
    double sampleRate = 0.0;
};

// Appends the payload object, "{...}".
void appendPayload(std::string& text, const Frame& frame);

// Replaces text with "window.orvaneFromHost && window.orvaneFromHost.analysis(" + the payload
// + ");", keeping the string's reservation.
void writeScript(std::string& text, const Frame& frame);

}  // namespace analysisscript
