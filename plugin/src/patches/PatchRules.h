// The value rules of the patch folder: patch identifiers, library keys, star
// colours, acknowledgement hashes, bank names, the optional string members of
// a patch document, and the file-name stem made from a patch's name. Each is a
// pure function of its argument: it never fails, it answers true/false or an
// error text (empty when the value is acceptable), and the texts are the exact
// words the page shows. Lengths are counted in code points. Cost: one pass
// over the string.
#pragma once

#include <juce_core/juce_core.h>

// The id rule: 1 to 64 characters from A-Z a-z 0-9 "_" "." "-", at least one
// of them not ".". So no id holds ":" or a path separator, and "." / ".." / "..."
// are refused.
bool isValidPatchId(const juce::String& id);

// A key of the favourites or acknowledgements map: a valid id, or "factory:"
// followed by a valid id.
bool isLibraryKey(const juce::String& key);

// A string equal to "", "gold", "red", "orange", "green", "blue" or "purple"
// ("" is a star without a colour).
bool isFavoriteColour(const juce::var& value);

// A string of 1 to 32 hexadecimal digits (either case).
bool isHashValue(const juce::var& value);

// True when any code point is below 32 or equals 127.
bool hasControlCharacter(const juce::String& text);

// "con", "prn", "aux", "nul", or "com"/"lpt" followed by one digit 1..9: names
// a file may not carry on the shipped platform.
bool isReservedDeviceName(const juce::String& stem);

// The file-name stem of a patch name: lower-case a-z and 0-9 runs joined by
// single "-", at most 40 characters, never ending in "-", "patch" when nothing
// is left, "patch-" in front of a reserved device name.
juce::String fileStemForName(const juce::String& name);

// stem + "." + id + ".json"; the id must already pass the id rule.
juce::String patchFileName(const juce::String& name, const juce::String& id);

// The optional string members of a patch document, checked in this order.
struct OptionalStringRule {
    const char* key;
    int minChars;
    int maxChars;
};
inline constexpr OptionalStringRule optionalStringRules[] = {
    { "bank", 1, 40 },
    { "teaches", 0, 2000 },
    { "category", 1, 40 },
};

// Error text for one optional string member, empty when acceptable.
juce::String optionalStringError(const OptionalStringRule& rule, const juce::var& value);

// Error text for a "factoryId" member, empty when it is "factory:" + a valid id.
juce::String factoryIdError(const juce::var& value);

// Error text for one member of the banks map, empty when acceptable.
juce::String bankError(const juce::String& name, const juce::var& value);

// {"ships": bool}: true only for an object whose "ships" converts to true.
juce::var normaliseBankFlags(const juce::var& value);

// 32-bit FNV-1a of the UTF-8 bytes, as 8 lower-case hexadecimal digits.
juce::String fnv1aHex(const juce::String& text);

// The id given to a patch file without a usable id of its own: "f" and the
// FNV-1a digits of its file name, stable for as long as the name is.
juce::String derivedIdForFile(const juce::String& fileName);
