// Reading one patch file: the refusal texts, the normalisation of what is
// accepted, the guards in front of JUCE's JSON reader, and a deterministic
// mutation run over a few thousand inputs that must all come back as a clean
// entry or a refusal, never a crash or invalid output.
#include "patches/PatchFileReader.h"
#include "patches/PatchJson.h"
#include "patches/PatchRules.h"
#include "patch_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <sys/stat.h>

namespace patch_reader_test {

namespace {

using patchtest::StrictJson;

PatchEntry readBytes(const std::string& bytes, juce::int64 size = -1, const juce::String& file = "n.json")
{
    PatchEntry e;
    e.file = file;
    e.size = size < 0 ? static_cast<juce::int64>(bytes.size()) : size;
    parsePatchBytes(e, bytes.data(), bytes.size());
    return e;
}

// Same structure, member order, strings, integers and floating-point values
// (every double is written as text that reads back to the same double).
bool sameJson(const juce::var& a, const juce::var& b)
{
    if (a.isDouble() || b.isDouble()) {
        const double x = a, y = b;
        if (!std::isfinite(x) || !std::isfinite(y))
            return a.isVoid() || b.isVoid() || x == y;
        return a.isDouble() == b.isDouble() && x == y && std::signbit(x) == std::signbit(y);
    }
    if (auto* oa = a.getDynamicObject()) {
        auto* ob = b.getDynamicObject();
        if (ob == nullptr || oa->getProperties().size() != ob->getProperties().size())
            return false;
        for (int i = 0; i < oa->getProperties().size(); ++i)
            if (toSingleLineJson(oa->getProperties().getName(i).toString())
                    != toSingleLineJson(ob->getProperties().getName(i).toString())
                || !sameJson(oa->getProperties().getValueAt(i), ob->getProperties().getValueAt(i)))
                return false;
        return true;
    }
    if (auto* xa = a.getArray()) {
        auto* xb = b.getArray();
        if (xb == nullptr || xa->size() != xb->size())
            return false;
        for (int i = 0; i < xa->size(); ++i)
            if (!sameJson(xa->getReference(i), xb->getReference(i)))
                return false;
        return true;
    }
    // Strings as written: JUCE reads an escaped surrogate pair as two code
    // points and writes them back as the same pair, so only the text compares.
    return a.isVoid() == b.isVoid() && a.isBool() == b.isBool() && a.isString() == b.isString()
           && toSingleLineJson(a) == toSingleLineJson(b);
}

std::string nested(int depth)
{
    return "{\"a\": " + std::string(static_cast<size_t>(depth - 1), '[') + std::string(static_cast<size_t>(depth - 1), ']')
           + "}";
}

TEST(PatchFileReader, RefusalTexts)
{
    const struct {
        std::string bytes;
        std::string error;  // exact, or a prefix when it ends in ": "
    } cases[] = {
        { "", "empty file" },
        { "   ", "read back empty (3 bytes on disk)" },
        { "\xEF\xBB\xBF \n", "read back empty (5 bytes on disk)" },
        { "[1, 2]", "not a JSON object" },
        { "5", "not a JSON object" },
        { "\"text\"", "not a JSON object" },
        { "null", "not a JSON object" },
        { "{", "not JSON: " },
        { "{\"a\": 1} trailing", "not JSON: 1:10: error: unexpected text after the end of the value" },
        { "{\"a\": 1}{}", "not JSON: 1:9: error: unexpected text after the end of the value" },
        { std::string(100000, '['), "not JSON: 1:257: error: nested deeper than 256 levels" },
        { nested(257), "not JSON: 1:262: error: nested deeper than 256 levels" },
        { "{\"a\": -}", "not JSON: 1:7: error: a minus sign must be followed by a digit" },
        { "[-", "not JSON: 1:2: error: a minus sign must be followed by a digit" },
        { "{\"a\": 1234567890123456789}", "not JSON: 1:7: error: a number has more than 18 integer digits" },
        { "{\"a\": 1e1234567890}", "not JSON: 1:7: error: a number's exponent has more than 9 digits" },
        { "{\"a\": \"\xff\"}", "not JSON: the text is not UTF-8" },
        { std::string("{\"a\": \"x\0y\"}", 12), "not JSON: the text is not UTF-8" },
        { "{\"a\": \"\xed\xa0\x80\"}", "not JSON: the text is not UTF-8" },  // an encoded surrogate
        { "{\"\": 1}", "not JSON: " },
        { "{'a': 1}", "not JSON: " },
    };
    for (const auto& c : cases) {
        const auto e = readBytes(c.bytes);
        EXPECT_FALSE(e.ok) << c.bytes.substr(0, 40);
        if (c.error.size() >= 2 && c.error.substr(c.error.size() - 2) == ": ") {
            EXPECT_TRUE(e.error.startsWith(juce::String(c.error))) << e.error;
        } else {
            EXPECT_EQ(e.error, juce::String(c.error)) << c.bytes.substr(0, 40);
        }
    }
    // At the limit of the guards the text is still read.
    EXPECT_TRUE(readBytes(nested(256)).ok);
    EXPECT_TRUE(readBytes("{\"a\": 123456789012345678, \"b\": 1e-123456789}").ok);
    EXPECT_TRUE(readBytes("\xEF\xBB\xBF{\"name\": \"BOM\"}").ok);
}

// Numbers read as the nearest double and are written as the shortest text
// that reads back to it, whole doubles staying doubles.
TEST(PatchFileReader, NumbersRoundTripExactly)
{
    const struct {
        const char* text;
        double value;
        const char* written;
    } cases[] = {
        { "0.07e-3", 7e-05, "7e-05" },
        { "0.00006999999999999999", 0.00006999999999999999, "7e-05" },
        { "0.1", 0.1, "0.1" },
        { "-2.5E+3", -2500.0, "-2500.0" },
        { "0.30000000000000004", 0.30000000000000004, "0.30000000000000004" },
        { "1.7976931348623157e308", 1.7976931348623157e308, "1.7976931348623157e+308" },
        { "4.9e-324", 4.9e-324, "5e-324" },
        { "-0.0", -0.0, "-0.0" },
        { "1e-123456789", 0.0, "0.0" },
    };
    for (const auto& c : cases) {
        const auto e = readBytes(std::string("{\"name\": \"n\", \"c\": ") + c.text + "}");
        ASSERT_TRUE(e.ok) << c.text << ": " << e.error;
        const juce::var read = e.patch["c"];
        EXPECT_TRUE(read.isDouble()) << c.text;
        EXPECT_EQ(static_cast<double>(read), c.value) << c.text;
        EXPECT_EQ(std::signbit(static_cast<double>(read)), std::signbit(c.value)) << c.text;
        const auto text = toSingleLineJson(e.patch);
        EXPECT_TRUE(text.contains(juce::String("\"c\": ") + c.written)) << text;
        juce::var again;
        ASSERT_TRUE(parseJsonBytes(text.toRawUTF8(), text.getNumBytesAsUTF8(), again).wasOk()) << text;
        EXPECT_TRUE(sameJson(again, e.patch)) << text;
    }
    // Integers stay integers, past 31 bits as 64-bit ones; a number past the
    // largest double reads as infinity (written as null), a number without
    // digits after its exponent is refused.
    const auto ints = readBytes(R"({"name": "n", "i": -7, "j": 4294967296})");
    ASSERT_TRUE(ints.ok);
    EXPECT_TRUE(ints.patch["i"].isInt());
    EXPECT_EQ(static_cast<int>(ints.patch["i"]), -7);
    EXPECT_TRUE(ints.patch["j"].isInt64());
    EXPECT_EQ(static_cast<juce::int64>(ints.patch["j"]), 4294967296LL);
    const auto huge = readBytes(R"({"name": "n", "a": -1e999})");
    ASSERT_TRUE(huge.ok);
    EXPECT_EQ(static_cast<double>(huge.patch["a"]), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(toSingleLineJson(huge.patch).contains("\"a\": null"));
    EXPECT_EQ(readBytes(R"({"a": 1e})").error, "not JSON: 1:7: error: a number is malformed (1e)");
}

// The reader of patch files, "library.json", the factory bank and the page's
// messages takes a number only as JSON writes one. Each of these once read
// as an unrelated value ("800.0.5" as 2.3, "5e1e2" as 4e5, "1]" as 1): now
// each is refused with the place of the text that is no number. Valid forms
// around them still read.
TEST(PatchFileReader, WhatIsNoJsonNumberIsRefusedWithItsPlace)
{
    const struct {
        const char* text;
        const char* error;
    } refused[] = {
        { R"({"cutoff": 800.0.5})", "1:12: error: a number is malformed (800.0.5)" },
        { R"({"resonance": 5e1e2})", "1:15: error: a number is malformed (5e1e2)" },
        { "{\n  \"name\": \"Pad\",\n  \"cutoff\": 800.0.5\n}", "3:13: error: a number is malformed (800.0.5)" },
        { "1]", "1:2: error: unexpected text after the end of the value" },
        { "0,", "1:2: error: unexpected text after the end of the value" },
        { "\"a\" \"b\"", "1:5: error: unexpected text after the end of the value" },
        { "true false", "1:6: error: unexpected text after the end of the value" },
        { "[1.]", "1:2: error: a number is malformed (1.)" },
        { "[1.e5]", "1:2: error: a number is malformed (1.e5)" },
        { "[.5]", "1:2: error: a number must begin with a digit or a minus sign" },
        { "[-.5]", "1:2: error: a minus sign must be followed by a digit" },
        { "[+1]", "1:2: error: a number must begin with a digit or a minus sign" },
        { "[- 1]", "1:2: error: a minus sign must be followed by a digit" },
        { "[007]", "1:2: error: a number is malformed (007)" },
        { "[-01]", "1:2: error: a number is malformed (-01)" },
        { "[1e]", "1:2: error: a number is malformed (1e)" },
        { "[1e+]", "1:2: error: a number is malformed (1e+)" },
        { "[1E-x]", "1:2: error: a number is malformed (1E-x)" },
        { "[0x10]", "1:2: error: a number is malformed (0x10)" },
        { "[12abc]", "1:2: error: a number is malformed (12abc)" },
        { "[1_000]", "1:2: error: a number is malformed (1_000)" },
        { "[1.5.5, 2]", "1:2: error: a number is malformed (1.5.5)" },
        { "[1, 2-3]", "1:5: error: a number is malformed (2-3)" },
        { "{\"a\": 1\"b\"}", "1:7: error: a number is malformed (1\"b\")" },
    };
    for (const auto& r : refused) {
        juce::var out;
        const auto result = parseJsonBytes(r.text, std::strlen(r.text), out);
        EXPECT_EQ(result.getErrorMessage(), juce::String(r.error)) << r.text;
        EXPECT_TRUE(out.isVoid()) << r.text;
    }
    // A patch file with one of them is refused, not read with another value.
    EXPECT_EQ(readBytes(R"({"name": "P", "values": {"cutoff": 800.0.5}})").error,
              "not JSON: 1:36: error: a number is malformed (800.0.5)");

    const struct {
        const char* text;
        const char* read;  // as single-line JSON
    } read[] = {
        { "[0, -0, 0.5, -0.5e-3, 1E+05, 1e5, 0e0, 10.25E-0]", "[0, 0, 0.5, -5e-04, 1e+05, 1e+05, 0.0, 10.25]" },
        { "[1 , 2\n,3\t]", "[1, 2, 3]" },
        { " -12 ", "-12" },
        { "{\"a\":-1}", "{\"a\": -1}" },
        { "\"x\" ", "\"x\"" },
    };
    for (const auto& r : read) {
        juce::var out;
        ASSERT_TRUE(parseJsonBytes(r.text, std::strlen(r.text), out).wasOk()) << r.text;
        EXPECT_EQ(toSingleLineJson(out), juce::String(r.read)) << r.text;
    }
}

// A character outside the basic plane, escaped as a UTF-16 pair the way the
// writer (and every browser) writes it, reads back as that one character, so a
// name with one survives a save and a read; a lone half of a pair reads as
// U+FFFD rather than as a broken string.
TEST(PatchFileReader, EscapedSurrogatePairsReadAsOneCharacter)
{
    const struct {
        const char* text;
        std::vector<juce::juce_wchar> chars;
    } cases[] = {
        { R"("a\ud83c\udfb9b")", { 'a', 0x1F3B9, 'b' } },
        { R"("\uD834\uDD1E")", { 0x1D11E } },
        { R"("x\ud800y")", { 'x', 0xFFFD, 'y' } },
        { R"("\udc00\ud83c")", { 0xFFFD, 0xFFFD } },
        { R"("\ud83c\u0041")", { 0xFFFD, 'A' } },
        { R"("\\ud83c\\udfb9")", { '\\', 'u', 'd', '8', '3', 'c', '\\', 'u', 'd', 'f', 'b', '9' } },
        { R"("\u00e9\n")", { 0xE9, '\n' } },
    };
    for (const auto& c : cases) {
        const auto e = readBytes(std::string("{\"name\": ") + c.text + "}");
        ASSERT_TRUE(e.ok) << c.text << ": " << e.error;
        const auto name = e.patch["name"].toString();
        std::vector<juce::juce_wchar> read;
        for (auto p = name.getCharPointer(); !p.isEmpty();)
            read.push_back(p.getAndAdvance());
        EXPECT_EQ(read, c.chars) << c.text;
    }
    // Written and read again, a name with a pair is the same name.
    const auto first = readBytes(R"({"name": "Keys \ud83c\udfb9"})");
    ASSERT_TRUE(first.ok);
    const auto text = toMultiLineJson(first.patch);
    juce::var again;
    ASSERT_TRUE(parseJsonBytes(text.toRawUTF8(), text.getNumBytesAsUTF8(), again).wasOk()) << text;
    EXPECT_EQ(again["name"].toString(), first.patch["name"].toString());
    EXPECT_EQ(again["name"].toString().length(), 6);
}

TEST(PatchFileReader, AcceptedFilesAreNormalised)
{
    const auto derived = derivedIdForFile("n.json");
    const struct {
        std::string bytes;
        juce::String id;
        juce::String keys;  // member order after normalising
    } cases[] = {
        { R"({"id": "good_1", "name": "A"})", "good_1", "id,name" },
        { R"({"name": "A"})", derived, "name,id" },
        { R"({"id": "factory:x", "name": "A"})", derived, "id,name" },
        { R"({"id": "has space", "name": "A"})", derived, "id,name" },
        { R"({"id": 5, "name": 7, "values": "x", "routes": {}})", derived, "id,name,values,routes" },
        { R"({"id": "b", "bank": "", "teaches": "t", "category": "Pads", "name": "A"})", "b", "id,teaches,category,name" },
        { R"({"id": "b", "bank": "Leads", "teaches": ")" + std::string(2001, 't') + R"("})", "b", "id,bank" },
        { R"({"id": "b", "category": 4, "factoryId": "nope"})", "b", "id" },
        { R"({"id": "b", "factoryId": "factory:ok"})", "b", "id,factoryId" },
    };
    for (const auto& c : cases) {
        const auto e = readBytes(c.bytes);
        ASSERT_TRUE(e.ok) << e.error;
        EXPECT_EQ(e.id, c.id);
        EXPECT_EQ(e.patch["id"].toString(), c.id);
        EXPECT_EQ(patchtest::keysOf(e.patch), c.keys) << c.bytes.substr(0, 60);
        EXPECT_EQ(e.jsonBytes, static_cast<int>(toSingleLineJson(e.patch).getNumBytesAsUTF8()));
    }
    // The derived id depends on the file name only.
    EXPECT_EQ(readBytes("{}", -1, "other.json").id, derivedIdForFile("other.json"));
    EXPECT_NE(derivedIdForFile("other.json"), derived);
}

TEST(PatchFileReader, OutputIsStrictJson)
{
    // JUCE writes U+0007 as "\a", which no JSON reader accepts; infinity
    // would be "inf". Both must come out as strict JSON.
    const auto e = readBytes(R"({"id": "a", "name": "bell\u0007 \\a", "big": 1e400, "t": "\t"})");
    ASSERT_TRUE(e.ok) << e.error;
    const auto text = toSingleLineJson(e.patch);
    EXPECT_TRUE(StrictJson::valid(text)) << text;
    EXPECT_TRUE(text.contains("bell\\u0007 \\\\a")) << text;
    EXPECT_TRUE(StrictJson::valid(toMultiLineJson(e.patch)));
    EXPECT_FALSE(toMultiLineJson(e.patch).containsChar('\r'));
}

TEST(PatchFileReader, FilesOnDisk)
{
    const auto dir = juce::File::createTempFile("orvane-reader");
    dir.createDirectory();
    const auto outside = juce::File::createTempFile("orvane-outside.json");
    outside.replaceWithText(R"({"id": "secret", "name": "Outside"})");

    const auto big = dir.getChildFile("big.json");
    big.create();
    std::filesystem::resize_file(big.getFullPathName().toStdString(), 4194305);
    const auto exact = dir.getChildFile("exact.json");
    exact.replaceWithText("{\"name\": \"" + juce::String::repeatedString("x", 4194304 - 12) + "\"}");
    ASSERT_EQ(exact.getSize(), 4194304);
    const auto link = dir.getChildFile("link.json");
    ASSERT_TRUE(outside.createSymbolicLink(link, true));
    const auto inner = dir.getChildFile("inner.json");
    inner.replaceWithText(R"({"id": "inner", "name": "Inner"})");
    const auto innerLink = dir.getChildFile("inner-link.json");
    ASSERT_TRUE(inner.createSymbolicLink(innerLink, true));
    const auto pipe = dir.getChildFile("pipe.json");
    ASSERT_EQ(::mkfifo(pipe.getFullPathName().toRawUTF8(), 0644), 0);
    const auto sub = dir.getChildFile("sub.json");
    sub.createDirectory();

    auto read = [&](const juce::File& f) { return readPatchFile(f, dir, f.getSize(), modificationTimeMs(f)); };
    EXPECT_EQ(read(big).error, "larger than 4 MB");
    EXPECT_TRUE(read(exact).ok);
    EXPECT_EQ(read(link).error, "could not be opened for reading: a symbolic link to a file outside the folder");
    EXPECT_TRUE(read(innerLink).ok);
    EXPECT_EQ(read(pipe).error, "could not be opened for reading: not a regular file");
    EXPECT_EQ(read(sub).error, "could not be opened for reading: not a regular file");
    EXPECT_TRUE(read(dir.getChildFile("gone.json")).error.startsWith("could not be opened for reading: "));

    // The bound holds even when the file grew after it was listed with a small size.
    EXPECT_EQ(readPatchFile(big, dir, 10, 0).error, "larger than 4 MB");

    // A name that turned into a pipe after it was checked is refused at the open, without
    // waiting for a writer (a blocking open would hang this test).
    juce::MemoryBlock bytes;
    juce::String error;
    EXPECT_FALSE(readBounded(pipe, kMaxPatchFileBytes, bytes, error));
    EXPECT_EQ(error, "could not be opened for reading: not a regular file");

    dir.deleteRecursively(false);
    outside.deleteFile();
}

// Mutation run: a deterministic random stream of edits to a few seed texts,
// each result read as a patch file. Every input must either be refused with
// one of the known texts, or give an object with a valid id whose single-line
// text is strict JSON of exactly jsonBytes bytes and reads back to the same
// document.
// One to three random edits of a text: a byte changed, a token inserted, a
// run erased, a piece of it copied in, the rest cut off, two bytes swapped.
std::string mutated(std::string s, const std::string* tokens, size_t tokenCount, std::mt19937& rng, int maxEdits = 3)
{
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % std::max<size_t>(n, 1)); };
    const int edits = 1 + static_cast<int>(pick(static_cast<size_t>(maxEdits)));
    for (int k = 0; k < edits; ++k) {
        const size_t at = pick(s.size() + 1);
        switch (pick(9)) {
        case 0:
            if (!s.empty())
                s[pick(s.size())] = static_cast<char>(rng() & 0xFF);
            break;
        case 1:
            s.insert(at, tokens[pick(tokenCount)]);
            break;
        case 2:
            s.erase(at, pick(16));
            break;
        case 3:
            s.insert(at, s.substr(pick(s.size() + 1), pick(64)));
            break;
        case 4:
            s = s.substr(0, at);
            break;
        default:
            // Swap two bytes: keeps the text's length and most of its shape.
            if (!s.empty())
                std::swap(s[pick(s.size())], s[pick(s.size())]);
            break;
        }
    }
    return s;
}

TEST(PatchFileReader, MutatedInputsAreRefusedOrCleanlyRead)
{
    const std::string seeds[] = {
        R"({"schema": "orvane.patch", "format": 3, "id": "p1k2x", "name": "Iron Ladder Bass", "author": "me",)"
        R"( "tags": ["bass", "mono"], "bank": "Leads", "teaches": "growl", "category": "Bass",)"
        R"( "factoryId": "factory:iron", "basedOn": {"id": "a", "name": "b", "hash": "DEADBEEF"},)"
        R"( "values": {"cutoff": 0.25, "reso": -1.5e-3, "poly": 8}, "routes": [{"s": 1, "d": 2}]})",
        R"({"schema": "orvane.library", "version": 1, "favorites": {"factory:init": "gold"}, "banks": {"A": {"ships": true}}})",
        R"({"name": "esc \"q\" \\ \/ \b\f\n\r\t \u00e9 \ud83d\ude00", "v": [[[[{"x": [null, true, false]}]]]]})",
        "\xEF\xBB\xBF{\"name\": \"caf\xC3\xA9 \xF0\x9F\x8E\xB9\"}",
    };
    const std::string tokens[] = { "{", "}", "[", "]", "\"", "'", "\\", ":", ",", "-", "0", "1e999", "\\u",
                                   "\\ud800", "\xff", std::string(1, '\0'), "\xC3", "\x07", " ", "null",
                                   "\"id\": ", "\"values\": ", std::string(300, '['), "123456789012345678901" };
    const juce::StringArray knownPrefixes { "empty file", "read back empty (", "not JSON: ", "not a JSON object",
                                            "larger than 4 MB" };

    std::mt19937 rng(20240611u);
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % std::max<size_t>(n, 1)); };
    int clean = 0, accepted = 0;
    const int kInputs = 20000;
    for (int i = 0; i < kInputs; ++i) {
        const auto s = mutated(seeds[pick(std::size(seeds))], tokens, std::size(tokens), rng);
        const auto e = readBytes(s);
        bool ok = true;
        if (e.ok) {
            const auto text = toSingleLineJson(e.patch);
            juce::var again;
            ok = e.patch.getDynamicObject() != nullptr && isValidPatchId(e.id) && e.patch["id"].toString() == e.id
                 && static_cast<int>(text.getNumBytesAsUTF8()) == e.jsonBytes && StrictJson::valid(text)
                 && parseJsonBytes(text.toRawUTF8(), text.getNumBytesAsUTF8(), again).wasOk()
                 && sameJson(again, e.patch);
            accepted += ok ? 1 : 0;
        } else {
            bool known = false;
            for (const auto& p : knownPrefixes)
                known = known || e.error.startsWith(p);
            ok = known;
        }
        EXPECT_TRUE(ok) << "input " << i << ": " << e.error << " | " << s.substr(0, 200);
        clean += ok ? 1 : 0;
    }
    std::cout << "[ mutation ] " << clean << " of " << kInputs << " inputs ran clean (" << accepted
              << " read as patches)\n";
    EXPECT_EQ(clean, kInputs);
    EXPECT_GT(accepted, kInputs / 20);  // the run reaches the normalising path, not only the refusals
}

// The scan reads a file in plain JSON without building its sound: the entry
// it makes (the listed members, the id, the refusal, the byte count of the
// whole patch) is the one the whole reading gives, and a listing and a read
// stream the same whole patch the tree of the whole reading writes. Checked over mutations of patch texts, plain
// and not (escapes, single quotes, trailing commas, repeated keys, bad ids,
// members the normalising drops), so both ways of reading are taken.
TEST(PatchFileReader, TheLeanReadingOfAListingMatchesTheWholeReading)
{
    const std::string seeds[] = {
        R"({"schema": "orvane.patch", "format": 12, "id": "p1k2x", "name": "Iron Ladder Bass", "author": "me",)"
        R"( "tags": ["bass", "mono"], "bank": "Leads", "teaches": "growl", "category": "Bass", "madeWith": "0.5.0",)"
        R"( "bankVersion": 3, "factoryId": "factory:iron", "basedOn": {"id": "a", "name": "b", "hash": "DEADBEEF"},)"
        R"( "values": {"cutoff": 0.25, "reso": -1.5e-3, "poly": 8, "wave": "Saw", "big": 1e300, "neg": -0, "tiny": 1e-400},)"
        R"( "routes": [{"slot": 1, "source": "LFO 1", "destination": "cutoff", "depth": 0.5}], "pageOnly": {"x": [1, 2]}})",
        "{\"name\": \"caf\xC3\xA9 \xF0\x9F\x8E\xB9 \x7F\", \"id\": \"factory:x\", \"bank\": \"\", \"routes\": []}",
        "\xEF\xBB\xBF  {\"id\": \"a b\", \"name\": \"N\", \"category\": 7, \"values\": {\"\u00e9\": 1.0}}  \n",
        R"({"values": {"a": [], "b": {}, "c": [[], {}]}, "name": "No id"})",
        // Valid, and not plain: escapes, a single-quoted string, trailing commas, a repeated key.
        R"({"id": "e1", "name": "esc "q" é", "values": {"a": 'single', "b": [1, 2,],}, "name": "again"})",
        // JSON's escapes, in keys and values: plain.
        R"({"id": "e2", "name": "tab\there \"q\" \\ \/ \u00e9\u20AC \ud83c\udfb9 \b\f\n\r", "k\u00e9y": {"a\nb": ["\u0041"]}})",
        // Escapes the framework's reader takes and JSON does not, NUL, halves of a UTF-16 pair alone: not plain.
        R"({"id": "e3", "name": "bell\a \' \ud800 \udc00 x", "values": {"z": "\u0000"}, "routes": []})",
    };
    const std::string tokens[] = { "{", "}", "[", "]", "\"", "'", "\\", ":", ",", ", ", "-", "0", "1.5", "1e999",
                                   "\\u00e9", "\\n", "\\ud83c\\udfb9", "\\ud800", "\\u0000", "\\\"", "\t", "\f", "\x07", " ",
                                   "null", "true", "\"id\": ", "\"name\": \"x\", ",
                                   "\"values\": ", "\"bank\": \"My patches\", ", "\xC3\xA9" };
    // Which seeds are plain; and what this library writes is, escapes and all.
    const bool seedPlain[] = { true, true, true, true, false, true, false };
    static_assert(std::size(seedPlain) == std::size(seeds));
    std::vector<PlainMember> seedMembers;
    for (size_t k = 0; k < std::size(seeds); ++k)
        EXPECT_EQ(splitPlainObject(seeds[k].data(), seeds[k].size(), seedMembers), seedPlain[k]) << "seed " << k;
    const auto written = toMultiLineJson(readBytes(seeds[5]).patch);
    EXPECT_TRUE(splitPlainObject(written.toRawUTF8(), written.getNumBytesAsUTF8(), seedMembers)) << written;

    const auto folder = juce::File::createTempFile("orvane-lean");
    folder.createDirectory();
    const auto file = folder.getChildFile("lean.json");

    std::mt19937 rng(20261215u);
    int plain = 0, plainAccepted = 0, wholeAccepted = 0;
    const int kInputs = 4000;
    for (int i = 0; i < kInputs; ++i) {
        const auto& seed = seeds[static_cast<size_t>(i) % std::size(seeds)];
        const auto s = i < static_cast<int>(std::size(seeds)) ? seed : mutated(seed, tokens, std::size(tokens), rng, 1);
        std::vector<PlainMember> members;
        const bool isPlain = splitPlainObject(s.data(), s.size(), members);
        plain += isPlain ? 1 : 0;

        auto whole = readBytes(s, -1, "lean.json");
        PatchEntry lean;
        lean.file = "lean.json";
        lean.size = static_cast<juce::int64>(s.size());
        parseListedBytes(lean, s.data(), s.size());
        const auto wholePatch = whole.patch;
        keepListedMembers(whole);
        ASSERT_EQ(lean.ok, whole.ok) << "input " << i << ": " << s.substr(0, 200);
        EXPECT_EQ(lean.error, whole.error) << "input " << i;

        // A read's answer: the same entry, and the whole patch as one line.
        // An empty text is written by hand: the framework deletes a file replaced with no bytes.
        if (s.empty()) {
            file.deleteFile();
            file.create();
        } else {
            file.replaceWithData(s.data(), s.size());
        }
        PatchEntry read;
        juce::MemoryOutputStream answer;
        ASSERT_TRUE(readWholePatch(file, folder, lean.size, 0, read, answer, [] { return false; }));
        EXPECT_EQ(read.ok, whole.ok) << "input " << i;
        EXPECT_EQ(read.error, whole.error) << "input " << i;
        EXPECT_EQ(answer.toUTF8(), whole.ok ? toSingleLineJson(wholePatch) : juce::String()) << "input " << i << ": " << s.substr(0, 200);
        if (!whole.ok)
            continue;
        EXPECT_EQ(read.id, whole.id) << "input " << i;
        EXPECT_EQ(read.jsonBytes, whole.jsonBytes) << "input " << i;
        EXPECT_EQ(toSingleLineJson(read.patch), toSingleLineJson(whole.patch)) << "input " << i;
        (isPlain ? plainAccepted : wholeAccepted) += 1;
        EXPECT_EQ(lean.id, whole.id) << "input " << i;
        EXPECT_EQ(lean.jsonBytes, whole.jsonBytes) << "input " << i << ": " << s.substr(0, 200);
        EXPECT_EQ(toSingleLineJson(lean.patch), toSingleLineJson(whole.patch)) << "input " << i << ": " << s.substr(0, 200);

        // The whole patch as a listing streams it from the file.
        juce::MemoryOutputStream streamed;
        streamed << "{";
        bool wroteAny = false;
        ASSERT_TRUE(writeWholePatchMembers(file, folder, lean, streamed, wroteAny)) << "input " << i;
        streamed << "}";
        EXPECT_EQ(streamed.toUTF8(), toSingleLineJson(wholePatch)) << "input " << i << ": " << s.substr(0, 200);
    }
    folder.deleteRecursively();
    std::cout << "[ lean ] " << plain << " of " << kInputs << " inputs plain; read as patches: " << plainAccepted
              << " plain, " << wholeAccepted << " not\n";
    // Both ways of reading are taken, often.
    EXPECT_GT(plainAccepted, kInputs / 10);
    EXPECT_GT(wholeAccepted, kInputs / 100);
}

} // namespace

}  // namespace patch_reader_test
