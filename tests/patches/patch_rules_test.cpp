// The value rules of the patch folder, checked against their tables of
// examples: file-name stems, ids, library keys, colours, hashes, and the exact
// error texts of the optional members and bank names.
#include "patches/PatchFiles.h"
#include "patches/PatchRules.h"

#include <gtest/gtest.h>

namespace patch_rules_test {

namespace {

// Calls the rule functions directly, with no patch folder, message loop or fixture, so the tests
// share no state and can run in any order. Most of them walk a local table of inputs and expected
// results and print the input of a failing row, so a new case is usually one more row. The
// functions that return an error text answer with an empty string when they accept a value. Whole
// sentences are compared, so rewording a message means changing its row too. The helper here
// builds the object values that the bank tests pass in.
juce::var object(std::initializer_list<std::pair<const char*, juce::var>> members)
{
    auto* o = new juce::DynamicObject();
    for (const auto& [k, v] : members)
        o->setProperty(k, v);
    // The var takes a reference to the counted object, which is then freed with the last var that
    // holds it.
    return juce::var(o);
}

TEST(PatchRules, FileStemForName)
{
    // With " z" added, the full stem would be 39 letters, a dash and "z", 41 characters. The cut
    // at 40 leaves the dash last, so the expected stem is the 39 letters alone.
    const juce::String letters39 = juce::String::repeatedString("a", 39);
    // Device names are matched against the whole finished stem: "nul." loses its dot first and
    // still gets the prefix, while "Consul" only begins like one and "com0" is not reserved.
    // Letters outside ASCII act as separators, so the leading one in the second row vanishes. That
    // literal is split before "ber" because a hex escape would otherwise swallow the "be".
    const struct {
        juce::String name;
        juce::String stem;
    } cases[] = {
        { "Iron Ladder Bass", "iron-ladder-bass" },
        { juce::CharPointer_UTF8("--\xc3\x9c" "ber Pad!! 2"), "ber-pad-2" },
        { "!!!", "patch" },
        { "", "patch" },
        { "CON", "patch-con" },
        { "Com7", "patch-com7" },
        { "com0", "com0" },
        { "lpt9", "patch-lpt9" },
        { "nul.", "patch-nul" },
        { "Consul", "consul" },
        { "a  ..  b", "a-b" },
        { juce::String::repeatedString("b", 45), juce::String::repeatedString("b", 40) },
        // Cut to 40, the cut ends in "-", which is dropped.
        { letters39 + " z", letters39 },
        { juce::CharPointer_UTF8("\xd0\x91\xd0\xb0\xd1\x81 808"), "808" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileStemForName(c.name), c.stem) << c.name;
}

TEST(PatchRules, PatchFileNameJoinsStemAndId)
{
    EXPECT_EQ(patchFileName("Iron Ladder Bass", "p1k2x"), "iron-ladder-bass.p1k2x.json");
    // Same name, different ids: different files.
    EXPECT_NE(patchFileName("Pad", "a1"), patchFileName("Pad", "a2"));
}

TEST(PatchRules, IdAndLibraryKeys)
{
    // A library key is either a valid id or "factory:" followed by one, so "factory:init" is the
    // only row where the two columns differ. Dots are allowed characters, yet a text of nothing
    // but dots is refused.
    const struct {
        juce::String text;
        bool id;
        bool libraryKey;
    } cases[] = {
        { "a.b", true, true },
        { "...", false, false },
        { ".", false, false },
        { "", false, false },
        { "p1k2x_-.Z", true, true },
        { juce::String::repeatedString("x", 64), true, true },
        { juce::String::repeatedString("x", 65), false, false },
        { "a/b", false, false },
        { "a\\b", false, false },
        { "a b", false, false },
        { "a:b", false, false },
        { "factory:init", false, true },
        { "factory:", false, false },
        { "factory:a:b", false, false },
        { "factory:...", false, false },
        { juce::CharPointer_UTF8("caf\xc3\xa9"), false, false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isValidPatchId(c.text), c.id) << c.text;
        // The public check must agree with the rule function on every row.
        EXPECT_EQ(PatchFiles::isValidId(c.text), c.id) << c.text;
        EXPECT_EQ(isLibraryKey(c.text), c.libraryKey) << c.text;
    }
}

TEST(PatchRules, ColoursAndHashes)
{
    // The empty string counts as a valid colour, while a void value below does not.
    for (const auto* colour : { "", "gold", "red", "orange", "green", "blue", "purple" })
        EXPECT_TRUE(isFavoriteColour(juce::var(colour))) << colour;
    for (const auto& bad : { juce::var("Gold"), juce::var("pink"), juce::var(1), juce::var() })
        EXPECT_FALSE(isFavoriteColour(bad)) << bad.toString();

    EXPECT_TRUE(isHashValue(juce::var("DEADBEEF")));
    EXPECT_TRUE(isHashValue(juce::var(juce::String::repeatedString("a", 32))));
    EXPECT_FALSE(isHashValue(juce::var("")));
    EXPECT_FALSE(isHashValue(juce::var(juce::String::repeatedString("a", 33))));
    EXPECT_FALSE(isHashValue(juce::var("12g4")));
    // The type matters as well as the digits: 1234 would pass as a string, but a number is
    // refused.
    EXPECT_FALSE(isHashValue(juce::var(1234)));
}

TEST(PatchRules, OptionalStringTexts)
{
    // The rules are picked by position, so reordering that table would run these rows against the
    // wrong rule.
    const auto& bank = optionalStringRules[0];
    const auto& teaches = optionalStringRules[1];
    const auto& category = optionalStringRules[2];
    // The default bank name is matched by exact case, so "my patches" passes as an ordinary name.
    // An empty text is fine for teaches but not for bank or category. Character 127 counts as a
    // control character just as a tab does.
    const struct {
        const OptionalStringRule* rule;
        juce::var value;
        juce::String error;
    } cases[] = {
        { &bank, "Leads", "" },
        { &bank, "", "bank must be 1 to 40 characters" },
        { &bank, juce::String::repeatedString("b", 41), "bank must be 1 to 40 characters" },
        { &bank, 7, "bank must be a string" },
        { &bank, "My patches", "bank \"My patches\" is the default and is written by leaving the key out" },
        { &bank, "my patches", "" },
        { &bank, "tab\there", "bank contains a control character" },
        { &teaches, "", "" },
        { &teaches, juce::String::repeatedString("t", 2000), "" },
        { &teaches, juce::String::repeatedString("t", 2001), "teaches must be at most 2000 characters" },
        { &category, "", "category must be 1 to 40 characters" },
        { &category, juce::String("del") + juce::String::charToString(127), "category contains a control character" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(optionalStringError(*c.rule, c.value), c.error) << c.rule->key << " " << c.value.toString();

    EXPECT_EQ(factoryIdError(juce::var("factory:init")), "");
    EXPECT_EQ(factoryIdError(juce::var(3)), "factoryId must be a string");
    // A missing prefix, an empty id, a second colon and a slash all give the same text.
    for (const auto* bad : { "init", "factory:", "factory:a:b", "factory:a/b" })
        EXPECT_EQ(factoryIdError(juce::var(bad)), "factoryId must be \"factory:\" followed by [A-Za-z0-9_.-]{1,64}")
            << bad;
}

TEST(PatchRules, BankTexts)
{
    const auto name41 = juce::String::repeatedString("n", 41);
    // A name that is too long is quoted by its first 40 characters and "...". The
    // control-character literals are split because "\x01b" would be read as the single character
    // 0x1b.
    const struct {
        juce::String name;
        juce::var value;
        juce::String error;
    } cases[] = {
        { "Leads", object({ { "ships", true } }), "" },
        { "Leads", object({}), "" },
        { "", object({}), "banks: name must be 1 to 40 characters: " },
        { name41, object({}), "banks: name must be 1 to 40 characters: " + name41.substring(0, 40) + "..." },
        { "a\x01" "b", object({}), "banks: control character in the name a\x01" "b" },
        { "Factory", object({}), "banks: Factory is reserved" },
        { "My patches", object({}), "banks: My patches is reserved" },
        { "Leads", juce::var(true), "banks: Leads must be an object" },
        { "Leads", object({ { "ships", "yes" } }), "banks: ships for Leads must be true or false" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(bankError(c.name, c.value), c.error) << c.name;

    // Missing flags and a value that is not an object both read as false for "ships".
    EXPECT_TRUE(static_cast<bool>(normaliseBankFlags(object({ { "ships", true } }))["ships"]));
    EXPECT_FALSE(static_cast<bool>(normaliseBankFlags(object({}))["ships"]));
    EXPECT_FALSE(static_cast<bool>(normaliseBankFlags(juce::var(true))["ships"]));
}

TEST(PatchRules, DerivedIdIsFnv1aOfTheFileName)
{
    // Reference values of 32-bit FNV-1a.
    EXPECT_EQ(fnv1aHex(""), "811c9dc5");
    // One round by hand: 811c9dc5 xor 61 (the letter a) is 811c9da4, and multiplying by the prime
    // 01000193 modulo 2^32 gives e40c292c.
    EXPECT_EQ(fnv1aHex("a"), "e40c292c");
    EXPECT_EQ(fnv1aHex("foobar"), "bf9cf968");
    const auto id = derivedIdForFile("my patch.json");
    EXPECT_EQ(id, "f" + fnv1aHex("my patch.json"));
    // The letter "f" and eight hex digits. The file name itself holds a space and could not serve
    // as an id, but its hash can.
    EXPECT_EQ(id.length(), 9);
    EXPECT_TRUE(isValidPatchId(id));
}

} // namespace

}  // namespace patch_rules_test
