/*
 * Turns a JSON list of parameter descriptions into JUCE parameters in one pass.
 * appendRegistryParameters parses the text, the small readers pull typed fields out of each entry,
 * and makeParameter chooses the parameter class and builds it for the layout to own. Entries with
 * choices go through makeChoice, which checks range and default first. An inconsistent entry ends
 * the process instead of being skipped, so a returned count matches the array's length. Nothing is
 * kept between calls.
 */
#include "processor/HostParameterLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace hostparams {
namespace {

// JUCE orders Audio Unit parameters by this hint, so raising it for only some existing parameters
// would move them in the host's list.
constexpr int kVersionHint = 1;

// abort need not flush open streams, so the flush comes first to keep the message if stderr is
// buffered.
[[noreturn]] void stop() {
    std::fflush(stderr);
    std::abort();
}

// The negated comparison is also true for NaN, which therefore gives -1000000000 instead of
// reaching the cast.
int roundToIntHalfEven(float x) {
    const double r = roundHalfEven(static_cast<double>(x));
    // The registry's integer ranges are small; the clamp only keeps the
    // conversion defined.
    if (!(r >= -1.0e9)) return -1000000000;
    return static_cast<int>(std::min(r, 1.0e9));
}

// A number under the key gives an empty text, not its digits.
juce::String textOf(const juce::var& entry, const char* key) {
    const juce::var& v = entry[key];
    return v.isString() ? v.toString() : juce::String();
}

float numberOf(const juce::var& entry, const char* key) {
    const juce::var& v = entry[key];
    // JSON whole numbers arrive as int or int64 and the rest as double, so all three are accepted;
    // a boolean or a quoted number counts as 0.
    if (v.isDouble() || v.isInt() || v.isInt64()) return static_cast<float>(static_cast<double>(v));
    return 0.0f;
}

juce::StringArray choicesOf(const juce::var& entry) {
    juce::StringArray out;
    // Items that are not strings are converted, not dropped, so the size checked in makeChoice is
    // that of the JSON list.
    if (const juce::Array<juce::var>* list = entry["choices"].getArray())
        for (const juce::var& c : *list) out.add(c.toString());
    return out;
}

std::unique_ptr<juce::RangedAudioParameter> makeChoice(const juce::String& id, const juce::String& name, float min,
                                                       float max, float def, const juce::String& unit,
                                                       const juce::StringArray& choices) {
    const int n = choices.size();
    const float span = max - min;  // taken in single precision, as the registry stores it
    // A range of 0 to 3 has span 3 and so 4 states, which needs 4 choices. A span that is not
    // finite gives -1, which no list size equals.
    const int states = std::isfinite(span) ? roundToIntHalfEven(span) + 1 : -1;
    if (!(min == 0.0f) || states != n) {
        std::fprintf(stderr,
                     "OrvaneAudioProcessor::makeParameter: \"%s\" declares %d choices but a registry range of [%g, "
                     "%g] (%d states). An AudioParameterChoice stores a 0-based index and ParamSlot::read() pushes "
                     "it to the engine verbatim, so a range that does not start at 0 and span exactly (choices - 1) "
                     "would send the engine a different value than the host set\n",
                     id.toRawUTF8(), n, static_cast<double>(min), static_cast<double>(max), states);
        stop();
    }
    // A default must already be whole: 1.5 rounds to 2, differs from itself and is refused. A
    // default that is not finite becomes -1 and fails the first test.
    const double k = std::isfinite(def) ? roundHalfEven(static_cast<double>(def)) : -1.0;
    if (k < 0.0 || k >= n || k != static_cast<double>(def)) {
        std::fprintf(stderr, "OrvaneAudioProcessor::makeParameter: \"%s\" defaults to %g, which is not one of its %d choice indices\n",
                     id.toRawUTF8(), static_cast<double>(def), n);
        stop();
    }
    return std::make_unique<juce::AudioParameterChoice>(juce::ParameterID{id, kVersionHint}, name, choices,
                                                        static_cast<int>(k),
                                                        juce::AudioParameterChoiceAttributes().withLabel(unit));
}

}  // namespace

// 2.5 has floor 2, which is even, and gives 2; 3.5 has floor 3 and gives 4. Floor goes downwards
// for negatives too, so -2.5 has floor -3, which is odd, and gives -2.
double roundHalfEven(double x) noexcept {
    const double below = std::floor(x);
    const double fraction = x - below;
    if (fraction > 0.5) return below + 1.0;
    if (fraction < 0.5) return below;
    return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

bool isBoolParamId(const juce::String& id) { return id == "divide" || id == "repedal"; }

// The suffix tests cover new identifiers as well: any entry ending this way becomes an integer
// parameter.
bool isPlainIntParamId(const juce::String& id) {
    return id == "poly" || id == "stack" || id == "release_poly" || id.endsWith("_oct") || id.endsWith("_semi");
}

juce::String boolValueToText(float value) { return value >= 0.5f ? "On" : "Off"; }

float boolTextToValue(const juce::String& text) {
    const juce::String t = text.toLowerCase();
    if (t == "on" || t == "yes" || t == "true") return 1.0f;
    if (t == "off" || t == "no" || t == "false") return 0.0f;
    // A decimal integer prefix; only whether it is non-zero matters, so the
    // digits are never accumulated (and cannot overflow).
    auto p = t.getCharPointer();
    while (p.isWhitespace()) ++p;
    // One sign at most is skipped, so "-1" gives 1 but "+-1" has no digits and gives 0.
    if (*p == '+' || *p == '-') ++p;
    bool nonZero = false;
    // Reading ends at the first character that is not a digit, so "10" gives 1 and "0.7" gives 0.
    for (; *p >= '0' && *p <= '9'; ++p)
        if (*p != '0') nonZero = true;
    return nonZero ? 1.0f : 0.0f;
}

std::unique_ptr<juce::RangedAudioParameter> makeParameter(const juce::String& id, const juce::String& name, float min,
                                                          float max, float def, const juce::String& unit,
                                                          const juce::StringArray& choices) {
    const bool classified = isBoolParamId(id) || isPlainIntParamId(id);
    // This must run before the choice branch, which would otherwise take the entry and silently
    // ignore the classifier.
    if (classified && !choices.isEmpty()) {
        std::fprintf(stderr,
                     "OrvaneAudioProcessor::makeParameter: \"%s\" matches a hand-maintained bool/int id classifier "
                     "AND declares %d registry choices. Decide which it is: either drop it from "
                     "isBoolParamId()/isPlainIntParamId() so its names reach the host, or stop registering it "
                     "through Params::addChoice()\n",
                     id.toRawUTF8(), choices.size());
        stop();
    }
    if (!choices.isEmpty()) return makeChoice(id, name, min, max, def, unit, choices);

    if (isBoolParamId(id)) {
        // A float parameter that snaps to whole steps, so its value is always
        // exactly 0 or 1, with the boolean flag for hosts that show switches.
        const auto attributes = juce::AudioProcessorValueTreeStateParameterAttributes()
                                    .withLabel(unit)
                                    .withBoolean(true)
                                    .withStringFromValueFunction([](float v, int) { return boolValueToText(v); })
                                    .withValueFromStringFunction([](const juce::String& t) { return boolTextToValue(t); });
        // The registry's min and max are not used here; the default is snapped to an end, with 0.5
        // going to 1.
        return std::make_unique<juce::AudioProcessorValueTreeState::Parameter>(
            juce::ParameterID{id, kVersionHint}, name, juce::NormalisableRange<float>(0.0f, 1.0f, 1.0f, 1.0f, false),
            def >= 0.5f ? 1.0f : 0.0f, attributes);
    }
    // Fractional bounds and defaults are rounded with ties to even, so a default of 2.5 becomes 2.
    if (isPlainIntParamId(id)) {
        return std::make_unique<juce::AudioParameterInt>(juce::ParameterID{id, kVersionHint}, name,
                                                         roundToIntHalfEven(min), roundToIntHalfEven(max),
                                                         roundToIntHalfEven(def),
                                                         juce::AudioParameterIntAttributes().withLabel(unit));
    }
    // Interval 0 means no snapping and skew 1 a linear mapping.
    return std::make_unique<juce::AudioParameterFloat>(juce::ParameterID{id, kVersionHint}, name,
                                                       juce::NormalisableRange<float>(min, max, 0.0f, 1.0f, false), def,
                                                       juce::AudioParameterFloatAttributes().withLabel(unit));
}

int appendRegistryParameters(juce::AudioProcessorValueTreeState::ParameterLayout& layout, const char* registryJson) {
    const juce::var root = juce::JSON::parse(juce::String::fromUTF8(registryJson != nullptr ? registryJson : ""));
    const juce::Array<juce::var>* entries = root.getArray();
    // Text that fails to parse also ends here, with the layout untouched.
    if (entries == nullptr) return 0;
    int count = 0;
    for (const juce::var& entry : *entries) {
        // Each element adds a parameter, even one that lacks every key; skipping one would shift
        // the host index of those after it.
        layout.add(makeParameter(textOf(entry, "id"), textOf(entry, "name"), numberOf(entry, "min"),
                                 numberOf(entry, "max"), numberOf(entry, "def"), textOf(entry, "unit"),
                                 choicesOf(entry)));
        ++count;
    }
    return count;
}

}  // namespace hostparams
