// Every scene's texts at four phone screens, portrait and landscape, in both languages, measured
// on the boxes the renderer drew: no two texts overlap, none leaves the screen, none runs out of
// the button or panel it sits on, none shows through a panel over it. The scenes are reached as a
// player reaches them (buttons tapped by name where the scene has a touch router) and through
// the controller where a flight needs setting up (an orbit). With APOAPSIS_SCREENSHOT_DIR set,
// each looked-at frame is saved there.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "flight/flight_world.h"
#include "game/language.h"
#include "game/ref.h"
#include "game/settings.h"
#include "map/map_view.h"
#include "parts/vessel.h"
#include "platform/app/run_options.h"
#include "platform/engine/engine.h"
#include "platform/engine/node.h"
#include "platform/engine/scene.h"
#include "platform/input/input.h"
#include "platform/physics/body.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "platform/render/draw_list.h"
#include "platform/render/drawn_boxes.h"
#include "platform/render/layout_check.h"
#include "platform/render/renderable.h"
#include "platform/render/renderer.h"
#include "scenes/build_scene/build_scene_view.h"
#include "scenes/flight_scene/controller.h"
#include "scenes/flight_scene/flight_scene.h"
#include "scenes/main_menu.h"
#include "scenes/register_scenes.h"
#include "ui/input_controller.h"
#include "ui/msg_controller.h"
#include "ui/save_menu.h"
#include "ui/touch_keyboard.h"
#include "ui/ui_widgets.h"
#include "ui/warning.h"

namespace apo::engine {
// Screen sizes read as "720x1280" in test names and failures.
void PrintTo(const Vec2& v, std::ostream* out) {
    *out << v.x << "x" << v.y;
}
}  // namespace apo::engine

namespace apo::texts {
void PrintTo(Language language, std::ostream* out) {
    *out << (language == Language::English ? "English" : "Chinese");
}
}  // namespace apo::texts

namespace apo::game {
namespace {

using engine::Vec2;
using orbits::Double3;

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Seen {
    std::string where;
    render::LayoutFault fault;
};

using Param = std::tuple<Vec2, texts::Language>;

class SceneLayout : public ::testing::TestWithParam<Param> {
  protected:
    void SetUp() override {
        prefs::SetGlobal(prefs::PreferenceStore::InMemory());
        SetLanguage(std::get<1>(GetParam()), true);
        const Vec2 size = std::get<0>(GetParam());
        renderer_ = render::Renderer::Offscreen(int(size.x), int(size.y), {});
        ASSERT_NE(renderer_, nullptr);
        renderer_->CollectBoxes(&boxes_);
        engine_ = std::make_unique<engine::Engine>(std::make_unique<engine::VirtualClock>());
        auto& services = engine_->GetServices();
        services.Set(&input_);
        services.Set(&options_);
        services.Set(&camera_);
        services.Set(&list_);
        services.Set(renderer_.get());
        auto& hooks = engine_->GetHooks();
        hooks.frameStart = [this] {
            input_.BeginFrame();
            list_.Clear();
        };
        hooks.render = [this] {
            if (engine::Scene* scene = engine_->CurrentScene()) render::DrawScene(*scene, list_);
            renderer_->Draw(list_, camera_);
        };
        RegisterScenes(*engine_);
        auto gameUnloading = hooks.sceneUnloading;
        hooks.sceneUnloading = [this, gameUnloading](engine::Scene& scene) {
            if (gameUnloading) gameUnloading(scene);
            camera_ = render::Camera{};
        };
    }
    void TearDown() override {
        if (engine_) engine_->Unload();
        SetLanguage(texts::Language::Chinese, false);
        Ref::lastScene = SceneType::MainMenu;
        prefs::SetGlobal(prefs::PreferenceStore::InMemory());
    }

    std::string Tag() const {
        const Vec2 size = std::get<0>(GetParam());
        return std::to_string(int(size.x)) + "x" + std::to_string(int(size.y)) + "-" +
               (std::get<1>(GetParam()) == texts::Language::English ? "en" : "zh");
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine_->RunFrame();
    }
    // Checks the frame just drawn, naming it `where` in the report.
    void Look(const std::string& where) {
        ASSERT_FALSE(boxes_.items.empty()) << where << ": nothing collected";
        ++looked_;
        for (const auto& f : render::CheckLayout(boxes_)) seen_.push_back({where, f});
        if (const char* dir = std::getenv("APOAPSIS_SCREENSHOT_DIR")) {
            std::string name = where;
            for (char& ch : name)
                if (ch == ' ' || ch == ',') ch = '_';
            renderer_->SavePng(std::string(dir) + "/" + Tag() + "-" + name + ".png");
        }
    }
    // Taps the touch router's control of this name at its centre; false when there is none.
    bool Tap(const std::string& name) {
        InputController* router = Ref::inputController;
        if (!router) return false;
        const Vec2 screen = renderer_->OutputSize();
        for (const auto& group : router->uIColliders)
            for (const auto& box : group.colliders) {
                if (box.name != name || !box.active) continue;
                Vec2 min, size;
                InputController::ColliderRect(box, screen, router->uiScale, min, size);
                const Vec2 at = min + size * 0.5f;
                input_.FingerDown(3, at);
                Frames(1);
                input_.FingerUp(3, at);
                Frames(2);
                return true;
            }
        return false;
    }
    Controller* Flight() { return FindFlightController(*engine_); }
    // The message line's text stands on a panel of its own, drawn before it and holding it
    // (its shadow, drawn just before it, is left out).
    void ExpectBackedText(const std::string& message) {
        using Kind = render::DrawnBoxes::Item::Kind;
        const auto& items = boxes_.items;
        // Wrapping turns spaces into line breaks, or breaks between Chinese characters.
        auto words = [](std::string t) {
            std::erase_if(t, [](char ch) { return ch == '\n' || ch == ' ' || ch == '\r'; });
            return t;
        };
        std::size_t text = items.size();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].kind == Kind::Text && words(items[i].text) == words(message)) text = i;
        ASSERT_LT(text, items.size()) << Tag() << ": \"" << message << "\" was not drawn";
        bool backed = false;
        for (std::size_t j = 0; j < text && !backed; ++j)
            backed = items[j].kind == Kind::Panel && items[j].alpha >= 0.5f && !items[j].world &&
                     items[j].box.Contains(items[text].box, render::kLayoutSlack) &&
                     items[j].box.Area() < items[text].box.Area() * 3;
        EXPECT_TRUE(backed) << Tag() << ": \"" << message << "\" has no panel of its own";
    }
    static constexpr std::size_t kWorstShown = 40;
    void Report() {
        EXPECT_GE(looked_, 1);
        if (seen_.empty()) return;
        std::stable_sort(seen_.begin(), seen_.end(), [](const Seen& a, const Seen& b) {
            return a.fault.pixels > b.fault.pixels;
        });
        std::ostringstream worst;
        for (std::size_t i = 0; i < seen_.size() && i < kWorstShown; ++i)
            worst << "  " << seen_[i].where << ": " << seen_[i].fault.Describe() << "\n";
        ADD_FAILURE() << seen_.size() << " layout faults at " << Tag() << ", worst first:\n"
                      << worst.str();
    }

    void MainMenuScenes() {
        // A design waiting for launch: something for the delete button to ask about.
        Ref::SaveJsonString(R"({"parts":[]})", saving::SaveKey::ToLaunch);
        ASSERT_TRUE(engine_->LoadNow("MainMenu"));
        Frames(3);
        Look("main menu");
        MsgController::ShowMsg(Texts().Get("menu.noFlight"));
        Frames(2);
        Look("main menu message");
        auto* menu = engine_->CurrentScene()->FindNode("MainMenu")->GetComponent<ButtonPanel>();
        ASSERT_NE(menu, nullptr);
        menu->Find("delete")->onPress();
        Frames(2);
        Look("main menu dialog");
        ASSERT_TRUE(Ref::warning && Ref::warning->Visible());
        Ref::warning->Cancel();
        Frames(10);
    }

    // The Build scene with the stock orbiter on it; view stays null when it cannot be opened.
    void OpenBuildWithOrbiter(design::BuildSceneView** view) {
        ASSERT_TRUE(engine_->LoadNow("Build"));
        Frames(2);
        auto* found =
            engine_->CurrentScene()->FindNode("Build")->GetComponent<design::BuildSceneView>();
        ASSERT_NE(found, nullptr);
        std::string error;
        ASSERT_TRUE(found->GetBuild()->LoadSaveText(
            ReadText(std::string(APOAPSIS_CONTENT_DIR) + "/designs/orbiter.json"), &error))
            << error;
        *view = found;
    }

    // Takes the picker's first part with finger 7 and holds it just beside its cell; returns
    // where the finger is.
    Vec2 HoldFirstPickerPart(const design::Build& b) {
        const Vec2 cellPoint = b.pickGrid.position + Vec2{0.5f, -1.5f};
        const engine::Vec3 cell = b.camera.WorldToScreen(
            {cellPoint.x, cellPoint.y, b.camera.position.z + b.PickerDistance()});
        input_.FingerDown(7, {cell.x, cell.y});
        Frames(2);
        input_.FingerMove(7, {cell.x + 20, cell.y + 10});
        Frames(2);
        return {cell.x + 20, cell.y + 10};
    }

    void BuildScenes() {
        design::BuildSceneView* view = nullptr;
        OpenBuildWithOrbiter(&view);
        ASSERT_NE(view, nullptr);
        Frames(2);
        Look("build with picker");
        // A part taken off the picker and held over it: its description panel shows.
        const design::Build& b = *view->GetBuild();
        const Vec2 cell = HoldFirstPickerPart(b);
        EXPECT_TRUE(b.description.visible);
        Look("build part description");
        input_.FingerUp(7, cell);
        Frames(2);
        ASSERT_NE(SaveMenu::main, nullptr);
        SaveMenu::main->StartSaveProcess();
        Frames(3);
        Look("build save menu and keyboard");
        SaveMenu::main->CompleteSaveProcess();
        Frames(2);
        SaveMenu::main->TryStartLoadProcess();
        Frames(3);
        Look("build load menu");
        SaveMenu::main->CloseMenus();
        Frames(2);
    }

    // The message line beside each first-use hint of the Build scene and beside the held part's
    // description: they keep clear of each other. Last, so the frames before are as they were.
    void BuildMessageScenes() {
        saving::SaveSetting(saving::SettingKey::seenBuildInstructions, false);
        design::BuildSceneView* view = nullptr;
        OpenBuildWithOrbiter(&view);
        ASSERT_NE(view, nullptr);
        const design::Build& b = *view->GetBuild();
        EXPECT_TRUE(b.dragAndDropInstruction.visible);
        const std::string saved(Texts().Get("build.designSaved"));
        MsgController::ShowMsg(saved);
        Frames(2);
        Look("build message beside the picker hint");
        // A part taken off the picker and held over it: the description, and the next hint.
        const Vec2 cell = HoldFirstPickerPart(b);
        EXPECT_TRUE(b.description.visible);
        EXPECT_TRUE(b.buildInstruction.visible);
        MsgController::ShowMsg(saved);
        Frames(2);
        Look("build message beside the description");
        input_.FingerUp(7, cell);
        Frames(2);
        MsgController::ShowMsg(saved);
        Frames(2);
        Look("build message beside the snap hint");
    }

    void PadScenes() {
        Ref::SaveJsonString(ReadText(std::string(APOAPSIS_CONTENT_DIR) + "/designs/orbiter.json"),
                            saving::SaveKey::ToLaunch);
        Ref::lastScene = SceneType::Build;
        ASSERT_TRUE(engine_->LoadNow("Game"));
        Frames(30);
        Look("flight on the pad");
        // The message line over the craft, on its backing panel; a short and a long message.
        for (const char* key : {"stage.separatedBurning", "flight.tutorialAsk"}) {
            const std::string text(Texts().Get(key));
            MsgController::ShowMsg(text);
            Frames(2);
            Look(std::string("flight message ") + key);
            ExpectBackedText(text);
        }
        MsgController::main->Show("", 0);
        ASSERT_TRUE(Tap("Menu Button"));
        Frames(20);
        Look("flight menu");
        ASSERT_TRUE(Tap("Menu Button"));
        Frames(20);
        Controller* c = Flight();
        ASSERT_NE(c, nullptr);
        c->AskEliminateDebris();
        Frames(2);
        Look("flight dialog");
        Ref::warning->Cancel();
        Frames(10);
        ASSERT_NE(SaveMenu::main, nullptr);
        SaveMenu::main->StartSaveProcess();
        Frames(3);
        EXPECT_TRUE(TouchKeyboard::main && TouchKeyboard::main->Shown());
        Look("flight keyboard");
        SaveMenu::main->CloseMenus();
        Frames(2);
        c->StartRecovery();
        Frames(3);
        Look("recovery summary");
        c->CancelRecovery();
        Frames(2);
    }

    // With every cheat on and the orbit figures shown: the readout's longest form.
    void OrbitScenes() {
        for (auto key : {saving::SettingKey::infiniteFuel, saving::SettingKey::noDrag,
                         saving::SettingKey::unbreakableParts, saving::SettingKey::orbitInfo})
            saving::SaveSetting(key, true);
        Ref::SaveJsonString(ReadText(std::string(APOAPSIS_CONTENT_DIR) + "/designs/orbiter.json"),
                            saving::SaveKey::ToLaunch);
        Ref::lastScene = SceneType::Build;
        ASSERT_TRUE(engine_->LoadNow("Game"));
        Frames(2);
        Controller* c = Flight();
        ASSERT_TRUE(c && c->HasMainVessel());
        const auto& earth = *c->loadedPlanet;
        const double r = earth.radius + 120000;
        const Double3 p{0, r, 0};
        c->State().velocityOffset = Double3::zero;
        c->World()->ReCenterOrigin(p);
        c->World()->PlaceBodyAt(c->MainFlight()->GetVessel(), p);
        c->MainFlight()->GetVessel().Body()->SetLinearVelocity(
            {float(std::sqrt(earth.mass / r)), 0});
        Frames(10);
        // In real time the pitch joins the orbit figures and the cheats' lines.
        Look("orbit readout in real time");
        for (int i = 0; i < 4; ++i) {
            c->AccelerateTime();
            Frames(2);
        }
        Frames(40);
        EXPECT_TRUE(c->State().timeWarping);
        Look("orbit under warp");
        // The menu open beside the readout's longest form.
        ASSERT_TRUE(Tap("Menu Button"));
        Frames(20);
        Look("flight menu in orbit");
        ASSERT_TRUE(Tap("Menu Button"));
        Frames(20);
        // Far out: the planets drawn small, with their names.
        for (float distance : {2.0e5f, 2.0e6f, 2.0e7f, 1.0e8f, 5.0e8f, 2.0e9f}) {
            c->SetCameraDistance(distance);
            Frames(3);
            Look("far view at " + std::to_string(int(distance / 1000)) + " km");
        }
        c->SetCameraDistance(30);
        Frames(3);
        c->ToggleMap();
        Frames(5);
        Look("map");
        // Out from the craft to the whole Earth-Moon system: the names must not run together.
        map::MapView* map = c->Map();
        ASSERT_NE(map, nullptr);
        for (int step = 1; step <= 8; ++step) {
            map->UpdateMapZoom(map->Zoom() * 3);
            Frames(2);
            Look("map zoomed out " + std::to_string(step));
        }
    }

    input::Input input_;
    app::RunOptions options_{true, "", APOAPSIS_CONTENT_DIR};
    render::Camera camera_;
    render::DrawList list_;
    render::DrawnBoxes boxes_;
    std::unique_ptr<render::Renderer> renderer_;
    std::unique_ptr<engine::Engine> engine_;
    std::vector<Seen> seen_;
    int looked_ = 0;
};

TEST_P(SceneLayout, NoTextTouchesAnotherOrLeavesItsPlace) {
    MainMenuScenes();
    BuildScenes();
    PadScenes();
    OrbitScenes();
    BuildMessageScenes();
    Report();
}

std::string Name(const ::testing::TestParamInfo<Param>& info) {
    const Vec2 size = std::get<0>(info.param);
    return std::to_string(int(size.x)) + "x" + std::to_string(int(size.y)) +
           (std::get<1>(info.param) == texts::Language::English ? "English" : "Chinese");
}

INSTANTIATE_TEST_SUITE_P(Screens, SceneLayout,
                         ::testing::Combine(::testing::Values(Vec2{720, 1280}, Vec2{1280, 720},
                                                              Vec2{1080, 2340}, Vec2{2340, 1080}),
                                            ::testing::Values(texts::Language::Chinese,
                                                              texts::Language::English)),
                         Name);

}  // namespace
}  // namespace apo::game
