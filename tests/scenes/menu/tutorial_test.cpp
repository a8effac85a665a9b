// The tutorial in the real main menu: opened by the menu's button or by a request another
// scene left in Ref, turned forwards and back, closed from its last page; the menu takes no
// touches while it is open; and every page in both languages fits its card on both screen
// shapes, measured with the game's font.

#include <gtest/gtest.h>

#include <string>

#include "game/language.h"
#include "game/ref.h"
#include "platform/render/draw_list.h"
#include "platform/render/renderer.h"
#include "scenes/main_menu.h"
#include "scenes/scene_harness.h"
#include "scenes/tutorial.h"
#include "scenes/tutorial_pictures.h"
#include "texts/message_table.h"
#include "ui/text_wrap.h"
#include "ui/ui_widgets.h"
#include "ui/warning.h"

namespace apo::game {
namespace {

using engine::Vec2;

class TutorialInMenu : public SceneHarness {
  protected:
    void SetUp() override {
        SceneHarness::SetUp();
        StartEngine();
    }
    Tutorial& Book() { return *Find<MainMenu>("MainMenu")->GetTutorial(); }
};

// The same menu's delete button: dimmed and only explaining itself when nothing is stored,
// asking first when a flight or a design waiting for launch is.
TEST_F(TutorialInMenu, DeleteAsksOnlyWhenThereIsSomethingToDelete) {
    ASSERT_TRUE(engine->LoadNow("MainMenu"));
    const std::string drawn = Frames(2);
    auto* panel = Find<ButtonPanel>("MainMenu");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->Find("delete")->dimmed);
    panel->Find("delete")->onPress();
    Frames(2);
    EXPECT_FALSE(Ref::warning && Ref::warning->Visible());

    Ref::SaveJsonString(R"({"parts":[]})", saving::SaveKey::ToLaunch);
    ASSERT_TRUE(engine->LoadNow("MainMenu"));
    Frames(2);
    panel = Find<ButtonPanel>("MainMenu");
    EXPECT_FALSE(panel->Find("delete")->dimmed);
    panel->Find("delete")->onPress();
    Frames(2);
    ASSERT_TRUE(Ref::warning && Ref::warning->Visible());
    Ref::warning->Confirm();
    Frames(60);  // the dialog acts once its button has shown the press
    EXPECT_TRUE(Ref::LoadJsonString(saving::SaveKey::ToLaunch).empty());
    EXPECT_TRUE(panel->Find("delete")->dimmed);
}

TEST_F(TutorialInMenu, ARequestFromTheFlightOpensItOnceAtTheFirstPage) {
    Ref::openTutorial = true;
    ASSERT_TRUE(engine->LoadNow("MainMenu"));
    const std::string drawn = Frames(2);
    EXPECT_TRUE(Book().IsOpen());
    EXPECT_EQ(Book().Page(), 0);
    EXPECT_FALSE(Ref::openTutorial) << "the request is consumed";
    EXPECT_NE(drawn.find(std::string(Texts().Get("tutorial.title.build"))), std::string::npos);
    // The next menu start, without a request, has it closed.
    ASSERT_TRUE(engine->LoadNow("MainMenu"));
    Frames(2);
    EXPECT_FALSE(Book().IsOpen());
}

TEST_F(TutorialInMenu, TheButtonsTurnThePagesAndTheMenuWaits) {
    ASSERT_TRUE(engine->LoadNow("MainMenu"));
    Frames(2);
    const Tutorial::Layout l = Tutorial::LayOut({720, 1280});
    // The menu's own tutorial button, left of quit.
    Tap({262, 90});
    ASSERT_TRUE(Book().IsOpen());
    // No way back from the first page: its back button is not there.
    Tap(l.back);
    EXPECT_EQ(Book().Page(), 0);
    Tap(l.next);
    Tap(l.next);
    EXPECT_EQ(Book().Page(), 2);
    Tap(l.back);
    EXPECT_EQ(Book().Page(), 1);
    // "Build new rocket" under the card does nothing while the tutorial is open.
    Tap({360, 947});
    EXPECT_EQ(engine->CurrentScene()->Name(), "MainMenu");
    EXPECT_TRUE(Book().IsOpen());
    // The keys too: right to the end, where "done" closes it.
    for (int page = 1; page < Tutorial::kPageCount - 1; ++page) {
        input.KeyDown("right");
        Frames(1);
        input.KeyUp("right");
        Frames(1);
    }
    EXPECT_EQ(Book().Page(), Tutorial::kPageCount - 1);
    const std::string last = Frames(1);
    EXPECT_NE(last.find(std::string(Texts().Get("tutorial.done"))), std::string::npos);
    EXPECT_NE(last.find(Texts().Format("tutorial.page", {"7", "7"})), std::string::npos) << last;
    Tap(l.next);
    EXPECT_FALSE(Book().IsOpen());
    // Closed, the menu answers again.
    Tap({360, 947});
    Frames(1);
    EXPECT_EQ(engine->CurrentScene()->Name(), "Build");
}

TEST(TutorialPages, EveryPageFitsItsCardInBothLanguagesAndShapes) {
    for (const Vec2 screen : {Vec2{720, 1280}, Vec2{1280, 720}, Vec2{1080, 1920}}) {
        auto renderer = render::Renderer::Offscreen(int(screen.x), int(screen.y), {});
        ASSERT_TRUE(renderer && renderer->FontLoaded());
        const Tutorial::Layout l = Tutorial::LayOut(screen);
        const float textSize = 30 * l.scale;
        for (texts::Language language : {texts::Language::Chinese, texts::Language::English}) {
            const texts::MessageTable& table = texts::MessageTable::Of(language);
            for (std::string_view page : Tutorial::kPages) {
                const std::string key = "tutorial.text." + std::string(page);
                ASSERT_TRUE(table.Has(key)) << key;
                ASSERT_TRUE(table.Has("tutorial.title." + std::string(page)));
                const auto lines =
                    WrapLines(table.Get(key), l.textWidth, TextWidthAt(renderer.get(), textSize));
                float widest = 0;
                for (const auto& line : lines)
                    widest = std::max(widest, renderer->MeasureText(line, textSize).x);
                EXPECT_LE(widest, l.textWidth + 0.5f) << key;
                // The last line ends above the page counter and the buttons.
                const float bottom = l.textTopLeft.y - float(lines.size()) * textSize * 1.25f;
                const float below =
                    std::max(l.pageCounter.y + 20 * l.scale, l.next.y + l.buttonSize.y / 2) +
                    10 * l.scale;
                const bool besidePicture = screen.x > screen.y;
                if (!besidePicture)
                    EXPECT_GT(bottom, below) << key << " " << screen.x;
                else
                    EXPECT_GT(bottom, l.next.y + l.buttonSize.y / 2) << key << " " << screen.x;
                // The picture: drawn, and inside its box.
                render::DrawList drawn;
                DrawTutorialPicture(drawn, page, l.pictureMin, l.pictureSize, 0);
                EXPECT_GT(drawn.Meshes().size(), 3u) << page;
                for (const render::Line& line : drawn.Lines())
                    for (Vec2 p : line.points) {
                        EXPECT_GE(p.x, l.pictureMin.x - 0.5f) << page;
                        EXPECT_LE(p.x, l.pictureMin.x + l.pictureSize.x + 0.5f) << page;
                        EXPECT_GE(p.y, l.pictureMin.y - 0.5f) << page;
                        EXPECT_LE(p.y, l.pictureMin.y + l.pictureSize.y + 0.5f) << page;
                    }
            }
        }
        // Everything on the card, the card on the screen.
        EXPECT_GE(l.cardMin.x, 0);
        EXPECT_LE(l.cardMin.y + l.cardSize.y, screen.y);
        for (Vec2 b : {l.back, l.close, l.next}) {
            EXPECT_GE(b.x - l.buttonSize.x / 2, l.cardMin.x);
            EXPECT_LE(b.x + l.buttonSize.x / 2, l.cardMin.x + l.cardSize.x);
            EXPECT_GE(b.y - l.buttonSize.y / 2, l.cardMin.y);
        }
        EXPECT_LT(l.back.x + l.buttonSize.x / 2, l.close.x - l.buttonSize.x / 2);
        EXPECT_LT(l.close.x + l.buttonSize.x / 2, l.next.x - l.buttonSize.x / 2);
    }
}

}  // namespace
}  // namespace apo::game
