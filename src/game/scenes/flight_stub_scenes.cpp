/*
 * Provides simple build and flight scenes that exercise the whole scene flow with a title, a
 * backdrop and two buttons. The build scene writes a design under ToLaunch and loads the flight
 * scene, which decides from Ref::lastScene whether to launch that design or resume the persistent
 * save. Each scene builds its button panel in Start and draws again in every LateUpdate.
 */
#include "game/scenes/flight_stub_scenes.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>
#include <sstream>

#include "game/msg_controller.h"
#include "game/ref.h"
#include "game/warning.h"
#include "game/scenes/main_menu.h"
#include "game/scenes/ui_widgets.h"
#include "platform/engine/node.h"
#include "platform/json/json.h"
#include "platform/log/log.h"

namespace apo::game {
namespace {

Button MakeButton(std::string name, std::string caption, Vec2 anchor, Vec2 offset,
                  std::function<void()> action) {
    Button b;
    b.name = std::move(name);
    b.caption = std::move(caption);
    b.rect.anchor = anchor;
    b.rect.offset = offset;
    b.rect.size = {300, 96};
    b.onPress = std::move(action);
    return b;
}

// Places the title at 80% of the screen height and the detail 90 units lower: on a height of 1080
// they sit at y 864 and 774.
void DrawTitle(render::DrawList& list, Vec2 screen, const std::string& title,
               const std::string& detail) {
    render::Text t;
    t.text = title;
    t.position = {screen.x / 2, screen.y * 0.8f, 0};
    t.size = 64;
    t.align = render::Text::Align::Center;
    t.valign = render::Text::VAlign::Middle;
    t.color = render::Color::FromRgb(0xffd27f);
    list.Add(t);
    t.text = detail;
    t.size = 34;
    t.position.y -= 90;
    t.color = render::Color::FromRgb(0xc8d8f0);
    list.Add(t);
}

// The design handed to a launch: the first stock design, so the flow works before the grid
// scene exists (a one-part design when there is none).
std::string StockDesignText() {
    // The error_code overload turns a missing folder into an empty range instead of an exception.
    // Directory order is unspecified, so the paths are sorted to make "first" repeatable. The
    // built-in design also stands in when the chosen file is empty or cannot be read.
    std::vector<std::filesystem::path> designs;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(APOAPSIS_CONTENT_DIR) + "/designs", error))
        if (entry.path().extension() == ".json") designs.push_back(entry.path());
    std::sort(designs.begin(), designs.end());
    std::stringstream text;
    if (!designs.empty()) text << std::ifstream(designs.front()).rdbuf();
    return text.str().empty() ? R"({"parts":[{"partName":"pod"}]})" : text.str();
}

}  // namespace

// The order matters when going back to the flight: LoadScene sets lastScene to the running scene,
// Build, which GameStub::Start would take as a launch. Overwriting it with MainMenu afterwards
// makes the flight resume, and works because the new scene is loaded at the end of the frame.
void BuildStub::Exit() {
    if (Ref::lastScene == SceneType::Game && MainMenu::CanResumeGame()) {
        Ref::LoadScene(SceneType::Game);
        Ref::lastScene = SceneType::MainMenu;
    } else {
        Ref::LoadScene(SceneType::MainMenu);
    }
}

void BuildStub::Start() {
    panel_ = GetNode()->AddComponent<ButtonPanel>();
    // Holds the buttons back while a dialog is showing. The pointer is looked up at each call
    // because it is cleared when a scene unloads.
    panel_->blocked = [] { return Ref::warning && Ref::warning->Visible(); };
    panel_->buttons.push_back(MakeButton("launch", "发射", {0.5f, 0.5f}, {0, 60}, [] {
        // The design has to be in the store before the flight scene starts, since that scene reads
        // it from there.
        Ref::SaveJsonString(StockDesignText(), saving::SaveKey::ToLaunch);
        Ref::LoadScene(SceneType::Game);
    }));
    panel_->buttons.push_back(MakeButton("exit", "离开", {0.5f, 0.5f}, {0, -60}, [] {
        // With no dialog to ask through, the exit goes ahead unconfirmed.
        if (!Ref::warning) return Exit();
        Ref::warning->ShowWarning("你确定要离开?\r\n所有未保存的构建进度都将丢失", {1200, 265}, "离开",
                                  [] { Exit(); }, "取消", nullptr, 160);
    }));
}

void BuildStub::LateUpdate() {
    auto* list = GetServices().Get<render::DrawList>();
    if (!list) return;
    const Vec2 screen = ScreenSize(GetServices());
    DrawBackdrop(*list, screen, render::Color::FromRgb(0x1d2b3a), render::Color::FromRgb(0x3b4f63));
    DrawTitle(*list, screen, "建造", "上次场景: " + std::string(SceneName(Ref::lastScene)));
}

void GameStub::Start() {
    // Coming from Build means a launch; anything else resumes the saved flight.
    if (Ref::lastScene == SceneType::Build) {
        launched_ = true;
        auto design = json::Parse(Ref::LoadJsonString(saving::SaveKey::ToLaunch));
        // Text that does not parse, is not an object or has no "parts" array counts as 0 parts;
        // the built-in one-pod design counts as 1.
        const json::Json* parts = design && design->is_object() && design->contains("parts")
                                      ? &(*design)["parts"]
                                      : nullptr;
        launchedParts_ = parts && parts->is_array() ? static_cast<int>(parts->size()) : 0;
        log::Info("game: launching the design under ToLaunch (", launchedParts_, " parts)");
        // Saved at launch, so the new flight replaces the previous record at once rather than when
        // the player leaves.
        UpdatePersistantSave();
    } else {
        const bool canResume = MainMenu::CanResumeGame();
        log::Info(canResume ? "game: resuming the persistent save"
                            : "game: no persistent save to resume");
        if (canResume) {
            auto save = json::Parse(Ref::LoadJsonString(saving::SaveKey::PersistantGameSave));
            launchedParts_ = json::GetInt(*save, "launchedParts", 0);
        }
    }
    panel_ = GetNode()->AddComponent<ButtonPanel>();
    panel_->blocked = [] { return Ref::warning && Ref::warning->Visible(); };
    panel_->buttons.push_back(MakeButton("build", "建造新火箭", {0.5f, 0.5f}, {0, 60}, [this] {
        // Saving comes before the scene change so that the record holds the time of leaving; the
        // exit button does the same.
        UpdatePersistantSave();
        Ref::LoadScene(SceneType::Build);
    }));
    panel_->buttons.push_back(MakeButton("exit", "退出", {0.5f, 0.5f}, {0, -60}, [this] {
        UpdatePersistantSave();
        Ref::LoadScene(SceneType::MainMenu);
    }));
}

// Writes the record that Start reads back on a resume, where launchedParts restores the count.
// With 3 parts mainVesselId is 0; with none it is -1.
void GameStub::UpdatePersistantSave() {
    json::Json save;
    save["saveName"] = "Persistant Game Save";
    save["globalTime"] = Time().time;
    save["mainVesselId"] = launchedParts_ > 0 ? 0 : -1;
    save["launchedParts"] = launchedParts_;
    Ref::SaveJsonString(json::Dump(save), saving::SaveKey::PersistantGameSave);
}

void GameStub::LateUpdate() {
    auto* list = GetServices().Get<render::DrawList>();
    if (!list) return;
    const Vec2 screen = ScreenSize(GetServices());
    DrawBackdrop(*list, screen, render::Color::FromRgb(0x050a18), render::Color::FromRgb(0x3d6fa8));
    DrawTitle(*list, screen, launched_ ? "发射!" : "继续飞行",
              "火箭组件: " + std::to_string(launchedParts_));
}

}  // namespace apo::game
