// Tuning texts read the same whatever the process's locale: with a locale
// whose decimal point is a comma installed as the C locale and as the C++
// global locale, every decimal, Scala and AnaMark text below gives exactly
// the result it gives under "C". The C locale is built into the build tree
// from the system's locale sources (ORVANE_TEST_LOCALES); the C++ one is the
// classic locale with a comma's number punctuation (a named C++ locale from
// that folder would go through newlocale, which keeps the folder's path
// allocated for good when LOCPATH is set).
#include <gtest/gtest.h>
#include "test_paths.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "tuning/anamark_tun.h"
#include "tuning/parse_decimal.h"
#include "tuning/scala_tuning.h"
#include "tuning_test_support.h"

namespace decimal_locale_test {

namespace {

using tuning_test::scl;

constexpr const char* kCommaLocale = "de_DE.UTF-8";

// German number punctuation: "1.000,5".
class CommaPunctuation : public std::numpunct<char> {
protected:
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

struct Outcome {
    bool ok = false;
    double value = 0.0;
    long consumed = -1;
    ov::NoteFrequencyTable table;
    std::string message;

    bool operator==(const Outcome& o) const {
        return ok == o.ok && value == o.value && consumed == o.consumed && message == o.message &&
               std::memcmp(table.hz, o.table.hz, sizeof table.hz) == 0;
    }
};

const char* const kDecimals[] = {"701.955", "-100.0", ".5", "5.", "1e-2", "1E3", "261.6255653005986",
                                 "1,5",     "0,25",   "1.000,5"};
const std::string kScales[][2] = {
    {scl("3", {"386.3137", "701.955", "2/1"}), ""},
    {scl("2", {"0.5", "1200.000"}), ""},
    {scl("1", {"1,5"}), ""},  // a comma is no decimal point: not a pitch
    {scl("12", {"100.0", "200.0", "300.0", "400.0", "500.0", "600.0", "700.0", "800.0", "900.0", "1000.0", "1100.0",
                "2/1"}),
     "! map\n12\n0\n127\n60\n69\n432.125\n12\n0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n"},
};
const char* const kTunTexts[] = {
    "[Tuning]\nnote 69 = 6900.5\nnote 70 = 7050.25\n",
    "[Exact Tuning]\nBaseFreq = 261.6255653\nnote 0 = 0.0\nnote 1 = 111.731\nnote 2 = 1200.0\n",
    "[Exact Tuning]\nBaseFreq = 261,63\nnote 0 = 0\nnote 1 = 99,5\nnote 2 = 1200\n",
    "[Functional Tuning]\nInitEqual = (60, 261.63)\nnote 61 = \"#>-1 % 100.5 * 1.5\"\n",
};

std::vector<Outcome> readAll() {
    std::vector<Outcome> all;
    for (const char* text : kDecimals) {
        Outcome o;
        const char* numberEnd = nullptr;
        o.ok = ov::parseDecimal(text, text + std::strlen(text), &o.value, &numberEnd);
        o.consumed = o.ok ? numberEnd - text : -1;
        all.push_back(o);
    }
    for (const auto& s : kScales) {
        Outcome o;
        ov::TuningResult r;
        o.ok = ov::loadScala(s[0].data(), s[0].size(), s[1].empty() ? nullptr : s[1].data(), s[1].size(), &o.table, &r);
        o.message = r.message != nullptr ? r.message : "";
        all.push_back(o);
    }
    for (const char* text : kTunTexts) {
        Outcome o;
        ov::TuningResult r;
        o.ok = ov::loadTun(text, &o.table, &r);
        o.message = r.message != nullptr ? r.message : "";
        all.push_back(o);
    }
    return all;
}

TEST(DecimalLocale, TuningTextsReadTheSameUnderACommaDecimalPoint) {
    const std::vector<Outcome> underC = readAll();
    EXPECT_TRUE(underC[0].ok && underC[0].value == 701.955);
    EXPECT_TRUE(underC[7].ok && underC[7].value == 1.0 && underC[7].consumed == 1);  // "1,5" reads 1

    ASSERT_EQ(setenv("LOCPATH", ORVANE_TEST_LOCALES, 1), 0);
    ASSERT_NE(std::setlocale(LC_ALL, kCommaLocale), nullptr) << "no " << kCommaLocale << " in " ORVANE_TEST_LOCALES;
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPunctuation));
    // Both locales really read commas now: a reader built on them would fail.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    EXPECT_EQ(std::strtod("701.955", nullptr), 701.0);
    double streamed = 0.0;
    std::istringstream("701,955") >> streamed;
    EXPECT_EQ(streamed, 701.955);

    const std::vector<Outcome> underComma = readAll();
    std::locale::global(previous);
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");

    ASSERT_EQ(underComma.size(), underC.size());
    for (size_t i = 0; i < underC.size(); ++i) EXPECT_TRUE(underComma[i] == underC[i]) << "text " << i;
    size_t loaded = 0;
    for (const Outcome& o : underC) loaded += o.ok ? 1 : 0;
    EXPECT_GE(loaded, std::size(kDecimals) + std::size(kTunTexts));  // the cases mostly read: not all refusals
}

}  // namespace

}  // namespace decimal_locale_test
