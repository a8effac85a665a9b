// The part names under the picker's pictures: broken between words or CJK characters, at one
// size for every cell, never below the smallest readable one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenes/build_scene/build_panels.h"
#include "scenes/build_scene/picker_label.h"

namespace apo::design {
namespace {

TEST(PickerLabel, LongNamesTakeTwoLinesBrokenBetweenWords) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"Parachute", {"Parachute"}},
        {"Two-seat command pod", {"Two-seat", "command pod"}},
        {"Reaction wheel", {"Reaction", "wheel"}},
        {"Docking port", {"Docking port"}},
        {"", {""}},
        // CJK names have no spaces: they break between characters.
        {"双人指令舱", {"双人指令舱"}},
        {"大型液体燃料火箭发动机", {"大型液体燃料火", "箭发动机"}},
    };
    for (const Case& c : cases) {
        const auto lines = WrapLabel(c.name, PickerLabels::kUsualSize, PickerLabels::kWidth);
        EXPECT_EQ(lines, c.lines) << c.name;
        for (const std::string& line : lines) {
            EXPECT_TRUE(line.empty() || line.front() != ' ') << c.name;
            EXPECT_LE(TextEms(line) * PickerLabels::kUsualSize, PickerLabels::kWidth) << c.name;
        }
    }
}

TEST(PickerLabel, OneSizeForAllNamesNeverBelowTheSmallest) {
    // Short names keep the usual size; a name that needs two lines keeps it too.
    EXPECT_FLOAT_EQ(PickerLabelSize({"Parachute", "Two-seat command pod"}),
                    PickerLabels::kUsualSize);
    // A long word shrinks every label, but only to the smallest size.
    const float size = PickerLabelSize({"Parachute", "Superheavylifts"});
    EXPECT_LT(size, PickerLabels::kUsualSize);
    EXPECT_GE(size, PickerLabels::kSmallestSize);
    EXPECT_LE(TextEms("Superheavylifts") * size, PickerLabels::kWidth + 1e-4f);
    EXPECT_FLOAT_EQ(PickerLabelSize({std::string(200, 'x')}), PickerLabels::kSmallestSize);
    // Whatever the name, at most two lines are drawn: the rest runs on in the second.
    const auto lines = LabelLines("one two three four five six seven eight nine ten eleven",
                                  PickerLabels::kSmallestSize);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0] + " " + lines[1], "one two three four five six seven eight nine ten eleven");
    EXPECT_EQ(LabelLines("大型液体燃料火箭发动机", PickerLabels::kUsualSize).size(), 2u);
    EXPECT_EQ(JoinLines({"a", "b"}), "a\nb");
}

}  // namespace
}  // namespace apo::design
