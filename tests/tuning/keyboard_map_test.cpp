// The keyboard-map parser: header values and their checks, entries, and every refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tuning/keyboard_map.h"

namespace keyboard_map_test {

namespace {

// Keyboard-map texts are put together by kbm() from seven header values and optional entries, run
// through parse(), and judged by the return value, the map and the message in the result. Most
// refusal rows change one value of an otherwise good header, so the message can be traced to that
// value. Null and oversized input bypass parse() and go to ov::parseKeyboardMap directly.
struct Parsed {
    bool ok;
    ov::KeyboardMap map;
    ov::TuningResult result;
};

Parsed parse(const std::string& text) {
    Parsed p{};
    // The copy holds exactly the text's bytes with no terminating zero, so the parser has to
    // respect the length it is given. An empty vector may return a null data pointer, which would
    // be refused as "no text" instead of "empty file"; the "" avoids that.
    std::vector<char> buffer(text.begin(), text.end());
    p.ok = ov::parseKeyboardMap(buffer.empty() ? "" : buffer.data(), buffer.size(), &p.map, &p.result);
    return p;
}

// Header lines in file order: size, first, last, middle, reference, frequency, octave degree.
std::string kbm(const char* size, const char* first, const char* last, const char* middle, const char* reference,
                const char* hz, const char* octave, std::initializer_list<const char*> entries = {}) {
    // The comment lines before the header and before the entries must not be counted as values.
    std::string s = "! test.kbm\n";
    for (const char* v : {size, first, last, middle, reference, hz, octave}) s += std::string(v) + "\n";
    s += "! mapping\n";
    for (const char* e : entries) s += std::string(e) + "\n";
    return s;
}

TEST(KeyboardMap, ReadsHeaderAndEntries) {
    // Header numbers may carry a fraction that is cut off, so 96.7 becomes 96. An entry starting
    // with x or X is unmapped whatever follows it, and "4 four" reads as 4 because a blank
    // separates the rest.
    const Parsed p = parse(kbm("12.9", "36", "96.7", "60", "69", "432.5", "12", {"0", "x", "2", "X3", "4 four"}));
    ASSERT_TRUE(p.ok) << p.result.message;
    EXPECT_TRUE(p.map.valid);
    EXPECT_EQ(p.map.mapSize, 12);  // truncated toward zero
    EXPECT_EQ(p.map.firstNote, 36);
    EXPECT_EQ(p.map.lastNote, 96);
    EXPECT_EQ(p.map.middleNote, 60);
    EXPECT_EQ(p.map.referenceNote, 69);
    EXPECT_EQ(p.map.referenceHz, 432.5);  // the frequency keeps its fraction
    EXPECT_EQ(p.map.octaveDegree, 12);
    // The count covers the entry lines read, the unmapped ones included, and not the map size of
    // 12.
    EXPECT_EQ(p.map.count, 5);
    EXPECT_EQ(p.result.mapEntries, 5);
    const int expected[12] = {0, -1, 2, -1, 4, -1, -1, -1, -1, -1, -1, -1};  // missing entries unmapped
    for (int i = 0; i < 12; ++i) EXPECT_EQ(p.map.mapping[i], expected[i]) << i;

    // Entries beyond the map size are not read; a size-0 map reads none.
    const Parsed linear = parse(kbm("0", "0", "127", "60", "60", "261.0", "0", {"junk"}));
    // "junk" would be refused as an entry, so success shows that it was never parsed.
    ASSERT_TRUE(linear.ok) << linear.result.message;
    EXPECT_EQ(linear.map.count, 0);
    EXPECT_EQ(linear.map.octaveDegree, 0);
    // The same holds for "zz" behind a map of size 1. The octave degree -0.9 is cut toward zero
    // and becomes 0, not -1.
    const Parsed negative = parse(kbm("1", "0", "127", "60", "60", "261.0", "-0.9", {"0", "zz"}));
    ASSERT_TRUE(negative.ok);
    EXPECT_EQ(negative.map.octaveDegree, 0);
}

TEST(KeyboardMap, ReportsEveryRefusal) {
    struct Row {
        std::string text;
        const char* message;
    };
    // The order of notes counts as well as their range: first 100 with last 50 is refused. Entries
    // are stricter than the header, so "1.0" fails although a size of "12.9" is accepted. "-1"
    // fails too, even though -1 is how an unmapped key is stored: in the text, x is the way to
    // write it.
    const Row rows[] = {
        {"", "empty file"},
        {kbm("12", "0", "127", "60", "69", "440Hz", "12"), "malformed keyboard-map header"},
        {kbm("twelve", "0", "127", "60", "69", "440", "12"), "malformed keyboard-map header"},
        {"! only\n12\n0\n127\n60\n", "keyboard map has fewer than seven header values"},
        {kbm("513", "0", "127", "60", "69", "440", "12"), "map size out of range"},
        {kbm("-1", "0", "127", "60", "69", "440", "12"), "map size out of range"},
        {kbm("1e300", "0", "127", "60", "69", "440", "12"), "map size out of range"},
        {kbm("12", "0", "128", "60", "69", "440", "12"), "first/last MIDI note out of range"},
        {kbm("12", "-1", "127", "60", "69", "440", "12"), "first/last MIDI note out of range"},
        {kbm("12", "100", "50", "60", "69", "440", "12"), "first/last MIDI note out of range"},
        {kbm("12", "0", "127", "128", "69", "440", "12"), "middle/reference note out of range"},
        {kbm("12", "0", "127", "60", "-1", "440", "12"), "middle/reference note out of range"},
        {kbm("12", "0", "127", "60", "69", "0", "12"), "reference frequency out of range"},
        {kbm("12", "0", "127", "60", "69", "-440", "12"), "reference frequency out of range"},
        {kbm("12", "0", "127", "60", "69", "10000000.5", "12"), "reference frequency out of range"},
        {kbm("12", "0", "127", "60", "69", "440", "1025"), "formal-octave degree out of range"},
        {kbm("12", "0", "127", "60", "69", "440", "-1025"), "formal-octave degree out of range"},
        {kbm("3", "0", "127", "60", "69", "440", "12", {"0", "y"}), "mapping entry is neither a degree nor 'x'"},
        {kbm("3", "0", "127", "60", "69", "440", "12", {"-1"}), "mapping entry is neither a degree nor 'x'"},
        {kbm("3", "0", "127", "60", "69", "440", "12", {"1.0"}), "mapping entry is neither a degree nor 'x'"},
        {kbm("3", "0", "127", "60", "69", "440", "12", {"1025"}), "mapping degree out of range"},
    };
    for (const Row& r : rows) {
        const Parsed p = parse(r.text);
        EXPECT_FALSE(p.ok) << r.text;
        EXPECT_FALSE(p.map.valid);
        ASSERT_NE(p.result.message, nullptr) << r.text;
        EXPECT_STREQ(p.result.message, r.message) << r.text;
    }

    ov::KeyboardMap map;
    ov::TuningResult result{};
    // Null is refused even with a length of 5, before any byte is read.
    EXPECT_FALSE(ov::parseKeyboardMap(nullptr, 5, &map, &result));
    EXPECT_STREQ(result.message, "no text");
    // One byte over the limit, filled with blank lines. The message names the size and not the
    // missing header, so the size check comes first.
    std::vector<char> big(ov::kMaxTuningTextBytes + 1, '\n');
    EXPECT_FALSE(ov::parseKeyboardMap(big.data(), big.size(), &map, &result));
    EXPECT_STREQ(result.message, "file too large");
}

TEST(KeyboardMap, LimitsAreInclusive) {
    // Several limits are met at once: size 512, middle note 127, reference note 0, 10000000 Hz,
    // octave degree -1024 and mapping degree 1024. Each is the last accepted value; the refusal
    // rows above go just beyond them.
    const Parsed p = parse(kbm("512", "0", "127", "127", "0", "10000000", "-1024", {"1024", "0"}));
    ASSERT_TRUE(p.ok) << p.result.message;
    EXPECT_EQ(p.map.mapSize, 512);
    EXPECT_EQ(p.map.mapping[0], 1024);
    // Slot 511 is the last of the 512, and with two entries given it must still be filled in as
    // unmapped.
    EXPECT_EQ(p.map.mapping[511], -1);
    EXPECT_EQ(p.map.referenceHz, 1e7);
}

}  // namespace

}  // namespace keyboard_map_test
