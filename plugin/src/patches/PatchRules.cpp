/*
 * Tests ids, keys, star colours, hashes and bank entries, and builds file names and fallback ids
 * from text. isValidPatchId is the core of the library-key and factoryId tests, which strip the
 * "factory:" prefix before calling it. The functions share constants but no changing state, so the
 * order of calls is free, except that patchFileName takes its id unchecked and relies on an
 * earlier isValidPatchId.
 */
#include "patches/PatchRules.h"

namespace {

constexpr int kMaxIdChars = 64;
constexpr int kMaxStemChars = 40;
// Matches the "bank" limit in optionalStringRules and the 40 spelled out in bankError's message;
// change them together, or a patch could name a bank that the banks map refuses.
constexpr int kMaxBankChars = 40;
constexpr int kMaxHashChars = 32;
const juce::String kFactoryPrefix { "factory:" };

bool isIdCharacter(juce::juce_wchar c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'
           || c == '.' || c == '-';
}

bool isHexDigit(juce::juce_wchar c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

bool isValidPatchId(const juce::String& id)
{
    const int n = id.length();
    if (n < 1 || n > kMaxIdChars)
        return false;
    // ".." passes the character test but leaves this false, so it is refused, while "..a" is
    // accepted.
    bool anyNotDot = false;
    for (auto p = id.getCharPointer(); !p.isEmpty(); ++p) {
        const auto c = *p;
        if (!isIdCharacter(c))
            return false;
        anyNotDot = anyNotDot || c != '.';
    }
    return anyNotDot;
}

bool isLibraryKey(const juce::String& key)
{
    // One prefix is removed at most: "factory:factory:x" leaves "factory:x", whose colon fails the
    // id test, and a bare "factory:" leaves an empty id, which fails too.
    if (key.startsWith(kFactoryPrefix))
        return isValidPatchId(key.substring(kFactoryPrefix.length()));
    return isValidPatchId(key);
}

bool isFavoriteColour(const juce::var& value)
{
    // The type comes first because a void value converts to "", which would pass below as a star
    // without a colour.
    if (!value.isString())
        return false;
    const auto s = value.toString();
    return s.isEmpty() || s == "gold" || s == "red" || s == "orange" || s == "green" || s == "blue"
           || s == "purple";
}

bool isHashValue(const juce::var& value)
{
    if (!value.isString())
        return false;
    const auto s = value.toString();
    const int n = s.length();
    if (n < 1 || n > kMaxHashChars)
        return false;
    for (auto p = s.getCharPointer(); !p.isEmpty(); ++p)
        if (!isHexDigit(*p))
            return false;
    return true;
}

bool hasControlCharacter(const juce::String& text)
{
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        if (*p < 32 || *p == 127)
            return true;
    return false;
}

// Comparison is case-sensitive, so the stem must already be lower-case, as fileStemForName makes
// it.
bool isReservedDeviceName(const juce::String& stem)
{
    if (stem == "con" || stem == "prn" || stem == "aux" || stem == "nul")
        return true;
    if (stem.length() != 4 || !(stem.startsWith("com") || stem.startsWith("lpt")))
        return false;
    const auto last = stem[3];
    return last >= '1' && last <= '9';
}

juce::String fileStemForName(const juce::String& name)
{
    const auto lower = name.toLowerCase();
    juce::String stem;
    bool gap = false;
    for (auto p = lower.getCharPointer(); !p.isEmpty(); ++p) {
        const auto c = *p;
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            // The hyphen waits for the next letter or digit, so none leads, doubles or trails: "
            // Big -- Bass!" gives "big-bass". Accented letters count as gaps too, so "Café 2"
            // gives "caf-2".
            if (gap && stem.isNotEmpty())
                stem << '-';
            stem << juce::String::charToString(c);
            gap = false;
        } else {
            gap = true;
        }
    }
    stem = stem.substring(0, kMaxStemChars);
    // The cut can fall just after a hyphen: 39 letters, a hyphen and more text leave 40
    // characters, trimmed here to 39.
    while (stem.endsWithChar('-'))
        stem = stem.dropLastCharacters(1);
    if (stem.isEmpty())
        stem = "patch";
    if (isReservedDeviceName(stem))
        stem = "patch-" + stem;
    return stem;
}

juce::String patchFileName(const juce::String& name, const juce::String& id)
{
    // The stem holds no dot, so the first dot ends it even when the id has dots of its own.
    return fileStemForName(name) + "." + id + ".json";
}

juce::String optionalStringError(const OptionalStringRule& rule, const juce::var& value)
{
    const juce::String key { rule.key };
    if (!value.isString())
        return key + " must be a string";
    const auto s = value.toString();
    const int n = s.length();
    if (n < rule.minChars || n > rule.maxChars)
        return rule.minChars > 0 ? key + " must be 1 to " + juce::String(rule.maxChars) + " characters"
                                 : key + " must be at most " + juce::String(rule.maxChars) + " characters";
    if (hasControlCharacter(s))
        return key + " contains a control character";
    if (key == "bank" && s == "My patches")
        return "bank \"My patches\" is the default and is written by leaving the key out";
    return {};
}

juce::String factoryIdError(const juce::var& value)
{
    if (!value.isString())
        return "factoryId must be a string";
    const auto s = value.toString();
    if (!s.startsWith(kFactoryPrefix) || !isValidPatchId(s.substring(kFactoryPrefix.length())))
        return "factoryId must be \"factory:\" followed by [A-Za-z0-9_.-]{1,64}";
    return {};
}

juce::String bankError(const juce::String& name, const juce::var& value)
{
    // Long names are cut for the message so that a hostile key cannot make
    // the answer arbitrarily long.
    const int n = name.length();
    const auto shown = n <= kMaxBankChars ? name : name.substring(0, kMaxBankChars) + "...";
    if (n == 0 || n > kMaxBankChars)
        return "banks: name must be 1 to 40 characters: " + shown;
    if (hasControlCharacter(name))
        return "banks: control character in the name " + shown;
    if (name == "Factory" || name == "My patches")
        return "banks: " + name + " is reserved";
    if (!value.isObject())
        return "banks: " + name + " must be an object";
    // A missing "ships" is accepted, but a present one must be a real boolean; the number 1 is
    // refused here although normaliseBankFlags would convert it.
    if (auto* obj = value.getDynamicObject(); obj != nullptr && obj->hasProperty("ships")
                                              && !obj->getProperty("ships").isBool())
        return "banks: ships for " + name + " must be true or false";
    return {};
}

juce::var normaliseBankFlags(const juce::var& value)
{
    bool ships = false;
    if (auto* obj = value.getDynamicObject(); obj != nullptr && obj->hasProperty("ships"))
        ships = static_cast<bool>(obj->getProperty("ships"));
    // The fresh object carries "ships" alone, so other members of the input are dropped; the
    // returned var holds the reference that keeps it alive.
    auto* flags = new juce::DynamicObject();
    flags->setProperty("ships", ships);
    return juce::var(flags);
}

juce::String fnv1aHex(const juce::String& text)
{
    juce::uint32 h = 0x811C9DC5u;
    for (auto* p = text.toRawUTF8(); *p != 0; ++p) {
        // XOR before multiplying is what makes this FNV-1a, with the product wrapping at 32 bits.
        // Changing either would change the derived ids.
        h ^= static_cast<juce::uint8>(*p);
        h *= 0x01000193u;
    }
    // h is unsigned, so widening keeps it non-negative; padding restores leading zeros, as in
    // 0x1A2B giving "00001a2b".
    return juce::String::toHexString(static_cast<juce::int64>(h)).paddedLeft('0', 8);
}

juce::String derivedIdForFile(const juce::String& fileName)
{
    // The result is nine characters that satisfy isValidPatchId, so it can go straight into
    // patchFileName.
    return "f" + fnv1aHex(fileName);
}
