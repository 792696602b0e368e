// The framework's GUI and message manager for a whole test program, set up on
// the test thread before the first test and torn down after the last; the
// tests then pump the message loop themselves. Including this header
// registers it.
#pragma once

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <memory>

namespace ovtest {

class JuceEnvironment : public ::testing::Environment {
public:
    void SetUp() override { init_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { init_.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> init_;
};

inline ::testing::Environment* const juceEnvironment = ::testing::AddGlobalTestEnvironment(new JuceEnvironment);

}  // namespace ovtest
