#include "scenes/main_menu.h"

#include <array>

#include "game/ref.h"
#include "game/settings.h"
#include "platform/app/application.h"
#include "platform/engine/node.h"
#include "platform/json/json.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs.h"
#include "saving/game_saving.h"
#include "ui/interface_sound.h"
#include "ui/msg_controller.h"
#include "ui/soundtrack.h"
#include "ui/ui_widgets.h"
#include "ui/warning.h"

namespace apo::game {
namespace {

using saving::SettingKey;

struct ToggleOption {
    const char* name;
    SettingKey key;
    const char* prefix;
    const char* whenOn;   // state word shown when the setting is on
    const char* whenOff;  // and when it is off
};

// The four player options read "关闭" (off) when their disable-setting is on; the cheats read
// "打开" (on) when theirs is on.
const std::array<ToggleOption, 9> kToggles = {{
    {"music", SettingKey::disableMusic, "音乐: ", "关闭", "打开"},
    {"sound", SettingKey::disableSound, "音效: ", "关闭", "打开"},
    {"rotation", SettingKey::disableAutoRotate, "屏幕旋转: ", "关闭", "打开"},
    {"fps", SettingKey::disable60fps, "Fps: ", "30", "60"},
    {"infiniteFuel", SettingKey::infiniteFuel, "无限燃料: ", "打开", "关闭"},
    {"noDrag", SettingKey::noDrag, "没有阻力: ", "打开", "关闭"},
    {"unbreakableParts", SettingKey::unbreakableParts, "组件不可破坏: ", "打开", "关闭"},
    {"noGravity", SettingKey::noGravity, "没有重力: ", "打开", "关闭"},
    {"orbitInfo", SettingKey::orbitInfo, "轨道信息: ", "打开", "关闭"},
}};

}  // namespace

bool MainMenu::CanResumeGame() {
    const std::string text = Ref::LoadJsonString(saving::SaveKey::PersistantGameSave);
    if (text.empty()) return false;
    auto save = json::Parse(text);
    return save && json::GetInt(*save, "mainVesselId", -1) != -1;
}

std::string MainMenu::ToggleLabel(int option) {
    const ToggleOption& t = kToggles.at(static_cast<std::size_t>(option));
    return std::string(t.prefix) + (saving::LoadSetting(t.key) ? t.whenOn : t.whenOff);
}

void MainMenu::Start() {
    panel_ = GetNode()->AddComponent<ButtonPanel>();
    panel_->blocked = [] { return Ref::warning && Ref::warning->Visible(); };
    auto add = [&](std::string name, std::string caption, std::function<void()> action) {
        Button b;
        b.name = std::move(name);
        b.caption = std::move(caption);
        b.onPress = std::move(action);
        panel_->buttons.push_back(std::move(b));
    };
    add("build", "建造新火箭", [this] { BuildNewRocket(); });
    add("resume", "继续飞行", [this] { ResumeGame(); });
    add("delete", "删除存档", [this] {
        if (!Ref::warning) return DeleteGameSave();
        Ref::warning->ShowWarning(
            "删除存档?/设计、快速存档和设置都会保留", {1000, 265}, "删除",
            [this] { DeleteGameSave(); }, "取消", nullptr, 240);
    });
    for (std::size_t i = 0; i < kToggles.size(); ++i) {
        add(kToggles[i].name, "", [this, i] {
            saving::ToggleSetting(kToggles[i].key);
            // Music and sound change as the player taps, not at the next scene.
            if (kToggles[i].key == SettingKey::disableMusic && Soundtrack::main)
                Soundtrack::main->SetEnableMusic();
            if (kToggles[i].key == SettingKey::disableSound && InterfaceSound::main)
                InterfaceSound::main->SetEnableSound();
            RefreshLabels();
        });
    }
    add("quit", "退出", [this] { QuitApplication(); });
    // The dialog draws "/" as a line break.
    if (Ref::openTutorial) {
        Ref::openTutorial = false;
        MsgController::ShowMsg("教程: 拖动组件建造火箭, 然后发射");
    }
    RefreshLabels();
    Layout();
}

void MainMenu::RefreshLabels() {
    for (std::size_t i = 0; i < kToggles.size(); ++i)
        if (Button* b = panel_->Find(kToggles[i].name)) {
            b->caption = ToggleLabel(static_cast<int>(i));
            b->textSize = 30;
        }
    if (Button* resume = panel_->Find("resume")) resume->dimmed = !CanResumeGame();
}

void MainMenu::Layout() {
    const Vec2 screen = ScreenSize(GetServices());
    const bool landscape = screen.x > screen.y;
    const char* mainButtons[] = {"build", "resume", "delete", "quit"};
    // Main buttons: a column in the middle (portrait) or on the left (landscape).
    for (int i = 0; i < 4; ++i) {
        Button* b = panel_->Find(mainButtons[i]);
        b->rect.size = {400, 96};
        if (landscape) {
            b->rect.anchor = {0.27f, 0.62f};
            b->rect.offset = {0, -120.0f * static_cast<float>(i)};
        } else if (i < 3) {
            b->rect.anchor = {0.5f, 0.74f};
            b->rect.offset = {0, -115.0f * static_cast<float>(i)};
        } else {
            b->rect.anchor = {0.5f, 0};
            b->rect.offset = {0, 90};
        }
    }
    // Settings: a grid of two columns below (portrait) or on the right (landscape).
    for (std::size_t i = 0; i < kToggles.size(); ++i) {
        Button* b = panel_->Find(kToggles[i].name);
        const float column = static_cast<float>(i % 2), row = static_cast<float>(i / 2);
        b->rect.size = {320, 70};
        if (landscape) {
            b->rect.anchor = {0.72f, 0.72f};
            b->rect.offset = {(column - 0.5f) * 340, -row * 85};
        } else {
            b->rect.anchor = {0.5f, 0.43f};
            b->rect.offset = {(column - 0.5f) * 340, -row * 85};
        }
    }
}

void MainMenu::Update() {
    Layout();
}

void MainMenu::LateUpdate() {
    auto* list = GetServices().Get<render::DrawList>();
    if (!list) return;
    const Vec2 screen = ScreenSize(GetServices());
    DrawBackdrop(*list, screen, render::Color::FromRgb(0x02040c), render::Color::FromRgb(0x13284a));
    // A few fixed stars: positions from a small integer hash so every run draws the same sky.
    for (unsigned i = 0; i < 90; ++i) {
        unsigned h = i * 2654435761u;
        render::Sprite star;
        star.space = render::Space::Screen;
        star.position = {static_cast<float>(h % 1000) / 1000 * screen.x,
                         static_cast<float>((h >> 10) % 1000) / 1000 * screen.y, 0};
        const float size = 1.5f + static_cast<float>((h >> 20) % 3);
        star.size = {size, size};
        star.color =
            render::Color::White().WithAlpha(0.35f + static_cast<float>((h >> 24) % 6) / 10);
        star.sorting.layer = -90;
        list->Add(star);
    }
    const bool landscape = screen.x > screen.y;
    render::Text title;
    title.text = "APOAPSIS";
    title.position = {landscape ? screen.x * 0.27f : screen.x / 2,
                      screen.y * (landscape ? 0.86f : 0.9f), 0};
    title.size = 96;
    title.align = render::Text::Align::Center;
    title.valign = render::Text::VAlign::Middle;
    title.color = render::Color::FromRgb(0xffd27f);
    list->Add(title);
    render::Text subtitle = title;
    subtitle.text = "建造火箭, 飞向群星";
    subtitle.size = 40;
    subtitle.position.y -= 80;
    subtitle.color = render::Color::FromRgb(0xc8d8f0);
    list->Add(subtitle);
    render::Text settings = subtitle;
    settings.text = "设置";
    settings.size = 36;
    settings.position = {landscape ? screen.x * 0.72f : screen.x / 2,
                         screen.y * (landscape ? 0.72f : 0.43f) + 70, 0};
    list->Add(settings);
}

void MainMenu::BuildNewRocket() {
    Ref::LoadScene(SceneType::Build);
}

void MainMenu::ResumeGame() {
    if (CanResumeGame()) {
        Ref::LoadScene(SceneType::Game);
        return;
    }
    // A finished flight (its craft recovered) or none at all: a new rocket is the way on.
    MsgController::ShowMsg("没有可以继续的飞行: 建造新火箭");
}

void MainMenu::DeleteGameSave() {
    // The running flight and the design handed to it; named designs, quicksaves and settings
    // stay.
    saving::GameSaving::GameSave::DeletePersistant();
    RefreshLabels();
}

void MainMenu::QuitApplication() {
    if (auto* app = GetServices().Get<app::Application>())
        app->Quit();
    else
        log::Info("main menu: quit asked with no application window");
}

}  // namespace apo::game
