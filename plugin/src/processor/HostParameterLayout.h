// The host parameter layout: every registry entry becomes one automatable
// host parameter, in registry order, so host index i is registry index i.
//
// The class of each parameter follows from the registry entry and from two
// hand-kept identifier classifiers:
//   - an entry with choices becomes a choice parameter (its range must start
//     at 0 and span exactly the choices, since the index reaches the engine
//     unmapped);
//   - "divide" and "repedal" become two-state parameters: a float parameter
//     over 0..1 in whole steps, flagged boolean, shown as "On"/"Off";
//   - "poly", "stack", "release_poly" and every "*_oct" / "*_semi" become
//     integer parameters;
//   - everything else is a continuous float parameter.
// Every parameter carries identifier version hint 1 and the registry unit as
// its label.
//
// The checks below guard invariants that only a change of the registry or of
// the classifiers can break: each writes one line to stderr naming the class
// and method, and stops the process.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace hostparams {

// Rounds to the nearest integer with ties to even, independently of the
// floating-point environment's rounding mode.
double roundHalfEven(double x) noexcept;

bool isBoolParamId(const juce::String& id);
bool isPlainIntParamId(const juce::String& id);

// The two-state parameter's texts. Value to text: "On" at 0.5 and above,
// else "Off". Text to value: the lower-cased text (not trimmed) "on", "yes"
// or "true" gives 1, "off", "no" or "false" gives 0; any other text is read
// as a decimal integer prefix (leading white space skipped, optional sign,
// no digits read as 0) and gives 1 when that integer is non-zero.
juce::String boolValueToText(float value);
float boolTextToValue(const juce::String& text);

// Builds one host parameter from a registry entry (see the header comment).
std::unique_ptr<juce::RangedAudioParameter> makeParameter(const juce::String& id, const juce::String& name, float min,
                                                          float max, float def, const juce::String& unit,
                                                          const juce::StringArray& choices);

// Parses the registry JSON (an array of entries; anything else has none),
// appends one parameter per entry to the layout and returns how many.
// A missing or malformed key takes its default: "" for texts, 0 for numbers,
// no choices.
int appendRegistryParameters(juce::AudioProcessorValueTreeState::ParameterLayout& layout, const char* registryJson);

}  // namespace hostparams
