// The game in English: every text the main menu and the flight scene draw, at both screen
// shapes, is free of Chinese glyphs; the main menu's language button switches at once and the
// choice is kept.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "game/language.h"
#include "game/ref.h"
#include "platform/app/run_options.h"
#include "platform/engine/engine.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "platform/render/draw_list.h"
#include "scenes/register_scenes.h"
#include "ui/msg_controller.h"

namespace apo::game {
namespace {

// True for a code point in the ranges the Chinese texts use (CJK, its punctuation, full width).
bool HasCjk(const std::string& utf8) {
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0xE0 || c > 0xEF || i + 2 >= utf8.size()) continue;
        const char32_t cp = (char32_t(c & 0x0F) << 12) |
                            (char32_t(static_cast<unsigned char>(utf8[i + 1]) & 0x3F) << 6) |
                            char32_t(static_cast<unsigned char>(utf8[i + 2]) & 0x3F);
        if ((cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xFF00 && cp <= 0xFFEF)) return true;
    }
    return false;
}

class EnglishScenes : public ::testing::TestWithParam<engine::Vec2> {
  protected:
    void SetUp() override {
        prefs::SetGlobal(prefs::PreferenceStore::InMemory());
        std::ifstream in(std::string(APOAPSIS_CONTENT_DIR) + "/designs/orbiter.json");
        std::stringstream design;
        design << in.rdbuf();
        Ref::SaveJsonString(design.str(), saving::SaveKey::ToLaunch);
        SetLanguage(texts::Language::English, true);
        camera.viewport = GetParam();
        engine = std::make_unique<engine::Engine>(std::make_unique<engine::VirtualClock>());
        engine->GetServices().Set(&input);
        engine->GetServices().Set(&options);
        engine->GetServices().Set(&camera);
        engine->GetServices().Set(&list);
        engine->GetHooks().frameStart = [this] {
            input.BeginFrame();
            list.Clear();
        };
        RegisterScenes(*engine);
    }
    void TearDown() override {
        engine->Unload();
        SetLanguage(texts::Language::Chinese, false);
        Ref::lastScene = SceneType::MainMenu;
    }
    // Runs frames and collects every text drawn in them.
    std::string Frames(int n) {
        std::string drawn;
        for (int i = 0; i < n; ++i) {
            engine->RunFrame();
            for (const render::Text& t : list.Texts()) drawn += t.text + "\n";
        }
        return drawn;
    }

    input::Input input;
    app::RunOptions options{true, "", APOAPSIS_CONTENT_DIR};
    render::Camera camera;
    render::DrawList list;
    std::unique_ptr<engine::Engine> engine;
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
    const engine::Vec2 at{720.0f / 2 + 170, 1280 * 0.43f - 340};
    input.FingerDown(1, at);
    Frames(1);
    input.FingerUp(1, at);
    const std::string after = Frames(2);
    EXPECT_EQ(CurrentLanguage(), texts::Language::Chinese);
    EXPECT_NE(after.find("建造新火箭"), std::string::npos) << after;
    EXPECT_EQ(prefs::Global().GetString(kLanguageKey, ""), "Chinese");
}

INSTANTIATE_TEST_SUITE_P(Screens, EnglishScenes,
                         ::testing::Values(engine::Vec2{720, 1280}, engine::Vec2{1280, 720}));

}  // namespace
}  // namespace apo::game
