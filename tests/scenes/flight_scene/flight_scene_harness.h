#pragma once
// The flight scene in a bare headless engine, for tests: a virtual clock, input driven by the
// test, the message line, and the scene registered as "Game". A fixture derives from it, puts a
// design under ToLaunch (Launch does both) or a flight in the store, starts the scene and runs
// frames; TearDown leaves Ref as the next test expects it.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "flight/flight_world.h"
#include "flight/vessel_lifecycle.h"
#include "game/ref.h"
#include "parts/vessel.h"
#include "platform/app/run_options.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/input/input.h"
#include "platform/physics/body.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "scenes/flight_scene/controller.h"
#include "scenes/flight_scene/flight_scene.h"
#include "ui/msg_controller.h"

namespace apo::game {

class FlightSceneHarness : public ::testing::Test {
  protected:
    static std::string ReadText(const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A stock design's text, by file name in content/designs ("orbiter.json").
    static std::string Design(const std::string& file) {
        return ReadText(std::string(APOAPSIS_CONTENT_DIR) + "/designs/" + file);
    }

    // A fresh in-memory store with the design under ToLaunch, then the scene as after Build.
    void Launch(const std::string& design, int frames = 1) {
        prefs::SetGlobal(prefs::PreferenceStore::InMemory());
        Ref::SaveJsonString(design, saving::SaveKey::ToLaunch);
        Start(SceneType::Build, frames);
    }
    // Starts the scene as if entered from `from`, keeping the store as it is, and runs
    // `frames` frames; `controller` is the scene's flight controller.
    void Start(SceneType from, int frames = 1) {
        if (engine) engine->Unload();
        MsgController::main = &messages;
        engine = std::make_unique<engine::Engine>(std::make_unique<engine::VirtualClock>());
        engine->GetServices().Set(&input);
        engine->GetServices().Set(&options);
        engine->GetServices().Set(&camera);
        engine->GetHooks().frameStart = [this] { input.BeginFrame(); };
        engine->Registry().Register("Game", [](engine::Scene& s) { PopulateFlightScene(s); });
        Ref::lastScene = from;
        ASSERT_TRUE(engine->LoadNow("Game"));
        Frames(frames);
        controller = FindFlightController(*engine);
        ASSERT_NE(controller, nullptr);
    }
    void TearDown() override {
        if (engine) engine->Unload();
        engine.reset();
        MsgController::main = nullptr;
        Ref::warning = nullptr;
        Ref::openTutorial = false;
        Ref::lastScene = SceneType::MainMenu;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->RunFrame();
    }

    parts::FlightWorld& World() { return *controller->World(); }
    parts::FlightState& State() { return controller->State(); }
    parts::VesselFlight& Main() { return *controller->MainFlight(); }
    physics::Body& Body() { return *Main().GetVessel().Body(); }
    // Puts the main vessel at a global point and velocity, frame at rest, origin re-centred.
    void Place(const orbits::Double3& p, const orbits::Double3& v) {
        State().velocityOffset = orbits::Double3::zero;
        World().ReCenterOrigin(p);
        World().PlaceBodyAt(Main().GetVessel(), p);
        Body().SetLinearVelocity({float(v.x), float(v.y)});
        Body().SetAngularVelocityDeg(0);
    }

    MsgController messages;
    input::Input input;
    app::RunOptions options{true, "", APOAPSIS_CONTENT_DIR};
    render::Camera camera;
    std::unique_ptr<engine::Engine> engine;
    Controller* controller = nullptr;
};

}  // namespace apo::game
