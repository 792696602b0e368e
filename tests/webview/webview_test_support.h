// Shared pieces of the web view tests: one JUCE message manager on the test
// thread, frame bytes as the helper would write them, scripts standing in for
// the helper, and a view that records its page loads.
#pragma once

#include "frame.h"
#include "webview/WebBrowserComponent.h"
#include "webview/testing/MessagePump.h"
#include "webview/testing/ScratchFolder.h"
#include "support/juce_environment.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

namespace webviewtest {

// One frame: prefix, header, body.
inline std::string frameBytes(const std::string& header, const std::string& body = {})
{
    std::string out(OV_FRAME_PREFIX_BYTES, '\0');
    if (ov_frame_encode_prefix(reinterpret_cast<uint8_t*>(out.data()), header.size(), body.size()) != 0)
        ADD_FAILURE() << "frame out of range";
    return out + header + body;
}

struct DecodedFrame {
    OvHeader header{};
    std::string body;
};

// The frames in a file (what the plug-in side wrote to a stand-in helper).
inline std::vector<DecodedFrame> decodeFrames(const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    std::vector<DecodedFrame> frames;
    OvFrameReader reader;
    ov_frame_reader_init(&reader);
    std::size_t offset = 0;
    OvFrameStatus status = OV_FRAME_COMPLETE;
    while (offset < bytes.getSize()) {
        std::size_t used = 0;
        status = ov_frame_reader_feed(&reader, static_cast<const uint8_t*>(bytes.getData()) + offset,
                                                 bytes.getSize() - offset, &used);
        offset += used;
        if (status == OV_FRAME_BROKEN) {
            ADD_FAILURE() << "a broken frame in " << file.getFullPathName();
            break;
        }
        if (status == OV_FRAME_COMPLETE) {
            DecodedFrame frame;
            EXPECT_EQ(ov_header_parse(reader.header, reader.header_len, &frame.header), 0) << reader.header;
            frame.body.assign(reinterpret_cast<const char*>(reader.body), reader.body_len);
            frames.push_back(frame);
        }
    }
    EXPECT_NE(status, OV_FRAME_NEED_MORE) << "the file ends inside a frame";
    ov_frame_reader_free(&reader);
    return frames;
}

// An executable shell script in a folder.
inline juce::File shellScript(const orvane::ScratchFolder& folder, const juce::String& name, const juce::String& body)
{
    auto file = folder.get().getChildFile(name);
    file.replaceWithText("#!/bin/sh\n" + body + "\n", false, false, "\n");
    file.setExecutePermission(true);
    return file;
}

// A view that lists the pages it finished loading.
struct PageView : orvane::WebBrowserComponent {
    using WebBrowserComponent::WebBrowserComponent;
    juce::StringArray loads;
    void pageFinishedLoading(const juce::String& url) override { loads.add(url); }
};

}  // namespace webviewtest
