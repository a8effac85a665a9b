// The Build scene run in a window-less engine at phone sizes, portrait and landscape: controls
// stay on the screen and clear of each other and of the picker, held parts show the description
// panel over the picker, and the frame is drawn. With APOAPSIS_SCREENSHOT_DIR set, the frames
// are saved there as pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "design/part_texts.h"
#include "game/language.h"
#include "game/ref.h"
#include "game/save_key.h"
#include "platform/render/camera.h"
#include "platform/render/draw_list.h"
#include "platform/render/drawn_boxes.h"
#include "platform/render/renderer.h"
#include "scenes/build_scene/build_panels.h"
#include "scenes/build_scene/build_scene.h"
#include "scenes/build_scene/build_scene_view.h"
#include "scenes/build_scene/design_preview.h"
#include "scenes/build_scene/loose_parts.h"
#include "scenes/build_scene/picker_label.h"
#include "scenes/scene_harness.h"
#include "texts/message_table.h"
#include "ui/feedback_view.h"
#include "ui/msg_controller.h"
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
    render::Renderer& Renderer() { return *renderer; }
    // The boxes of every frame drawn from now on.
    const render::DrawnBoxes& Boxes() {
        renderer->CollectBoxes(&boxes_);
        return boxes_;
    }

    BuildSceneView* view = nullptr;

  private:
    render::DrawnBoxes boxes_;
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
    // The build area at the starting view: beside the picker and short of the zoom buttons. In
    // landscape it fills the room between them (less than a unit and the margins short); in
    // portrait it keeps its 30 units.
    const float left = b.camera.WorldToScreen({0, 0, 0}).x;
    const float right = b.camera.WorldToScreen({b.buildGrid.width(), 0, 0}).x;
    const float unit = b.camera.WorldToScreen({1, 0, 0}).x - left;
    float zoomLeft = screen.x;
    for (const auto& [name, rect] : controls)
        if (name == "Left Arrow Button" || name == "Right Arrow Button")
            zoomLeft = std::min(zoomLeft, rect.min.x);
    if (size.x > size.y) {
        const float margin = 12 * view->Router().uiScale;
        EXPECT_GE(left, picker.max.x);
        EXPECT_LE(right, zoomLeft);
        EXPECT_GT(right, zoomLeft - margin - unit);
        EXPECT_GT(b.buildGrid.width(), 30);
    } else {
        EXPECT_EQ(b.buildGrid.width(), 30);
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

// The part names under the picker's icons, on every tab: in landscape at least as tall per
// interface scale as on a 720 x 1280 portrait screen (so, for the screen's height, taller), in
// both languages, each inside its own cell.
// A name as drawn, whatever its line breaks.
std::string Unwrapped(std::string text) {
    std::erase_if(text, [](char c) { return c == '\n' || c == ' '; });
    return text;
}

class PickerNames : public BuildSceneRun, public ::testing::WithParamInterface<texts::Language> {
  protected:
    void SetUp() override {
        BuildSceneRun::SetUp();
        game::SetLanguage(GetParam(), false);
    }
};

TEST_P(PickerNames, AreAsLargeInLandscapeAsInPortraitAndStayInTheirCells) {
    std::map<std::string, float> portrait;  // a name's height in pixels at 720 x 1280 (scale 1)
    for (const Vec2 size : {Vec2{720, 1280}, Vec2{1280, 720}, Vec2{2340, 1080}}) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        StartBuild(size);
        ASSERT_NE(view, nullptr);
        const render::DrawnBoxes& boxes = Boxes();
        Build& b = *view->GetBuild();
        const float uiScale = std::min(size.x, size.y) / 720;
        int names = 0;
        float labelPx = 0;
        for (int tab = 0; tab < static_cast<int>(b.pickGrid.pickList.size()); ++tab) {
            b.pickGrid.SelectPickList(tab);
            Frames(2);
            for (const auto& icon : b.pickGrid.icons) {
                const std::string name(PartDisplayName(*icon.partData, game::Texts()));
                const Vec2 corner = b.pickGrid.position;
                const Vec2 lo =
                    PickerPixel(corner + Vec2{static_cast<float>(icon.column), -icon.row - 1.0f});
                const Vec2 hi =
                    PickerPixel(corner + Vec2{icon.column + 1.0f, -static_cast<float>(icon.row)});
                const render::DrawnBoxes::Item* drawn = nullptr;
                for (const auto& item : boxes.items)
                    if (item.kind == render::DrawnBoxes::Item::Kind::Text &&
                        Unwrapped(item.text) == Unwrapped(name) && item.box.Center().x > lo.x &&
                        item.box.Center().x < hi.x && item.box.Center().y > lo.y &&
                        item.box.Center().y < hi.y)
                        drawn = &item;
                ASSERT_NE(drawn, nullptr) << name;
                ++names;
                EXPECT_GE(drawn->box.min.x, lo.x) << name;
                EXPECT_LE(drawn->box.max.x, hi.x) << name;
                EXPECT_GE(drawn->box.min.y, lo.y) << name;
                // Under the picture, in the band at the foot of the cell, on at most two lines.
                const Vec2 pictureFoot = PickerPixel(
                    corner + Vec2{icon.column + 0.5f, -icon.row - PickPartGrid::kPictureCentreDown -
                                                          PickPartGrid::kPictureFill / 2});
                EXPECT_LE(drawn->box.max.y, pictureFoot.y + 0.5f) << name;
                EXPECT_LE(std::count(drawn->text.begin(), drawn->text.end(), '\n'), 1) << name;
                // One size in every cell, and readable.
                if (labelPx == 0) labelPx = drawn->lineHeight;
                EXPECT_NEAR(drawn->lineHeight, labelPx, 0.5f) << name;
                EXPECT_GE(drawn->lineHeight, 10 * uiScale) << name;
                const float height = drawn->lineHeight / uiScale;
                if (size.x < size.y) {
                    portrait[name] = height;
                    continue;
                }
                // Less one pixel at most: the font comes in whole pixel sizes.
                EXPECT_GE(drawn->lineHeight, portrait[name] * uiScale - 1) << name;
                EXPECT_GT(drawn->lineHeight / size.y, portrait[name] / 1280 * 1.5f) << name;
            }
        }
        EXPECT_GE(names, 20);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, PickerNames,
                         ::testing::Values(texts::Language::Chinese, texts::Language::English));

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
    // The snapping hint, the description and the stage readout keep clear of each other.
    {
        const float scale = std::min(size.x, size.y) / 720;
        const auto hint = LayOutHint(b, scale, &Renderer());
        const auto description = DescriptionPanelsOf(b, scale);
        const auto readout = StageReadoutPanel(b, scale);
        ASSERT_TRUE(hint && description && readout);
        EXPECT_TRUE(b.buildInstruction.visible);
        const Rect panels[] = {
            {hint->layout.min, hint->layout.min + hint->layout.size},
            {description->name.min, description->name.min + description->name.size},
            {description->body.min, description->body.min + description->body.size},
            {readout->min, readout->min + readout->size}};
        for (std::size_t i = 0; i < std::size(panels); ++i) {
            EXPECT_TRUE(panels[i].Inside(Screen())) << i;
            for (std::size_t j = i + 1; j < std::size(panels); ++j)
                if (!(i == 1 && j == 2))  // the name strip sits on the description
                    EXPECT_FALSE(panels[i].Overlaps(panels[j])) << i << " and " << j;
        }
    }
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

// With a rocket on the grid at the starting view: the stage readout stays under the area's
// floor (clear of the engines standing on it; in landscape beside the area, short of it) and
// above the bottom controls; the picker's frame holds every tab; a design's view is centred on the
// room between the picker and the right-hand controls and reads back as it was recorded.
class Panels : public BuildSceneRun, public ::testing::WithParamInterface<Vec2> {};

TEST_P(Panels, KeepClearOfTheRocketAndTheTabs) {
    const Vec2 size = GetParam();
    StartBuild(size);
    ASSERT_NE(view, nullptr);
    Build& b = *view->GetBuild();
    const std::string design = Design("satellite_launcher.json");
    std::string error;
    ASSERT_TRUE(b.LoadSaveText(design, &error)) << error;
    Frames(2);
    const float scale = std::min(size.x, size.y) / 720;
    const auto readout = StageReadoutPanel(b, scale);
    ASSERT_TRUE(readout);
    const float floor = b.camera.WorldToScreen({0, b.buildGrid.gridPosition.y, 0}).y;
    EXPECT_GE(readout->min.y, b.Layout().room.bottomControlsTop);
    if (size.x < size.y) {
        EXPECT_LE(readout->min.y + readout->size.y, floor) << "covers the rocket's foot";
    } else {
        const float areaLeft = b.camera.WorldToScreen({b.buildGrid.gridPosition.x, 0, 0}).x;
        EXPECT_LE(readout->min.x + readout->size.x, std::min(areaLeft, b.Layout().areaLeftPx));
    }
    const ScreenPanel picker = PickerOnScreen(b);
    for (const auto& tab : b.pickGrid.buttons) {
        const Vec2 top = PickerPixel(b.pickGrid.position + tab.localPosition + tab.size);
        EXPECT_LE(top.y, picker.min.y + picker.size.y) << tab.caption;
    }
    // The recorded view point shows in the middle of the room, and is what is written again.
    auto save = BuildSave::Parse(design, nullptr);
    ASSERT_TRUE(save);
    const float recordedX = save->cameraPosition.x;
    const float middle =
        size.x > size.y
            ? (b.Layout().areaLeftPx + b.Layout().room.rightControlsLeft - 12 * scale) / 2
            : size.x / 2;
    EXPECT_NEAR(b.camera.WorldToScreen({recordedX, 0, 0}).x, middle, 2);
    auto written = BuildSave::Parse(b.GetBuildJson("again"), nullptr);
    ASSERT_TRUE(written);
    EXPECT_NEAR(written->cameraPosition.x, recordedX, 1e-3);
    Save(std::string("build_panels_") + (size.x > size.y ? "landscape" : "portrait") + ".png");
}

INSTANTIATE_TEST_SUITE_P(Screens, Panels,
                         ::testing::Values(Vec2{720, 1280}, Vec2{1280, 720}, Vec2{2340, 1080}));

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

// A part put down touching nothing of the rocket is drawn red, and the message line says why;
// one put down on the rocket's top says nothing.
TEST_F(BuildSceneStart, APartPutDownLooseIsExplained) {
    StartBuild({720, 1280});
    Build& b = *view->GetBuild();
    std::string error;
    ASSERT_TRUE(b.LoadSaveText(Design("satellite_launcher.json"), &error)) << error;
    Frames(2);
    ASSERT_NE(game::MsgController::main, nullptr);
    const std::size_t before = b.buildGrid.parts.size();
    // The parachute: no control part of its own.
    const Vec2 cell = PickerPixel(b.pickGrid.position + Vec2{1.5f, -0.5f});
    const Vec3 away = b.camera.WorldToScreen({b.camera.position.x + 8, b.camera.position.y - 3, 0});
    input.FingerDown(3, cell);
    Frames(2);
    input.FingerMove(3, {away.x, away.y});
    Frames(30);
    input.FingerUp(3, {away.x, away.y});
    Frames(2);
    ASSERT_EQ(b.buildGrid.parts.size(), before + 1);
    EXPECT_TRUE(LooseParts(b.buildGrid.parts).back());
    EXPECT_EQ(game::MsgController::main->Text(), game::Caption("build.partLoose"));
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
