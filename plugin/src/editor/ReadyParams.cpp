/*
 * Turns the parameter registry's JSON into the text of the ready payload's parameter list. The
 * parsed array is walked entry by entry; an entry's required members are checked for type, then
 * written out in a fixed order with a value the caller supplies as text. For a list at defaults,
 * that value is the entry's own "def". Failures return false with a message in error.
 */
#include "editor/ReadyParams.h"

#include "patches/PatchJson.h"

#include <cstdio>

namespace readyparams {

namespace {

// The "?" keeps an error message possible when the id itself is the missing or mistyped member.
std::string idOf(const juce::var& entry) {
    const juce::var& id = entry["id"];
    return id.isString() ? id.toString().toStdString() : std::string("?");
}

// A bool or a numeric string is refused, although a var would convert either to a number.
bool isNumber(const juce::var& v) { return v.isInt() || v.isInt64() || v.isDouble(); }
bool isText(const juce::var& v) { return v.isString(); }

// The member `key` of an object when it has the wanted type, else null with error set.
const juce::var* field(const juce::var& entry, const char* key, bool (*hasType)(const juce::var&),
                       std::string& error) {
    // The entry must already be known to hold an object, as the pointer is used untested.
    const juce::var* v = entry.getDynamicObject()->getProperties().getVarPointer(key);
    if (v == nullptr || !hasType(*v)) {
        error = "registry entry " + idOf(entry) + ": missing or mistyped \"" + key + "\"";
        return nullptr;
    }
    return v;
}

// Starts with a comma, so it must follow another member: two labels give ,"choices":["A","B"]. A
// failure leaves the list half written in out, so the caller passes a scratch string.
bool appendLabels(std::string& out, const char* key, const juce::var& labels, std::string& error) {
    out += ",\"";
    out += key;
    out += "\":[";
    for (int k = 0; k < labels.size(); ++k) {
        if (!labels[k].isString()) {
            error = "a \"" + std::string(key) + "\" label is not a string";
            return false;
        }
        if (k > 0) out += ',';
        orvane::appendJsonString(out, labels[k].toString().toStdString());
    }
    out += ']';
    return true;
}

}  // namespace

bool readRegistry(std::string_view json, juce::var& registry, std::string& error) {
    const juce::Result parsed = parseJsonBytes(json.data(), json.size(), registry);
    if (parsed.failed()) {
        error = "the registry JSON does not parse: " + parsed.getErrorMessage().toStdString();
        return false;
    }
    if (!registry.isArray()) {
        error = "the registry document is not an array";
        return false;
    }
    return true;
}

// Nine significant digits are enough to restore any float: a third becomes 0.333333333, and 20000
// stays 20000.
void appendRegistryNumber(std::string& out, double value) {
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%.9g", value);
    if (n > 0) out.append(text, static_cast<size_t>(n));
}

bool appendReadyParam(std::string& out, const juce::var& entry, std::string_view valueText, std::string& error) {
    if (!entry.isObject()) {
        error = "a registry entry is not an object";
        return false;
    }
    // Each lookup runs only if the one before succeeded, so error keeps the first failure. With
    // "min" missing, the later pointers are null too, and testing unit covers all six.
    const juce::var* id = field(entry, "id", isText, error);
    const juce::var* name = id ? field(entry, "name", isText, error) : nullptr;
    const juce::var* min = name ? field(entry, "min", isNumber, error) : nullptr;
    const juce::var* max = min ? field(entry, "max", isNumber, error) : nullptr;
    const juce::var* def = max ? field(entry, "def", isNumber, error) : nullptr;
    const juce::var* unit = def ? field(entry, "unit", isText, error) : nullptr;
    if (unit == nullptr) return false;

    // Built apart and appended at the end, so a refused entry adds nothing to out.
    std::string line = "{\"id\":";
    orvane::appendJsonString(line, id->toString().toStdString());
    line += ",\"name\":";
    orvane::appendJsonString(line, name->toString().toStdString());
    line += ",\"min\":";
    appendRegistryNumber(line, static_cast<double>(*min));
    line += ",\"max\":";
    appendRegistryNumber(line, static_cast<double>(*max));
    line += ",\"def\":";
    appendRegistryNumber(line, static_cast<double>(*def));
    line += ",\"unit\":";
    orvane::appendJsonString(line, unit->toString().toStdString());
    for (const char* key : {"choices", "marks"}) {
        const juce::var* labels = entry.getDynamicObject()->getProperties().getVarPointer(key);
        if (labels == nullptr) continue;
        if (!labels->isArray()) {
            error = "registry entry " + idOf(entry) + ": \"" + key + "\" is not an array";
            return false;
        }
        if (!appendLabels(line, key, *labels, error)) return false;
    }
    line += ",\"value\":";
    // Goes in unquoted and unchecked, so the caller must pass valid JSON.
    line += valueText;
    line += '}';
    out += line;
    return true;
}

// On failure out keeps the opening bracket and the entries written so far, so the caller must
// discard it.
bool readyParamsAtDefaults(const juce::var& registry, std::string_view indent, std::string& out, std::string& error) {
    if (!registry.isArray()) {
        error = "the registry document is not an array";
        return false;
    }
    out += '[';
    for (int i = 0; i < registry.size(); ++i) {
        const juce::var& entry = registry[i];
        const juce::var* def = entry.isObject() ? entry.getDynamicObject()->getProperties().getVarPointer("def") : nullptr;
        if (def == nullptr || !isNumber(*def)) {
            error = "registry entry " + std::to_string(i) + " has no numeric \"def\"";
            return false;
        }
        std::string defText;
        appendRegistryNumber(defText, static_cast<double>(*def));
        out += i > 0 ? ",\n" : "\n";
        out += indent;
        if (!appendReadyParam(out, entry, defText, error)) return false;
    }
    out += '\n';
    // The closing bracket sits two characters left of the entries: an indent of 4 gives 2. The
    // size test keeps the unsigned subtraction from wrapping for an indent below 2.
    out += indent.substr(0, indent.size() >= 2 ? indent.size() - 2 : 0);
    out += ']';
    return true;
}

}  // namespace readyparams
