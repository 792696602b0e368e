// Compares the whole parameter registry with a golden table kept beside the
// tests (data/registry_golden.tsv): one row per parameter in index order with
// identifier, display name, range, default, unit, choice labels and marks.
// The table is written independently of the declarations, so a slip in either
// shows up here as a per-field difference. Stored patches address parameters
// by index and choice values by label position, so every field matters.

#include <gtest/gtest.h>
#include "test_paths.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace registry_golden_test {

namespace {

constexpr int kExpectedParamCount = 897;
constexpr size_t kMaxReportedMismatches = 50;

// The one default the declaration pass computes rather than states (an LFO
// rate amount derived through logarithms); its decimal is rounded.
constexpr const char* kComputedDefaultId = "lfo_tune_amt";
constexpr float kComputedDefaultTolerance = 1e-5f;

struct GoldenRow {
    int index = -1;
    std::string id;
    std::string name;
    std::string min;
    std::string max;
    std::string def;
    std::string unit;
    std::vector<std::string> labels;
    std::vector<std::string> marks;
};

std::vector<std::string> splitKeepEmpty(const std::string& text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(sep, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

std::vector<std::string> splitList(const std::string& text) {
    if (text.empty()) return {};
    return splitKeepEmpty(text, '|');
}

// Loads the table; a malformed line is a fault of the table itself and is
// reported through the error string.
std::vector<GoldenRow> loadGolden(std::string& error) {
    const std::string path = ORVANE_TEST_DATA "/registry_golden.tsv";
    std::ifstream in(path);
    if (!in) {
        error = "cannot open " + path;
        return {};
    }
    std::vector<GoldenRow> rows;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> f = splitKeepEmpty(line, '\t');
        if (f.size() != 9) {
            error = "line " + std::to_string(lineNo) + ": expected 9 columns, got " + std::to_string(f.size());
            return {};
        }
        GoldenRow row;
        row.index = std::atoi(f[0].c_str());
        row.id = f[1];
        row.name = f[2];
        row.min = f[3];
        row.max = f[4];
        row.def = f[5];
        row.unit = f[6];
        row.labels = splitList(f[7]);
        row.marks = splitList(f[8]);
        if (row.index != static_cast<int>(rows.size())) {
            error = "line " + std::to_string(lineNo) + ": index " + f[0] + " out of sequence";
            return {};
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

bool parseFloat(const std::string& text, float& out) {
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size();
}

std::string show(float x) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(x));
    return buf;
}

std::string quote(const char* s) {
    return s == nullptr ? "(null)" : "\"" + std::string(s) + "\"";
}

// Collects differences so that one run lists every wrong field, not only the first.
class MismatchLog {
public:
    void add(const GoldenRow& row, const std::string& field, const std::string& got, const std::string& want) {
        ++total_;
        if (lines_.size() < kMaxReportedMismatches) {
            lines_.push_back("[" + std::to_string(row.index) + "] " + row.id + " " + field + ": registry " + got +
                             ", golden " + want);
        }
    }
    void note(const std::string& text) {
        ++total_;
        if (lines_.size() < kMaxReportedMismatches) lines_.push_back(text);
    }
    bool empty() const { return total_ == 0; }
    std::string report() const {
        std::ostringstream out;
        out << total_ << " mismatch(es) against the golden registry:\n";
        for (const std::string& l : lines_) out << "  " << l << "\n";
        if (total_ > lines_.size()) out << "  ... and " << (total_ - lines_.size()) << " more\n";
        return out.str();
    }

private:
    std::vector<std::string> lines_;
    size_t total_ = 0;
};

void compareText(MismatchLog& log, const GoldenRow& row, const char* field, const char* got, const std::string& want) {
    if (got == nullptr || want != got) log.add(row, field, quote(got), quote(want.c_str()));
}

void compareFloat(MismatchLog& log, const GoldenRow& row, const char* field, float got, const std::string& want,
                  float tolerance) {
    float expected = 0.0f;
    if (!parseFloat(want, expected)) {
        log.add(row, field, show(got), "unparsable \"" + want + "\"");
        return;
    }
    const bool same = tolerance > 0.0f ? std::fabs(got - expected) <= tolerance : got == expected;
    if (!same) log.add(row, field, show(got), want);
}

void compareList(MismatchLog& log, const GoldenRow& row, const char* field, const char* const* got, int32_t gotCount,
                 const std::vector<std::string>& want) {
    if (gotCount != static_cast<int32_t>(want.size())) {
        log.add(row, std::string(field) + " count", std::to_string(gotCount), std::to_string(want.size()));
        return;
    }
    if (gotCount > 0 && got == nullptr) {
        log.add(row, field, "null array", std::to_string(want.size()) + " entries");
        return;
    }
    for (int32_t k = 0; k < gotCount; ++k) {
        compareText(log, row, (std::string(field) + "[" + std::to_string(k) + "]").c_str(), got[k], want[k]);
    }
}

class RegistryGolden : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        golden_ = loadGolden(error);
        ASSERT_TRUE(error.empty()) << error;
        ASSERT_EQ(static_cast<int>(golden_.size()), kExpectedParamCount) << "golden table is incomplete";
        engine_ = std::make_unique<ov::Engine>();
    }

    const Params& params() const { return engine_->params(); }

    std::vector<GoldenRow> golden_;
    // On the heap: the engine is a large object.
    std::unique_ptr<ov::Engine> engine_;
};

TEST_F(RegistryGolden, EveryDescriptorMatchesTheGoldenTable) {
    const Params& p = params();
    EXPECT_EQ(p.count(), kExpectedParamCount);

    MismatchLog log;
    const int shared = std::min(p.count(), static_cast<int32_t>(golden_.size()));
    if (p.count() < static_cast<int32_t>(golden_.size())) {
        log.note("registry holds " + std::to_string(p.count()) + " parameters: golden rows " +
                 std::to_string(p.count()) + ".." + std::to_string(golden_.size() - 1) + " (" + golden_[shared].id +
                 " onwards) are missing");
    } else if (p.count() > static_cast<int32_t>(golden_.size())) {
        log.note("registry holds " + std::to_string(p.count() - golden_.size()) +
                 " parameters beyond the golden table, the first being " + quote(p.spec(shared).id));
    }

    for (int i = 0; i < shared; ++i) {
        const GoldenRow& row = golden_[i];
        const ParamDef& d = p.spec(i);
        const float defTolerance = row.id == kComputedDefaultId ? kComputedDefaultTolerance : 0.0f;
        compareText(log, row, "id", d.id, row.id);
        compareText(log, row, "name", d.name, row.name);
        compareFloat(log, row, "min", d.min, row.min, 0.0f);
        compareFloat(log, row, "max", d.max, row.max, 0.0f);
        compareFloat(log, row, "def", d.def, row.def, defTolerance);
        compareText(log, row, "unit", d.unit, row.unit);
        compareList(log, row, "choices", d.choices, d.choiceCount, row.labels);
        compareList(log, row, "marks", d.marks, d.markCount, row.marks);
    }
    EXPECT_TRUE(log.empty()) << log.report();
}

TEST_F(RegistryGolden, EveryParameterStartsAtItsDefault) {
    const Params& p = params();
    ASSERT_EQ(p.count(), kExpectedParamCount) << "registry not fully declared";

    MismatchLog log;
    for (int i = 0; i < p.count(); ++i) {
        const GoldenRow& row = golden_[i];
        const float defTolerance = row.id == kComputedDefaultId ? kComputedDefaultTolerance : 0.0f;
        compareFloat(log, row, "initial value", p.get(i), row.def, defTolerance);
    }
    EXPECT_TRUE(log.empty()) << log.report();
}

// The engine finds its jack selectors by the identity of the label array, not by
// its text: every modulation jack must point at the one jack list, the sample and
// hold clock at its own list (same sources, "INTERNAL" first), and the audio
// patch points at the one audio-source list. A parameter given an equal-looking
// copy of a list would pass the text comparison yet drop out of the jack scan.
TEST_F(RegistryGolden, SharedSourceListsAreOneArrayEach) {
    const Params& p = params();
    ASSERT_EQ(p.count(), kExpectedParamCount) << "registry not fully declared";

    const auto joined = [](const std::vector<std::string>& labels) {
        std::string s;
        for (const std::string& l : labels) s += l + "|";
        return s;
    };
    const auto labelsOf = [this](const std::string& id) {
        for (const GoldenRow& row : golden_) {
            if (row.id == id) return row.labels;
        }
        ADD_FAILURE() << id << " is not in the golden table";
        return std::vector<std::string>{};
    };
    // The clock's list is the jack list with "INTERNAL" in place of "OFF".
    const std::vector<std::string> shClockLabels = labelsOf("sh_clock");
    ASSERT_EQ(shClockLabels.size(), 51u);
    ASSERT_EQ(shClockLabels.front(), "INTERNAL");
    std::vector<std::string> jackLabels = shClockLabels;
    jackLabels.front() = "OFF";
    const std::vector<std::string> audioLabels = labelsOf("shape1_in");
    ASSERT_EQ(audioLabels.size(), 18u);
    const std::string shClockText = joined(shClockLabels);
    const std::string jackText = joined(jackLabels);
    const std::string audioText = joined(audioLabels);

    struct Group {
        const char* name;
        std::string text;
        size_t expectedMembers;
        std::map<const char* const*, std::vector<std::string>> arrays;
        size_t members = 0;
    };
    // 16 modulation jacks besides the clock; 6 patch points and 4 FM inputs.
    Group groups[] = {
        {"jack", jackText, 16, {}, 0}, {"S&H clock", shClockText, 1, {}, 0}, {"audio source", audioText, 10, {}, 0}};
    for (int i = 0; i < p.count(); ++i) {
        const std::string text = joined(golden_[i].labels);
        for (Group& g : groups) {
            if (text != g.text) continue;
            g.arrays[p.spec(i).choices].push_back(golden_[i].id);
            ++g.members;
        }
    }

    std::map<const char* const*, const char*> owner;
    for (const Group& g : groups) {
        EXPECT_EQ(g.members, g.expectedMembers) << g.name << " list users in the golden table";
        std::string users;
        for (const auto& [array, ids] : g.arrays)
            users += "\n  array used by " + ids.front() + " and " + std::to_string(ids.size() - 1) + " more";
        EXPECT_EQ(g.arrays.size(), 1u) << "the " << g.name << " list is spread over several arrays:" << users;
        for (const auto& [array, ids] : g.arrays) {
            const auto [it, fresh] = owner.emplace(array, g.name);
            EXPECT_TRUE(fresh) << "the " << g.name << " list shares its array with the " << it->second << " list";
        }
    }
}

}  // namespace

}  // namespace registry_golden_test
