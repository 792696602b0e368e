#include "ParameterKeys.h"

#include "ShownText.h"
#include "StateFiles.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace orvanehost {
namespace {

// Lists longer than this are not spelled out as named values.
constexpr int kMaxListedValues = 256;
// Close names offered for a key that names nothing.
constexpr size_t kMaxSuggestions = 5;

// Edits (insert, delete, replace one character) from a to b, ignoring case.
int editDistance(const juce::String& a, const juce::String& b) {
    const juce::String x = a.toLowerCase(), y = b.toLowerCase();
    const int n = x.length(), m = y.length();
    std::vector<int> row(static_cast<size_t>(m + 1));
    for (int j = 0; j <= m; ++j) row[static_cast<size_t>(j)] = j;
    for (int i = 1; i <= n; ++i) {
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= m; ++j) {
            const int above = row[static_cast<size_t>(j)];
            const int replace = diagonal + (x[i - 1] == y[j - 1] ? 0 : 1);
            row[static_cast<size_t>(j)] = std::min({above + 1, row[static_cast<size_t>(j - 1)] + 1, replace});
            diagonal = above;
        }
    }
    return row[static_cast<size_t>(m)];
}

// How far a candidate is from the key (its edit distance) when it is close:
// a few edits away, or holding the key (three characters or more); else -1.
int closeness(const juce::String& key, const juce::String& candidate) {
    const int d = editDistance(key, candidate);
    const bool close = d <= std::max(2, key.length() / 3) || (key.length() >= 3 && candidate.containsIgnoreCase(key));
    return close ? d : -1;
}

juce::String closeNames(const juce::AudioPluginInstance& plugin, const juce::StringArray& ids,
                        const juce::String& key) {
    std::vector<std::pair<int, juce::String>> found;  // closeness, text as listed
    for (const juce::String& id : ids)
        if (const int c = closeness(key, id); c >= 0) found.emplace_back(c, id);
    for (const auto* p : plugin.getParameters()) {
        const juce::String name = p->getName(256);
        if (const int c = closeness(key, name); c >= 0) found.emplace_back(c, "\"" + name + "\"");
    }
    std::sort(found.begin(), found.end());
    juce::StringArray listed;
    for (const auto& [c, text] : found)
        if (listed.size() < static_cast<int>(kMaxSuggestions)) listed.addIfNotAlreadyThere(text);
    return listed.joinIntoString(", ");
}

// A text that reads as a number ("-3", "0.5", "1e3"), as the values of a
// stepped number parameter do.
bool isNumberText(const juce::String& text) {
    const juce::String t = text.trim();
    return t.isNotEmpty() && t.containsAnyOf("0123456789") && t.containsOnly("0123456789.+-eE");
}

// The named values of a choice parameter, in order; empty for any other.
juce::StringArray namedValues(const juce::AudioProcessorParameter& p) {
    const int steps = p.getNumSteps();
    if (!p.isDiscrete() || steps < 2 || steps > kMaxListedValues) return {};
    juce::StringArray names;
    for (int i = 0; i < steps; ++i) {
        const juce::String name = p.getText(static_cast<float>(i) / static_cast<float>(steps - 1), 256);
        if (isNumberText(name)) return {};
        names.add(name);
    }
    return names;
}

// Whether the parameter shows its values as numbers (at both ends of its
// range), as every parameter does but the named lists and the switches
// shown as "Off" and "On".
bool showsNumbers(const juce::AudioProcessorParameter& p) {
    return isNumberText(p.getText(0.0f, 256)) && isNumberText(p.getText(1.0f, 256));
}

// A decimal number as a value is shown ("800", "-3.5", ".5", "1e3"), then
// optionally the parameter's unit ("800 Hz", "800hz"), white space around
// them: its value, or false for anything else (an empty text, letters,
// "8OO", "0x10", "nan", "inf") and for a number past what a double holds.
bool readNumber(const juce::String& text, const juce::String& unit, double& out) {
    const std::string t = text.trim().toStdString();
    if (t.empty()) return false;
    size_t i = t[0] == '+' || t[0] == '-' ? 1 : 0;
    const size_t integer = i;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
    size_t digits = i - integer;
    if (i < t.size() && t[i] == '.') {
        const size_t fraction = ++i;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
        digits += i - fraction;
    }
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
        const size_t exponent = j;
        while (j < t.size() && std::isdigit(static_cast<unsigned char>(t[j]))) ++j;
        if (j == exponent) return false;
        i = j;
    }
    const juce::String rest = juce::String(t.substr(i)).trim();
    if (rest.isNotEmpty() && (unit.isEmpty() || !rest.equalsIgnoreCase(unit))) return false;
    const size_t from = t[0] == '+' ? 1 : 0;
    const auto [end, ec] = std::from_chars(t.data() + from, t.data() + i, out);
    return ec == std::errc() && end == t.data() + i && std::isfinite(out);
}

// The number as text the plug-in reads exactly: a whole number without a
// fraction (an integer parameter reads its digits only), any other in full.
juce::String exactText(double value) {
    char text[32];
    if (value == std::floor(value) && std::abs(value) < 1.0e15)
        std::snprintf(text, sizeof text, "%.0f", value);
    else
        std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

}  // namespace

juce::StringArray parameterIds(juce::AudioPluginInstance& plugin) {
    return storedParameterIds(saveComponentState(plugin));
}

juce::AudioProcessorParameter* findParameter(juce::AudioPluginInstance& plugin, const juce::StringArray& ids,
                                             const juce::String& key, juce::String& error) {
    const auto& params = plugin.getParameters();
    if (key.isNotEmpty() && key.containsOnly("0123456789")) {
        const int index = key.length() <= 9 ? key.getIntValue() : params.size();
        if (index < params.size()) return params[index];
        error = "no parameter " + shown(key) + " (host indexes run 0 to " + juce::String(params.size() - 1) + ")";
        return nullptr;
    }
    const int byId = ids.indexOf(key, true);
    if (byId >= 0 && byId < params.size()) return params[byId];
    for (auto* p : params)
        if (p->getName(256).equalsIgnoreCase(key)) return p;
    const juce::String close = closeNames(plugin, ids, key);
    error = "no parameter \"" + shown(key) + "\"" +
            (close.isNotEmpty() ? "; close: " + close : juce::String("; --params lists them all"));
    return nullptr;
}

bool valueForText(juce::AudioProcessorParameter& p, const juce::String& text, float& normalised,
                  juce::String& error) {
    const juce::StringArray names = namedValues(p);
    if (names.isEmpty()) {
        double number = 0.0;
        const bool numeric = showsNumbers(p);
        if (numeric && !readNumber(text, p.getLabel(), number)) {
            const juce::String unit = p.getLabel().isNotEmpty() ? " " + p.getLabel() : juce::String();
            error = "\"" + p.getName(256) + "\" has no value \"" + shown(text) + "\"; it takes a number from "
                    + p.getText(0.0f, 256) + " to " + p.getText(1.0f, 256) + unit;
            return false;
        }
        normalised = p.getValueForText(numeric ? exactText(number) : text);
        if (!std::isfinite(normalised)) {
            error = "\"" + p.getName(256) + "\" read \"" + shown(text) + "\" as no value";
            return false;
        }
        return true;
    }
    int index = names.indexOf(text);
    if (index < 0) index = names.indexOf(text.trim(), true);
    if (index < 0 && text.isNotEmpty() && text.containsOnly("0123456789") && text.length() <= 9)
        index = text.getIntValue() < names.size() ? text.getIntValue() : -1;
    if (index < 0) {
        error = "\"" + p.getName(256) + "\" has no value \"" + shown(text) + "\"; it takes " + names.joinIntoString(", ") +
                ", or their positions 0 to " + juce::String(names.size() - 1);
        return false;
    }
    normalised = static_cast<float>(index) / static_cast<float>(names.size() - 1);
    return true;
}

}  // namespace orvanehost
