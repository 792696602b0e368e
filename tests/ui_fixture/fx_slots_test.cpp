// The page fixture's effect slot section: the engine's slot table, row for row, written so
// that it reads back exactly.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "fx_slots.h"
#include "patches/PatchJson.h"
#include "ov_api.h"

namespace fx_slots_test {

using ui_fixture::FxSlotRow;

TEST(FxSlots, OneRowPerSlotTypeEachWithItsOwnRegisteredPositionParameter) {
    // The deleter is part of the pointer type, so the engine is destroyed even when an ASSERT
    // below leaves the test early.
    const std::unique_ptr<OvEngine, decltype(&ov_destroy)> engine(ov_create(44100.0), &ov_destroy);
    ASSERT_NE(engine, nullptr);
    const std::string json = ov_params_json(engine.get());
    juce::var registry;
    ASSERT_TRUE(parseJsonBytes(json.data(), json.size(), registry).wasOk());
    std::set<std::string> registered;
    // getArray points into registry, which must therefore outlive the loop. The ids are copied out
    // as strings.
    for (const juce::var& entry : *registry.getArray()) registered.insert(entry["id"].toString().toStdString());

    const std::vector<FxSlotRow> rows = ui_fixture::engineFxSlots();
    ASSERT_EQ(rows.size(), 11u);
    // The literal 11 pins the table's size, and the API's own count must agree with it, so adding
    // a slot type means updating this test.
    EXPECT_EQ(static_cast<int32_t>(rows.size()), ov_fx_slot_count());
    std::set<std::string> ids;
    std::set<std::string> positions;
    for (const FxSlotRow& row : rows) {
        EXPECT_FALSE(row.name.empty()) << row.id;
        // insert reports false in second for a value already present, so the same call collects
        // the id and catches a duplicate.
        EXPECT_TRUE(ids.insert(row.id).second) << row.id;
        EXPECT_TRUE(positions.insert(row.posParam).second) << row.posParam;
        EXPECT_TRUE(registered.count(row.posParam)) << row.posParam;
    }
    // The set holds the ids of all rows by now, so a single lookup rules out an empty one.
    EXPECT_FALSE(ids.count(""));
}

TEST(FxSlots, TheSectionIsOneObjectPerLineAndReadsBackRowForRow) {
    // These rows hold the two characters that need escaping: the quotes must come out as \" and
    // the single backslash after b as two. Unescaped, either would corrupt the string.
    const std::vector<FxSlotRow> rows = {{"a", "A \"quoted\"", "a_pos"}, {"b\\", "B", "b_pos"}};
    std::string out;
    ui_fixture::appendFxSlots(out, rows, "    ");
    EXPECT_EQ(out,
              "[\n"
              R"(    {"id":"a","name":"A \"quoted\"","posParam":"a_pos"},)"
              "\n"
              R"(    {"id":"b\\","name":"B","posParam":"b_pos"})"
              "\n  ]");

    // The engine's real rows go through the writer and the parser, which checks the content
    // independently of the fixed layout above.
    const std::vector<FxSlotRow> engineRows = ui_fixture::engineFxSlots();
    std::string section;
    ui_fixture::appendFxSlots(section, engineRows, "  ");
    juce::var parsed;
    ASSERT_TRUE(parseJsonBytes(section.data(), section.size(), parsed).wasOk());
    // The loop indexes both lists by i, so a length mismatch has to stop the test here.
    ASSERT_EQ(static_cast<size_t>(parsed.size()), engineRows.size());
    for (size_t i = 0; i < engineRows.size(); ++i) {
        const juce::var& row = parsed[static_cast<int>(i)];
        EXPECT_EQ(row["id"].toString().toStdString(), engineRows[i].id);
        EXPECT_EQ(row["name"].toString().toStdString(), engineRows[i].name);
        EXPECT_EQ(row["posParam"].toString().toStdString(), engineRows[i].posParam);
    }
}

}  // namespace fx_slots_test
