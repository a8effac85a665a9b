// The instruction overlays' rules, the line breaking of their texts and the geometry of their
// panels and arrows, against worked cases.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/settings.h"
#include "platform/prefs/prefs.h"
#include "ui/instruction_panel.h"
#include "ui/instructions.h"
#include "ui/text_wrap.h"

namespace apo::game {
namespace {

using saving::SettingKey;

struct Overlays : ::testing::Test {
    void SetUp() override { prefs::SetGlobal(prefs::PreferenceStore::InMemory()); }
};

TEST_F(Overlays, TheLaunchSetIsSeenOnlyWhenAllThreeAreClosed) {
    // Every order of closing the three: the setting is stored exactly at the third.
    const std::vector<std::vector<Instruction>> orders = {
        {Instruction::Parts, Instruction::ToggleThrottle, Instruction::SlideThrottle},
        {Instruction::SlideThrottle, Instruction::Parts, Instruction::ToggleThrottle},
        {Instruction::ToggleThrottle, Instruction::SlideThrottle, Instruction::Parts}};
    for (const auto& order : orders) {
        saving::SaveSetting(SettingKey::seenGameInstructions, false);
        InstructionOverlays o;
        o.ShowLaunchInstructions(false);
        for (std::size_t i = 0; i < order.size(); ++i) {
            EXPECT_FALSE(saving::LoadSetting(SettingKey::seenGameInstructions)) << i;
            EXPECT_TRUE(o.Showing(order[i]));
            o.Dismiss(order[i]);
            EXPECT_FALSE(o.Showing(order[i]));
        }
        EXPECT_TRUE(saving::LoadSetting(SettingKey::seenGameInstructions));
        EXPECT_FALSE(o.AnyShowing());
    }
}

TEST_F(Overlays, SeenBeforeOnlyTheToggleComesAndOthersDoNotCount) {
    InstructionOverlays o;
    o.ShowLaunchInstructions(true);
    EXPECT_TRUE(o.Showing(Instruction::ToggleThrottle));
    EXPECT_FALSE(o.Showing(Instruction::Parts));
    EXPECT_FALSE(o.Showing(Instruction::SlideThrottle));
    // The map and time-warp overlays are not part of the launch set.
    InstructionOverlays fresh;
    fresh.Show(Instruction::Map);
    fresh.Show(Instruction::Timewarp);
    fresh.Dismiss(Instruction::Map);
    fresh.Dismiss(Instruction::Timewarp);
    EXPECT_FALSE(saving::LoadSetting(SettingKey::seenGameInstructions));
    // Putting away what is not up stores nothing either.
    InstructionOverlays launch;
    launch.ShowLaunchInstructions(false);
    launch.Dismiss(Instruction::Map);
    EXPECT_FALSE(launch.Hide(Instruction::Map));
    EXPECT_FALSE(saving::LoadSetting(SettingKey::seenGameInstructions));
}

// Widths: every byte of ASCII 10 px, every Chinese character 20 px.
float FixedWidth(std::string_view s) {
    float w = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            w += 10;
        } else if ((c & 0xF0) == 0xE0) {
            w += 20;
            i += 2;
        }
    }
    return w;
}

TEST(WrapLines, BreaksAtSpacesBetweenChineseCharactersAndAtNewlines) {
    struct Case {
        std::string text;
        float width;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"Tap the engine to ignite it", 100, {"Tap the", "engine to", "ignite it"}},
        {"one two", 1000, {"one two"}},
        // A word wider than the line keeps a line of its own.
        {"a enormousword b", 60, {"a", "enormousword", "b"}},
        {"first\nsecond line", 1000, {"first", "second line"}},
        {"", 100, {""}},
        // Four characters a line; the comma stays with the character before it.
        {"点击发动机点火，或点分离", 80, {"点击发动", "机点火，", "或点分离"}},
        {"打开油门，然后", 80, {"打开油", "门，然后"}},
        {"点 >> 加快时间", 80, {"点 >> 加", "快时间"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WrapLines(c.text, c.width, FixedWidth), c.lines) << c.text;
}

TEST(WrapLines, EveryLineFitsAndNothingIsLost) {
    const std::string text =
        "Burn against your motion to lower your orbit into the air. Below 3 km, tap the chute.";
    for (float width : {60.0f, 120.0f, 250.0f, 400.0f}) {
        const auto lines = WrapLines(text, width, FixedWidth);
        std::string joined;
        for (const auto& l : lines) {
            const bool oneWord = l.find(' ') == std::string::npos;
            EXPECT_TRUE(FixedWidth(l) <= width || oneWord) << l;
            joined += (joined.empty() ? "" : " ") + l;
        }
        EXPECT_EQ(joined, text) << width;
    }
}

TEST(Callout, PanelGrowsWithItsLinesAndTheArrowRunsFromItsEdgeToTheControl) {
    Callout c;
    c.text = "aaaa bbbb cccc";  // at 80 px inside: a word a line
    c.width = 108;
    c.padding = 14;
    c.textSize = 20;
    c.anchor = {300, 500};
    c.pivot = {0, 1};  // hangs from its top-left corner
    c.targetMin = {0, 0};
    c.targetSize = {100, 50};
    const CalloutLayout l = LayOutCallout(c, FixedWidth);
    ASSERT_EQ(l.lines.size(), 3u);
    EXPECT_FLOAT_EQ(l.size.y, 3 * 24 + 28);
    EXPECT_FLOAT_EQ(l.min.x, 300);
    EXPECT_FLOAT_EQ(l.min.y, 500 - l.size.y);
    ASSERT_TRUE(l.arrow);
    // From the panel's centre towards the control's centre (50, 25): it leaves through the
    // panel's bottom or left side and stops 10 px outside the control.
    const Vec2 centre = l.min + l.size * 0.5f;
    const Vec2 d = Vec2{50, 25} - centre;
    const Vec2 along = l.arrowFrom - centre;
    EXPECT_NEAR(along.x * d.y - along.y * d.x, 0, 1e-2) << "on the line between the centres";
    EXPECT_TRUE(std::abs(l.arrowFrom.y - l.min.y) < 1e-3 || std::abs(l.arrowFrom.x - 300) < 1e-3);
    EXPECT_TRUE(std::abs(l.arrowTo.x - 110) < 1e-3 || std::abs(l.arrowTo.y - 60) < 1e-3);
    // A control under the panel gets no arrow, an aimed one ends where it is aimed.
    Callout under = c;
    under.targetMin = {320, 450};
    under.targetSize = {10, 10};
    EXPECT_FALSE(LayOutCallout(under, FixedWidth).arrow);
    Callout aimed = c;
    aimed.aim = Vec2{104, 53};
    EXPECT_FLOAT_EQ(LayOutCallout(aimed, FixedWidth).arrowTo.x, 104);
    EXPECT_FLOAT_EQ(LayOutCallout(aimed, FixedWidth).arrowTo.y, 53);
}

TEST(Callout, RectExit) {
    struct Case {
        Vec2 from, to, exit;
    };
    const Case cases[] = {{{50, 50}, {250, 50}, {100, 50}},
                          {{50, 50}, {50, -100}, {50, 0}},
                          {{50, 50}, {150, 150}, {100, 100}},
                          {{50, 50}, {60, 60}, {60, 60}}};  // ends inside: the end itself
    for (const Case& c : cases) {
        const Vec2 e = RectExit({0, 0}, {100, 100}, c.from, c.to);
        EXPECT_FLOAT_EQ(e.x, c.exit.x);
        EXPECT_FLOAT_EQ(e.y, c.exit.y);
    }
}

}  // namespace
}  // namespace apo::game
