// The load menu's icons after a deletion: the icons after the deleted one slide up their column,
// the grid slides back to the centre when a column empties, and the slide ends on the exact
// places. The time a slide takes is checked against the closed form of its speed law: a gap d
// closing at 5 d + c units per second shrinks as (d0 + c/5) e^(-5t) - c/5.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/node.h"
#include "platform/engine/scene.h"
#include "platform/input/input.h"
#include "platform/render/draw_list.h"
#include "ui/feedback_view.h"
#include "ui/icon_slide.h"
#include "ui/message_placement.h"
#include "ui/save_menu.h"
#include "ui/touch_keyboard.h"

namespace apo::game {
namespace {

constexpr float kFrame = 1.0f / 60;

// Seconds until a gap d0 closing at 5 d + c units per second is gone.
double ClosedFormSeconds(double d0, double c) {
    return std::log((d0 + c / 5) / (c / 5)) / 5;
}

int FramesToRest(IconSlide& slide, int limit = 600) {
    int frames = 0;
    while (slide.moving && frames < limit) {
        slide.Step(kFrame);
        ++frames;
    }
    return frames;
}

TEST(IconSlide, PlacedInColumnsTopToBottomAndCentred) {
    struct Case {
        int count, rows;
        float gridX;
        IconSlide::Icon last;
    };
    const Case cases[] = {
        {1, 8, 0, {0, 0}},        {8, 8, 0, {0, -66 * 7}},
        {9, 8, -175, {350, 0}},   {16, 8, -175, {350, -66 * 7}},
        {13, 12, -175, {350, 0}},  // the 13th of a 12-row layout opens the second column
        {0, 8, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        const IconSlide slide = IconSlide::Placed(c.count, c.rows);
        ASSERT_EQ(int(slide.icons.size()), c.count);
        EXPECT_FLOAT_EQ(slide.gridX, c.gridX) << c.count;
        EXPECT_FALSE(slide.moving);
        if (c.count == 0) continue;
        EXPECT_FLOAT_EQ(slide.icons.back().x, c.last.x) << c.count;
        EXPECT_FLOAT_EQ(slide.icons.back().y, c.last.y) << c.count;
    }
}

TEST(IconSlide, IconsCloseUpTheirColumnAndTheGridRecentres) {
    struct Case {
        const char* what;
        int count, removed;
        // Rows each icon ends in, and the grid's x at rest.
        std::vector<int> rows;
        float gridX;
        double seconds;  // the longest slide's closed form
    };
    const Case cases[] = {
        {"first of one column", 8, 0, {0, 1, 2, 3, 4, 5, 6}, 0, ClosedFormSeconds(66, 25)},
        {"last of one column: nothing moves", 8, 7, {0, 1, 2, 3, 4, 5, 6}, 0, 0},
        // Column 0 closes up; column 1 keeps its rows and its x.
        {"in the first of two columns",
         12,
         2,
         {0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 3},
         -175,
         ClosedFormSeconds(66, 25)},
        // The only icon of the second column goes: the grid slides 175 units to the centre.
        {"alone in the second column",
         9,
         8,
         {0, 1, 2, 3, 4, 5, 6, 7},
         0,
         ClosedFormSeconds(175, 40)},
    };
    for (const Case& c : cases) {
        IconSlide slide = IconSlide::Placed(c.count, 8);
        std::vector<float> columns;
        for (std::size_t i = 0; i < slide.icons.size(); ++i)
            if (int(i) != c.removed) columns.push_back(slide.icons[i].x);
        slide.Remove(c.removed);
        ASSERT_TRUE(slide.moving) << c.what;
        const int frames = FramesToRest(slide);
        ASSERT_FALSE(slide.moving) << c.what;
        ASSERT_EQ(slide.icons.size(), c.rows.size()) << c.what;
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(slide.icons[i].y, -66.0f * float(c.rows[i])) << c.what << " icon " << i;
            EXPECT_EQ(slide.icons[i].x, columns[i]) << c.what << " icon " << i;
        }
        EXPECT_EQ(slide.gridX, c.gridX) << c.what;
        // Whole steps at 60 frames a second arrive a little early (each step closes 1/12 of
        // the gap where the continuous motion closes 1 - e^(-1/12), and the last step snaps),
        // plus the frame that sees everything at rest: within three frames of the closed form.
        const double expected = c.seconds * 60;
        EXPECT_NEAR(frames, expected + 1, 3) << c.what;
        EXPECT_LE(frames, expected + 1) << c.what;
    }
}

TEST(IconSlide, MovesMonotonicallyAndTheSameEveryTime) {
    auto run = [] {
        IconSlide slide = IconSlide::Placed(16, 8);
        slide.Remove(0);
        std::vector<float> ys;
        float last = slide.icons[0].y;
        while (slide.moving) {
            slide.Step(kFrame);
            EXPECT_GE(slide.icons[0].y, last);  // upward only, never past its row
            EXPECT_LE(slide.icons[0].y, 0.0f);
            last = slide.icons[0].y;
            ys.push_back(last);
        }
        return ys;
    };
    const auto first = run();
    EXPECT_EQ(first, run());
    ASSERT_GT(first.size(), 3u);
    // Fast while far, slower near its place: the first frame covers more than the last.
    EXPECT_GT(first[1] - first[0], first[first.size() - 2] - first[first.size() - 3]);
}

TEST(IconSlide, ZeroOrBrokenFrameTimesMoveNothing) {
    for (float dt : {0.0f, -1.0f, std::nanf("")}) {
        IconSlide slide = IconSlide::Placed(4, 8);
        slide.Remove(0);
        slide.Step(dt);
        EXPECT_TRUE(slide.moving);
        EXPECT_EQ(slide.icons[0].y, -66.0f) << dt;
    }
}

TEST(MessagePlacement, StaysClearOfAnOpenPanel) {
    struct Case {
        const char* what;
        engine::Vec2 panelMin, panelSize;
        float floor;
        std::optional<float> y;
    };
    const engine::Vec2 screen{720, 1280};
    const Case cases[] = {
        {"no menu", {0, 0}, {0, 0}, 0, 998.4f},
        {"a panel below the line", {10, 600}, {700, 300}, 580, 998.4f},
        // The load menu of the portrait layout: the line goes above its top at 1120.
        {"over the load panel", {10, 160}, {700, 960}, 0, 1120 + 8 + 16},
        // No room above: below the panel, above the keyboard.
        {"room only below", {10, 700}, {700, 570}, 300, 700 - 8 - 16},
        {"no room at all", {0, 20}, {720, 1250}, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        MessagePlacement place;
        place.screen = screen;
        place.usualY = 1280 * 0.78f;
        place.lineHeight = 32;
        place.panelMin = c.panelMin;
        place.panelSize = c.panelSize;
        place.floor = c.floor;
        const auto y = place.LineY();
        ASSERT_EQ(y.has_value(), c.y.has_value()) << c.what;
        if (!y) continue;
        EXPECT_FLOAT_EQ(*y, *c.y) << c.what;
        const bool clear =
            *y + 16 < c.panelMin.y || *y - 16 > c.panelMin.y + c.panelSize.y || c.panelSize.y == 0;
        EXPECT_TRUE(clear) << c.what;
    }
}

// The real menu in a scene of its own, stepped by a virtual clock: a deletion takes the icon
// away at once and the icons after it arrive in their rows some frames later.
class SaveMenuSlide : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int i = 0; i < 20; ++i) names.push_back("s" + std::to_string(i));
        engine = std::make_unique<engine::Engine>(std::make_unique<engine::VirtualClock>());
        engine->GetServices().Set(&input);
        engine->GetServices().Set(&drawList);
        engine->GetHooks().frameStart = [this] {
            input.BeginFrame();
            drawList.Clear();
        };
        engine->Registry().Register("Menu", [this](engine::Scene& scene) {
            feedback = scene.CreateNode("Feedback")->AddComponent<FeedbackView>();
            scene.CreateNode("Keyboard")->AddComponent<TouchKeyboard>();
            menu = scene.CreateNode("Save Menu")->AddComponent<SaveMenu>();
            menu->list.names = [this] { return names; };
            menu->list.remove = [this](int i) { names.erase(names.begin() + i); };
        });
        ASSERT_TRUE(engine->LoadNow("Menu"));
        engine->RunFrame();
    }
    void TearDown() override { engine->Unload(); }
    // Icon centres in pixels, in list order.
    std::vector<engine::Vec2> Centres() const {
        std::vector<engine::Vec2> out;
        for (const auto& icon : menu->Icons()) out.push_back(icon.min + icon.size * 0.5f);
        return out;
    }

    std::vector<std::string> names;
    input::Input input;
    render::DrawList drawList;
    std::unique_ptr<engine::Engine> engine;
    FeedbackView* feedback = nullptr;
    SaveMenu* menu = nullptr;
};

TEST_F(SaveMenuSlide, DeletedIconGoesAndTheRestSlideIntoPlace) {
    menu->StartLoadProcess();
    engine->RunFrame();
    const auto before = Centres();
    ASSERT_EQ(before.size(), 16u);  // the first page
    menu->selectedSaveId = 3;
    menu->DeleteSelectedQuicksave();  // no dialog in this scene: deleted at once
    ASSERT_EQ(names.size(), 19u);
    engine->RunFrame();
    auto now = Centres();
    ASSERT_EQ(now.size(), 15u);  // entry 16 waits for the page to be laid out again
    EXPECT_EQ(menu->names[3], "s4");
    // One frame in: s4 left row 4 but has not reached row 3; s2 and column 1 stayed.
    EXPECT_GT(now[3].y, before[4].y);
    EXPECT_LT(now[3].y, before[3].y);
    EXPECT_EQ(now[2].y, before[2].y);
    for (int i = 7; i < 15; ++i) EXPECT_EQ(now[std::size_t(i)], before[std::size_t(i) + 1]) << i;
    int frames = 1;
    while (menu->Slide().moving && frames < 300) {
        engine->RunFrame();
        ++frames;
    }
    EXPECT_FALSE(menu->Slide().moving);
    EXPECT_NEAR(frames, ClosedFormSeconds(66, 25) * 60 + 1, 3);
    now = Centres();
    for (int i = 3; i < 7; ++i) EXPECT_EQ(now[std::size_t(i)], before[std::size_t(i)]) << i;
    // The next page starts where it always does, and turning back lays page one out in full.
    menu->NextPage();
    engine->RunFrame();
    ASSERT_EQ(Centres().size(), 3u);
    EXPECT_EQ(Centres()[0].x, 360);  // a single column is centred
    menu->PreviousPage();
    engine->RunFrame();
    EXPECT_EQ(Centres(), before);
}

TEST_F(SaveMenuSlide, DeletingTheLastOfAPageTurnsBackAndTheLastEntryClosesTheMenu) {
    names.resize(17);
    menu->StartLoadProcess();
    menu->NextPage();
    engine->RunFrame();
    ASSERT_EQ(menu->page, 1);
    menu->selectedSaveId = 16;
    menu->DeleteSelectedQuicksave();
    engine->RunFrame();
    EXPECT_EQ(menu->page, 0);
    EXPECT_EQ(Centres().size(), 16u);
    EXPECT_FALSE(menu->Slide().moving);
    names.resize(1);
    menu->StartLoadProcess();
    menu->selectedSaveId = 0;
    menu->DeleteSelectedQuicksave();
    EXPECT_FALSE(menu->Open());
}

TEST_F(SaveMenuSlide, TheMessageLineStandsClearOfTheOpenMenuAndAboveIt) {
    auto line = [this]() -> const render::Text* {
        for (const auto& text : drawList.Texts())
            if (text.text == "Design Saved") return &text;
        return nullptr;
    };
    MsgController::ShowMsg("Design Saved");
    engine->RunFrame();
    ASSERT_TRUE(line());
    const float usualY = line()->position.y;
    menu->sortingLayer = 20;
    for (const bool loading : {true, false}) {
        if (loading)
            menu->StartLoadProcess();
        else
            menu->StartSaveProcess();
        engine->RunFrame();
        ASSERT_TRUE(menu->Open());
        ASSERT_TRUE(line());
        const float y = line()->position.y, half = line()->size / 2;
        const float bottom = menu->PanelMin().y, top = bottom + menu->PanelSize().y;
        EXPECT_TRUE(y - half > top || y + half < bottom)
            << y << " within the panel " << bottom << " to " << top;
        EXPECT_GE(y - half, menu->KeyboardTop());
        EXPECT_LE(y + half, 1280);
        // Drawn over the menu, not under its backdrop.
        EXPECT_GT(line()->sorting.layer, menu->sortingLayer);
        menu->CloseMenus();
    }
    engine->RunFrame();
    ASSERT_TRUE(line());
    EXPECT_EQ(line()->position.y, usualY);
    EXPECT_EQ(line()->sorting.layer, FeedbackView::kLayer);
}

// The dialog's two buttons sit inside its panel, side by side, the confirming one on the right
// and not in the go-ahead green (it confirms something destructive or doubtful); a long question
// or a narrow panel does not push them out.
TEST_F(SaveMenuSlide, TheDialogsButtonsSitInsideItsPanel) {
    struct Shown {
        const char* question;
        Warning::Size size;
        int buttonSize;
    };
    for (const Shown& c : {Shown{"Delete the saved flight?", {900, 265}, 160},
                           Shown{"No parachute./Launch anyway?/Really?", {300, 100}, 275},
                           Shown{"Leave?", {1200, 265}, 160}}) {
        SCOPED_TRACE(c.question);
        feedback->dialog.ShowWarning(c.question, c.size, "Delete", nullptr, "Cancel", nullptr,
                                     c.buttonSize);
        engine->RunFrame();
        const render::Sprite* panel = nullptr;
        std::vector<const render::Sprite*> buttons;
        for (const render::Sprite& s : drawList.Sprites()) {
            if (s.sorting.layer != FeedbackView::kLayer) continue;
            if (s.color.r == render::Color::FromRgb(0x101b2e).r && s.color.a > 0.9f) panel = &s;
            if (s.size == feedback->ConfirmRect().size &&
                s.position.y == feedback->ConfirmRect().min.y)
                buttons.push_back(&s);
        }
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(buttons.size(), 2u);
        for (const FeedbackView::Rect& r : {feedback->ConfirmRect(), feedback->CancelRect()}) {
            EXPECT_GE(r.min.x, panel->position.x);
            EXPECT_GE(r.min.y, panel->position.y);
            EXPECT_LE(r.min.x + r.size.x, panel->position.x + panel->size.x);
            EXPECT_LE(r.min.y + r.size.y, panel->position.y + panel->size.y);
        }
        const FeedbackView::Rect confirm = feedback->ConfirmRect(), cancel = feedback->CancelRect();
        EXPECT_GE(confirm.min.x, cancel.min.x + cancel.size.x);  // apart, confirm on the right
        const render::Sprite* right =
            buttons[0]->position.x > buttons[1]->position.x ? buttons[0] : buttons[1];
        EXPECT_EQ(right->position.x, confirm.min.x);
        EXPECT_FALSE(right->color.g > right->color.r && right->color.g > right->color.b)
            << "the confirming button is green";
        // The question's middle stays above the buttons' row.
        const render::Text* question = nullptr;
        for (const render::Text& t : drawList.Texts())
            if (t.text == c.question) question = &t;
        ASSERT_NE(question, nullptr);
        EXPECT_GT(question->position.y, confirm.min.y + confirm.size.y);
        feedback->dialog.CloseWarning();
    }
}

}  // namespace
}  // namespace apo::game
