/*
 * Sorts a parameter into one of four classes once, then reads it through an unchecked cast chosen
 * by that kind.
 */
#include "processor/ParamSlot.h"

float ParamSlot::read() const noexcept {
    if (parameter == nullptr) return 0.0f;
    // The static casts hold only while kind matches the parameter's real class, so set both fields
    // together, with kind from kindOf.
    switch (kind) {
        case Float:
            return static_cast<juce::AudioParameterFloat*>(parameter)->get();
        // Integer and choice parameters snap to whole steps when set, so
        // their value is a whole number and needs no further rounding.
        case Int:
            return static_cast<float>(static_cast<juce::AudioParameterInt*>(parameter)->get());
        case Bool:
            return static_cast<juce::AudioParameterBool*>(parameter)->get() ? 1.0f : 0.0f;
        case Choice:
            // The zero-based index, not a normalised position: the third choice reads 2.
            return static_cast<float>(static_cast<juce::AudioParameterChoice*>(parameter)->getIndex());
    }
    return 0.0f;
}

bool ParamSlot::kindOf(const juce::AudioProcessorParameter& p, Kind& kind) noexcept {
    if (dynamic_cast<const juce::AudioParameterFloat*>(&p) != nullptr) {
        kind = Float;
    } else if (dynamic_cast<const juce::AudioParameterInt*>(&p) != nullptr) {
        kind = Int;
    } else if (dynamic_cast<const juce::AudioParameterBool*>(&p) != nullptr) {
        kind = Bool;
    } else if (dynamic_cast<const juce::AudioParameterChoice*>(&p) != nullptr) {
        kind = Choice;
    } else {
        // kind keeps its earlier value here, so the caller must check the result.
        return false;
    }
    return true;
}
