/*
 * Turns parsed registry entries into the JSON text of a parameter list. readyParamsAtDefaults
 * walks the array and passes each entry, with the text of its own "def" as the value, to
 * appendReadyParam, which checks the fields and assembles one object. Numbers are copied as the
 * text the parsed value holds, while strings go through appendJsonString. The first failure sets
 * error and stops the run.
 */
#include "ready_params.h"

namespace ui_fixture {

namespace {

using Kind = JsonValue::Kind;

// Null means either absent or of the wrong kind; the message covers both. It names the entry by
// the text of its id, or by "?" when there is none, so it also works when "id" itself is being
// looked up.
const JsonValue* field(const JsonValue& entry, std::string_view key, Kind kind, std::string& error) {
    const JsonValue* v = entry.find(key);
    if (v == nullptr || v->kind != kind) {
        const JsonValue* id = entry.find("id");
        error = "registry entry " + (id != nullptr ? id->text : std::string("?")) + ": missing or mistyped \"" +
                std::string(key) + "\"";
        return nullptr;
    }
    return v;
}

// Writes its own leading comma, so out must already hold an earlier member of the object. A
// non-string label leaves the array half written, which is why the caller passes a scratch string.
bool appendLabels(std::string& out, std::string_view key, const JsonValue& labels, std::string& error) {
    out += ",\"";
    out += key;
    out += "\":[";
    for (size_t k = 0; k < labels.items.size(); ++k) {
        if (labels.items[k].kind != Kind::String) {
            error = "a \"" + std::string(key) + "\" label is not a string";
            return false;
        }
        if (k > 0) out += ',';
        appendJsonString(out, labels.items[k].text);
    }
    out += ']';
    return true;
}

}  // namespace

bool appendReadyParam(std::string& out, const JsonValue& entry, std::string_view valueText, std::string& error) {
    if (entry.kind != Kind::Object) {
        error = "a registry entry is not an object";
        return false;
    }
    // Each lookup runs only if the one before it succeeded, so error keeps the first failure and a
    // non-null unit proves that all six pointers are usable.
    const JsonValue* id = field(entry, "id", Kind::String, error);
    const JsonValue* name = id ? field(entry, "name", Kind::String, error) : nullptr;
    const JsonValue* min = name ? field(entry, "min", Kind::Number, error) : nullptr;
    const JsonValue* max = min ? field(entry, "max", Kind::Number, error) : nullptr;
    const JsonValue* def = max ? field(entry, "def", Kind::Number, error) : nullptr;
    const JsonValue* unit = def ? field(entry, "unit", Kind::String, error) : nullptr;
    if (unit == nullptr) return false;

    // Built apart from out and appended only at the end, so a failed entry leaves out as it was.
    std::string line = "{\"id\":";
    appendJsonString(line, id->text);
    line += ",\"name\":";
    appendJsonString(line, name->text);
    line += ",\"min\":" + min->text + ",\"max\":" + max->text + ",\"def\":" + def->text + ",\"unit\":";
    appendJsonString(line, unit->text);
    // These two are optional: an absent key is skipped, but one that is present and not an array
    // is an error.
    for (const char* key : {"choices", "marks"}) {
        const JsonValue* labels = entry.find(key);
        if (labels == nullptr) continue;
        if (labels->kind != Kind::Array) {
            error = "registry entry " + id->text + ": \"" + key + "\" is not an array";
            return false;
        }
        if (!appendLabels(line, key, *labels, error)) return false;
    }
    line += ",\"value\":";
    line += valueText;
    line += '}';
    out += line;
    return true;
}

bool readyParamsAtDefaults(const JsonValue& registry, std::string_view indent, std::string& out, std::string& error) {
    if (registry.kind != Kind::Array) {
        error = "the registry document is not an array";
        return false;
    }
    out += '[';
    for (size_t i = 0; i < registry.items.size(); ++i) {
        const JsonValue& entry = registry.items[i];
        const JsonValue* def = entry.find("def");
        // Checked before the call because def->text is read for the argument; the message gives
        // the array index, not the id.
        if (def == nullptr || def->kind != Kind::Number) {
            error = "registry entry " + std::to_string(i) + " has no numeric \"def\"";
            return false;
        }
        out += i > 0 ? ",\n" : "\n";
        out += indent;
        // On failure out still holds the opening bracket and the entries written so far, so
        // callers should use out only after true.
        if (!appendReadyParam(out, entry, def->text, error)) return false;
    }
    out += '\n';
    out += indent.substr(0, indent.size() >= 2 ? indent.size() - 2 : 0);
    out += ']';
    return true;
}

}  // namespace ui_fixture
