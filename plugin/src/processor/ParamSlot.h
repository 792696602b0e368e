// ParamSlot: how one host parameter's value is read and handed to the engine.
// The processor keeps one per host parameter, in registry order, so slot i is
// registry index i. The kind is decided once, from the parameter's class,
// when the processor is built; read() then needs no type test on the audio
// thread. Cost of read(): one atomic load and at most one rounding.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

struct ParamSlot {
    enum Kind : int32_t {
        Float = 0,   // juce::AudioParameterFloat or a subclass (two-state parameters included)
        Int = 1,     // juce::AudioParameterInt
        Bool = 2,    // juce::AudioParameterBool
        Choice = 3,  // juce::AudioParameterChoice
    };

    Kind kind = Float;
    juce::RangedAudioParameter* parameter = nullptr;  // owned by the value-tree state

    // The value the engine is to receive: the plain value for Float, the
    // whole value for Int, the selected index for Choice, 1 or 0 for Bool
    // (on at 0.5 and above). A slot without a parameter, or of an unknown
    // kind, reads 0.
    float read() const noexcept;

    // The kind of a parameter, tested in the order Float, Int, Bool, Choice;
    // false when it is none of them.
    static bool kindOf(const juce::AudioProcessorParameter& parameter, Kind& kind) noexcept;
};
