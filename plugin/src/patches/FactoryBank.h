// The compiled factory bank as the patch library sees it: the JSON object of
// the factory-bank module the library carries compiled in (the same module
// the editor's page loads as "presets/factory-bank.mjs"), and the version
// the export marker records. Pure functions; the bank is parsed by its user
// once and kept.
#pragma once

#include <juce_core/juce_core.h>

// The module's text as compiled into the library.
juce::String embeddedFactoryBankModule();

// The bank object from a module's text: the JSON after the line that starts
// "export const FACTORY_BANK", from its first "{" to the last "}" before the
// last "export default" (or the text's last "}" when that is missing).
// Void when the line is missing, the span is empty, or it is not one JSON
// object.
juce::var compiledFactoryBank(const juce::String& moduleText);

// 0 for anything but an object; else its "bankVersion" as an integer when
// present, else its "schemaVersion", else 1.
int bankVersionOf(const juce::var& bank);

// A JSON value converted to an int the way the library reads its numbers:
// numbers are truncated and held to the int range, text is read as a
// number, anything else is 0 (false) or 1 (true).
int integerOf(const juce::var& value);
