#include "OfflineRender.h"

#include "EventsPerBlock.h"
#include "ShownText.h"
#include "patches/PatchFileWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstring>
#include <iterator>

namespace orvanehost {
namespace {

// A transport that is always playing at a fixed tempo, advanced per block.
class FixedTempoPlayHead : public juce::AudioPlayHead {
public:
    FixedTempoPlayHead(double bpm, double sampleRate) : bpm_(bpm), sampleRate_(sampleRate) {}

    void setSamplePosition(int64_t position) { position_ = position; }

    juce::Optional<PositionInfo> getPosition() const override {
        PositionInfo info;
        const double seconds = static_cast<double>(position_) / sampleRate_;
        info.setBpm(bpm_);
        info.setTimeSignature(TimeSignature{4, 4});
        info.setTimeInSamples(position_);
        info.setTimeInSeconds(seconds);
        info.setPpqPosition(seconds * bpm_ / 60.0);
        info.setIsPlaying(true);
        return info;
    }

private:
    double bpm_;
    double sampleRate_;
    int64_t position_ = 0;
};

// A block's MIDI buffer, filled in time order in constant time per event.
// The framework's MidiBuffer::addEvent finds each event's place by walking
// the buffer from its start, so n events at one time cost n * n / 2 steps
// (a file of 10^5 controller changes at its start took minutes). Events
// reach a block in time order, so each belongs at the buffer's end: append()
// writes its record there directly (position, size, bytes: the layout the
// buffer's iterator reads). The first use checks that this is the layout
// addEvent writes; should it not be, every event goes through addEvent.
class BlockEvents {
public:
    juce::MidiBuffer& buffer() { return buffer_; }
    void clear() { buffer_.clear(); }

    // An event at or after every event already in the block.
    void append(const juce::MidiMessage& m, int position) {
        if (layoutKnown())
            writeRecord(buffer_, m.getRawData(), m.getRawDataSize(), position);
        else
            buffer_.addEvent(m, position);
    }

private:
    static void writeRecord(juce::MidiBuffer& b, const juce::uint8* bytes, int size, int position) {
        const auto p = static_cast<juce::int32>(position);
        const auto s = static_cast<juce::uint16>(size);
        juce::uint8 head[sizeof p + sizeof s];
        std::memcpy(head, &p, sizeof p);
        std::memcpy(head + sizeof p, &s, sizeof s);
        b.data.addArray(static_cast<const juce::uint8*>(head), static_cast<int>(sizeof head));
        b.data.addArray(bytes, size);
    }

    static bool layoutKnown() {
        static const bool known = [] {
            const juce::MidiMessage events[] = {juce::MidiMessage::noteOn(3, 60, static_cast<juce::uint8>(100)),
                                                juce::MidiMessage::controllerEvent(1, 7, 64),
                                                juce::MidiMessage::createSysExMessage("\x7e\x7f\x09\x01", 4)};
            const int positions[] = {0, 0, 300};
            juce::MidiBuffer framework, appended;
            for (size_t i = 0; i < std::size(events); ++i) {
                framework.addEvent(events[i], positions[i]);
                writeRecord(appended, events[i].getRawData(), events[i].getRawDataSize(), positions[i]);
            }
            return framework.data == appended.data;
        }();
        return known;
    }

    juce::MidiBuffer buffer_;
};

// The stream a WAV writer writes to, passing everything on to the file's
// own stream (the writer deletes the stream it was given; this one only).
class PassOn final : public juce::OutputStream {
public:
    explicit PassOn(juce::OutputStream& to) : to_(to) {}
    bool write(const void* data, size_t bytes) override { return to_.write(data, bytes); }
    bool setPosition(juce::int64 position) override { return to_.setPosition(position); }
    juce::int64 getPosition() override { return to_.getPosition(); }
    void flush() override { to_.flush(); }

private:
    juce::OutputStream& to_;
};

}  // namespace

double renderSeconds(const juce::MidiMessageSequence& sequence, const RenderSettings& settings) {
    const double lastEvent = sequence.getNumEvents() > 0 ? sequence.getEndTime() : 0.0;
    return juce::jmax(lastEvent, settings.endSeconds) + settings.tailSeconds;
}

RenderStats render(juce::AudioPluginInstance& plugin, const juce::MidiMessageSequence& sequence,
                   const RenderSettings& settings, juce::AudioBuffer<float>& out) {
    const double rate = settings.sampleRate;
    const int block = juce::jmax(1, settings.blockSize);
    const int64_t total = static_cast<int64_t>(std::ceil(renderSeconds(sequence, settings) * rate));

    FixedTempoPlayHead playHead(settings.bpm, rate);
    plugin.setPlayHead(&playHead);
    plugin.setNonRealtime(true);
    plugin.prepareToPlay(rate, block);

    const int outChannels = plugin.getTotalNumOutputChannels();
    const int bufferChannels = juce::jmax(plugin.getTotalNumInputChannels(), outChannels);
    juce::AudioBuffer<float> buffer(bufferChannels, block);
    BlockEvents midi;
    RenderStats stats;
    out.setSize(outChannels, static_cast<int>(total));
    out.clear();

    // Blocks end at the multiples of the block size, and wherever the events
    // need one to end before (EventsPerBlock.h): the next block then runs to
    // the same multiple.
    EventsPerBlock events(sequence, rate);
    for (int64_t start = 0; start < total;) {
        const int room = static_cast<int>(juce::jmin<int64_t>(block - start % block, total - start));
        const int n = events.next(start, room);
        buffer.setSize(bufferChannels, n, false, false, true);
        buffer.clear();  // silence on every input, the sidechain included
        midi.clear();
        for (const auto& [message, position] : events.events()) midi.append(*message, position);
        playHead.setSamplePosition(start);
        plugin.processBlock(buffer, midi.buffer());
        for (int c = 0; c < outChannels; ++c) out.copyFrom(c, static_cast<int>(start), buffer, c, 0, n);
        start += n;
    }
    plugin.releaseResources();
    plugin.setPlayHead(nullptr);

    stats.channels = outChannels;
    stats.samples = total;
    stats.seconds = static_cast<double>(total) / rate;
    double sumSquares = 0.0;
    int64_t finite = 0;
    for (int c = 0; c < outChannels; ++c) {
        const float* s = out.getReadPointer(c);
        for (int64_t i = 0; i < total; ++i) {
            if (!std::isfinite(s[i])) {
                ++stats.nonFinite;
            } else {
                stats.peak = juce::jmax(stats.peak, std::abs(s[i]));
                sumSquares += static_cast<double>(s[i]) * s[i];
                ++finite;
            }
        }
    }
    stats.rms = finite > 0 ? std::sqrt(sumSquares / static_cast<double>(finite)) : 0.0;
    return stats;
}

bool writeWav(const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, juce::String& error) {
    const juce::Result written = writeOutputFile(file, [&](juce::OutputStream& stream) {
        juce::WavAudioFormat wav;
        auto passOn = std::make_unique<PassOn>(stream);
        std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
            passOn.get(), sampleRate, static_cast<unsigned int>(audio.getNumChannels()), 32, {}, 0));
        if (writer == nullptr) return false;
        passOn.release();  // the writer owns it now
        const bool samples = writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
        writer.reset();  // completes the header
        return samples;
    });
    if (written.failed()) {
        error = "cannot write " + shown(file.getFullPathName()) + " (" + written.getErrorMessage() + ")";
        return false;
    }
    return true;
}

}  // namespace orvanehost
