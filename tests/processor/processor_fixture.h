// A processor under test, driven the way a host drives it: prepare, blocks
// of audio and MIDI, parameter changes through the host parameters.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "processor/PluginProcessor.h"
#include "engine_spy.h"
#include "support/juce_environment.h"
#include "support/wait_limits.h"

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

    // Runs the message loop (this thread is the message thread) until done()
    // holds or timeoutMs pass (far past what a loaded machine takes); whether
    // done() held.
    static bool pumpMessagesUntil(const std::function<bool()>& done, int timeoutMs = ovtest::kEventWaitMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        }
        return true;
    }
    // The latency the host has been told once the message thread caught up
    // with the last block's.
    int reportedLatencyAfterBlocks(int expected) {
        pumpMessagesUntil([&] { return proc->getLatencySamples() == expected; });
        return proc->getLatencySamples();
    }

    bool setLayout(const juce::AudioChannelSet& sidechain, const juce::AudioChannelSet& output) {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(sidechain);
        layout.outputBuses.add(output);
        return proc->setBusesLayout(layout);
    }

    std::unique_ptr<OrvaneAudioProcessor> proc;
};
