// The Build scene run in a window-less engine at phone sizes, portrait and landscape: controls
// stay on the screen and clear of each other and of the picker, held parts show the description
// panel over the picker, and the frame is drawn. With APOAPSIS_SCREENSHOT_DIR set, the frames
// are saved there as pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/language.h"
#include "game/ref.h"
#include "game/save_key.h"
#include "platform/render/camera.h"
#include "platform/render/draw_list.h"
#include "platform/render/renderer.h"
#include "scenes/build_scene/build_scene.h"
#include "scenes/build_scene/build_scene_view.h"
#include "scenes/build_scene/design_preview.h"
#include "scenes/scene_harness.h"
#include "texts/message_table.h"
#include "ui/feedback_view.h"
#include "ui/warning.h"

namespace apo::design {
namespace {

using engine::Vec2;

struct Rect {
    Vec2 min, max;
    bool Overlaps(const Rect& o) const {
        return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
    }
    bool Inside(Vec2 screen) const {
        return min.x >= 0 && min.y >= 0 && max.x <= screen.x && max.y <= screen.y;
    }
};

// The Build scene on an offscreen screen of a chosen size: the scene's own objects with the
// message line and dialog every scene has, without the keyboard, sound and sharing the game
// adds around them.
class BuildSceneRun : public game::SceneHarness {
  protected:
    void Register(engine::Engine& e) override {
        e.Registry().Register("Build", [](engine::Scene& scene) {
            auto* feedback = scene.CreateNode("Feedback")->AddComponent<game::FeedbackView>();
            game::Ref::SceneObjects objects;
            objects.warning = &feedback->dialog;
            objects.currentScene = game::SceneType::Build;
            game::Ref::SceneStart(objects);
            PopulateBuildScene(scene);
        });
    }
    // Starts the scene on a fresh engine, keeping the store, and runs two frames.
    void StartBuild(Vec2 screen) {
        StartEngine(screen);
        ASSERT_TRUE(engine->LoadNow("Build"));
        Frames(2);
        view = Find<BuildSceneView>("Build");
        ASSERT_NE(view, nullptr);
    }
    Vec2 Screen() const { return renderer->OutputSize(); }
    Vec2 PickerPixel(Vec2 pickerPoint) const {
        const Build& b = *view->GetBuild();
        const auto s = b.camera.WorldToScreen(
            {pickerPoint.x, pickerPoint.y, b.camera.position.z + b.PickerDistance()});
        return {s.x, s.y};
    }

    BuildSceneView* view = nullptr;
};

class Layout : public BuildSceneRun, public ::testing::WithParamInterface<Vec2> {};

TEST_P(Layout, ControlsAndPickerFitTheScreen) {
    const Vec2 size = GetParam();
    StartBuild(size);
    ASSERT_NE(view, nullptr);
    const Vec2 screen = Screen();
    const Build& b = *view->GetBuild();
    // Picker with its tabs, on the screen.
    const Vec2 corner = b.pickGrid.position;
    const Rect picker{PickerPixel(corner + Vec2{0, -static_cast<float>(b.pickGrid.height)}),
                      PickerPixel(corner + Vec2{static_cast<float>(b.pickGrid.width), 1.5f})};
    EXPECT_TRUE(picker.Inside(screen))
        << picker.min.x << "," << picker.min.y << " " << picker.max.x << "," << picker.max.y;
    // A cell big enough for its part and its name: a tenth of the screen's height in
    // landscape (it was 57 px of 720), and as it always was in portrait.
    const float cellPx = (picker.max.x - picker.min.x) / static_cast<float>(b.pickGrid.width);
    EXPECT_GE(cellPx, std::min(screen.x, screen.y) * (screen.x > screen.y ? 0.09f : 0.07f))
        << cellPx;
    std::vector<std::pair<std::string, Rect>> controls;
    for (const auto& group : view->Router().uIColliders)
        for (const auto& box : group.colliders) {
            Vec2 min, extent;
            game::InputController::ColliderRect(box, screen, view->Router().uiScale, min, extent);
            controls.push_back({box.name, {min, min + extent}});
        }
    ASSERT_FALSE(controls.empty());
    for (std::size_t i = 0; i < controls.size(); ++i) {
        EXPECT_TRUE(controls[i].second.Inside(screen)) << controls[i].first;
        EXPECT_FALSE(controls[i].second.Overlaps(picker)) << controls[i].first;
        for (std::size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(controls[i].second.Overlaps(controls[j].second))
                << controls[i].first << " and " << controls[j].first;
    }
    const std::string tag = size.x > size.y ? "landscape" : "portrait";
    EXPECT_GT(list.Size(), 100u);
    Save("build_empty_" + tag + ".png");

    // A stock design on the grid, then a part taken off the picker and held over the picker:
    // the description panel shows, on the screen.
    Build& editable = *view->GetBuild();
    std::string error;
    ASSERT_TRUE(editable.LoadSaveText(Design("hopper.json"), &error)) << error;
    const std::size_t before = b.buildGrid.parts.size();
    ASSERT_GT(before, 0u);
    const Vec2 cell = PickerPixel(b.pickGrid.position + Vec2{0.5f, -1.5f});
    input.FingerDown(7, cell);
    Frames(2);
    input.FingerMove(7, cell + Vec2{20, 10});
    Frames(2);
    ASSERT_TRUE(b.IsHolding(0));
    EXPECT_TRUE(b.description.visible);
    const Vec2 panel = b.description.backgroundSize * view->Router().uiScale;
    EXPECT_LE(panel.x + 16, screen.x);
    Save("build_description_" + tag + ".png");
    // Dragged out over the grid, the panel goes and the zoom buttons stay hidden while held.
    const Vec3 top = b.camera.WorldToScreen({b.camera.position.x + 4, b.camera.position.y, 0});
    input.FingerMove(7, {top.x, top.y});
    Frames(3);
    EXPECT_FALSE(b.description.visible);
    EXPECT_FALSE(b.zoomButtonsShown);
    Save("build_held_" + tag + ".png");
    input.FingerUp(7, {top.x, top.y});
    Frames(2);
    EXPECT_EQ(b.buildGrid.parts.size() + b.buildGrid.inactiveParts.size(), before + 1);
    EXPECT_TRUE(b.zoomButtonsShown);
}

INSTANTIATE_TEST_SUITE_P(Screens, Layout,
                         ::testing::Values(Vec2{720, 1280}, Vec2{1280, 720}, Vec2{1080, 2340},
                                           Vec2{2340, 1080}));

// In English the Build scene draws no Chinese glyph: controls, tabs, part names, the
// description of a held part, the stage readout and the launch warning.
class English : public BuildSceneRun, public ::testing::WithParamInterface<Vec2> {
  protected:
    void SetUp() override {
        BuildSceneRun::SetUp();
        game::SetLanguage(texts::Language::English, false);
    }
};

TEST_P(English, TheBuildSceneDrawsNoChineseGlyph) {
    const Vec2 size = GetParam();
    StartBuild(size);
    ASSERT_NE(view, nullptr);
    Build& b = *view->GetBuild();
    std::string error;
    ASSERT_TRUE(b.LoadSaveText(Design("satellite_launcher.json"), &error)) << error;
    Frames(2);
    ASSERT_EQ(b.stageReadout.size(), 3u);
    EXPECT_EQ(b.stageReadout.front().rfind("Stage 2  ", 0), 0u) << b.stageReadout.front();
    EXPECT_EQ(b.stageReadout.back().rfind("Total ", 0), 0u) << b.stageReadout.back();
    EXPECT_EQ(b.pickGrid.pickList.front().name, "Command");
    auto scan = [&](const char* when) {
        EXPECT_GT(list.Texts().size(), 10u) << when;
        for (const render::Text& t : list.Texts())
            EXPECT_FALSE(game::HasCjk(t.text)) << when << ": " << t.text;
    };
    scan("with a design");
    const Vec2 cell = PickerPixel(b.pickGrid.position + Vec2{0.5f, -1.5f});
    input.FingerDown(7, cell);
    Frames(2);
    input.FingerMove(7, cell + Vec2{20, 10});
    Frames(2);
    ASSERT_TRUE(b.description.visible);
    scan("holding a part");
    Save(std::string("build_english_") + (size.x > size.y ? "landscape" : "portrait") + ".png");
    input.FingerUp(7, cell + Vec2{20, 10});
    Frames(2);
    b.TryLaunch();  // no parachute: the warning asks
    Frames(2);
    ASSERT_TRUE(game::Ref::warning && game::Ref::warning->Visible());
    scan("asking before launch");
    Save(std::string("build_english_warning_") + (size.x > size.y ? "landscape" : "portrait") +
         ".png");
}

INSTANTIATE_TEST_SUITE_P(Screens, English, ::testing::Values(Vec2{720, 1280}, Vec2{1280, 720}));

class BuildSceneStart : public BuildSceneRun {};

TEST_F(BuildSceneStart, ComingBackFromAFlightLoadsTheLaunchedDesign) {
    game::Ref::SaveJsonString(
        R"({"saveName":"To Launch","cameraPosition":{"x":12,"y":6,"z":-20},"parts":[)"
        R"({"partName":"TankMedium","position":{"x":12,"y":0},"orientation":{"x":1,"y":1,"z":0}},)"
        R"({"partName":"PodCapsule","position":{"x":12,"y":2},"orientation":{"x":1,"y":1,"z":0}}],"rotation":0})",
        saving::SaveKey::ToLaunch);
    game::Ref::loadLaunchedRocket = true;
    StartBuild({720, 1280});
    const Build& b = *view->GetBuild();
    EXPECT_FALSE(game::Ref::loadLaunchedRocket);
    ASSERT_EQ(b.buildGrid.parts.size(), 2u);
    EXPECT_EQ(b.buildGrid.parts[1]->partData->name, "PodCapsule");
    EXPECT_EQ(b.camera.position.x, 12);
    // The same scene started from the menu begins empty.
    StartBuild({720, 1280});
    EXPECT_TRUE(view->GetBuild()->buildGrid.parts.empty());
}

TEST_F(BuildSceneStart, KeysTurnAndMirrorAndHideTheZoomButtons) {
    StartBuild({720, 1280});
    const Build& b = *view->GetBuild();
    input.KeyDown("a");
    Frames(1);
    input.KeyUp("a");
    Frames(1);
    EXPECT_EQ(b.pickGrid.orientation.z, -90);
    input.KeyDown("s");
    Frames(1);
    EXPECT_EQ(b.pickGrid.orientation.x * b.pickGrid.orientation.y, -1);
    EXPECT_TRUE(view->Router().HolderActive("Zoom Buttons"));
    input.KeyDown("u");
    Frames(1);
    EXPECT_FALSE(view->Router().HolderActive("Zoom Buttons"));
}

class PreviewPicture : public BuildSceneRun {};

TEST_F(PreviewPicture, IsSavedForALook) {
    StartBuild({256, 256});
    const char* design =
        R"({"saveName":"r","cameraPosition":{"x":0,"y":0,"z":-10},"parts":[)"
        R"({"partName":"EngineLifter","position":{"x":10,"y":0},"orientation":{"x":1,"y":1,"z":0}},)"
        R"({"partName":"TankLarge","position":{"x":10,"y":1.5},"orientation":{"x":1,"y":1,"z":0}},)"
        R"({"partName":"PodCapsule","position":{"x":10,"y":5.5},"orientation":{"x":1,"y":1,"z":0}},)"
        R"({"partName":"Parachute","position":{"x":10,"y":7},"orientation":{"x":1,"y":1,"z":0}}],"rotation":0})";
    std::string error;
    auto catalogue = PartCatalogue::LoadContent("", &error);
    ASSERT_TRUE(catalogue) << error;
    const auto texture = DesignPreview::CreatePreviewIcon(design, *catalogue, *renderer, &error);
    ASSERT_NE(texture, 0) << error;
    render::DrawList picture;
    render::Sprite s;
    s.space = render::Space::Screen;
    s.texture = texture;
    s.position = {128, 128, 0};
    s.size = {256, 256};
    picture.Add(s);
    renderer->Draw(picture, render::Camera{});
    Save("design_preview.png");
    renderer->FreeTexture(texture);
}

}  // namespace
}  // namespace apo::design
