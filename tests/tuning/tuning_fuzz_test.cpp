// Hostile-text robustness of the tuning parsers: a deterministic random-mutation loop over valid
// seed texts. Every input must come back either as a complete, sounding table or as a refusal
// with one of the documented messages and an empty table. Built with the sanitizers
// (ORVANE_SANITIZE), the exact-size buffers also catch any read past the given length.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tuning/anamark_tun.h"
#include "tuning/builtin_scales.h"
#include "tuning/parse_decimal.h"
#include "tuning/scala_tuning.h"
#include "tuning_test_support.h"

namespace tuning_fuzz_test {

namespace {

// Each of the three tests runs this many inputs. The floor on accepted tuning texts scales with
// it: 5000 / 10 means more than 500 must load.
constexpr int kInputsPerParser = 5000;

// Tokens that steer mutations towards the parsers' decisions ("" inserts a NUL).
const char* const kTokens[] = {
    "\n", "\r\n", "!", " ", "\t", "", "/", ".", "x", "X", "0", "1", "-", "+", "e", "E",
    "1e300", "1e-300", "99999999999", "1024", "1025", "512", "127", "128", "3/2", "0/1", "701.955", "[", "]", "=",
    ";", "#", "%", "*", ">", "(", ")", ",", "\"", "note 60", "note 127", "InitEqual", "BaseFreq", "[Tuning]\n",
    "[Exact Tuning]\n", "[Functional Tuning]\n", "[Scale Begin]\n", "#>-1", "%100", "/0",
};

// All random choices come from one generator whose state carries over from call to call. Input i
// therefore depends on every draw before it, and a failure is reproduced by running the loop from
// its start with the same seed. Adding, removing or reordering a draw changes all later inputs.
class Mutator {
public:
    explicit Mutator(uint32_t seed) : rng_(seed) {}

    // Returns a value in 0..n-1. For n = 0 it returns 0 without drawing, which avoids a division
    // by zero. Plain modulo is slightly uneven, but unlike the standard distributions it gives the
    // same numbers with every library.
    uint32_t below(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(rng_() % n); }

    std::string mutate(std::string s) {
        // One to eight edits, each applied to the result of the one before, so damage can pile up
        // in one text.
        const uint32_t steps = 1 + below(8);
        for (uint32_t i = 0; i < steps; ++i) {
            // The + 1 lets the position equal the length, so insertions can also append. It is
            // drawn afresh each step because the length keeps changing, and an empty string gives
            // 0.
            const uint32_t at = below(static_cast<uint32_t>(s.size()) + 1);
            switch (below(6)) {
                case 0:  // overwrite one byte with anything
                    // A position equal to the length wraps to byte 0. The empty check comes first
                    // because the modulo would otherwise divide by zero.
                    if (!s.empty()) s[at % s.size()] = static_cast<char>(below(256));
                    break;
                case 1: {  // insert a steering token
                    const char* t = kTokens[below(sizeof kTokens / sizeof kTokens[0])];
                    // The empty token needs its own branch: building a string from it would insert
                    // nothing, while this inserts one real NUL byte.
                    s.insert(at, t[0] == '\0' ? std::string(1, '\0') : std::string(t));
                    break;
                }
                case 2: {  // delete a range
                    const uint32_t n = below(16);
                    // erase stops at the end of the string, so a count larger than the remainder
                    // is fine. A count of 0 leaves the text as it was.
                    if (at < s.size()) s.erase(at, n);
                    break;
                }
                case 3: {  // duplicate a range
                    if (s.empty()) break;
                    const uint32_t from = below(static_cast<uint32_t>(s.size()));
                    const uint32_t n = below(64);
                    // substr makes a copy first, so the source range may overlap the insertion
                    // point. It is also clipped at the end: from 4 with n = 10 on "abcdef" copies
                    // "ef".
                    s.insert(at, s.substr(from, n));
                    break;
                }
                case 4:  // truncate
                    // The position is at most the length, so this can only shorten the text or
                    // leave it alone, never pad it.
                    s.resize(at);
                    break;
                default: {  // a run of digits
                    std::string digits;
                    // Zero to 29 digits, enough to exceed both a 64-bit integer and the 19
                    // significant digits the decimal reader keeps.
                    for (uint32_t k = below(30); k > 0; --k) digits += static_cast<char>('0' + below(10));
                    s.insert(at, digits);
                    break;
                }
            }
        }
        return s;
    }

private:
    std::mt19937 rng_;
};

// DBL_MIN is the smallest normal double, so zero, negative and subnormal frequencies all fail. NaN
// needs the isfinite test, because comparing it with DBL_MIN is false.
bool isSounding(const ov::NoteFrequencyTable& t) {
    if (!t.resolved || t.isDefault) return false;
    for (double f : t.hz) {
        if (!std::isfinite(f) || f < DBL_MIN) return false;
    }
    return true;
}

// The common contract of a load: success means a sounding table and no message; failure means
// one of the listed messages and an empty table.
::testing::AssertionResult keptContract(bool ok, const ov::NoteFrequencyTable& table, const ov::TuningResult& r,
                                        const std::set<std::string>& messages) {
    // Checked first, so that below this line ok stands for both the return value and the result
    // field.
    if (ok != r.ok) return ::testing::AssertionFailure() << "return value and ok disagree";
    if (ok) {
        if (r.message != nullptr) return ::testing::AssertionFailure() << "message on success: " << r.message;
        if (!isSounding(table)) return ::testing::AssertionFailure() << "success without a sounding table";
        return ::testing::AssertionSuccess();
    }
    // Must come before the lookup, which builds a std::string from the pointer and may not be
    // given null.
    if (r.message == nullptr) return ::testing::AssertionFailure() << "failure without a message";
    if (messages.count(r.message) == 0) return ::testing::AssertionFailure() << "unknown message: " << r.message;
    if (!tuning_test::isEmptyTable(table)) return ::testing::AssertionFailure() << "failure left table data";
    return ::testing::AssertionSuccess();
}

// Matching is by exact text, so a new or reworded message from the loader fails the test until it
// is listed here.
const std::set<std::string> kScalaMessages = {
    "no text", "empty file", "file too large", "no description line", "no note count line",
    "note count is not a number", "scale declares no degrees", "scale has too many degrees",
    "malformed cents value", "malformed ratio", "ratio must be positive", "pitch is neither cents nor a ratio",
    "pitch value out of range", "fewer pitch lines than the file declares",
    // keyboard map
    "malformed keyboard-map header", "keyboard map has fewer than seven header values", "map size out of range",
    "first/last MIDI note out of range", "middle/reference note out of range", "reference frequency out of range",
    "formal-octave degree out of range", "mapping entry is neither a degree nor 'x'", "mapping degree out of range",
    // resolution
    "no scale", "no keyboard map", "map size resolves to zero", "the reference note is unmapped",
    "resolved pitch out of range", "no key in the mapping sounds", "resolved a non-finite or non-positive frequency"};

const std::set<std::string> kTunMessages = {"no text", "no [Tuning], [Exact Tuning] or [Functional Tuning] section",
                                            "resolved a non-finite or non-positive frequency"};

// Entries without Scala text are skipped. The added seed mixes an exponent form, a bare integer
// and plain cents, so mutations start from each of these forms.
std::vector<std::string> scaleSeeds() {
    std::vector<std::string> seeds;
    for (const ov::BuiltinScale& b : ov::kBuiltinScales) {
        if (b.scalaText != nullptr) seeds.emplace_back(b.scalaText);
    }
    seeds.push_back("! c\nDesc\n 3\n 1.0e3\n 3\n 1200.0\n");
    return seeds;
}

// The tests pick a seed with a literal 4, and a literal 3 for the tuning texts below, so a seed
// added to either list is not used until that number is raised.
const char* const kMapSeeds[] = {
    "! m.kbm\n12\n0\n127\n60\n69\n440.0\n12\n! map\n0\nx\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n",
    "7\n21\n108\n60\n60\n261.6\n12\n0\n2\n4\n5\n7\n9\n11\n",
    "0\n0\n127\n60\n60\n1e-300\n-3\n",
    "4\n0\n127\n60\n62\n300.0\n1\nx\nx\n0\nx\n",
};

const char* const kTunSeeds[] = {
    "[Scale Begin]\nFormat = \"AnaMark-TUN\"\nFormatVersion = 200\n[Tuning]\nnote 69 = 6900\n[Exact Tuning]\n"
    "BaseFreq = 8.1757989156\nnote 0 = 0\nnote 12 = 1200\nnote 7 = 701.955\n[Scale End]\n",
    "[Functional Tuning]\nInitEqual = (69, 440)\nnote 61 = \"#>-1 % 100\"\nnote 62 = \"#=69 *3 /2 +1\"\n",
    "; comment\n[Tuning]\nnote 0 = 0\nnote 127 = 12700\n[Mapping]\n[Assignment]\n[Info]\nName = x\n",
};

TEST(TuningFuzz, ScalaScaleAndMapSurviveHostileText) {
    Mutator m(0x5ca1a);
    const std::vector<std::string> seeds = scaleSeeds();
    int clean = 0;
    for (int i = 0; i < kInputsPerParser; ++i) {
        const std::string scale = m.mutate(seeds[m.below(static_cast<uint32_t>(seeds.size()))]);
        // Half the inputs come with a mutated map, a quarter with an intact one, the rest without.
        std::string map;
        const uint32_t mode = m.below(4);
        // Mutation can leave the map empty. It is then passed as null, just like the mode without
        // a map.
        if (mode < 2) map = m.mutate(kMapSeeds[m.below(4)]);
        if (mode == 2) map = kMapSeeds[m.below(4)];
        // A std::string keeps a terminator after its last character, which would hide a read one
        // byte too far. The vector has no such spare byte.
        const std::vector<char> scaleBuffer(scale.begin(), scale.end());
        const std::vector<char> mapBuffer(map.begin(), map.end());

        ov::NoteFrequencyTable table;
        ov::TuningResult result{};
        const bool ok = ov::loadScala(scaleBuffer.data(), scaleBuffer.size(),
                                      mapBuffer.empty() ? nullptr : mapBuffer.data(), mapBuffer.size(), &table,
                                      &result);
        ASSERT_TRUE(keptContract(ok, table, result, kScalaMessages)) << "input " << i;

        ov::ScalaScale parsed;
        ov::TuningResult scaleResult{};
        // The loader hands back only the table, so the scale is parsed again to check its own
        // limits: the degree count, a terminated description and pitches within a million cents
        // either way.
        if (ov::parseScala(scaleBuffer.data(), scaleBuffer.size(), &parsed, &scaleResult)) {
            ASSERT_GE(parsed.count, 1);
            ASSERT_LE(parsed.count, ov::ScalaScale::kMaxDegrees);
            ASSERT_LT(std::strlen(parsed.description), sizeof parsed.description);
            for (int k = 1; k <= parsed.count; ++k) ASSERT_LE(std::fabs(parsed.cents[k]), 1000000.0);
        }
        // A failed ASSERT leaves the test body at once, so this counts inputs that passed every
        // check above.
        ++clean;
    }
    EXPECT_EQ(clean, kInputsPerParser);
    RecordProperty("clean_inputs", clean);
}

TEST(TuningFuzz, AnamarkSurvivesHostileText) {
    Mutator m(0x7a3);
    int clean = 0;
    int accepted = 0;
    for (int i = 0; i < kInputsPerParser; ++i) {
        const std::string text = m.mutate(kTunSeeds[m.below(3)]);
        // loadTun reads to the first NUL; the exact-size buffer ends right after the terminator.
        std::vector<char> buffer(text.begin(), text.end());
        // A NUL inserted by a mutation ends the text earlier, and the bytes after it are then not
        // part of the input.
        buffer.push_back('\0');
        ov::NoteFrequencyTable table;
        ov::TuningResult result{};
        const bool ok = ov::loadTun(buffer.data(), &table, &result);
        ASSERT_TRUE(keptContract(ok, table, result, kTunMessages)) << "input " << i;
        accepted += ok ? 1 : 0;
        ++clean;
    }
    EXPECT_EQ(clean, kInputsPerParser);
    // Without this floor, a loader that refused everything with a listed message would pass.
    EXPECT_GT(accepted, kInputsPerParser / 10);  // the mutations still reach the resolving paths
    RecordProperty("clean_inputs", clean);
}

TEST(TuningFuzz, DecimalReaderStaysInsideItsSpan) {
    Mutator m(0xdec);
    // The fourth seed has 23 integer digits, a fraction and an exponent, so digit dropping and
    // exponent handling meet in one number.
    const char* const seeds[] = {"701.955", "-1.5e-3", "261.6255653005986", "12345678901234567890123.5e-20", "0.0"};
    int clean = 0;
    for (int i = 0; i < kInputsPerParser; ++i) {
        const std::string text = m.mutate(seeds[m.below(5)]);
        const std::vector<char> buffer(text.begin(), text.end());
        const char* begin = buffer.data();
        const char* end = begin + buffer.size();
        double v = 0.0;
        const char* numberEnd = nullptr;
        if (ov::parseDecimal(begin, end, &v, &numberEnd)) {
            ASSERT_TRUE(std::isfinite(v)) << text;
        }
        // An empty vector may have a null data pointer, which leaves no span to compare with.
        // Otherwise the end pointer is checked on refusals too: it starts as null, so the reader
        // has to set it even when it returns false.
        if (begin != nullptr) {
            ASSERT_GE(numberEnd, begin);
            ASSERT_LE(numberEnd, end);
        }
        ++clean;
    }
    EXPECT_EQ(clean, kInputsPerParser);
}

}  // namespace

}  // namespace tuning_fuzz_test
