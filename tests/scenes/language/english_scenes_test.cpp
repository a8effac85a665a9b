// The game in English: every text the main menu and the flight scene draw, at both screen
// shapes, is free of Chinese glyphs; the main menu's language button switches at once and the
// choice is kept.

#include <gtest/gtest.h>

#include <string>

#include "game/language.h"
#include "game/ref.h"
#include "platform/prefs/prefs.h"
#include "scenes/scene_harness.h"

namespace apo::game {
namespace {

// In English, with the stock orbiter waiting for launch; the camera's viewport is the screen.
class EnglishScenes : public SceneHarness, public ::testing::WithParamInterface<engine::Vec2> {
  protected:
    void SetUp() override {
        SceneHarness::SetUp();
        Ref::SaveJsonString(Design("orbiter.json"), saving::SaveKey::ToLaunch);
        SetLanguage(texts::Language::English, true);
        camera.viewport = GetParam();
        StartEngine();
    }
};

TEST_P(EnglishScenes, MainMenuAndFlightDrawNoChineseGlyph) {
    ASSERT_TRUE(engine->LoadNow("MainMenu"));
    const std::string menu = Frames(5);
    EXPECT_NE(menu.find("Build new rocket"), std::string::npos) << menu;
    EXPECT_NE(menu.find("Language: English"), std::string::npos) << menu;
    EXPECT_FALSE(HasCjk(menu)) << menu;

    Ref::lastScene = SceneType::Build;
    ASSERT_TRUE(engine->LoadNow("Game"));
    const std::string flight = Frames(30);
    EXPECT_NE(flight.find("Altitude"), std::string::npos) << flight;
    EXPECT_NE(flight.find("Menu"), std::string::npos) << flight;
    EXPECT_FALSE(HasCjk(flight)) << flight;
}

TEST_P(EnglishScenes, TheLanguageButtonSwitchesAtOnceAndIsKept) {
    ASSERT_TRUE(engine->LoadNow("MainMenu"));
    Frames(3);
    // The language button: the last cell of the settings grid (see MainMenu::Layout). Without
    // a renderer the menu lays itself out on the portrait screen.
    const std::string after = Tap({720.0f / 2 + 170, 1280 * 0.43f - 340});
    EXPECT_EQ(CurrentLanguage(), texts::Language::Chinese);
    EXPECT_NE(after.find("建造新火箭"), std::string::npos) << after;
    EXPECT_EQ(prefs::Global().GetString(kLanguageKey, ""), "Chinese");
}

INSTANTIATE_TEST_SUITE_P(Screens, EnglishScenes,
                         ::testing::Values(engine::Vec2{720, 1280}, engine::Vec2{1280, 720}));

}  // namespace
}  // namespace apo::game
