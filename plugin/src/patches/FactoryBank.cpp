/*
 * Cuts the JSON object out of the text of a JavaScript module, parses it, and reads whole numbers
 * from loosely typed JSON values. compiledFactoryBank() finds the object by text markers, without
 * running the module, so the object has to be written as JSON. bankVersionOf() takes that object
 * and passes the version it finds through integerOf(); the void value of a failed parse gives
 * version 0.
 */
#include "patches/FactoryBank.h"

#include "patches/PatchJson.h"

#include "OrvaneFactoryBankData.h"

#include <cmath>
#include <limits>
#include <string_view>

juce::String embeddedFactoryBankModule()
{
    return juce::String::fromUTF8(OrvaneFactoryBankData::factorybank_mjs, OrvaneFactoryBankData::factorybank_mjsSize);
}

juce::var compiledFactoryBank(const juce::String& moduleText)
{
    // A view of the string's own UTF-8 bytes, so the positions found below are byte offsets, as
    // parseJsonBytes needs them.
    const std::string_view text(moduleText.toRawUTF8(), moduleText.getNumBytesAsUTF8());
    // The newline is part of the marker: a declaration on the text's very first line is not found.
    const auto declaration = text.find("\nexport const FACTORY_BANK");
    if (declaration == std::string_view::npos)
        return {};
    const auto start = text.find('{', declaration);
    const auto lastDefault = text.rfind("export default");
    // The shortened view starts at the same byte as `text`, so the position found in it holds for
    // both.
    const auto end = lastDefault == std::string_view::npos || lastDefault == 0
                         ? text.rfind('}')
                         : text.substr(0, lastDefault).rfind('}');
    if (start == std::string_view::npos || end == std::string_view::npos || start >= end)
        return {};
    juce::var bank;
    if (parseJsonBytes(text.data() + start, end - start + 1, bank).failed() || bank.getDynamicObject() == nullptr)
        return {};
    return bank;
}

int integerOf(const juce::var& value)
{
    if (value.isDouble()) {
        const double d = static_cast<double>(value);
        if (std::isnan(d))
            return 0;
        constexpr double lo = std::numeric_limits<int>::min();
        constexpr double hi = std::numeric_limits<int>::max();
        // Held to the range before the cast, since casting a double outside it is undefined: 3e9
        // becomes 2147483647, and -2.7 becomes -2.
        return static_cast<int>(std::trunc(juce::jlimit(lo, hi, d)));
    }
    if (value.isInt64())
        return static_cast<int>(juce::jlimit<juce::int64>(std::numeric_limits<int>::min(),
                                                          std::numeric_limits<int>::max(),
                                                          static_cast<juce::int64>(value)));
    // Goes round once more as a double, so " 12.9 " becomes 12 and text without a number becomes
    // 0.
    if (value.isString())
        return integerOf(juce::var(value.toString().trim().getDoubleValue()));
    if (value.isInt() || value.isBool())
        return static_cast<int>(value);
    return 0;
}

int bankVersionOf(const juce::var& bank)
{
    auto* object = bank.getDynamicObject();
    if (object == nullptr)
        return 0;
    if (object->hasProperty("bankVersion"))
        return integerOf(object->getProperty("bankVersion"));
    if (object->hasProperty("schemaVersion"))
        return integerOf(object->getProperty("schemaVersion"));
    return 1;
}
