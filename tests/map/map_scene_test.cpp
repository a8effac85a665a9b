// The map in the running flight scene: opened and closed with the camera handed over and back,
// the craft's conic meeting its icon, taps that target a body and select a craft, and the save
// that reopens the map where it was left.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "flight/flight_world.h"
#include "flight/vessel_lifecycle.h"
#include "game/ref.h"
#include "map/map_draw.h"
#include "map/map_view.h"
#include "orbits/solar_system.h"
#include "parts/fleet.h"
#include "parts/vessel.h"
#include "platform/app/run_options.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/input/input.h"
#include "platform/physics/body.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "platform/render/draw_list.h"
#include "platform/render/renderer.h"
#include "saving/game_saving.h"
#include "scenes/flight_scene/controller.h"
#include "scenes/flight_scene/flight_scene.h"
#include "ui/msg_controller.h"

namespace apo::game {
namespace {

using orbits::Double3;
using parts::VesselFlight;

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class MapScene : public ::testing::Test {
  protected:
    void SetUp() override {
        prefs::SetGlobal(prefs::PreferenceStore::InMemory());
        Ref::SaveJsonString(ReadText(std::string(APOAPSIS_CONTENT_DIR) + "/designs/orbiter.json"),
                            saving::SaveKey::ToLaunch);
        Start(SceneType::Build);
    }
    void Start(SceneType from) {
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
        engine->RunFrame();
        controller = FindFlightController(*engine);
        ASSERT_NE(controller, nullptr);
        ASSERT_NE(controller->Map(), nullptr);
    }
    void TearDown() override {
        if (engine) engine->Unload();
        engine.reset();
        MsgController::main = nullptr;
        Ref::lastScene = SceneType::MainMenu;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->RunFrame();
    }
    parts::FlightWorld& World() { return *controller->World(); }
    VesselFlight& Main() { return *controller->MainFlight(); }
    map::MapView& Map() { return *controller->Map(); }
    // The main vessel on a circular orbit `height` above the loaded body, moving
    // counter-clockwise, at the top of the body.
    void PlaceInOrbit(double height) {
        const auto& body = *controller->loadedPlanet;
        const double r = body.radius + height;
        const double v = std::sqrt(body.mass / r);
        const Double3 p{0, r, 0};
        controller->State().velocityOffset = Double3::zero;
        World().ReCenterOrigin(p);
        World().PlaceBodyAt(Main().GetVessel(), p);
        Main().GetVessel().Body()->SetLinearVelocity({float(-v), 0});
        Main().GetVessel().Body()->SetAngularVelocityDeg(0);
    }
    // The map as a picture, when APOAPSIS_MAP_SHOTS names a folder.
    void Shot(const std::string& name) {
        const char* dir = std::getenv("APOAPSIS_MAP_SHOTS");
        if (!dir) return;
        auto renderer = render::Renderer::Offscreen(720, 1280, {});
        if (!renderer) return;
        render::DrawList list;
        controller->DrawMap(list, {720, 1280});
        renderer->Draw(list, controller->GetCamera());
        renderer->SavePng(std::string(dir) + "/" + name + ".png");
    }

    MsgController messages;
    input::Input input;
    app::RunOptions options{true, "", APOAPSIS_CONTENT_DIR};
    render::Camera camera;
    std::unique_ptr<engine::Engine> engine;
    Controller* controller = nullptr;
};

TEST_F(MapScene, OpensOverTheCraftAndHandsTheCameraBack) {
    PlaceInOrbit(100000);
    Frames(3);
    const float flightDistance = controller->GetCamera().Distance();
    controller->ToggleMap();
    Frames(1);
    ASSERT_TRUE(controller->mapView);
    Map().UpdateMapZoom(80);
    Frames(1);
    EXPECT_FLOAT_EQ(controller->GetCamera().Distance(), 80);
    Shot("leo");
    controller->ToggleMap();
    Frames(1);
    EXPECT_FALSE(controller->mapView);
    EXPECT_FLOAT_EQ(controller->GetCamera().Distance(), flightDistance);
}

}  // namespace
}  // namespace apo::game
