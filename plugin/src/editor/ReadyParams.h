// The ready payload's parameter list, as the editor hands it to the page: one object per
// registry entry in registry order, written key by key as "id", "name", "min", "max",
// "def", "unit", then "choices" and "marks" only when the entry has them, then "value".
// The registry's own "value" (the temporary engine's) is never forwarded.
//
// The registry's JSON is read with the plug-in's guarded reader (parseJsonBytes). Its
// numbers are written back as the registry writes them (a float widened to double, nine
// significant digits), so each comes out digit for digit as the engine wrote it; its
// labels are written with the registry's own escapes.
#pragma once

#include <juce_core/juce_core.h>

#include "editor/JsonString.h"

#include <string>
#include <string_view>

namespace readyparams {

// Reads the registry's JSON text (ov_params_json). Returns false with error set when the
// text does not parse or is not an array.
bool readRegistry(std::string_view json, juce::var& registry, std::string& error);

// Appends a number in the registry's own form (%.9g).
void appendRegistryNumber(std::string& out, double value);

// Appends one payload entry built from a registry entry, with valueText (a JSON number)
// as its "value". Returns false with error set when the entry lacks a field of the
// registry's shape.
bool appendReadyParam(std::string& out, const juce::var& entry, std::string_view valueText, std::string& error);

// The whole list for a registry document with every "value" at the entry's default, one
// entry per line, each line starting with indent and the closing bracket two spaces
// less indented. Returns false with error set when the
// document is not an array of registry entries.
bool readyParamsAtDefaults(const juce::var& registry, std::string_view indent, std::string& out, std::string& error);

}  // namespace readyparams
