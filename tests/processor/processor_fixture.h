// A processor under test, driven the way a host drives it: prepare, blocks
// of audio and MIDI, parameter changes through the host parameters.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "processor/PluginProcessor.h"
#include "engine_spy.h"

class ProcessorTest : public ::testing::Test {
protected:
    void SetUp() override {
        proc = std::make_unique<OrvaneAudioProcessor>();
        spy::reset();  // forget the layout's temporary engine
    }
    void TearDown() override {
        proc.reset();
        spy::reset();  // no fake outlives its test
    }

    void prepare(double rate = 48000.0, int block = 512) {
        proc->setRateAndBufferSizeDetails(rate, block);
        proc->prepareToPlay(rate, block);
    }

    // One block with the processor's current channel count, inputs silent
    // unless fill is given (fill(buffer) runs before processing).
    template <typename Fill>
    juce::AudioBuffer<float> block(int samples, juce::MidiBuffer& midi, Fill&& fill) {
        const int channels = std::max(proc->getTotalNumInputChannels(), proc->getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer(channels, samples);
        buffer.clear();
        fill(buffer);
        proc->processBlock(buffer, midi);
        return buffer;
    }
    juce::AudioBuffer<float> block(int samples, juce::MidiBuffer& midi) {
        return block(samples, midi, [](juce::AudioBuffer<float>&) {});
    }
    juce::AudioBuffer<float> block(int samples = 256) {
        juce::MidiBuffer none;
        return block(samples, none);
    }

    juce::RangedAudioParameter& param(const char* id) {
        juce::RangedAudioParameter* p = proc->parameters().getParameter(id);
        EXPECT_NE(p, nullptr) << id;
        return *p;
    }
    int indexOf(const char* id) { return param(id).getParameterIndex(); }
    // Sets a parameter to a plain value as a host would (normalised).
    void setPlain(const char* id, float plain) {
        juce::RangedAudioParameter& p = param(id);
        p.setValueNotifyingHost(p.convertTo0to1(plain));
    }

    bool setLayout(const juce::AudioChannelSet& sidechain, const juce::AudioChannelSet& output) {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(sidechain);
        layout.outputBuses.add(output);
        return proc->setBusesLayout(layout);
    }

    std::unique_ptr<OrvaneAudioProcessor> proc;
};
