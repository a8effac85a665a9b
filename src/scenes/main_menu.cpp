#include "scenes/main_menu.h"

#include <array>

#include "design/utility.h"
#include "game/language.h"
#include "game/ref.h"
#include "game/settings.h"
#include "platform/app/application.h"
#include "platform/engine/node.h"
#include "platform/json/json.h"
#include "platform/log/log.h"
#include "platform/prefs/prefs.h"
#include "saving/game_saving.h"
#include "scenes/tutorial.h"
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
    const char* label;    // key of the label, "{0}" the state
    const char* whenOn;   // key of the state shown when the setting is on
    const char* whenOff;  // and when it is off
};

// The four player options read "off" when their disable-setting is on; the cheats read "on"
// when theirs is on.
const std::array<ToggleOption, 9> kToggles = {{
    {"music", SettingKey::disableMusic, "menu.music", "menu.off", "menu.on"},
    {"sound", SettingKey::disableSound, "menu.sound", "menu.off", "menu.on"},
    {"rotation", SettingKey::disableAutoRotate, "menu.rotation", "menu.off", "menu.on"},
    {"fps", SettingKey::disable60fps, "menu.fps", "menu.fps30", "menu.fps60"},
    {"infiniteFuel", SettingKey::infiniteFuel, "menu.infiniteFuel", "menu.on", "menu.off"},
    {"noDrag", SettingKey::noDrag, "menu.noDrag", "menu.on", "menu.off"},
    {"unbreakableParts", SettingKey::unbreakableParts, "menu.unbreakable", "menu.on", "menu.off"},
    {"noGravity", SettingKey::noGravity, "menu.noGravity", "menu.on", "menu.off"},
    {"orbitInfo", SettingKey::orbitInfo, "menu.orbitInfo", "menu.on", "menu.off"},
}};

// The main buttons and the keys of their captions.
const std::array<std::pair<const char*, const char*>, 5> kMainButtons = {{
    {"build", "menu.build"},
    {"resume", "menu.resume"},
    {"delete", "menu.delete"},
    {"quit", "menu.quit"},
    {"tutorial", "menu.tutorialButton"},
}};

}  // namespace

bool MainMenu::CanResumeGame() {
    const std::string text = Ref::LoadJsonString(saving::SaveKey::PersistantGameSave);
    if (text.empty()) return false;
    auto save = json::Parse(text);
    return save && json::GetInt(*save, "mainVesselId", -1) != -1;
}

bool MainMenu::HasGameSave() {
    return !Ref::LoadJsonString(saving::SaveKey::PersistantGameSave).empty() ||
           !Ref::LoadJsonString(saving::SaveKey::ToLaunch).empty();
}

std::string MainMenu::ToggleLabel(int option) {
    const ToggleOption& t = kToggles.at(static_cast<std::size_t>(option));
    const texts::MessageTable& table = Texts();
    return table.Format(t.label, {table.Get(saving::LoadSetting(t.key) ? t.whenOn : t.whenOff)});
}

std::string MainMenu::LanguageLabel() {
    const texts::MessageTable& table = Texts();
    return table.Format("menu.language",
                        {table.Get("language." + std::string(LanguageName(CurrentLanguage())))});
}

void MainMenu::Start() {
    panel_ = GetNode()->AddComponent<ButtonPanel>();
    tutorial_ = GetNode()->AddComponent<Tutorial>();
    // While the tutorial is open its pages take the touches.
    panel_->blocked = [this] {
        return (Ref::warning && Ref::warning->Visible()) || (tutorial_ && tutorial_->IsOpen());
    };
    auto add = [&](std::string name, std::string caption, std::function<void()> action) {
        Button b;
        b.name = std::move(name);
        b.caption = std::move(caption);
        b.onPress = std::move(action);
        panel_->buttons.push_back(std::move(b));
    };
    add("build", "", [this] { BuildNewRocket(); });
    add("resume", "", [this] { ResumeGame(); });
    add("delete", "", [this] {
        if (!HasGameSave()) return MsgController::ShowMsg(Texts().Get("menu.nothingToDelete"));
        if (!Ref::warning) return DeleteGameSave();
        Ref::warning->ShowWarning(
            design::Utility::SplitLines(Caption("menu.deleteAsk")), {1000, 265},
            Caption("menu.deleteConfirm"), [this] { DeleteGameSave(); }, Caption("menu.cancel"),
            nullptr, 240);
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
    add("quit", "", [this] { QuitApplication(); });
    add("tutorial", "", [this] { OpenTutorial(); });
    // The language changes at once: every caption is written again from the new table.
    add("language", "", [this] {
        SetLanguage(CurrentLanguage() == texts::Language::Chinese ? texts::Language::English
                                                                  : texts::Language::Chinese,
                    true);
        RefreshLabels();
    });
    // Another scene asked for the tutorial (the flight menu's entry).
    if (Ref::openTutorial) {
        Ref::openTutorial = false;
        OpenTutorial();
    }
    RefreshLabels();
    Layout();
}

void MainMenu::RefreshLabels() {
    for (const auto& [name, key] : kMainButtons)
        if (Button* b = panel_->Find(name)) b->caption = Caption(key);
    if (Button* b = panel_->Find("language")) {
        b->caption = LanguageLabel();
        b->textSize = 30;
    }
    for (std::size_t i = 0; i < kToggles.size(); ++i)
        if (Button* b = panel_->Find(kToggles[i].name)) {
            b->caption = ToggleLabel(static_cast<int>(i));
            b->textSize = 30;
        }
    if (Button* resume = panel_->Find("resume")) resume->dimmed = !CanResumeGame();
    if (Button* erase = panel_->Find("delete")) erase->dimmed = !HasGameSave();
}

void MainMenu::Layout() {
    const Vec2 screen = ScreenSize(GetServices());
    const bool landscape = screen.x > screen.y;
    // Main buttons: a column in the middle (portrait) or on the left (landscape).
    for (int i = 0; i < 4; ++i) {
        Button* b = panel_->Find(kMainButtons[static_cast<std::size_t>(i)].first);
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
    // The tutorial shares the last row with quit: quit on the right, the tutorial on the left.
    Button* quit = panel_->Find("quit");
    Button* tutorial = panel_->Find("tutorial");
    quit->rect.size.x = tutorial->rect.size.x = 195;
    tutorial->rect.size.y = quit->rect.size.y;
    tutorial->rect.anchor = quit->rect.anchor;
    tutorial->rect.offset = {quit->rect.offset.x - 102.5f, quit->rect.offset.y};
    quit->rect.offset.x += 102.5f;
    // Settings: a grid of two columns below (portrait) or on the right (landscape).
    // The language takes the place after the last toggle.
    for (std::size_t i = 0; i <= kToggles.size(); ++i) {
        Button* b = panel_->Find(i < kToggles.size() ? kToggles[i].name : "language");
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
    // The message line: between the subtitle and the first button (portrait), or above the
    // settings' title on the right (landscape), where no other text is.
    if (MsgController::main) {
        MsgController& line = *MsgController::main;
        if (landscape) {
            line.lineX = screen.x * 0.72f;
            line.lineY = (screen.y * 0.72f + 92 + screen.y) / 2;
            line.lineWidth = screen.x * 0.56f - 40;
        } else {
            line.lineX = screen.x / 2;
            line.lineY = screen.y * 0.82f - 28;
            line.lineWidth = screen.x - 40;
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
    title.text = Caption("menu.title");
    title.position = {landscape ? screen.x * 0.27f : screen.x / 2,
                      screen.y * (landscape ? 0.86f : 0.9f), 0};
    title.size = 96;
    title.align = render::Text::Align::Center;
    title.valign = render::Text::VAlign::Middle;
    title.color = render::Color::FromRgb(0xffd27f);
    list->Add(title);
    render::Text subtitle = title;
    subtitle.text = Caption("menu.subtitle");
    subtitle.size = 40;
    // In landscape the settings grid starts right of the title column.
    subtitle.maxWidth = landscape ? screen.x * 0.36f : screen.x - 40;
    subtitle.position.y -= 80;
    subtitle.color = render::Color::FromRgb(0xc8d8f0);
    list->Add(subtitle);
    render::Text settings = subtitle;
    settings.text = Caption("menu.settings");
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
    MsgController::ShowMsg(Texts().Get("menu.noFlight"));
}

void MainMenu::DeleteGameSave() {
    // The running flight and the design handed to it; named designs, quicksaves and settings
    // stay.
    saving::GameSaving::GameSave::DeletePersistant();
    RefreshLabels();
}

void MainMenu::OpenTutorial() {
    if (tutorial_) tutorial_->Open();
}

void MainMenu::QuitApplication() {
    if (auto* app = GetServices().Get<app::Application>())
        app->Quit();
    else
        log::Info("main menu: quit asked with no application window");
}

}  // namespace apo::game
