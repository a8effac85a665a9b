// The flight's instruction overlays in a real flight scene: which come up after a launch and
// which after a resume, the action that puts each away, the setting stored once the launch set
// is done, the map and time-warp overlays from their milestones; and where the panels go on a
// portrait and a landscape screen, clear of every control, the readout, the message line and
// each other, measured with the game's own font.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "flight/flight_world.h"
#include "game/language.h"
#include "game/ref.h"
#include "game/settings.h"
#include "parts/engine_module.h"
#include "parts/part.h"
#include "parts/vessel.h"
#include "platform/app/run_options.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "scenes/flight_scene/controller.h"
#include "scenes/flight_scene/flight_input.h"
#include "scenes/flight_scene/flight_instructions.h"
#include "scenes/flight_scene/flight_scene.h"
#include "scenes/flight_scene/flight_scene_harness.h"
#include "texts/message_table.h"
#include "ui/msg_controller.h"

namespace apo::game {
namespace {

using engine::Vec2;
using saving::SettingKey;

struct Box {
    Vec2 min, size;
    std::string what;
};

bool Meet(const Box& a, const Box& b) {
    return a.min.x < b.min.x + b.size.x && b.min.x < a.min.x + a.size.x &&
           a.min.y < b.min.y + b.size.y && b.min.y < a.min.y + a.size.y;
}

class FlightInstructions : public FlightSceneHarness {
  protected:
    void Load(Vec2 screen, SceneType from) {
        Ref::SaveJsonString(Design("orbiter.json"), saving::SaveKey::ToLaunch);
        camera.viewport = screen;
        Start(from, 3);
        ASSERT_TRUE(controller->HasMainVessel());
        controller->World()->onMessage = [](std::string_view, float) {};
    }
    void SetUp() override { prefs::SetGlobal(prefs::PreferenceStore::InMemory()); }
    void TearDown() override {
        FlightSceneHarness::TearDown();
        SetLanguage(texts::Language::Chinese, false);
    }
    bool Showing(Instruction which) const { return controller->instructions.Showing(which); }
    flight::FlightInput& Router() const {
        return *static_cast<flight::FlightInput*>(Ref::inputController);
    }
    parts::Part* LowestEnginePart() const {
        parts::Part* found = nullptr;
        for (parts::EngineModule* e : controller->State().mainVessel->partsManager.engineModules)
            if (!found || e->part->WorldPosition().y < found->WorldPosition().y) found = e->part;
        return found;
    }
};

TEST_F(FlightInstructions, EachLaunchOverlayGoesWithItsActionAndTheSetIsRemembered) {
    Load({720, 1280}, SceneType::Build);
    EXPECT_TRUE(Showing(Instruction::ToggleThrottle));
    EXPECT_TRUE(Showing(Instruction::Parts));
    EXPECT_TRUE(Showing(Instruction::SlideThrottle));
    EXPECT_FALSE(Showing(Instruction::Map));
    EXPECT_FALSE(Showing(Instruction::Timewarp));

    controller->ToggleThrottle();
    EXPECT_FALSE(Showing(Instruction::ToggleThrottle));
    EXPECT_FALSE(saving::LoadSetting(SettingKey::seenGameInstructions));
    controller->MoveThrottle(0.2f);
    EXPECT_FALSE(Showing(Instruction::SlideThrottle));
    EXPECT_TRUE(Showing(Instruction::Parts)) << "the throttle is not the engine";
    EXPECT_FALSE(saving::LoadSetting(SettingKey::seenGameInstructions));
    // A tap on the lowest engine lights it and puts the last one away.
    parts::Part* engine = LowestEnginePart();
    ASSERT_NE(engine, nullptr);
    controller->ClickEmpty(engine->WorldPosition() + Vec2{0, 0.4f});
    EXPECT_FALSE(Showing(Instruction::Parts));
    EXPECT_TRUE(saving::LoadSetting(SettingKey::seenGameInstructions));
}

TEST_F(FlightInstructions, TheStageKeyLightingTheEnginesCountsAsTheTapOnThem) {
    saving::SaveSetting(SettingKey::seenGameInstructions, false);
    Load({720, 1280}, SceneType::Build);
    controller->ActivateStage();
    EXPECT_FALSE(Showing(Instruction::Parts));
    EXPECT_TRUE(Showing(Instruction::ToggleThrottle));
}

TEST_F(FlightInstructions, RefusedActionsLeaveTheirOverlays) {
    Load({720, 1280}, SceneType::Build);
    // Without control the throttle does not move: the overlays stay.
    controller->State().mainVessel->controlAuthority = false;
    controller->ToggleThrottle();
    controller->MoveThrottle(0.3f);
    controller->ActivateStage();
    EXPECT_TRUE(Showing(Instruction::ToggleThrottle));
    EXPECT_TRUE(Showing(Instruction::SlideThrottle));
    EXPECT_TRUE(Showing(Instruction::Parts));
    EXPECT_FALSE(saving::LoadSetting(SettingKey::seenGameInstructions));
}

TEST_F(FlightInstructions, AfterTheSetIsSeenOnlyTheToggleComesAndAResumeShowsNone) {
    saving::SaveSetting(SettingKey::seenGameInstructions, true);
    Load({720, 1280}, SceneType::Build);
    EXPECT_TRUE(Showing(Instruction::ToggleThrottle));
    EXPECT_FALSE(Showing(Instruction::Parts));
    EXPECT_FALSE(Showing(Instruction::SlideThrottle));
    controller->UpdatePersistantSave();
    engine->Unload();
    // The flight resumed from the menu: nothing was launched, nothing is shown.
    Load({720, 1280}, SceneType::MainMenu);
    EXPECT_FALSE(controller->instructions.AnyShowing());
}

TEST_F(FlightInstructions, MilestonesBringTheMapAndTimeWarpOverlaysOnce) {
    Load({720, 1280}, SceneType::Build);
    parts::FlightWorld& world = *controller->World();
    // The flight menu is open when space is reached: the map overlay takes its place.
    Router().menu.Toggle();
    ASSERT_TRUE(Router().menu.Open());
    ASSERT_TRUE(world.onFirstSpace && world.onFirstSpace());
    EXPECT_TRUE(Showing(Instruction::Map));
    EXPECT_FALSE(Router().menu.Open());
    // Orbit around another body than the launch body is not the first low orbit.
    const auto& table = texts::MessageTable::Default();
    world.onMainMilestone(table.Format("milestone.lowOrbit", {"Moon"}));
    world.onMainMilestone(std::string(table.Get("milestone.5km")));
    EXPECT_FALSE(Showing(Instruction::Timewarp));
    world.onMainMilestone(table.Format("milestone.lowOrbit", {controller->startAdress}));
    EXPECT_TRUE(Showing(Instruction::Timewarp));
    EXPECT_TRUE(saving::LoadSetting(SettingKey::seenTimewarpInstructions));
    // The slower button at real time only puts the time-warp overlay away; the map its own.
    controller->DecelerateTime();
    EXPECT_FALSE(Showing(Instruction::Timewarp));
    EXPECT_EQ(controller->timewarpPhase, 0);
    controller->ToggleMap();
    EXPECT_FALSE(Showing(Instruction::Map));
    controller->ToggleMap();
    // Once only.
    world.onMainMilestone(table.Format("milestone.lowOrbit", {controller->startAdress}));
    EXPECT_FALSE(Showing(Instruction::Timewarp));
    EXPECT_FALSE(world.onFirstSpace());
}

TEST_F(FlightInstructions, TheFasterButtonPutsTheTimeWarpOverlayAwayEvenWhenRefused) {
    Load({720, 1280}, SceneType::Build);
    controller->instructions.Show(Instruction::Timewarp);
    // On the pad with the engines burning warp is refused, but the player found the button.
    controller->ActivateStage();
    controller->SetThrottleLevel(1);
    controller->ToggleThrottle();
    controller->AccelerateTime();
    EXPECT_EQ(controller->timewarpPhase, 0);
    EXPECT_FALSE(Showing(Instruction::Timewarp));
}

// The overlays that come up together, in both languages, portrait and landscape (on a portrait
// screen all five at once): the panels stay on the screen and clear of the controls, the fuel
// gauges, the readout (five lines, with the orbit figures), the message line where the HUD puts
// it and each other; every line fits its panel and each arrow starts on its panel's edge.
TEST_F(FlightInstructions, PanelsKeepClearOfEverythingElse) {
    const std::vector<Instruction> launch{Instruction::Parts, Instruction::ToggleThrottle,
                                          Instruction::SlideThrottle};
    const std::vector<Instruction> orbit{Instruction::Map, Instruction::Timewarp};
    const std::vector<Instruction> all{Instruction::Parts, Instruction::ToggleThrottle,
                                       Instruction::SlideThrottle, Instruction::Map,
                                       Instruction::Timewarp};
    struct Case {
        Vec2 screen;
        texts::Language language;
        const std::vector<Instruction>* shown;
    };
    const Case cases[] = {{{720, 1280}, texts::Language::English, &all},
                          {{720, 1280}, texts::Language::Chinese, &all},
                          {{1080, 1920}, texts::Language::English, &all},
                          {{1280, 720}, texts::Language::English, &launch},
                          {{1280, 720}, texts::Language::Chinese, &launch},
                          {{1280, 720}, texts::Language::English, &orbit},
                          {{1280, 720}, texts::Language::Chinese, &orbit}};
    for (const Case& c : cases) {
        SetLanguage(c.language, false);
        Load(c.screen, SceneType::Build);
        for (Instruction i : all) controller->instructions.Hide(i);
        for (Instruction i : *c.shown) controller->instructions.Show(i);
        Frames(1);
        const flight::FlightInput& router = Router();
        const float s = router.uiScale;
        auto renderer = render::Renderer::Offscreen(int(c.screen.x), int(c.screen.y), {});
        ASSERT_TRUE(renderer && renderer->FontLoaded());
        const auto placed = flight::LayOutFlightInstructions(router, *controller, c.screen,
                                                             TextWidthAt(renderer.get(), 26 * s));
        ASSERT_EQ(placed.size(), c.shown->size());

        std::vector<Box> others;
        for (const auto& group : router.uIColliders)
            for (const auto& b : group.colliders) {
                if (!b.active) continue;
                const auto& hidden = router.HiddenHolders();
                if (!b.holder.empty() &&
                    std::find(hidden.begin(), hidden.end(), b.holder) != hidden.end())
                    continue;
                Box box{{}, {}, b.name};
                InputController::ColliderRect(b, c.screen, s, box.min, box.size);
                others.push_back(box);
            }
        // The throttle's percentage above the slider.
        const Box* slider = nullptr;
        for (const Box& b : others)
            if (b.what == flight::kThrottleSlider) slider = &b;
        ASSERT_NE(slider, nullptr);
        others.push_back({{slider->min.x, slider->min.y + slider->size.y},
                          {slider->size.x, 44 * s},
                          "throttle percentage"});
        const float readoutLeft = c.screen.x / 2 + 85 * s;
        others.push_back({{readoutLeft, c.screen.y - 20 * s - 5 * 36 * s},
                          {c.screen.x - 20 * s - readoutLeft, 5 * 36 * s},
                          "readout"});
        // Two lines of the message line at its size, across the width the HUD gives it where it
        // places it (under the top row and the readout).
        const float message = std::clamp(c.screen.x / 22, 26.0f, 44.0f) * 1.2f;
        ASSERT_NE(MsgController::main, nullptr);
        const MsgController& line = *MsgController::main;
        ASSERT_GE(line.lineY, 0);
        others.push_back({{line.lineX - line.lineWidth / 2, line.lineY - message},
                          {line.lineWidth, 2 * message},
                          "message line"});
        // The orbiter's two tanks and two boosters: fuel bars at 0.08 and 0.40 units, its label
        // at 0.68, booster bars at 0.96 and 1.28, their label at 1.56 (150 pixels a unit, from
        // 120 up; a label's line 1.3 times its 24-pixel text).
        others.push_back(
            {{125 * s, 120 * s}, {165 * s, (1.50f * 150 + 24 * 1.3f) * s}, "fuel gauges"});

        std::vector<Box> panels;
        for (const auto& p : placed) {
            const Box panel{p.layout.min, p.layout.size, InstructionName(p.which)};
            const std::string where = panel.what + " at " + std::to_string(int(c.screen.x)) +
                                      (c.language == texts::Language::English ? " en" : " zh");
            EXPECT_GE(panel.min.x, 0) << where;
            EXPECT_GE(panel.min.y, 0) << where;
            EXPECT_LE(panel.min.x + panel.size.x, c.screen.x) << where;
            EXPECT_LE(panel.min.y + panel.size.y, c.screen.y) << where;
            for (const Box& o : others)
                EXPECT_FALSE(Meet(panel, o))
                    << where << " meets " << o.what << " panel " << panel.min.x << ","
                    << panel.min.y << " " << panel.size.x << "x" << panel.size.y << " other "
                    << o.min.x << "," << o.min.y << " " << o.size.x << "x" << o.size.y;
            for (const Box& o : panels)
                EXPECT_FALSE(Meet(panel, o)) << where << " meets " << o.what;
            panels.push_back(panel);
            // Every line fits the panel.
            for (const std::string& line : p.layout.lines)
                EXPECT_LE(renderer->MeasureText(line, 26 * s).x,
                          panel.size.x - 2 * p.callout.padding + 0.5f)
                    << line;
            ASSERT_TRUE(p.layout.arrow) << where;
            const Vec2 a = p.layout.arrowFrom;
            const bool onEdge = std::abs(a.x - panel.min.x) < 0.5f ||
                                std::abs(a.x - panel.min.x - panel.size.x) < 0.5f ||
                                std::abs(a.y - panel.min.y) < 0.5f ||
                                std::abs(a.y - panel.min.y - panel.size.y) < 0.5f;
            EXPECT_TRUE(onEdge) << where;
        }
        engine->Unload();
        engine.reset();
    }
}

}  // namespace
}  // namespace apo::game
