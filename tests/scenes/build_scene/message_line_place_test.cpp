// Where the Build scene's message line stands among its panels and controls: each case's answer
// is checked against the case's expected height and, independently, against the rule itself
// (the line's box with its gap meets nothing and stays on the screen).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenes/build_scene/message_line_place.h"

namespace apo::design {
namespace {

bool Clear(const MessageLineRoom& room, const std::vector<ScreenPanel>& things, float y) {
    if (y - room.halfSize.y < 0 || y + room.halfSize.y > room.screen.y) return false;
    const Vec2 lo{room.centerX - room.halfSize.x - room.gap, y - room.halfSize.y - room.gap};
    const Vec2 hi{room.centerX + room.halfSize.x + room.gap, y + room.halfSize.y + room.gap};
    for (const ScreenPanel& p : things)
        if (lo.x < p.min.x + p.size.x && p.min.x < hi.x && lo.y < p.min.y + p.size.y &&
            p.min.y < hi.y)
            return false;
    return true;
}

// A portrait screen with "Design Saved" at its usual place: 200 x 46 pixels centred at
// (360, 998), kept 8 pixels from everything.
MessageLineRoom Portrait() {
    MessageLineRoom room;
    room.screen = {720, 1280};
    room.usualY = 998;
    room.centerX = 360;
    room.halfSize = {100, 23};
    room.gap = 8;
    return room;
}

TEST(MessageLinePlace, StandsClearOfPanelsAndThenOfTheControlsToo) {
    const ScreenPanel hint{{270, 950}, {340, 100}};
    const ScreenPanel share{{578, 1075}, {132, 90}};
    const ScreenPanel bottomRow{{0, 12}, {720, 100}};
    struct Case {
        std::string what;
        std::vector<ScreenPanel> panels, others;
        float expected;
    };
    const std::vector<Case> cases = {
        {"nothing in the way", {}, {}, 998},
        {"a panel beside the line leaves it", {{{0, 980}, {200, 40}}}, {}, 998},
        {"a control in the way does not move it by itself", {}, {{{300, 990}, {50, 50}}}, 998},
        {"the hint beside the picker: the nearer of below and above",
         {hint},
         {share},
         950 - 8 - 23},
        {"a panel within the gap moves it", {{{300, 998 + 23 + 7}, {100, 50}}}, {}, 998 - 1},
        {"a panel just beyond the gap does not", {{{300, 998 + 23 + 9}, {100, 50}}}, {}, 998},
        {"just below the hint is taken by a control: above the hint",
         {hint},
         {{{300, 900}, {100, 40}}},
         1050 + 8 + 23},
        {"below and above taken: beyond the control below",
         {hint},
         {{{300, 900}, {100, 40}}, {{300, 1055}, {100, 150}}},
         900 - 8 - 23},
        {"nothing clear on the screen: the usual place", {{{0, 0}, {720, 1280}}}, {bottomRow}, 998},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MessageLineRoom room = Portrait();
        const float y = MessageLineY(room, c.panels, c.others);
        EXPECT_FLOAT_EQ(y, c.expected);
        std::vector<ScreenPanel> all = c.panels;
        all.insert(all.end(), c.others.begin(), c.others.end());
        if (y != room.usualY) EXPECT_TRUE(Clear(room, all, y)) << y;
    }
}

TEST(MessageLinePlace, AWrappedLineNeedsItsWholeHeight) {
    MessageLineRoom room;
    room.screen = {1280, 720};
    room.usualY = 540;
    room.centerX = 640;
    room.gap = 8;
    const std::vector<ScreenPanel> hint = {{{366, 442}, {342, 98}}};
    const std::vector<ScreenPanel> above = {{{500, 640}, {300, 80}}};
    // One line fits between the hint and what is above it.
    room.halfSize = {130, 23};
    EXPECT_FLOAT_EQ(MessageLineY(room, hint, above), 540 + 8 + 23);
    // Two lines do not: the line goes below the hint.
    room.halfSize = {130, 46};
    const float y = MessageLineY(room, hint, above);
    EXPECT_FLOAT_EQ(y, 442 - 8 - 46);
    EXPECT_TRUE(Clear(room, {hint[0], above[0]}, y));
}

}  // namespace
}  // namespace apo::design
