// Touches on the flight scene as a player makes them, through the input layer: a tap on the
// engine lights it, a tap on a piece that came off is refused, the throttle slider follows the
// finger, held arrows turn, two fingers pinch the camera and one finger pans it.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

#include "flight/flight_world.h"
#include "flight/vessel_lifecycle.h"
#include "game/ref.h"
#include "parts/engine_module.h"
#include "parts/fleet.h"
#include "parts/part.h"
#include "parts/vessel.h"
#include "platform/app/run_options.h"
#include "platform/engine/engine.h"
#include "platform/engine/node.h"
#include "platform/engine/scene.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "scenes/flight_scene/controller.h"
#include "scenes/flight_scene/flight_input.h"
#include "scenes/flight_scene/flight_scene.h"
#include "ui/input_controller.h"
#include "ui/msg_controller.h"

namespace apo::game {
namespace {

using engine::Vec2;

// Runs the whole flight scene without a window and feeds it finger events, then reads the outcome
// from the controller, the craft or the message text. SetUp stores a design to launch, hands the
// engine its services, loads the scene and looks up the controller. A touch is put into the input
// object first and acted on when frames run, so each gesture here is a series of finger calls with
// Frames between them. PixelOf and ButtonCentre turn scene points and button names into the pixels
// to touch.
class FlightTouch : public ::testing::Test {
  protected:
    void SetUp() override {
        std::ifstream in(std::string(APOAPSIS_CONTENT_DIR) + "/designs/orbiter.json");
        std::stringstream design;
        design << in.rdbuf();
        // The in-memory store has to be in place before the design is saved, so the test neither
        // reads nor changes stored preferences on disk.
        prefs::SetGlobal(prefs::PreferenceStore::InMemory());
        Ref::SaveJsonString(design.str(), saving::SaveKey::ToLaunch);
        MsgController::main = &messages;
        // Portrait size in pixels; the pan test's expected distance is worked out from this height
        // of 1280.
        camera.viewport = {720, 1280};
        engine = std::make_unique<engine::Engine>(std::make_unique<engine::VirtualClock>());
        // The services are pointers to fixture members and must be set before the scene loads,
        // since populating it may look them up.
        engine->GetServices().Set(&input);
        engine->GetServices().Set(&options);
        engine->GetServices().Set(&camera);
        // Input is brought up to date at the start of a frame, so finger calls made between two
        // frames are seen together by the next one.
        engine->GetHooks().frameStart = [this] { input.BeginFrame(); };
        engine->Registry().Register("Game", [](engine::Scene& s) { PopulateFlightScene(s); });
        Ref::lastScene = SceneType::Build;
        ASSERT_TRUE(engine->LoadNow("Game"));
        Frames(3);
        controller = FindFlightController(*engine);
        ASSERT_TRUE(controller && controller->HasMainVessel());
        // An empty callback takes the world's messages, so none can come through it and replace
        // the refusal that a test reads from the message controller.
        controller->World()->onMessage = [](std::string_view, float) {};
    }
    void TearDown() override {
        // The scene is unloaded while the message controller and services still exist. The global
        // pointer is cleared after that, because it would otherwise outlive the fixture member it
        // points to.
        engine->Unload();
        MsgController::main = nullptr;
        Ref::lastScene = SceneType::MainMenu;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->RunFrame();
    }
    // The craft lies in the plane z = 0, so a 2D scene point is enough to find its pixel.
    Vec2 PixelOf(Vec2 scenePoint) const {
        const auto p = camera.WorldToScreen({scenePoint.x, scenePoint.y, 0});
        return {p.x, p.y};
    }
    Vec2 ButtonCentre(const char* name) {
        InputController* router = Ref::inputController;
        const InputController::BoxCollider* box = router->FindCollider(name);
        EXPECT_NE(box, nullptr) << name;
        Vec2 min, size;
        // The rectangle comes from the router's own collider geometry and current scale, so the
        // touch point follows the layout instead of fixed pixels.
        InputController::ColliderRect(*box, camera.viewport, router->uiScale, min, size);
        return min + size * 0.5f;
    }
    void Tap(Vec2 p) {
        // The press lasts a single frame, which keeps it a tap; two more frames let the release
        // take effect.
        input.FingerDown(1, p);
        Frames(1);
        input.FingerUp(1, p);
        Frames(2);
    }
    // Searches the modules of every part of the main craft and keeps the engine with the smallest
    // world y, the first one on a tie. It also sets enginePart, which the tests need for aiming;
    // without an engine it returns null and leaves enginePart as it was.
    parts::EngineModule* LowestEngine() {
        parts::EngineModule* found = nullptr;
        float lowest = 1e9f;
        for (parts::Part* p : controller->State().mainVessel->partsManager.parts)
            for (auto& m : p->modules)
                if (auto* e = dynamic_cast<parts::EngineModule*>(m.get());
                    e && p->WorldPosition().y < lowest) {
                    lowest = p->WorldPosition().y;
                    found = e;
                    enginePart = p;
                }
        return found;
    }

    MsgController messages;
    input::Input input;
    app::RunOptions options{true, "", APOAPSIS_CONTENT_DIR};
    render::Camera camera;
    // Declared after input, options and camera, so it is destroyed before the objects whose
    // addresses it holds.
    std::unique_ptr<engine::Engine> engine;
    Controller* controller = nullptr;
    parts::Part* enginePart = nullptr;
};

TEST_F(FlightTouch, TapOnTheEngineLightsIt) {
    // This local hides the fixture's engine of the same name; Frames still runs the fixture's.
    parts::EngineModule* engine = LowestEngine();
    ASSERT_NE(engine, nullptr);
    EXPECT_FALSE(engine->engineOn.boolValue);
    // Just above the part's origin, inside its bell.
    Tap(PixelOf(enginePart->WorldPosition() + Vec2{0, 0.4f}));
    EXPECT_TRUE(engine->engineOn.boolValue);
    // A long press is no tap.
    const Vec2 p = PixelOf(enginePart->WorldPosition() + Vec2{0, 0.4f});
    input.FingerDown(1, p);
    // Twenty frames are too long for a tap. The engine is already on, so its staying on shows that
    // neither the hold nor the release changed it.
    Frames(20);
    input.FingerUp(1, p);
    Frames(2);
    EXPECT_TRUE(engine->engineOn.boolValue);
    // Empty sky does nothing.
    Tap({100, 1000});
    EXPECT_TRUE(engine->engineOn.boolValue);
}

TEST_F(FlightTouch, DetachedPartsCannotBeUsed) {
    parts::EngineModule* engine = LowestEngine();
    ASSERT_NE(engine, nullptr);
    controller->ActivateStage();  // lights the lower engine
    controller->ActivateStage();  // fires the separator: the lower stage flies on its own
    Frames(2);
    ASSERT_EQ(controller->World()->GetFleet().Vessels().size(), 2u);
    // The part pointer survives the separation, but its vessel is now another one, which is the
    // condition for the refusal.
    ASSERT_NE(enginePart->vessel, controller->State().mainVessel);
    Tap(PixelOf(enginePart->WorldPosition() + Vec2{0, 0.4f}));
    EXPECT_EQ(messages.Text(), "无法控制已经脱离的部分");
}

TEST_F(FlightTouch, ThrottleSliderFollowsTheFinger) {
    const Vec2 c = ButtonCentre(flight::kThrottleSlider);
    const float start = controller->State().mainVessel->throttle.throttleRaw;
    input.FingerDown(2, c);
    Frames(1);
    // Down by half the slider's travel, in three moves.
    for (int i = 1; i <= 3; ++i) {
        // Screen y grows upwards, so a smaller y lowers the lever. Three moves of 53 make 159 of
        // the 318 pixels of travel, and the raw throttle must drop by 0.5 from where it started.
        input.FingerMove(2, {c.x, c.y - 53.0f * float(i)});
        Frames(1);
    }
    EXPECT_NEAR(controller->State().mainVessel->throttle.throttleRaw, start - 159.0f / 318, 1e-4);
    // Far beyond the end of the travel, to check the upper bound.
    input.FingerMove(2, {c.x, c.y + 600});
    Frames(1);
    EXPECT_FLOAT_EQ(controller->State().mainVessel->throttle.throttleRaw, 1)
        << "the lever stops at full";
    // Dragging the lever to full leaves throttleOn false: the setting and the switch are separate
    // values.
    input.FingerUp(2, {c.x, c.y + 600});
    Frames(1);
    // The toggle switches the throttle on; a tap of it again switches it off.
    EXPECT_FALSE(controller->State().mainVessel->throttle.throttleOn);
    Tap(ButtonCentre("Throttle Toggle"));
    EXPECT_TRUE(controller->State().mainVessel->throttle.throttleOn);
    Tap(ButtonCentre("Throttle Toggle"));
    EXPECT_FALSE(controller->State().mainVessel->throttle.throttleOn);
}

TEST_F(FlightTouch, HeldArrowsTurnAndWarpButtonsStep) {
    const Vec2 left = ButtonCentre("Left Arrow Button");
    input.FingerDown(3, left);
    Frames(2);
    EXPECT_EQ(controller->horizontalAxis, -1);
    // The axis has to reach the world's input as well, not just the controller.
    EXPECT_EQ(controller->World()->input.turnAxis, -1);
    input.FingerUp(3, left);
    Frames(2);
    EXPECT_EQ(controller->horizontalAxis, 0);
    Tap(ButtonCentre("Faster Button"));
    EXPECT_EQ(controller->timewarpPhase, 1);
    EXPECT_TRUE(controller->State().timeWarping);
    Tap(ButtonCentre("Slower Button"));
    EXPECT_EQ(controller->timewarpPhase, 0);
    EXPECT_FALSE(controller->State().timeWarping);
}

TEST_F(FlightTouch, PinchZoomsAndOneFingerPans) {
    input.FingerDown(1, {200, 700});
    Frames(1);
    input.FingerDown(2, {500, 700});
    Frames(1);
    // Both fingers move before one frame runs, so the gap goes from 300 to 500 pixels in a single
    // step. The distance ends at 23 * 0.4 = 9.2.
    input.FingerMove(1, {100, 700});
    input.FingerMove(2, {600, 700});
    Frames(1);
    // (300 / 500 - 1) * 1.5 + 1 = 0.4: spreading brings the camera closer.
    EXPECT_NEAR(controller->cameraDistanceGame, 23 * 0.4f, 1e-3);
    input.FingerUp(1, {100, 700});
    input.FingerUp(2, {600, 700});
    Frames(2);
    // Undoes the zoom, as the pan distance expected below assumes a camera 23 away.
    controller->SetCameraDistance(23);
    const Vec2 before = controller->viewPositons;
    input.FingerDown(1, {360, 400});
    Frames(1);
    input.FingerMove(1, {360, 500});
    Frames(1);
    input.FingerUp(1, {360, 500});
    Frames(1);
    // The scene moves with the finger: the view goes the other way, by the distance the finger
    // covers on the plane of the craft.
    const float metres =
        100 * 23 / 1280.0f * 2 * std::tan(controller->view.fieldOfView / 2 * 0.01745329f);
    // At distance 23 the view is 2 * 23 * tan(half the field of view) high, spread over 1280
    // pixels; the finger covered 100 of them. The constant turns degrees into radians. Only the
    // length is compared.
    const Vec2 moved = controller->viewPositons - before;
    EXPECT_NEAR(std::hypot(moved.x, moved.y), metres, 0.05f);
}

}  // namespace
}  // namespace apo::game
